// Lower bounds. The search bound is what the search contract allows at
// least: a binary search over the sorted starts, then a copy of the entry
// found, one 4,128-byte record (the size of a lookup entry) out of an array
// of n records. The ripple bound writes just the start fields that move.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "layout.h"
#include "rows.h"
#include "tcspace.h"

namespace tcsbench::bound {

namespace {

// The size of one lookup entry, which a search copies.
constexpr std::size_t kRecordBytes = 4128;

struct Record {
  unsigned start;
  unsigned length;
  unsigned char rest[kRecordBytes - 2 * sizeof(unsigned)];
};
static_assert(sizeof(Record) == kRecordBytes);

struct Lane {
  long clips = 0;
  std::vector<unsigned> starts;
  std::unique_ptr<Record[]> records;
};

Lane& Storage() {
  static Lane lane;
  return lane;
}

Lane& SharedLane(long clips) {
  Lane& lane = Storage();
  if (lane.clips != clips) {
    lane = Lane();
    const Layout layout(clips);
    lane.clips = clips;
    lane.starts.resize(static_cast<std::size_t>(clips));
    lane.records.reset(new Record[static_cast<std::size_t>(clips)]);
    for (long i = 0; i < clips; ++i) {
      const unsigned s = layout.Start(i);
      lane.starts[static_cast<std::size_t>(i)] = s;
      Record& r = lane.records[static_cast<std::size_t>(i)];
      std::memset(&r, 0, sizeof r);
      r.start = s;
      r.length = layout.length;
    }
  }
  return lane;
}

// Index of the last start at or before `tc`, or 0 when every start is later.
std::size_t Anchor(const std::vector<unsigned>& starts, unsigned tc) {
  auto it = std::upper_bound(starts.begin(), starts.end(), tc);
  return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
}

// The index the search of `kind` gives for `tc`, or SIZE_MAX for none.
std::size_t Pick(Search kind, const std::vector<unsigned>& starts, unsigned length, unsigned tc) {
  const std::size_t a = Anchor(starts, tc);
  const bool covered = tc - starts[a] < length;
  switch (kind) {
    case Search::Exact: return covered ? a : SIZE_MAX;
    case Search::Nearest: {
      if (covered || a + 1 >= starts.size()) return a;
      const unsigned after = tc - (starts[a] + length);
      const unsigned before = starts[a + 1] - tc;
      return after < before ? a : a + 1;
    }
    case Search::Next:
      if (starts[a] + length > tc) return a;
      return a + 1 < starts.size() ? a + 1 : SIZE_MAX;
  }
  return SIZE_MAX;
}

}  // namespace

Body SearchWithCopy(Search kind, long n) {
  Lane& lane = SharedLane(n);
  const unsigned length = Layout(n).length;
  auto frames = std::make_shared<FrameTable>(n, kind == Search::Exact);
  auto out = std::make_shared<Record>();
  return [&lane, length, frames, out, kind](uint64_t ops) {
    return TimeLoop(ops, [&](uint64_t k) {
      const std::size_t i = Pick(kind, lane.starts, length, (*frames)[k]);
      if (i != SIZE_MAX) std::memcpy(out.get(), &lane.records[i], sizeof(Record));
      Escape(out.get());
    });
  };
}

Body WriteStarts(long clips, unsigned channels, long moved) {
  auto lanes = std::make_shared<std::vector<std::vector<unsigned>>>();
  const Layout layout(clips / channels);
  for (unsigned c = 0; c < channels; ++c) {
    std::vector<unsigned> lane(static_cast<std::size_t>(clips / channels));
    for (std::size_t i = 0; i < lane.size(); ++i) lane[i] = layout.Start(static_cast<long>(i), c);
    lanes->push_back(std::move(lane));
  }
  const unsigned shift = layout.RippleLength() + 1;
  auto forward = std::make_shared<bool>(true);
  return [lanes, shift, moved, forward](uint64_t ops) {
    return TimeLoop(ops, [&](uint64_t) {
      for (auto& lane : *lanes) {
        unsigned* first = lane.data() + lane.size() - static_cast<std::size_t>(moved);
        Escape(first);
        if (*forward) {
          for (long i = 0; i < moved; ++i) first[i] += shift;
        } else {
          for (long i = 0; i < moved; ++i) first[i] -= shift;
        }
        Escape(first);
      }
      *forward = !*forward;
    });
  };
}

namespace {

// A clip copy as the space allocates it, and a lookup entry with the four
// words of its tree node.
constexpr std::size_t kClipBytes = sizeof(CClip);
constexpr std::size_t kEntryNodeBytes = sizeof(CPlayClip) + 4 * sizeof(void*);

void LayBlocks(std::vector<void*>& blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t bytes = i % 2 ? kEntryNodeBytes : kClipBytes;
    blocks[i] = ::operator new(bytes);
    std::memset(blocks[i], 0, bytes);
    Escape(blocks[i]);
  }
}

void FreeBlocks(std::vector<void*>& blocks) {
  for (void*& p : blocks) {
    ::operator delete(p);
    p = nullptr;
  }
}

}  // namespace

Body LayRecords(long n) {
  return [n](uint64_t ops) {
    Regions timed;
    std::vector<void*> blocks(2 * static_cast<std::size_t>(n));
    for (uint64_t k = 0; k < ops; ++k) {
      timed.Time([&] { LayBlocks(blocks); });
      FreeBlocks(blocks);
    }
    return timed.Result();
  };
}

void LayRecordsOnce(long records) {
  std::vector<void*> blocks(2 * static_cast<std::size_t>(records));
  LayBlocks(blocks);
  FreeBlocks(blocks);
}

void Release() { Storage() = Lane(); }

}  // namespace tcsbench::bound
