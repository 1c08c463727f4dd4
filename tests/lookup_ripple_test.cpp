// Laying clips and the ripple edits of one channel: insert time (later
// material moves by length + 1), delete and erase time, and the dispatch of
// a two-frame edit by its flags.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

constexpr unsigned kRipple = TCS_EDIT_RIPPLE;
constexpr unsigned kInsert = TCS_EDIT_INSERT;
constexpr unsigned kErase = TCS_EDIT_ERASE;
constexpr unsigned kDelete = TCS_EDIT_DELETE;

// Lays the clips on slot 0 by overwrite and forgets their notifications.
void lay(RecordingSpace& rs, std::initializer_list<CClip> clips) {
  for (CClip clip : clips) rs.space.AddClip(0, &clip, 0);
  rs.Clear();
}

// Edits slot 0 through its lookup with the lock already held, so the space's own edit over
// channels takes no part.
void modify(RecordingSpace& rs, unsigned in, unsigned out, unsigned flags) {
  CriticalSectionLock guard(&rs.space.lock);
  rs.space.lookups[0]->ModifyRange(in, out, flags);
}

// A 0..99 (source 0..), B 100..199 (1000..), C 300..349 (3000..).
void threeRanges(RecordingSpace& rs) {
  // A and B touch at 100, while frames 200..299 lie empty before C. The rows can thus show both
  // that neighbours stay adjacent and that gaps keep their size.
  lay(rs, {makeClip(1, 0, 100, 0), makeClip(2, 100, 100, 1000), makeClip(3, 300, 50, 3000)});
}

// The stretch runs from in up to but not including out: 100 to 110 blanks the ten frames 100..109.
// A rippling insert of the same stretch moves later ranges by 11, one more than its length.
struct DispatchCase {
  const char* what;
  unsigned in, out, flags;
  const char* entries;
  const char* notifications;
};

const char kAsLaid[] = "0+100:1/0-100 100+100:2/1000-1100 300+50:3/3000-3050";
// Losing frames 100..109 moves B's start to 110 and its source in to 1010. A ends at 100 and is
// untouched.
const char kBHeadCut[] = "0+100:1/0-100 110+90:2/1010-1100 300+50:3/3000-3050";

// An edit needs exactly one kind bit; with none or several it does nothing. Erase and delete blank
// first and then move, so for 100 to 110 B is cut to 110+90 and comes back to 100, and C goes from
// 300 to 290. An insert moves ranges that start at or after its frame, so one that straddles it
// stays whole.
const DispatchCase kDispatch[] = {
    {"insert without ripple blanks", 100, 110, kInsert, kBHeadCut, ""},
    {"insert with ripple moves later ranges by length + 1, keeps one ending at P", 100, 110,
     kInsert | kRipple, "0+100:1/0-100 111+100:2/1000-1100 311+50:3/3000-3050", ""},
    {"insert at the first of two adjacent ranges", 0, 10, kInsert | kRipple,
     "11+100:1/0-100 111+100:2/1000-1100 311+50:3/3000-3050", ""},
    {"insert strictly inside a range leaves it and moves the later ones", 50, 60, kInsert | kRipple,
     "0+100:1/0-100 111+100:2/1000-1100 311+50:3/3000-3050", ""},
    {"insert after the last range's start changes nothing", 310, 320, kInsert | kRipple, kAsLaid,
     ""},
    {"erase without ripple blanks", 100, 110, kErase, kBHeadCut, ""},
    {"erase with ripple blanks and closes the gap", 100, 110, kErase | kRipple,
     "0+100:1/0-100 100+90:2/1010-1100 290+50:3/3000-3050", ""},
    {"delete without ripple blanks", 100, 110, kDelete, kBHeadCut, ""},
    {"delete with ripple removes and closes the gap", 0, 100, kDelete | kRipple,
     "0+100:2/1000-1100 200+50:3/3000-3050", "D1(0,100)"},
    {"delete with the frames reversed", 100, 0, kDelete | kRipple,
     "0+100:2/1000-1100 200+50:3/3000-3050", "D1(0,100)"},
    {"reversed frames blank the same stretch", 200, 100, kDelete,
     "0+100:1/0-100 300+50:3/3000-3050", "D2(100,100)"},
    {"delete with a stretch after every range only blanks", 400, 500, kDelete | kRipple, kAsLaid,
     ""},
    {"two kind bits change nothing", 0, 100, kInsert | kDelete | kRipple, kAsLaid, ""},
    {"three kind bits change nothing", 0, 100, TCS_EDIT_KIND_MASK, kAsLaid, ""},
    {"no kind bit changes nothing", 0, 100, kRipple, kAsLaid, ""},
    {"erase of the whole open timeline empties the lookup", 0, TCS_TC_MAX, kErase | kRipple, "",
     "D1(0,100) D2(100,100) D3(300,50)"},
};

