// Blanking one channel: which ranges are removed, cut or split, how their
// clips follow, and which notifications fire in which order.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

// Three clips on slot 0: A 100..149 (source 1000..), B 160..189 (2000..),
// C 200..249 (3000..). Frames 150..159 and 190..199 are empty.
class BlankFixture {
 public:
  // Frames count half-open: A with start 100 and length 50 ends at 150, which is the first empty
  // frame before B.
  BlankFixture() {
    CClip a = makeClip(1, 100, 50, 1000), b = makeClip(2, 160, 30, 2000),
          c = makeClip(3, 200, 50, 3000);
    rs.space.AddClip(0, &a, 0);
    rs.space.AddClip(0, &b, 0);
    rs.space.AddClip(0, &c, 0);
    // Forgets the notifications of the three adds, so that a test's log holds what the blanking
    // itself fired.
    rs.Clear();
  }
  void Blank(unsigned start, unsigned length) {
    // The helper calls the lookup directly instead of going through the space, so it takes the
    // space's lock itself for the length of the call.
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->BlankRange(CTCRange(start, length));
  }
  RecordingSpace rs;
};

// In entries, "120+30:1/1020-1050" reads start 120, length 30, clip id 1, source 1020 up to 1050.
// In list, "1(120,30)" is id, start and length. In notifications, A marks an add and D a deletion.
struct BlankCase {
  const char* what;
  unsigned start, length;
  const char* entries;        // slot 0 after blanking
  const char* list;           // the space's clips after blanking
  const char* notifications;  // in the order they fired
};

// Expected by the rows whose stretch at most touches a range's edge, such as 150+10, which ends at
// 160 where B begins.
const char kUntouched[] = "100+50:1/1000-1050 160+30:2/2000-2030 200+50:3/3000-3050";
const char kUntouchedList[] = "1(100,50) 2(160,30) 3(200,50)";

// A removed range fires a deletion and a split fires an add for its tail, while plain cuts log
// nothing. Stretch 120+100 covers 120..219: A keeps 20 frames, B goes, and C loses 20 frames, so
// its source starts at 3020. A split's tail goes to the end of the space's list, which is why
// 1(120,30) follows clip 3.
const BlankCase kCases[] = {
    {"stretch equal to a range removes it", 160, 30, "100+50:1/1000-1050 200+50:3/3000-3050",
     "1(100,50) 3(200,50)", "D2(160,30)"},
    {"head cut keeps the clip and advances srcIn", 100, 20,
     "120+30:1/1020-1050 160+30:2/2000-2030 200+50:3/3000-3050", "1(120,30) 2(160,30) 3(200,50)",
     ""},
    {"tail cut keeps the start and cuts srcOut", 130, 20,
     "100+30:1/1000-1030 160+30:2/2000-2030 200+50:3/3000-3050", "1(100,30) 2(160,30) 3(200,50)",
     ""},
    {"stretch strictly inside splits with one add for the tail", 110, 10,
     "100+10:1/1000-1010 120+30:1/1020-1050 160+30:2/2000-2030 200+50:3/3000-3050",
     "1(100,10) 2(160,30) 3(200,50) 1(120,30)", "A1(120,30)"},
    {"stretch over three ranges: tail cut, removal, head cut", 120, 100,
     "100+20:1/1000-1020 220+30:3/3020-3050", "1(100,20) 3(220,30)", "D2(160,30)"},
    {"stretch from one range's end to the next one's start", 150, 10, kUntouched, kUntouchedList,
     ""},
    {"stretch in a gap", 190, 10, kUntouched, kUntouchedList, ""},
    {"stretch over everything, deletions in start order", 0, 300, "", "",
     "D1(100,50) D2(160,30) D3(200,50)"},
    {"stretch over the tail of one and the head of the next", 140, 30,
     "100+40:1/1000-1040 170+20:2/2010-2030 200+50:3/3000-3050", "1(100,40) 2(170,20) 3(200,50)",
     ""},
    {"zero length strictly inside splits without changing a frame", 120, 0,
     "100+20:1/1000-1020 120+30:1/1020-1050 160+30:2/2000-2030 200+50:3/3000-3050",
     "1(100,20) 2(160,30) 3(200,50) 1(120,30)", "A1(120,30)"},
    {"zero length at a range's start", 100, 0, kUntouched, kUntouchedList, ""},
    {"zero length at a range's end", 150, 0, kUntouched, kUntouchedList, ""},
};

class BlankTable : public testing::TestWithParam<BlankCase> {};

