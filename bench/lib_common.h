// Shared pieces of the library benchmark: the space laid out as in
// layout.h, kept between rows of the same size, and the allocation counter
// of a timed region.
#ifndef TCSPACE_BENCH_LIB_COMMON_H
#define TCSPACE_BENCH_LIB_COMMON_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "alloc_count.h"
#include "layout.h"
#include "tcspace.h"

namespace tcsbench {

// One source for every clip: all clips carry the same id, as clips cut from
// one recording do (and as the peer uses one producer for all its clips).
inline constexpr uint64_t kSourceId = 1;

// A clip of the layout, ready for tcsAddClip.
void MakeClip(CClip& clip, unsigned start, unsigned length, unsigned channel);

// The space holding `clips` clips on `channels` channels (slots 0-3 and
// 32-47 when 20), laid out by tcsAddClip. One space is kept at a time; asking
// for another layout closes the kept one.
CTimeCodeSpace* SharedSpace(long clips, unsigned channels);
// Builds a new space of the layout (the caller closes it, or adopts it).
CTimeCodeSpace* BuildSpace(long clips, unsigned channels);
// Makes `space`, built by BuildSpace(clips, channels), the kept space.
void AdoptSpace(CTimeCodeSpace* space, long clips, unsigned channels);
// Slot of the c-th channel of a 20-channel layout.
unsigned ChannelSlot(unsigned c);

// Times one region by hand and counts the allocations made inside it.
class TimedRegion {
 public:
  explicit TimedRegion(benchmark::State& state) : state_(state) {}
  template <typename F>
  void Run(F&& work) {
    const uint64_t before = AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    allocations_ += AllocationCount() - before;
    state_.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // Sets the counter "allocs" (allocations per iteration); -1 when the
  // program cannot count.
  void Report() {
    state_.counters["allocs"] =
        CountingAllocations() && state_.iterations() > 0
            ? static_cast<double>(allocations_) / static_cast<double>(state_.iterations())
            : -1.0;
  }

 private:
  benchmark::State& state_;
  uint64_t allocations_ = 0;
};

// Sets "allocs" for a loop timed by the library itself.
class CountedLoop {
 public:
  explicit CountedLoop(benchmark::State& state) : state_(state), before_(AllocationCount()) {}
  ~CountedLoop() {
    const uint64_t made = AllocationCount() - before_;
    state_.counters["allocs"] =
        CountingAllocations() && state_.iterations() > 0
            ? static_cast<double>(made) / static_cast<double>(state_.iterations())
            : -1.0;
  }

 private:
  benchmark::State& state_;
  uint64_t before_;
};

// The rows; each takes the number of clips as state.range(0).
void BenchBuild(benchmark::State& state);
void BenchSearchExact(benchmark::State& state);
void BenchSearchNearest(benchmark::State& state);
void BenchSearchNext(benchmark::State& state);
void BenchTcsFind(benchmark::State& state);
void BenchTranslate(benchmark::State& state);
void BenchOverwrite(benchmark::State& state);
void BenchSplit(benchmark::State& state);
void BenchRippleInsertStart(benchmark::State& state);
void BenchRippleDeleteStart(benchmark::State& state);
void BenchRippleInsertEnd(benchmark::State& state);
void BenchRippleDeleteEnd(benchmark::State& state);
void BenchModeRippleStart(benchmark::State& state);
void BenchModeRippleEnd(benchmark::State& state);
void BenchWalk(benchmark::State& state);
void BenchWalkMulti(benchmark::State& state);
void BenchEdlWrite(benchmark::State& state);
void BenchEdlRead(benchmark::State& state);
void BenchMemory(benchmark::State& state);

}  // namespace tcsbench

#endif  // TCSPACE_BENCH_LIB_COMMON_H