class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, EntriesAndNotifications) {
  const DispatchCase& c = GetParam();
  RecordingSpace rs;
  threeRanges(rs);
  modify(rs, c.in, c.out, c.flags);
  EXPECT_EQ(entriesOf(rs.space, 0), c.entries);
  EXPECT_EQ(rs.Log(), c.notifications);
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
  // In these rows a clip leaves the list together with its entry. Tests further down cover moves
  // that drop an entry but keep its clip.
  EXPECT_TRUE(unshownClips(rs.space).empty());
}

INSTANTIATE_TEST_SUITE_P(Ripple, Dispatch, testing::ValuesIn(kDispatch),
                         [](const testing::TestParamInfo<DispatchCase>& info) {
                           // As the row texts hold spaces, the index names the test; case1 is the
                           // first rippling insert.
                           return "case" + std::to_string(info.index);
                         });

TEST(Ripple, MovedClipsKeepTheirSourceAndTakeTheNewStart) {
  RecordingSpace rs;
  threeRanges(rs);
  modify(rs, 100, 110, kInsert | kRipple);
  const CClip* b = std::next(rs.space.lookups[0]->entries.begin())->clip;
  EXPECT_EQ(b->id, 2u);
  // 100 plus the stretch of 10 plus 1. The clip record moves with its entry, and its source frames
  // stay as they were.
  EXPECT_EQ(b->start, 111u);
  EXPECT_EQ(b->length, 100u);
  EXPECT_EQ(b->srcIn, 1000u);
  EXPECT_EQ(b->srcOut, 1100u);
}

TEST(Ripple, DeleteHeadCutsThenMovesByTheStretchLength) {
  RecordingSpace rs;
  lay(rs, {makeClip(1, 0, 150, 0), makeClip(2, 150, 50, 500)});
  modify(rs, 0, 100, kDelete | kRipple);
  // Clip 1 is first cut to 100+50 with its source at 100. Both ranges then move 100 earlier, to 0
  // and 50, and still touch.
  EXPECT_EQ(entriesOf(rs.space, 0), "0+50:1/100-150 50+50:2/500-550");
}

TEST(Ripple, DeleteOntoTheEmptyRangeLeftAtTheStretchStartDropsTheMovedRange) {
  RecordingSpace rs;
  // An empty range covers no frame, so blanking 100..149 removes clip 2 but leaves clip 1 at 100.
  lay(rs, {makeClip(1, 100, 0, 0), makeClip(2, 110, 20, 0), makeClip(3, 150, 10, 0)});
  modify(rs, 100, 150, kDelete | kRipple);
  // Clip 3 moves from 150 to 100, where clip 1's entry already sits. Two entries cannot share a
  // start, so the moved one is dropped.
  EXPECT_EQ(entriesOf(rs.space, 0), "100+0:1/0-0");
  // The dropped range's clip stays in the list and carries the start it was moved to, 100.
  EXPECT_EQ(listOf(rs.space), "1(100,0) 3(100,10)");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
  ASSERT_EQ(unshownClips(rs.space).size(), 1u);
  EXPECT_EQ(unshownClips(rs.space)[0]->id, 3u);
}

TEST(Ripple, InsertPastTheTimelineEndPilesUpAtTheLastFrame) {
  RecordingSpace rs;
  // With the last frame at 10692000, base is 10691970. The insert would push all three ranges from
  // base on past the end, so their starts are capped.
  const unsigned base = TCS_TC_MAX - 30;
  lay(rs, {makeClip(1, base, 10, 0), makeClip(2, base + 10, 10, 0), makeClip(3, base + 20, 10, 0),
           makeClip(4, 100, 10, 0)});
  modify(rs, base, base + 100, kInsert | kRipple);
  // The range that stood last, clip 3, holds the last frame; the other two lose their entries.
  EXPECT_EQ(entriesOf(rs.space, 0), "100+10:4/0-10 10692000+10:3/0-10");
  EXPECT_EQ(rs.Log(), "") << "dropped ranges keep their clips";
  // The list keeps the order in which the clips were laid, not the order of their starts.
  EXPECT_EQ(listOf(rs.space), "1(10692000,10) 2(10692000,10) 3(10692000,10) 4(100,10)");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
  EXPECT_EQ(unshownClips(rs.space).size(), 2u);
}

