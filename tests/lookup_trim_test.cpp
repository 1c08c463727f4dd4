// Trim and shift of one range, addressed by its exact start.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

// C 10..29 (source 100..120), A 1000..1099 (50..150), B 2000..2049 (0..50).
void layFixture(RecordingSpace& rs) {
  // clip is a fresh local on each turn, so its address holds for the call alone.
  for (CClip clip :
       {makeClip(3, 10, 20, 100), makeClip(1, 1000, 100, 50), makeClip(2, 2000, 50, 0)})
    rs.space.AddClip(0, &clip, 0);
  // Drops the log of the three adds, so that the cases see just what the trim itself reports.
  rs.Clear();
}

struct TrimCase {
  const char* what;
  // For a shift, newIn is the new start and newOut goes unused.
  unsigned start, newIn, newOut;
  int shift;
  // Each range reads start+length:id/srcIn-srcOut, in order of start.
  const char* entries;
};

const char kAsLaid[] = "10+20:3/100-120 1000+100:1/50-150 2000+50:2/0-50";

// A trim moves the start by the change of in-point: 1000 + 100 - 50 = 1050, with length 300 - 100
// = 200. The length comes from the source points cut to the last frame, so 20000000 to 20000010
// leaves a length of 1, whereas a shift to the same place keeps all 50 frames.
const TrimCase kCases[] = {
    {"trim to the same points keeps start and length", 1000, 50, 150, 0, kAsLaid},
    {"trim re-cuts: start moves with the in-point", 1000, 100, 300, 0,
     "10+20:3/100-120 1050+200:1/100-300 2000+50:2/0-50"},
    {"later in-point, same out-point shortens the head", 1000, 60, 150, 0,
     "10+20:3/100-120 1010+90:1/60-150 2000+50:2/0-50"},
    {"out-point below the in-point stores both as given", 1000, 100, 80, 0,
     "10+20:3/100-120 1050+20:1/100-80 2000+50:2/0-50"},
    {"trim to frame 0 exactly", 10, 90, 110, 0, "0+20:3/90-110 1000+100:1/50-150 2000+50:2/0-50"},
    {"trim whose start would fall before frame 0 is refused", 10, 50, 70, 0, kAsLaid},
    {"trim onto another range's start is refused", 1000, 1050, 1100, 0, kAsLaid},
    {"trim past the last frame lands on it", 1000, 20000000, 20000010, 0,
     "10+20:3/100-120 2000+50:2/0-50 10692000+1:1/20000000-20000010"},
    {"start inside a range changes nothing", 1010, 60, 150, 0, kAsLaid},
    {"start in a gap changes nothing", 500, 60, 150, 0, kAsLaid},
    {"shift moves the range unchanged", 1000, 1500, 0, 1,
     "10+20:3/100-120 1500+100:1/50-150 2000+50:2/0-50"},
    {"shift ignores the out-point", 1000, 1500, 12345, 1,
     "10+20:3/100-120 1500+100:1/50-150 2000+50:2/0-50"},
    {"shift may overlap a neighbour", 1000, 1990, 0, 1,
     "10+20:3/100-120 1990+100:1/50-150 2000+50:2/0-50"},
    {"shift onto another range's start is refused", 1000, 2000, 0, 1, kAsLaid},
    {"shift onto its own start", 1000, 1000, 0, 1, kAsLaid},
    {"shift past the last frame lands on it", 2000, 20000000, 0, 1,
     "10+20:3/100-120 1000+100:1/50-150 10692000+50:2/0-50"},
};

class TrimTable : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTable, Entries) {
  const TrimCase& c = GetParam();
  RecordingSpace rs;
  layFixture(rs);
  {
    // TrimRange is called on the lookup itself, so the caller takes the space's lock.
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->TrimRange(c.start, c.newIn, c.newOut, c.shift);
  }
  EXPECT_EQ(entriesOf(rs.space, 0), c.entries);
  EXPECT_EQ(rs.Log(), "") << "trims and shifts never notify";
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
  // A move that took the entry out before finding its target occupied would leave a listed clip
  // with no entry.
  EXPECT_TRUE(unshownClips(rs.space).empty()) << "a refused move leaves the range in place";
}

INSTANTIATE_TEST_SUITE_P(Trim, TrimTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TrimCase>& info) {
                           // gtest names allow no spaces, so the index is used and not the
                           // descriptive text.
                           return "case" + std::to_string(info.index);
                         });

TEST(Trim, RefusedMoveLeavesTheClipExactlyAsItWas) {
  RecordingSpace rs;
  layFixture(rs);
  // Entries run in order of start, 10, 1000, 2000, so the second is A.
  const CClip* a = std::next(rs.space.lookups[0]->entries.begin())->clip;
  {
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->TrimRange(1000, 1050, 1100);  // lands on B's start
    rs.space.lookups[0]->ShiftRange(1000, 10);         // onto C's start
  }
  EXPECT_EQ(a->start, 1000u);
  EXPECT_EQ(a->length, 100u);
  EXPECT_EQ(a->srcIn, 50u);
  EXPECT_EQ(a->srcOut, 150u);
}

TEST(Trim, RangeWithoutAClipCountsItsInPointAsZero) {
  CTCLookup lookup(nullptr);
  CPlayClip empty;
  empty.start = 500;
  empty.length = 10;
  lookup.InsertPlayClip(empty);
  // The start becomes 500 + 20 - 0 = 520 and the length 40 - 20 = 20.
  lookup.TrimRange(500, 20, 40);
  ASSERT_EQ(lookup.entries.size(), 1u);
  EXPECT_EQ(lookup.entries.begin()->start, 520u);
  EXPECT_EQ(lookup.entries.begin()->length, 20u);
}

TEST(Trim, StartPastTheLastFrameIsFoundOnlyAsTheFirstRange) {
  RecordingSpace rs;
  CClip far = makeClip(1, TCS_TC_MAX + 50, 10, 0);
  rs.space.AddClip(0, &far, 0);
  {
    CriticalSectionLock guard(&rs.space.lock);
    // The search key is cut to the last frame, which lies before the range's start. The range is
    // found because a search before every entry yields the first one, whose start then matches
    // exactly.
    rs.space.lookups[0]->ShiftRange(TCS_TC_MAX + 50, 300);
  }
  EXPECT_EQ(entriesOf(rs.space, 0), "300+10:1/0-10");

  RecordingSpace withEarlier;
  CClip early = makeClip(2, 100, 10, 0);
  withEarlier.space.AddClip(0, &early, 0);
  withEarlier.space.AddClip(0, &far, 0);
  {
    CriticalSectionLock guard(&withEarlier.space.lock);
    // Now the entry at 100 is the last one at or before the cut key; its start differs from the
    // one given, so nothing moves.
    withEarlier.space.lookups[0]->ShiftRange(TCS_TC_MAX + 50, 300);
  }
  EXPECT_EQ(entriesOf(withEarlier.space, 0), "100+10:2/0-10 10692050+10:1/0-10");
}

}  // namespace
