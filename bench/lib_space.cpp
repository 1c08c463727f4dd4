// Rows on the whole space: building it, edits over 20 channels through the
// command record, the clip walk, EDL export and import, and memory.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "lib_common.h"

namespace tcsbench {

// Lays n clips on one channel with tcsAddClip, once; reports the heap bytes
// and allocations per clip. The space built is kept for the next rows.
void BenchBuild(benchmark::State& state) {
  const long n = state.range(0);
  AdoptSpace(nullptr, 0, 0);
  for (auto _ : state) {
    const std::size_t bytes = HeapBytesInUse();
    const uint64_t allocations = AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    CTimeCodeSpace* space = BuildSpace(n, 1);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    const double clips = static_cast<double>(n);
    state.counters["bytes_per_clip"] = static_cast<double>(HeapBytesInUse() - bytes) / clips;
    state.counters["allocs_per_clip"] =
        CountingAllocations() ? static_cast<double>(AllocationCount() - allocations) / clips : -1.0;
    AdoptSpace(space, n, 1);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Heap bytes of the lookup entries alone: a second lookup holding a copy of
// every entry of the kept space.
void BenchMemory(benchmark::State& state) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, 1);
  for (auto _ : state) {
    auto lookup = std::make_unique<CTCLookup>(space);
    const std::size_t bytes = HeapBytesInUse();
    const uint64_t allocations = AllocationCount();
    for (const CPlayClip& entry : space->lookups[0]->entries) lookup->InsertPlayClip(entry);
    state.counters["bytes_per_entry"] =
        static_cast<double>(HeapBytesInUse() - bytes) / static_cast<double>(n);
    state.counters["allocs_per_entry"] =
        CountingAllocations()
            ? static_cast<double>(AllocationCount() - allocations) / static_cast<double>(n)
            : -1.0;
    // The entries name the kept space's clips: take them out before the
    // lookup goes, so that its destructor deletes no clip.
    lookup->entries.clear();
  }
}

namespace {

// A ripple insert over the 20 channels of the walk through tcsSetMode, at
// the start of clip `first` of each channel, and the ripple delete that
// undoes it; `timeInsert` picks which one is timed.
void ModeRipple(benchmark::State& state, long first, bool timeInsert) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, kChannels);
  const Layout layout(n / kChannels);
  const unsigned at = layout.Start(first);
  TCSMODE insert;
  tcsInitMode(&insert);
  insert.command = TCS_CMD_INSERT;
  insert.modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT | TCS_EDIT_RIPPLE;
  insert.videoMask = 0xF;
  insert.audioMask = 0xFFFF;
  insert.thirdMask = 0;
  insert.inPoint = at;
  insert.outPoint = at + layout.RippleLength();
  insert.text[0] = 0;
  TCSMODE remove = insert;
  remove.command = TCS_CMD_DELETE;
  remove.outPoint = at + layout.RippleLength() + 1;
  TimedRegion timed(state);
  for (auto _ : state) {
    if (timeInsert) {
      timed.Run([&] { tcsSetMode(space, &insert); });
      tcsSetMode(space, &remove);
    } else {
      tcsSetMode(space, &insert);
      timed.Run([&] { tcsSetMode(space, &remove); });
    }
  }
  timed.Report();
}

// One step of a whole walk per iteration; the cursor starts again at the end.
void Walk(benchmark::State& state, unsigned channels) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, channels);
  TCSMODE cursor;
  auto rewind = [&cursor] {
    tcsInitMode(&cursor);
    cursor.modeFlags = 0;
    cursor.videoMask = cursor.audioMask = cursor.thirdMask = 0;
    cursor.position = 0;
    cursor.inPoint = 0;
    cursor.outPoint = 0xFFFFFFFFu;
  };
  rewind();
  long steps = 0;
  {
    CountedLoop counted(state);
    for (auto _ : state) {
      if (tcsFindNextClip(space, &cursor, false, nullptr) == TCS_NOT_FOUND) rewind();
      ++steps;
    }
  }
  state.SetItemsProcessed(steps);
}

std::string EdlPath() {
  return (std::filesystem::temp_directory_path() /
          ("tcs_bench_" + std::to_string(getpid()) + ".edl"))
      .string();
}

}  // namespace

void BenchModeRippleStart(benchmark::State& state) { ModeRipple(state, 0, true); }
void BenchModeRippleEnd(benchmark::State& state) {
  ModeRipple(state, state.range(0) / kChannels - kTailClips, true);
}

void BenchWalk(benchmark::State& state) { Walk(state, 1); }
void BenchWalkMulti(benchmark::State& state) { Walk(state, kChannels); }

void BenchEdlWrite(benchmark::State& state) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const std::string path = EdlPath();
  for (auto _ : state) tcsWriteEdl(space, path.c_str(), nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * n);
  std::filesystem::remove(path);
}

void BenchEdlRead(benchmark::State& state) {
  const long n = state.range(0);
  CTimeCodeSpace* source = SharedSpace(n, 1);
  const std::string path = EdlPath();
  tcsWriteEdl(source, path.c_str(), nullptr, nullptr);
  CTimeCodeSpace* target = tcsOpen(nullptr, nullptr, nullptr);
  TimedRegion timed(state);
  for (auto _ : state) {
    timed.Run([&] { tcsReadEdl(target, path.c_str(), nullptr); });
    target->Destroy();
  }
  state.SetItemsProcessed(state.iterations() * n);
  tcsClose(target);
  std::filesystem::remove(path);
}

}  // namespace tcsbench
