// The peer: the library's rows on MLT's playlist, where a timeline of clips
// with gaps is a sequence of clips and blanks. Searches go through
// mlt_playlist_get_clip_index_at and mlt_playlist_clip_start, edits through
// mlt_playlist_remove, mlt_playlist_insert, mlt_playlist_split and
// mlt_playlist_insert_blank. Building a playlist is quadratic in its size
// (10^4 clips take minutes), so the single-channel rows stop at 10^4 clips
// and the 20 playlists hold 1000 clips each.
#include <benchmark/benchmark.h>
#include <mlt-7/framework/mlt.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "alloc_count.h"
#include "layout.h"

namespace {

using tcsbench::FrameTable;
using tcsbench::IndexTable;
using tcsbench::Layout;

constexpr long kPeerSizes[] = {1000, 10000};
constexpr int kMaterialFrames = 20000000;

mlt_profile g_profile = nullptr;
mlt_producer g_producer = nullptr;

// A trivial producer for every clip: colour (or noise) when the factory has
// its modules, else a bare producer, which a playlist accepts just as well.
bool OpenProducer() {
  mlt_factory_init(nullptr);
  mlt_log_set_level(MLT_LOG_QUIET);
  g_profile = mlt_profile_init(nullptr);
  if (!g_profile) return false;
  for (const char* service : {"color", "colour", "noise"}) {
    g_producer = mlt_factory_producer(g_profile, service, service[0] == 'n' ? nullptr : "black");
    if (g_producer) break;
  }
  if (!g_producer) {
    std::fprintf(stderr, "tcs_bench_peer: no colour or noise producer, using a bare producer\n");
    g_producer = mlt_producer_new(g_profile);
  }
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

// One playlist kept between the rows of a size (building one is slow).
struct Kept {
  long clips = 0;
  mlt_playlist playlist = nullptr;
};

Kept g_kept;

void AdoptPlaylist(mlt_playlist playlist, long clips) {
  if (g_kept.playlist && g_kept.playlist != playlist) mlt_playlist_close(g_kept.playlist);
  g_kept.playlist = playlist;
  g_kept.clips = clips;
}

mlt_playlist SharedPlaylist(long clips) {
  if (!g_kept.playlist || g_kept.clips != clips) AdoptPlaylist(BuildPlaylist(clips), clips);
  return g_kept.playlist;
}

// The 20 tracks of the multi-channel rows, built once.
std::vector<mlt_playlist>& SharedTracks(long perTrack) {
  static std::vector<mlt_playlist> tracks;
  if (tracks.empty()) {
    AdoptPlaylist(nullptr, 0);
    for (unsigned c = 0; c < tcsbench::kChannels; ++c) tracks.push_back(BuildPlaylist(perTrack, c));
  }
  return tracks;
}

// Times one region by hand and counts its allocations.
class TimedRegion {
 public:
  explicit TimedRegion(benchmark::State& state) : state_(state) {}
  template <typename F>
  void Run(F&& work) {
    const uint64_t before = tcsbench::AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    allocations_ += tcsbench::AllocationCount() - before;
    state_.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  void Report() {
    state_.counters["allocs"] =
        tcsbench::CountingAllocations() && state_.iterations() > 0
            ? static_cast<double>(allocations_) / static_cast<double>(state_.iterations())
            : -1.0;
  }

 private:
  benchmark::State& state_;
  uint64_t allocations_ = 0;
};

void Build(benchmark::State& state) {
  const long n = state.range(0);
  AdoptPlaylist(nullptr, 0);
  for (auto _ : state) {
    const std::size_t bytes = tcsbench::HeapBytesInUse();
    const uint64_t allocations = tcsbench::AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    mlt_playlist playlist = BuildPlaylist(n);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    const double clips = static_cast<double>(n);
    state.counters["bytes_per_clip"] =
        static_cast<double>(tcsbench::HeapBytesInUse() - bytes) / clips;
    state.counters["allocs_per_clip"] =
        static_cast<double>(tcsbench::AllocationCount() - allocations) / clips;
    AdoptPlaylist(playlist, n);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Searches the shared playlist at frames inside the clips (`inside`) or in
// the gaps; `find(playlist, tc)` gives the result.
template <typename Find>
void SearchPlaylist(benchmark::State& state, bool inside, Find find) {
  const long n = state.range(0);
  mlt_playlist playlist = SharedPlaylist(n);
  const FrameTable frames(n, inside);
  std::size_t k = 0;
  for (auto _ : state) {
    int result = find(playlist, static_cast<int>(frames[k++]));
    benchmark::DoNotOptimize(result);
  }
}

void SearchExact(benchmark::State& state) {
  SearchPlaylist(state, true, [](mlt_playlist playlist, int tc) {
    const int index = mlt_playlist_get_clip_index_at(playlist, tc);
    return mlt_playlist_is_blank(playlist, index) ? -1 : mlt_playlist_clip_start(playlist, index);
  });
}

void SearchNearest(benchmark::State& state) {
  SearchPlaylist(state, false, [](mlt_playlist playlist, int tc) {
    const int index = mlt_playlist_get_clip_index_at(playlist, tc);
    const int start = mlt_playlist_clip_start(playlist, index);
    if (!mlt_playlist_is_blank(playlist, index)) return start;
    const int next = mlt_playlist_clip_start(playlist, index + 1);
    return tc - start < next - tc ? mlt_playlist_clip_start(playlist, index - 1) : next;
  });
}

void SearchNext(benchmark::State& state) {
  SearchPlaylist(state, false, [](mlt_playlist playlist, int tc) {
    int index = mlt_playlist_get_clip_index_at(playlist, tc);
    if (mlt_playlist_is_blank(playlist, index)) ++index;
    return mlt_playlist_clip_start(playlist, index);
  });
}

void Translate(benchmark::State& state) {
  SearchPlaylist(state, true, [](mlt_playlist playlist, int tc) {
    mlt_playlist_clip_info info;
    mlt_playlist_get_clip_info(playlist, &info, mlt_playlist_get_clip_index_at(playlist, tc));
    return tc - info.start + info.frame_in;
  });
}

// Replaces clip i of the layout (index 2i) by a clip of the same stretch.
void Overwrite(benchmark::State& state) {
  const long n = state.range(0);
  mlt_playlist playlist = SharedPlaylist(n);
  const Layout layout(n);
  const IndexTable at(n);
  TimedRegion timed(state);
  std::size_t k = 0;
  for (auto _ : state) {
    const long i = at[k++];
    const int index = static_cast<int>(2 * i);
    const int start = static_cast<int>(layout.Start(i));
    timed.Run([&] {
      mlt_playlist_remove(playlist, index);
      mlt_playlist_insert(playlist, g_producer, index, start,
                          start + static_cast<int>(layout.length) - 1);
    });
  }
  timed.Report();
}

// Cuts a third out of the middle of clip i and puts a new clip there: the
// clip is split around it. Afterwards the three pieces become one clip again.
// (mlt_playlist_remove_region would merge neighbouring blanks and move the
// layout, so the edits go by index.)
void Split(benchmark::State& state) {
  const long n = state.range(0);
  mlt_playlist playlist = SharedPlaylist(n);
  const Layout layout(n);
  const IndexTable at(n);
  const int third = layout.length / 3 ? static_cast<int>(layout.length / 3) : 1;
  TimedRegion timed(state);
  std::size_t k = 0;
  for (auto _ : state) {
    const long i = at[k++];
    const int index = static_cast<int>(2 * i);
    const int start = static_cast<int>(layout.Start(i));
    timed.Run([&] {
      mlt_playlist_split(playlist, index, third - 1);
      mlt_playlist_split(playlist, index + 1, third - 1);
      mlt_playlist_remove(playlist, index + 1);
      mlt_playlist_insert(playlist, g_producer, index + 1, start + third, start + 2 * third - 1);
    });
    for (int piece = 0; piece < 3; ++piece) mlt_playlist_remove(playlist, index);
    mlt_playlist_insert(playlist, g_producer, index, start,
                        start + static_cast<int>(layout.length) - 1);
  }
  timed.Report();
}

// Opens a gap of RippleLength() + 1 frames before clip `first` of each
// playlist (a ripple insert: a blank entered there) and closes it again (a
// ripple delete: the blank removed).
void Ripple(benchmark::State& state, std::vector<mlt_playlist>& playlists, long clips, long first,
            bool timeInsert) {
  const Layout layout(clips);
  const int blankOut = static_cast<int>(layout.RippleLength());
  // Index of clip `first` on each track (a shifted track starts with a blank).
  std::vector<int> indexes;
  for (std::size_t c = 0; c < playlists.size(); ++c) {
    const unsigned at = layout.Start(first, static_cast<unsigned>(c));
    indexes.push_back(mlt_playlist_get_clip_index_at(playlists[c], static_cast<int>(at)));
  }
  auto open = [&] {
    for (std::size_t c = 0; c < playlists.size(); ++c)
      mlt_playlist_insert_blank(playlists[c], indexes[c], blankOut);
  };
  auto close = [&] {
    for (std::size_t c = 0; c < playlists.size(); ++c)
      mlt_playlist_remove(playlists[c], indexes[c]);
  };
  TimedRegion timed(state);
  for (auto _ : state) {
    if (timeInsert) {
      timed.Run(open);
      close();
    } else {
      open();
      timed.Run(close);
    }
  }
  timed.Report();
}

void RippleOne(benchmark::State& state, long first, bool timeInsert) {
  const long n = state.range(0);
  std::vector<mlt_playlist> playlists{SharedPlaylist(n)};
  Ripple(state, playlists, n, first, timeInsert);
}

void RippleInsertStart(benchmark::State& state) { RippleOne(state, 0, true); }
void RippleDeleteStart(benchmark::State& state) { RippleOne(state, 0, false); }
void RippleInsertEnd(benchmark::State& state) {
  RippleOne(state, state.range(0) - tcsbench::kTailClips, true);
}
void RippleDeleteEnd(benchmark::State& state) {
  RippleOne(state, state.range(0) - tcsbench::kTailClips, false);
}

// 20 playlists (tracks) of n / 20 clips each, every track shifted by its
// index as in the library's layout.
void MultiRipple(benchmark::State& state, bool atStart) {
  const long perTrack = state.range(0) / tcsbench::kChannels;
  Ripple(state, SharedTracks(perTrack), perTrack, atStart ? 0 : perTrack - tcsbench::kTailClips,
         true);
}

void MultiRippleStart(benchmark::State& state) { MultiRipple(state, true); }
void MultiRippleEnd(benchmark::State& state) { MultiRipple(state, false); }

// One clip of a walk per iteration, in timeline order.
void Walk(benchmark::State& state) {
  const long n = state.range(0);
  mlt_playlist playlist = SharedPlaylist(n);
  const int count = mlt_playlist_count(playlist);
  mlt_playlist_clip_info info;
  int index = 0;
  long steps = 0;
  for (auto _ : state) {
    mlt_playlist_get_clip_info(playlist, &info, index);
    benchmark::DoNotOptimize(info.start);
    index += 2;
    if (index >= count) index = 0;
    ++steps;
  }
  state.SetItemsProcessed(steps);
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenProducer()) {
    std::fprintf(stderr, "tcs_bench_peer: MLT could not make a producer; peer rows skipped\n");
    return 0;
  }
  for (long n : kPeerSizes) {
    benchmark::RegisterBenchmark("build", Build)->Arg(n)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("search_exact", SearchExact)->Arg(n);
    benchmark::RegisterBenchmark("search_nearest", SearchNearest)->Arg(n);
    benchmark::RegisterBenchmark("search_next", SearchNext)->Arg(n);
    benchmark::RegisterBenchmark("translate", Translate)->Arg(n);
    benchmark::RegisterBenchmark("overwrite", Overwrite)->Arg(n)->UseManualTime();
    benchmark::RegisterBenchmark("split", Split)->Arg(n)->UseManualTime();
    benchmark::RegisterBenchmark("ripple_insert_start", RippleInsertStart)->Arg(n)->UseManualTime();
    benchmark::RegisterBenchmark("ripple_delete_start", RippleDeleteStart)->Arg(n)->UseManualTime();
    benchmark::RegisterBenchmark("ripple_insert_end", RippleInsertEnd)->Arg(n)->UseManualTime();
    benchmark::RegisterBenchmark("ripple_delete_end", RippleDeleteEnd)->Arg(n)->UseManualTime();
    benchmark::RegisterBenchmark("walk", Walk)->Arg(n);
  }
  benchmark::RegisterBenchmark("mode_ripple_20ch_start", MultiRippleStart)
      ->Arg(tcsbench::kPeerMultiClips)
      ->UseManualTime();
  benchmark::RegisterBenchmark("mode_ripple_20ch_end", MultiRippleEnd)
      ->Arg(tcsbench::kPeerMultiClips)
      ->UseManualTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  mlt_producer_close(g_producer);
  mlt_profile_close(g_profile);
  mlt_factory_close();
  return 0;
}
