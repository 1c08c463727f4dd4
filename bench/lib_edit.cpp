// Edits of one channel, each undone outside the timed region so that every
// iteration meets the same layout.
#include <memory>

#include "lib_common.h"
#include "platform/platform.h"

namespace tcsbench {

namespace {

// Lays a copy of a clip by overwrite on slot 0 (blank, then enter).
void Lay(CTimeCodeSpace* space, CClip& clip, unsigned start, unsigned length) {
  MakeClip(clip, start, length, 0);
  space->AddClip(0, &clip, 0);
}

}  // namespace

// Overwrites a random clip with a new clip of the same stretch: the old one
// is blanked (its entry removed, its copy deleted) and the new one entered.
void BenchOverwrite(benchmark::State& state) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const Layout layout(n);
  const IndexTable at(n);
  auto clip = std::make_unique<CClip>();
  TimedRegion timed(state);
  std::size_t k = 0;
  for (auto _ : state) {
    const unsigned start = layout.Start(at[k++]);
    timed.Run([&] { Lay(space, *clip, start, layout.length); });
  }
  timed.Report();
}

// Lays a short clip inside a random clip, which splits it in two around the
// new one; the whole clip is laid again afterwards.
void BenchSplit(benchmark::State& state) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, 1);
  const Layout layout(n);
  const IndexTable at(n);
  auto clip = std::make_unique<CClip>();
  const unsigned third = layout.length / 3 ? layout.length / 3 : 1;
  TimedRegion timed(state);
  std::size_t k = 0;
  for (auto _ : state) {
    const unsigned start = layout.Start(at[k++]);
    timed.Run([&] { Lay(space, *clip, start + third, third); });
    Lay(space, *clip, start, layout.length);
  }
  timed.Report();
}

namespace {

// Ripple insert at the start of clip `first` (moving every clip from it on)
// and the ripple delete that closes the gap again; `timeInsert` picks which
// of the two is timed.
void Ripple(benchmark::State& state, long first, bool timeInsert) {
  const long n = state.range(0);
  CTimeCodeSpace* space = SharedSpace(n, 1);
  CTCLookup& lookup = *space->lookups[0];
  const Layout layout(n);
  const unsigned at = layout.Start(first);
  const CTCRange opened(at, layout.RippleLength());
  const CTCRange closed(at, layout.RippleLength() + 1);
  TimedRegion timed(state);
  CriticalSectionLock hold(&space->lock);
  for (auto _ : state) {
    if (timeInsert) {
      timed.Run([&] { lookup.InsertRange(opened); });
      lookup.DeleteRange(closed);
    } else {
      lookup.InsertRange(opened);
      timed.Run([&] { lookup.DeleteRange(closed); });
    }
  }
  timed.Report();
}

}  // namespace

void BenchRippleInsertStart(benchmark::State& state) { Ripple(state, 0, true); }
void BenchRippleDeleteStart(benchmark::State& state) { Ripple(state, 0, false); }
void BenchRippleInsertEnd(benchmark::State& state) {
  Ripple(state, state.range(0) - kTailClips, true);
}
void BenchRippleDeleteEnd(benchmark::State& state) {
  Ripple(state, state.range(0) - kTailClips, false);
}

}  // namespace tcsbench