TEST_P(BlankTable, EntriesClipsAndNotifications) {
  const BlankCase& c = GetParam();
  BlankFixture f;
  f.Blank(c.start, c.length);
  EXPECT_EQ(entriesOf(f.rs.space, 0), c.entries);
  EXPECT_EQ(listOf(f.rs.space), c.list);
  EXPECT_EQ(f.rs.Log(), c.notifications);
  EXPECT_EQ(checkSpaceInvariants(f.rs.space), "");
}

INSTANTIATE_TEST_SUITE_P(Blanking, BlankTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BlankCase>& info) {
                           // Test names allow letters, digits and underscores, so the row's index
                           // serves instead of its text. Counting starts at 0: case3 is the first
                           // split.
                           return "case" + std::to_string(info.index);
                         });

TEST(Blanking, CutsKeepTheSameClipRecord) {
  BlankFixture f;
  // Taken before the blanking, so that comparing pointers afterwards tells a clip cut in place
  // from one replaced by a copy.
  const CClip* a = f.rs.space.lookups[0]->entries.begin()->clip;
  f.Blank(110, 10);
  const auto& entries = f.rs.space.lookups[0]->entries;
  // Three ranges plus the tail that the split adds.
  ASSERT_EQ(entries.size(), 4u);
  auto it = entries.begin();
  EXPECT_EQ(it->clip, a) << "the head keeps the range's own clip";
  EXPECT_NE(std::next(it)->clip, a) << "the tail shows a new clip";
  EXPECT_EQ(std::next(it)->clip, f.rs.space.clipTail);
  EXPECT_EQ(std::next(it)->clip->channel, 0u);
}

TEST(Blanking, RefusedSplitTailKeepsTheHeadAndLeavesTheTailEmpty) {
  BlankFixture f;
  // Set after the fixture has laid its clips, since refusing every add would otherwise hit those
  // too.
  f.rs.refuse = [](unsigned) { return true; };
  f.Blank(110, 10);
  // The head was cut to 100..109 and stays cut. With the tail refused, frames 110..149 are empty.
  EXPECT_EQ(entriesOf(f.rs.space, 0), "100+10:1/1000-1010 160+30:2/2000-2030 200+50:3/3000-3050");
  EXPECT_EQ(listOf(f.rs.space), "1(100,10) 2(160,30) 3(200,50)");
  // The refused add is still logged, because the refusal is the answer to that notification.
  EXPECT_EQ(f.rs.Log(), "A1(120,30)");
  EXPECT_EQ(checkSpaceInvariants(f.rs.space), "");
}

TEST(Blanking, OpenEndedRangeHeadCutIsNoLongerOpen) {
  RecordingSpace rs;
  CClip open = makeClip(9, 100, TCS_TC_MAX, 0);
  rs.space.AddClip(0, &open, 0);
  {
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->BlankRange(CTCRange(100, 50));
  }
  const CPlayClip& e = *rs.space.lookups[0]->entries.begin();
  EXPECT_EQ(e.start, 150u);
  // The range ran through the last frame, 10692000, so cutting at 150 leaves 10692001 - 150 =
  // 10691851 frames, not the stored length less 50.
  EXPECT_EQ(e.length, TCS_TC_MAX + 1 - 150);
  EXPECT_EQ(e.clip->srcIn, 50u);
}

TEST(Blanking, RangesWhoseEndWrapsAreBlankedAndCut) {
  // A length of 0xFFFFFFFF ends below its start. Laying such a clip blanks
  // everything after its start; later walks over it end.
  RecordingSpace rs;
  CClip later = makeClip(2, 300, 10, 0);
  rs.space.AddClip(0, &later, 0);
  rs.Clear();
  CClip wrapped = makeClip(1, 100, 0xFFFFFFFFu, 0);
  rs.space.AddClip(0, &wrapped, 0);
  // The add fires before the blanking that deletes clip 2, so A1 comes first.
  EXPECT_EQ(rs.Log(), "A1(100,4294967295) D2(300,10)");
  EXPECT_EQ(entriesOf(rs.space, 0), "100+4294967295:1/0-4294967295");
  rs.Clear();
  {
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->BlankRange(CTCRange(50, 20));   // before it: nothing
    rs.space.lookups[0]->BlankRange(CTCRange(400, 20));  // inside it: a split
  }
  EXPECT_EQ(rs.Log(), "A1(420,4294966975)");
  // The head keeps 400 - 100 = 300 frames. The tail starts 320 frames into the clip, leaving
  // 4294967295 - 320 = 4294966975, and its end still wraps to 99 as the whole clip's did.
  EXPECT_EQ(entriesOf(rs.space, 0), "100+300:1/0-300 420+4294966975:1/320-4294967295");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
}

}  // namespace