TEST(Ripple, InsertOfAnOpenLengthMovesEverythingToTheLastFrame) {
  // Length 0xFFFFFFFF + 1 does not wrap to a move of 0 frames.
  RecordingSpace rs;
  lay(rs, {makeClip(1, 100, 10, 0), makeClip(2, 200, 10, 0)});
  {
    CriticalSectionLock guard(&rs.space.lock);
    // Called directly because the stretch is given here as a length, whereas ModifyRange takes two
    // frames.
    rs.space.lookups[0]->InsertRange(CTCRange(50, 0xFFFFFFFFu));
  }
  // Both starts are capped at the last frame. Clip 2 stood later and keeps the entry, while clip 1
  // remains in the list alone.
  EXPECT_EQ(entriesOf(rs.space, 0), "10692000+10:2/0-10");
  EXPECT_EQ(listOf(rs.space), "1(10692000,10) 2(10692000,10)");
}

TEST(Ripple, InsertVisitsARangeStartingPastTheLastFrameOnce) {
  // Only the class interface can place a range past the last frame; moved,
  // it lands at the last frame, below its old start, and is not moved again.
  RecordingSpace rs;
  lay(rs, {makeClip(1, 100, 10, 0), makeClip(2, TCS_TC_MAX + 50, 10, 0)});
  {
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->InsertRange(CTCRange(100, 5));
  }
  // The move is 5 + 1 frames: 100 becomes 106, and 10692050 would become 10692056 but is capped to
  // 10692000.
  EXPECT_EQ(entriesOf(rs.space, 0), "106+10:1/0-10 10692000+10:2/0-10");
}

TEST(Ripple, AddClipWithRippleAtARangeStartMovesItOut) {
  RecordingSpace rs;
  lay(rs, {makeClip(1, 100, 50, 0), makeClip(2, 40, 30, 0)});
  CClip clip = makeClip(3, 100, 20, 700);
  // Puts a copy in the space's list without showing it on the slot. The lookup's AddClip then
  // makes the entry, here with ripple instead of overwriting.
  CClip* copy = rs.space.__AddClipToList(0, &clip, 0);
  {
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->AddClip(copy, kRipple);
  }
  // Clip 1 moves by the new clip's length plus one, to 121, so frame 120 stays empty. Clip 2 ends
  // at 70 and does not move.
  EXPECT_EQ(entriesOf(rs.space, 0), "40+30:2/0-30 100+20:3/700-720 121+50:1/0-50");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
}

TEST(Ripple, AddClipWithRippleStraddledByARangeOverlapsIt) {
  RecordingSpace rs;
  lay(rs, {makeClip(1, 100, 50, 0)});
  CClip clip = makeClip(2, 120, 10, 0);
  CClip* copy = rs.space.__AddClipToList(0, &clip, 0);
  {
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->AddClip(copy, kRipple);
  }
  // Clip 1 starts before 120, so the ripple neither moves nor cuts it, and frames 120..129 are
  // covered by both entries.
  EXPECT_EQ(entriesOf(rs.space, 0), "100+50:1/0-50 120+10:2/0-10");
}

TEST(Ripple, AddClipWithRippleOntoAHeldStartLeavesTheClipUnshown) {
  RecordingSpace rs;
  // This range already starts at the last frame. A ripple cannot move it later, so it still holds
  // its start when the new clip comes.
  lay(rs, {makeClip(1, TCS_TC_MAX, 10, 0)});
  CClip clip = makeClip(2, TCS_TC_MAX, 5, 0);
  CClip* copy = rs.space.__AddClipToList(0, &clip, 0);
  {
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->AddClip(copy, kRipple);
  }
  EXPECT_EQ(entriesOf(rs.space, 0), "10692000+10:1/0-10");
  ASSERT_EQ(unshownClips(rs.space).size(), 1u);
  // The new clip gets no entry but remains listed, so the caller's pointer still refers to a clip
  // of the space.
  EXPECT_EQ(unshownClips(rs.space)[0], copy);
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
}

TEST(Ripple, AddClipByOverwriteKeepsTheClipsRangeAsStored) {
  // The blank uses the normalised range; the entry the clip's own range.
  RecordingSpace rs;
  lay(rs, {makeClip(1, 10691990, 5, 0)});
  CClip clip = makeClip(2, 10691980, 100, 0);
  rs.space.AddClip(0, &clip, 0);
  // The clip's range would end at 10692080, past the last frame, yet the entry keeps the full
  // length of 100.
  EXPECT_EQ(entriesOf(rs.space, 0), "10691980+100:2/0-100");
  // Clip 1 at 10691990..10691994 lies inside the blanked stretch, and its deletion follows the new
  // clip's add.
  EXPECT_EQ(rs.Log(), "A2(10691980,100) D1(10691990,5)");
}

}  // namespace
