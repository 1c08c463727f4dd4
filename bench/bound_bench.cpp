// Lower bounds: the searches on a plain sorted vector of clip starts with
// std::upper_bound, and for the ripple edits the cost of just writing the k
// start fields that move. Row names match those of the library benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout.h"

namespace {

using tcsbench::FrameTable;
using tcsbench::Layout;

std::vector<unsigned> Starts(long clips, unsigned channel = 0) {
  Layout layout(clips);
  std::vector<unsigned> starts(static_cast<std::size_t>(clips));
  for (long i = 0; i < clips; ++i) starts[static_cast<std::size_t>(i)] = layout.Start(i, channel);
  return starts;
}

// Index of the last start at or before `tc`, or 0 when every start is later.
std::size_t Anchor(const std::vector<unsigned>& starts, unsigned tc) {
  auto it = std::upper_bound(starts.begin(), starts.end(), tc);
  return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
}

// Searches the sorted starts at frames inside the clips (`inside`) or in the
// gaps; `pick(starts, anchor, tc)` turns the anchor into the result.
template <typename Pick>
void SearchStarts(benchmark::State& state, bool inside, Pick pick) {
  const long n = state.range(0);
  const auto starts = Starts(n);
  const FrameTable frames(n, inside);
  std::size_t k = 0;
  for (auto _ : state) {
    const unsigned tc = frames[k++];
    unsigned result = pick(starts, Anchor(starts, tc), tc);
    benchmark::DoNotOptimize(result);
  }
}

void SearchExact(benchmark::State& state) {
  const unsigned length = Layout(state.range(0)).length;
  SearchStarts(state, true,
               [length](const std::vector<unsigned>& starts, std::size_t a, unsigned tc) {
                 return tc - starts[a] < length ? starts[a] : ~0u;
               });
}

void SearchNearest(benchmark::State& state) {
  const unsigned length = Layout(state.range(0)).length;
  SearchStarts(state, false,
               [length](const std::vector<unsigned>& starts, std::size_t a, unsigned tc) {
                 if (tc - starts[a] < length || a + 1 >= starts.size()) return starts[a];
                 const unsigned after = tc - (starts[a] + length);
                 const unsigned before = starts[a + 1] - tc;
                 return after < before ? starts[a] : starts[a + 1];
               });
}

void SearchNext(benchmark::State& state) {
  const unsigned length = Layout(state.range(0)).length;
  SearchStarts(state, false,
               [length](const std::vector<unsigned>& starts, std::size_t a, unsigned tc) {
                 if (starts[a] + length > tc) return starts[a];
                 return a + 1 < starts.size() ? starts[a + 1] : ~0u;
               });
}

// Writes the start fields of the last `moved` clips of each channel: what a
// ripple edit cannot avoid. Insert and delete alternate so the starts stay put.
void WriteStarts(benchmark::State& state, long clips, unsigned channels, long moved) {
  std::vector<std::vector<unsigned>> lanes;
  for (unsigned c = 0; c < channels; ++c) lanes.push_back(Starts(clips / channels, c));
  const unsigned shift = Layout(clips / channels).RippleLength() + 1;
  bool forward = true;
  for (auto _ : state) {
    for (auto& lane : lanes) {
      unsigned* first = lane.data() + lane.size() - static_cast<std::size_t>(moved);
      benchmark::DoNotOptimize(first);
      if (forward) {
        for (long i = 0; i < moved; ++i) first[i] += shift;
      } else {
        for (long i = 0; i < moved; ++i) first[i] -= shift;
      }
    }
    benchmark::ClobberMemory();
    forward = !forward;
  }
}

void RippleStart(benchmark::State& state) { WriteStarts(state, state.range(0), 1, state.range(0)); }

void RippleEnd(benchmark::State& state) {
  WriteStarts(state, state.range(0), 1, tcsbench::kTailClips);
}

void MultiRippleStart(benchmark::State& state) {
  const long n = state.range(0);
  WriteStarts(state, n, tcsbench::kChannels, n / tcsbench::kChannels);
}

void MultiRippleEnd(benchmark::State& state) {
  WriteStarts(state, state.range(0), tcsbench::kChannels, tcsbench::kTailClips);
}

void Register(const char* name, void (*fn)(benchmark::State&), long n) {
  benchmark::RegisterBenchmark(name, fn)->Arg(n);
}

}  // namespace

int main(int argc, char** argv) {
  for (long n : tcsbench::kSizes) {
    Register("search_exact", SearchExact, n);
    Register("search_nearest", SearchNearest, n);
    Register("search_next", SearchNext, n);
    Register("ripple_insert_start", RippleStart, n);
    Register("ripple_delete_start", RippleStart, n);
    Register("ripple_insert_end", RippleEnd, n);
    Register("ripple_delete_end", RippleEnd, n);
  }
  for (long n : {tcsbench::kPeerMultiClips, tcsbench::kMultiClips}) {
    Register("mode_ripple_20ch_start", MultiRippleStart, n);
    Register("mode_ripple_20ch_end", MultiRippleEnd, n);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
