// The library's rows: CTCLookup, CTimeCodeSpace and the C functions on the
// layout of layout.h, one shared space per size.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "lib_common.h"
#include "platform/platform.h"
#include "rows.h"

namespace tcsbench::lib {

namespace {

std::string TempPath(const char* what) {
  return (std::filesystem::temp_directory_path() /
          ("tcs_bench_" + std::to_string(getpid()) + "_" + what + ".edl"))
      .string();
}

double& LastBuildBytesPerClip();

unsigned Flags(Search kind) {
  switch (kind) {
    case Search::Exact: return TCS_RESULT_START;
    case Search::Nearest: return TCS_RESULT_START | TCS_FIND_NEAREST;
    case Search::Next: return TCS_RESULT_START | TCS_FIND_NEXT;
  }
  return TCS_RESULT_START;
}

// Lays a copy of a clip by overwrite on slot 0 (blank, then enter).
void Lay(CTimeCodeSpace* space, CClip& clip, unsigned start, unsigned length) {
  MakeClip(clip, start, length, 0);
  space->AddClip(0, &clip, 0);
}

// Heap bytes of the whole space per clip and of its entries per entry.
void CountMemory(CTimeCodeSpace* space, long n, Measure& m) {
  auto lookup = std::make_unique<CTCLookup>(space);
  const std::size_t before = HeapBytesInUse();
  for (const CPlayClip& entry : space->lookups[0]->entries) lookup->InsertPlayClip(entry);
  m.counters["bytes_per_entry"] = static_cast<double>(HeapBytesInUse() - before) / n;
  // The entries name the space's clips: take them out before the lookup
  // goes, so that its destructor deletes no clip.
  lookup->entries.clear();
}

}  // namespace

// Each operation builds the whole space of n clips with tcsAddClip; the last
// one built is kept for the next rows. Counters: heap bytes of the whole
// space per clip (entries, clip copies, indexes) and allocations per clip.
Body Build(long n) {
  AdoptSpace(nullptr, 0, 0);
  return [n](uint64_t ops) {
    Measure m;
    for (uint64_t k = 0; k < ops; ++k) {
      AdoptSpace(nullptr, 0, 0);
      const std::size_t bytes = HeapBytesInUse();
      const uint64_t allocations = AllocationCount();
      const auto t0 = std::chrono::steady_clock::now();
      CTimeCodeSpace* space = BuildSpace(n, 1);
      const auto t1 = std::chrono::steady_clock::now();
      m.seconds += std::chrono::duration<double>(t1 - t0).count();
      m.allocations += AllocationCount() - allocations;
      m.counters["bytes_per_clip"] = LastBuildBytesPerClip() =
          static_cast<double>(HeapBytesInUse() - bytes) / n;
      m.counters["allocs_per_clip"] =
          CountingAllocations() ? static_cast<double>(AllocationCount() - allocations) / n : -1;
      AdoptSpace(space, n, 1);
    }
    return m;
  };
}

// Memory of the kept space: bytes per lookup entry (a second lookup filled
// with copies of the entries), beside the bytes per clip of the whole space
// that its build measured (entries, clip copies, indexes).
Body Memory(long n) {
  CTimeCodeSpace* space = SharedSpace(n, 1);
  return [n, space](uint64_t ops) {
    Measure m;
    for (uint64_t k = 0; k < ops; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      CountMemory(space, n, m);
      m.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    m.counters["bytes_per_clip"] = LastBuildBytesPerClip();
    return m;
  };
}

Body SearchLookup(Search kind, long n) {
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const CTCLookup* lookup = space->lookups[0];
  auto frames = std::make_shared<FrameTable>(n, kind == Search::Exact);
  auto out = std::make_shared<CPlayClip>();
  const unsigned flags = Flags(kind);
  return [lookup, frames, out, flags](uint64_t ops) {
    return TimeLoop(ops, [&](uint64_t k) {
      const unsigned r = lookup->FindPlayClip(flags, (*frames)[k], *out);
      Escape(&r);
    });
  };
}

Body TcsFind(long n) {
  CTimeCodeSpace* space = SharedSpace(n, 1);
  auto frames = std::make_shared<FrameTable>(n, true);
  return [space, frames](uint64_t ops) {
    return TimeLoop(ops, [&](uint64_t k) {
      CClip* found = nullptr;
      const unsigned r = tcsFindClip(space, TCS_RESULT_START, (*frames)[k], &found, 0);
      Escape(&r);
      Escape(found);
    });
  };
}

Body Translate(long n) {
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const CTCLookup* lookup = space->lookups[0];
  auto frames = std::make_shared<FrameTable>(n, true);
  auto out = std::make_shared<CPlayClip>();
  return [lookup, frames, out](uint64_t ops) {
    return TimeLoop(ops, [&](uint64_t k) {
      const unsigned r = lookup->Translate((*frames)[k], *out);
      Escape(&r);
    });
  };
}

// Overwrites a random clip with a new clip of the same stretch: the old one
// is blanked (its entry removed, its copy deleted) and the new one entered.
Body Overwrite(long n) {
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const Layout layout(n);
  auto at = std::make_shared<IndexTable>(n);
  auto clip = std::make_shared<CClip>();
  auto next = std::make_shared<std::size_t>(0);
  return [=](uint64_t ops) {
    Regions timed;
    for (uint64_t k = 0; k < ops; ++k) {
      const unsigned start = layout.Start((*at)[(*next)++]);
      timed.Time([&] { Lay(space, *clip, start, layout.length); });
    }
    return timed.Result();
  };
}

// Lays a short clip inside a random clip, which splits it in two around the
// new one; the whole clip is laid again afterwards, untimed.
Body Split(long n) {
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const Layout layout(n);
  auto at = std::make_shared<IndexTable>(n);
  auto clip = std::make_shared<CClip>();
  auto next = std::make_shared<std::size_t>(0);
  const unsigned third = layout.length / 3 ? layout.length / 3 : 1;
  return [=](uint64_t ops) {
    Regions timed;
    for (uint64_t k = 0; k < ops; ++k) {
      const unsigned start = layout.Start((*at)[(*next)++]);
      timed.Time([&] { Lay(space, *clip, start + third, third); });
      Lay(space, *clip, start, layout.length);
    }
    return timed.Result();
  };
}

void Scatter(long n) {
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const Layout layout(n);
  const IndexTable at(n);
  CClip clip;
  const unsigned third = layout.length / 3 ? layout.length / 3 : 1;
  for (long k = 0; k < n / 2; ++k) {
    const unsigned start = layout.Start(at[static_cast<std::size_t>(k)] * 7919 % n);
    if (k % 2) {
      Lay(space, clip, start + third, third);
    }
    Lay(space, clip, start, layout.length);
  }
}

// Ripple insert at the start of clip `first` (moving every clip from it on)
// and the ripple delete that closes the gap again; `timeInsert` picks which
// of the two is timed.
Body Ripple(long n, long first, bool timeInsert) {
  CTimeCodeSpace* space = SharedSpace(n, 1);
  CTCLookup* lookup = space->lookups[0];
  const Layout layout(n);
  const unsigned at = layout.Start(first);
  const CTCRange opened(at, layout.RippleLength());
  const CTCRange closed(at, layout.RippleLength() + 1);
  return [=](uint64_t ops) {
    Regions timed;
    CriticalSectionLock hold(&space->lock);
    for (uint64_t k = 0; k < ops; ++k) {
      if (timeInsert) {
        timed.Time([&] { lookup->InsertRange(opened); });
        lookup->DeleteRange(closed);
      } else {
        lookup->InsertRange(opened);
        timed.Time([&] { lookup->DeleteRange(closed); });
      }
    }
    return timed.Result();
  };
}

// A ripple insert over the 20 channels of the walk through tcsSetMode at
// the start of clip `first` of each channel; the delete that undoes it is
// untimed.
Body ModeRipple(long n, long first) {
  CTimeCodeSpace* space = SharedSpace(n, kChannels);
  const Layout layout(n / kChannels);
  const unsigned at = layout.Start(first);
  auto insert = std::make_shared<TCSMODE>();
  tcsInitMode(insert.get());
  insert->command = TCS_CMD_INSERT;
  insert->modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT | TCS_EDIT_RIPPLE;
  insert->videoMask = 0xF;
  insert->audioMask = 0xFFFF;
  insert->thirdMask = 0;
  insert->inPoint = at;
  insert->outPoint = at + layout.RippleLength();
  insert->text[0] = 0;
  auto remove = std::make_shared<TCSMODE>(*insert);
  remove->command = TCS_CMD_DELETE;
  remove->outPoint = at + layout.RippleLength() + 1;
  return [=](uint64_t ops) {
    Regions timed;
    for (uint64_t k = 0; k < ops; ++k) {
      timed.Time([&] { tcsSetMode(space, insert.get()); });
      tcsSetMode(space, remove.get());
    }
    return timed.Result();
  };
}

// One tcsFindNextClip step of a whole walk per operation; the cursor starts
// again at the end.
Body Walk(long n, unsigned channels) {
  CTimeCodeSpace* space = SharedSpace(n, channels);
  auto cursor = std::make_shared<TCSMODE>();
  auto rewind = [cursor] {
    tcsInitMode(cursor.get());
    cursor->modeFlags = 0;
    cursor->videoMask = cursor->audioMask = cursor->thirdMask = 0;
    cursor->position = 0;
    cursor->inPoint = 0;
    cursor->outPoint = 0xFFFFFFFFu;
  };
  rewind();
  return [=](uint64_t ops) {
    return TimeLoop(ops, [&](uint64_t) {
      if (tcsFindNextClip(space, cursor.get(), false, nullptr) == TCS_NOT_FOUND) rewind();
    });
  };
}

namespace {

struct KeptNamed {
  long n = 0;
  CTimeCodeSpace* space = nullptr;
};

KeptNamed& Named() {
  static KeptNamed kept;
  return kept;
}

// n named clips with reels on slot 0, as an edited programme has them.
CTimeCodeSpace* NamedSpace(long n) {
  KeptNamed& kept = Named();
  if (kept.space && kept.n == n) return kept.space;
  if (kept.space) tcsClose(kept.space);
  kept.space = tcsOpen(nullptr, nullptr, nullptr);
  kept.n = n;
  const Layout layout(n);
  auto clip = std::make_unique<CClip>();
  for (long i = 0; i < n; ++i) {
    MakeClip(*clip, layout.Start(i), layout.length, 0);
    std::string name = "clip ";
    name += std::to_string(i);
    std::string reel = "R";
    reel += std::to_string(i % 1000);
    clip->SetName(name.c_str());
    clip->SetReel(reel.c_str());
    tcsAddClip(kept.space, clip.get(), 0);
  }
  return kept.space;
}

// Bytes per clip of the whole space, as the last build measured them.
double& LastBuildBytesPerClip() {
  static double bytes = 0;
  return bytes;
}

}  // namespace

// tcsWriteEdl of n named clips, with or without TCS_EDL_SNAPSHOT (which
// holds the space's lock for the whole export).
Body EdlWrite(long n, bool snapshot) {
  CTimeCodeSpace* space = NamedSpace(n);
  const std::string path = TempPath(snapshot ? "write_snapshot" : "write");
  auto options = std::make_shared<EDLOPTIONS>();
  std::memset(options.get(), 0, sizeof(EDLOPTIONS));
  options->format = TCS_EDL_FORMAT_CMX3600;
  options->optionWord = snapshot ? TCS_EDL_SNAPSHOT : 0;
  return [=](uint64_t ops) {
    Measure m =
        TimeLoop(ops, [&](uint64_t) { tcsWriteEdl(space, path.c_str(), nullptr, options.get()); });
    std::filesystem::remove(path);
    return m;
  };
}

// tcsReadEdl of the list of n named clips into an empty space; the space is
// emptied again untimed.
Body EdlRead(long n) {
  CTimeCodeSpace* source = NamedSpace(n);
  const std::string path = TempPath("read");
  tcsWriteEdl(source, path.c_str(), nullptr, nullptr);
  return [=](uint64_t ops) {
    Regions timed;
    CTimeCodeSpace* target = tcsOpen(nullptr, nullptr, nullptr);
    for (uint64_t k = 0; k < ops; ++k) {
      timed.Time([&] { tcsReadEdl(target, path.c_str(), nullptr); });
      target->Destroy();
    }
    tcsClose(target);
    return timed.Result();
  };
}

void Release() {
  AdoptSpace(nullptr, 0, 0);
  KeptNamed& kept = Named();
  if (kept.space) tcsClose(kept.space);
  kept = KeptNamed();
  std::filesystem::remove(TempPath("read"));
}

}  // namespace tcsbench::lib
