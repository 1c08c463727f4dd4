// Frame searches at random frames of one channel.
#include "lib_common.h"

namespace tcsbench {

namespace {

// FindPlayClip on the lookup of slot 0 with `flags`, at frames inside the
// clips (`inside`) or in the gaps between them.
void SearchLookup(benchmark::State& state, unsigned flags, bool inside) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const CTCLookup& lookup = *space->lookups[0];
  // The frames are drawn up before the loop starts, so choosing them adds nothing to the measured
  // time.
  const FrameTable frames(n, inside);
  CPlayClip out;
  std::size_t k = 0;
  {
    CountedLoop counted(state);
    for (auto _ : state) {
      // The benchmark library picks the iteration count and k never wraps here, so the loop relies
      // on frames[] accepting an index of any size.
      unsigned result = lookup.FindPlayClip(flags, frames[k++], out);
      benchmark::DoNotOptimize(result);
    }
  }
}

}  // namespace

void BenchSearchExact(benchmark::State& state) { SearchLookup(state, TCS_RESULT_START, true); }

void BenchSearchNearest(benchmark::State& state) {
  // With false the frames fall in gaps, where no clip covers them, so the flag has to settle the
  // result.
  SearchLookup(state, TCS_RESULT_START | TCS_FIND_NEAREST, false);
}

void BenchSearchNext(benchmark::State& state) {
  SearchLookup(state, TCS_RESULT_START | TCS_FIND_NEXT, false);
}

void BenchTcsFind(benchmark::State& state) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const FrameTable frames(n, true);
  CClip* found = nullptr;
  std::size_t k = 0;
  // Declared last, so it is destroyed first, while the frame table still exists.
  CountedLoop counted(state);
  for (auto _ : state) {
    // Same kind of frames as BenchSearchExact, but entering through the space instead of directly
    // through its lookup.
    unsigned result = tcsFindClip(space, TCS_RESULT_START, frames[k++], &found, 0);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(found);
  }
}

void BenchTranslate(benchmark::State& state) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const CTCLookup& lookup = *space->lookups[0];
  const FrameTable frames(n, true);
  CPlayClip out;
  std::size_t k = 0;
  CountedLoop counted(state);
  for (auto _ : state) {
    unsigned result = lookup.Translate(frames[k++], out);
    benchmark::DoNotOptimize(result);
  }
}

}  // namespace tcsbench
