// The editing layer's costs on timelines of 10^3 to 10^5 events (each on
// V1, A1 and A2): one edit, its undo and its redo, for an edit that changes
// one clip (a lift inside it) and for one that moves every later clip (an
// extract at the start). Undo and redo of the small edit should cost the
// same at every size; those of the large one follow the clips it moved.
//
//   tcs_edit_bench [REPEATS]      (default 5; the median is printed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tcspace.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::micro>(to - from).count();
}

CTimeCodeSpace* timeline(unsigned events) {
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  for (unsigned i = 0; i < events; ++i)
    for (unsigned slot : {0u, 32u, 33u}) {
      CClip clip;
      clip.start = i * 50;
      clip.length = 50;
      clip.srcIn = i * 7;
      clip.srcOut = clip.srcIn + 50;
      clip.srcFirst = clip.srcIn;
      clip.srcLast = clip.srcOut - 1;
      clip.id = i + 1;
      clip.SetName("clip");
      clip.SetReel("R");
      tcsAddClip(space, &clip, slot);
    }
  return space;
}

struct Times {
  std::vector<double> edit, undo, redo;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One edit, undo and redo, timed; the timeline is left as it was.
void once(CTimeCodeSpace* space, const TCSEDIT& edit, Times& t) {
  const auto t0 = Clock::now();
  const unsigned made = tcsEdit(space, &edit, nullptr);
  const auto t1 = Clock::now();
  const unsigned undone = tcsEditUndo(space, nullptr);
  const auto t2 = Clock::now();
  const unsigned redone = tcsEditRedo(space, nullptr);
  const auto t3 = Clock::now();
  if (made || undone || redone) {
    std::fprintf(stderr, "tcs_edit_bench: an edit failed\n");
    std::exit(1);
  }
  tcsEditUndo(space, nullptr);
  t.edit.push_back(microseconds(t0, t1));
  t.undo.push_back(microseconds(t1, t2));
  t.redo.push_back(microseconds(t2, t3));
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf("%-8s %-24s %12s %12s %12s\n", "events", "edit", "edit us", "undo us", "redo us");
  for (unsigned events : {1000u, 10000u, 100000u}) {
    CTimeCodeSpace* space = timeline(events);
    TCSEDIT lift;
    tcsInitEdit(&lift);
    lift.verb = TCS_VERB_LIFT;
    lift.at = (events / 2) * 50 + 10;
    lift.to = lift.at + 20;
    TCSEDIT extract;
    tcsInitEdit(&extract);
    extract.verb = TCS_VERB_EXTRACT;
    extract.at = 10;
    extract.to = 30;
    Times small, large;
    // The first edit on a channel checks it whole (plain: no entries
    // overlap); later ones trust what the layer knows of it. Not timed.
    once(space, lift, small);
    small = Times{};
    for (int r = 0; r < repeats; ++r) once(space, lift, small);
    for (int r = 0; r < repeats; ++r) once(space, extract, large);
    std::printf("%-8u %-24s %12.0f %12.0f %12.0f\n", events, "lift inside one clip",
                median(small.edit), median(small.undo), median(small.redo));
    std::printf("%-8u %-24s %12.0f %12.0f %12.0f\n", events, "extract at the start",
                median(large.edit), median(large.undo), median(large.redo));
    tcsClose(space);
  }
  return 0;
}
