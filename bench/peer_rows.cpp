// The peer: the library's rows on MLT's playlist, where a timeline of clips
// with gaps is a sequence of clips and blanks. Searches go through
// mlt_playlist_get_clip_index_at and mlt_playlist_clip_start, edits through
// mlt_playlist_remove, mlt_playlist_insert, mlt_playlist_split and
// mlt_playlist_insert_blank. Building a playlist is quadratic in its size
// (10^4 clips take minutes), so main.cpp runs the peer only at 10^3 and
// 10^4 clips and on 20 playlists of 1000 clips.
#include "rows.h"

#ifdef TCS_BENCH_WITH_MLT

#include <mlt-7/framework/mlt.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "layout.h"

namespace tcsbench::peer {

namespace {

constexpr int kMaterialFrames = 20000000;

mlt_profile g_profile = nullptr;
mlt_producer g_producer = nullptr;
bool g_tried = false;

// A trivial producer for every clip: colour (or noise) when the factory has
// its modules, else a bare producer, which a playlist accepts just as well.
bool OpenProducer() {
  if (g_tried) return g_producer != nullptr;
  g_tried = true;
  mlt_factory_init(nullptr);
  mlt_log_set_level(MLT_LOG_QUIET);
  g_profile = mlt_profile_init(nullptr);
  if (!g_profile) return false;
  for (const char* service : {"color", "colour", "noise"}) {
    g_producer = mlt_factory_producer(g_profile, service, service[0] == 'n' ? nullptr : "black");
    if (g_producer) break;
  }
  if (!g_producer) g_producer = mlt_producer_new(g_profile);
  if (!g_producer) return false;
  mlt_properties properties = MLT_PRODUCER_PROPERTIES(g_producer);
  mlt_properties_set_int(properties, "length", kMaterialFrames);
  mlt_properties_set_int(properties, "out", kMaterialFrames - 1);
  return true;
}

// A playlist of the layout: clip i at index 2i, its gap as a blank at 2i + 1.
mlt_playlist BuildPlaylist(long clips, unsigned shift = 0) {
  const Layout layout(clips);
  mlt_playlist playlist = mlt_playlist_init();
  if (shift) mlt_playlist_blank(playlist, static_cast<int>(shift) - 1);
  for (long i = 0; i < clips; ++i) {
    const int in = static_cast<int>(layout.Start(i));
    mlt_playlist_append_io(playlist, g_producer, in, in + static_cast<int>(layout.length) - 1);
    mlt_playlist_blank(playlist, static_cast<int>(layout.gap) - 1);
  }
  return playlist;
}

struct Kept {
  long clips = 0;
  mlt_playlist playlist = nullptr;
};

Kept g_kept;
std::vector<mlt_playlist> g_tracks;

void AdoptPlaylist(mlt_playlist playlist, long clips) {
  if (g_kept.playlist && g_kept.playlist != playlist) mlt_playlist_close(g_kept.playlist);
  g_kept.playlist = playlist;
  g_kept.clips = clips;
}

mlt_playlist SharedPlaylist(long clips) {
  if (!g_kept.playlist || g_kept.clips != clips) {
    AdoptPlaylist(nullptr, 0);
    AdoptPlaylist(BuildPlaylist(clips), clips);
  }
  return g_kept.playlist;
}

// The 20 tracks of the multi-channel rows, built once.
std::vector<mlt_playlist>& SharedTracks(long perTrack) {
  if (g_tracks.empty()) {
    AdoptPlaylist(nullptr, 0);
    for (unsigned c = 0; c < kChannels; ++c) g_tracks.push_back(BuildPlaylist(perTrack, c));
  }
  return g_tracks;
}

// Runs `find(playlist, tc)` over the frames of the row.
template <typename Find>
Body SearchPlaylist(long n, bool inside, Find find) {
  mlt_playlist playlist = SharedPlaylist(n);
  auto frames = std::make_shared<FrameTable>(n, inside);
  return [=](uint64_t ops) {
    return TimeLoop(ops, [&](uint64_t k) {
      const int r = find(playlist, static_cast<int>((*frames)[k]));
      Escape(&r);
    });
  };
}

// Opens a gap of RippleLength() + 1 frames before clip `first` of each
// playlist (a blank entered there) and closes it again (the blank removed).
Body RipplePlaylists(std::vector<mlt_playlist> playlists, long clips, long first, bool timeInsert) {
  const Layout layout(clips);
  const int blankOut = static_cast<int>(layout.RippleLength());
  std::vector<int> indexes;
  for (std::size_t c = 0; c < playlists.size(); ++c) {
    const unsigned at = layout.Start(first, static_cast<unsigned>(c));
    indexes.push_back(mlt_playlist_get_clip_index_at(playlists[c], static_cast<int>(at)));
  }
  return [=](uint64_t ops) {
    auto open = [&] {
      for (std::size_t c = 0; c < playlists.size(); ++c)
        mlt_playlist_insert_blank(playlists[c], indexes[c], blankOut);
    };
    auto close = [&] {
      for (std::size_t c = 0; c < playlists.size(); ++c)
        mlt_playlist_remove(playlists[c], indexes[c]);
    };
    Regions timed;
    for (uint64_t k = 0; k < ops; ++k) {
      if (timeInsert) {
        timed.Time(open);
        close();
      } else {
        open();
        timed.Time(close);
      }
    }
    return timed.Result();
  };
}

}  // namespace

bool Available() { return OpenProducer(); }

Body Build(long n) {
  if (!Available()) return {};
  AdoptPlaylist(nullptr, 0);
  return [n](uint64_t ops) {
    Measure m;
    for (uint64_t k = 0; k < ops; ++k) {
      AdoptPlaylist(nullptr, 0);
      const std::size_t bytes = HeapBytesInUse();
      const uint64_t allocations = AllocationCount();
      const auto t0 = std::chrono::steady_clock::now();
      mlt_playlist playlist = BuildPlaylist(n);
      const auto t1 = std::chrono::steady_clock::now();
      m.seconds += std::chrono::duration<double>(t1 - t0).count();
      m.allocations += AllocationCount() - allocations;
      m.counters["bytes_per_clip"] = static_cast<double>(HeapBytesInUse() - bytes) / n;
      AdoptPlaylist(playlist, n);
    }
    return m;
  };
}

Body Find(Search kind, long n) {
  if (!Available()) return {};
  switch (kind) {
    case Search::Exact:
      return SearchPlaylist(n, true, [](mlt_playlist playlist, int tc) {
        const int index = mlt_playlist_get_clip_index_at(playlist, tc);
        return mlt_playlist_is_blank(playlist, index) ? -1
                                                      : mlt_playlist_clip_start(playlist, index);
      });
    case Search::Nearest:
      return SearchPlaylist(n, false, [](mlt_playlist playlist, int tc) {
        const int index = mlt_playlist_get_clip_index_at(playlist, tc);
        const int start = mlt_playlist_clip_start(playlist, index);
        if (!mlt_playlist_is_blank(playlist, index)) return start;
        const int next = mlt_playlist_clip_start(playlist, index + 1);
        return tc - start < next - tc ? mlt_playlist_clip_start(playlist, index - 1) : next;
      });
    case Search::Next:
      return SearchPlaylist(n, false, [](mlt_playlist playlist, int tc) {
        int index = mlt_playlist_get_clip_index_at(playlist, tc);
        if (mlt_playlist_is_blank(playlist, index)) ++index;
        return mlt_playlist_clip_start(playlist, index);
      });
  }
  return {};
}

Body Translate(long n) {
  if (!Available()) return {};
  return SearchPlaylist(n, true, [](mlt_playlist playlist, int tc) {
    mlt_playlist_clip_info info;
    mlt_playlist_get_clip_info(playlist, &info, mlt_playlist_get_clip_index_at(playlist, tc));
    return tc - info.start + info.frame_in;
  });
}

// Replaces clip i of the layout (index 2i) by a clip of the same stretch.
Body Overwrite(long n) {
  if (!Available()) return {};
  mlt_playlist playlist = SharedPlaylist(n);
  const Layout layout(n);
  auto at = std::make_shared<IndexTable>(n);
  auto next = std::make_shared<std::size_t>(0);
  return [=](uint64_t ops) {
    Regions timed;
    for (uint64_t k = 0; k < ops; ++k) {
      const long i = (*at)[(*next)++];
      const int index = static_cast<int>(2 * i);
      const int start = static_cast<int>(layout.Start(i));
      timed.Time([&] {
        mlt_playlist_remove(playlist, index);
        mlt_playlist_insert(playlist, g_producer, index, start,
                            start + static_cast<int>(layout.length) - 1);
      });
    }
    return timed.Result();
  };
}

// Cuts a third out of the middle of clip i and puts a new clip there; the
// three pieces become one clip again afterwards, untimed.
Body Split(long n) {
  if (!Available()) return {};
  mlt_playlist playlist = SharedPlaylist(n);
  const Layout layout(n);
  auto at = std::make_shared<IndexTable>(n);
  auto next = std::make_shared<std::size_t>(0);
  const int third = layout.length / 3 ? static_cast<int>(layout.length / 3) : 1;
  return [=](uint64_t ops) {
    Regions timed;
    for (uint64_t k = 0; k < ops; ++k) {
      const long i = (*at)[(*next)++];
      const int index = static_cast<int>(2 * i);
      const int start = static_cast<int>(layout.Start(i));
      timed.Time([&] {
        mlt_playlist_split(playlist, index, third - 1);
        mlt_playlist_split(playlist, index + 1, third - 1);
        mlt_playlist_remove(playlist, index + 1);
        mlt_playlist_insert(playlist, g_producer, index + 1, start + third, start + 2 * third - 1);
      });
      for (int piece = 0; piece < 3; ++piece) mlt_playlist_remove(playlist, index);
      mlt_playlist_insert(playlist, g_producer, index, start,
                          start + static_cast<int>(layout.length) - 1);
    }
    return timed.Result();
  };
}

Body Ripple(long n, long first, bool timeInsert) {
  if (!Available()) return {};
  return RipplePlaylists({SharedPlaylist(n)}, n, first, timeInsert);
}

// 20 playlists of n / 20 clips, each shifted by its index as in the layout.
Body MultiRipple(long n, bool atStart) {
  if (!Available()) return {};
  const long perTrack = n / kChannels;
  return RipplePlaylists(SharedTracks(perTrack), perTrack, atStart ? 0 : perTrack - kTailClips,
                         true);
}

// One clip of a walk per operation, in timeline order.
Body Walk(long n) {
  if (!Available()) return {};
  mlt_playlist playlist = SharedPlaylist(n);
  auto index = std::make_shared<int>(0);
  return [=](uint64_t ops) {
    const int count = mlt_playlist_count(playlist);
    return TimeLoop(ops, [&](uint64_t) {
      mlt_playlist_clip_info info;
      mlt_playlist_get_clip_info(playlist, &info, *index);
      Escape(&info);
      *index += 2;
      if (*index >= count) *index = 0;
    });
  };
}

void Release() {
  AdoptPlaylist(nullptr, 0);
  for (mlt_playlist p : g_tracks) mlt_playlist_close(p);
  g_tracks.clear();
}

}  // namespace tcsbench::peer

#else  // no MLT: the peer has no rows

namespace tcsbench::peer {
bool Available() { return false; }
Body Build(long) { return {}; }
Body Find(Search, long) { return {}; }
Body Translate(long) { return {}; }
Body Overwrite(long) { return {}; }
Body Split(long) { return {}; }
Body Ripple(long, long, bool) { return {}; }
Body MultiRipple(long, bool) { return {}; }
Body Walk(long) { return {}; }
void Release() {}
}  // namespace tcsbench::peer

#endif
