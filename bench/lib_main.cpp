// The library's benchmark rows, registered size by size so that each size's
// space is built once and shared by its rows.
#include "lib_common.h"

namespace {

using Fn = void (*)(benchmark::State&);

void Timed(const char* name, Fn fn, long n) { benchmark::RegisterBenchmark(name, fn)->Arg(n); }

// Rows that time their own region (UseManualTime).
void Manual(const char* name, Fn fn, long n) {
  // The reported time is what the row sets itself, so its undo steps stay out of the figure.
  benchmark::RegisterBenchmark(name, fn)->Arg(n)->UseManualTime();
}

void Once(const char* name, Fn fn, long n) {
  // A fixed single iteration keeps the library from repeating the row until its minimum time is
  // reached.
  benchmark::RegisterBenchmark(name, fn)->Arg(n)->Iterations(1)->UseManualTime();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tcsbench;
  // Rows run in registration order by default. Size is the outer loop because only one shared
  // space is kept, and changing size between rows would rebuild it each time.
  for (long n : kSizes) {
    Once("build", BenchBuild, n);
    Timed("search_exact", BenchSearchExact, n);
    Timed("search_nearest", BenchSearchNearest, n);
    Timed("search_next", BenchSearchNext, n);
    Timed("tcs_find", BenchTcsFind, n);
    Timed("translate", BenchTranslate, n);
    Manual("overwrite", BenchOverwrite, n);
    Manual("split", BenchSplit, n);
    Manual("ripple_insert_start", BenchRippleInsertStart, n);
    Manual("ripple_delete_start", BenchRippleDeleteStart, n);
    Manual("ripple_insert_end", BenchRippleInsertEnd, n);
    Manual("ripple_delete_end", BenchRippleDeleteEnd, n);
    Timed("walk", BenchWalk, n);
    if (n <= 100000) benchmark::RegisterBenchmark("memory", BenchMemory)->Arg(n)->Iterations(1);
    if (n == kEdlClips) {
      Timed("edl_write", BenchEdlWrite, n);
      Manual("edl_read", BenchEdlRead, n);
    }
  }
  // The larger size comes last, so walk_20ch, at the same clip count, follows it directly.
  for (long n : {kPeerMultiClips, kMultiClips}) {
    Manual("mode_ripple_20ch_start", BenchModeRippleStart, n);
    Manual("mode_ripple_20ch_end", BenchModeRippleEnd, n);
  }
  Timed("walk_20ch", BenchWalkMulti, kMultiClips);
  benchmark::Initialize(&argc, argv);
  // Initialize strips the flags it knows from argv; anything left over ends the program before a
  // row runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
