// Placing clips on a space and rebuilding its lookups from the clip list.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

// The outer clip covers 100 to 200 and the inner one 140 to 160, so clip 1 keeps its first 40
// frames and a new clip with the same id takes the 40 frames from 160. That tail begins 60 frames
// into the outer clip, so its source begins at 1000 + 60 = 1060.
TEST(Placement, ClipInsideAnotherSplitsItAnnouncingTheAddedClipFirst) {
  RecordingSpace rs;
  CClip outer = makeClip(1, 100, 100, 1000), inner = makeClip(2, 140, 20, 0);
  rs.space.AddClip(0, &outer, 0);
  rs.Clear();
  CClip* copy = rs.space.AddClip(0, &inner, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &inner) << "the space lays its own copy";
  // The tail is announced after the inner clip, and shortening clip 1 in place raises no
  // notification.
  EXPECT_EQ(rs.Log(), "A2(140,20) A1(160,40)");
  EXPECT_EQ(entriesOf(rs.space, 0), "100+40:1/1000-1040 140+20:2/0-20 160+40:1/1060-1100");
  EXPECT_EQ(listOf(rs.space), "1(100,40) 2(140,20) 1(160,40)");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
}

TEST(Placement, ClipExactlyCoveringAnotherReplacesIt) {
  RecordingSpace rs;
  CClip first = makeClip(1, 100, 50, 0), second = makeClip(2, 100, 50, 500);
  rs.space.AddClip(0, &first, 3);
  rs.Clear();
  rs.space.AddClip(0, &second, 3);
  EXPECT_EQ(rs.Log(), "A2(100,50) D1(100,50)");
  EXPECT_EQ(entriesOf(rs.space, 3), "100+50:2/500-550");
  EXPECT_EQ(listOf(rs.space), "2(100,50)");
}

TEST(Placement, ChannelPastTheLastSlotLaysOnSlotZero) {
  RecordingSpace rs;
  CClip clip = makeClip(1, 10, 5, 0);
  // The clip's own channel differs from the slot argument, so the expected 0 can come from neither
  // of them.
  clip.channel = 40;
  CClip* copy = rs.space.AddClip(0, &clip, TCS_MAX_CHANNELS);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->channel, 0u);
  EXPECT_EQ(copy->space, &rs.space);
  EXPECT_EQ(entriesOf(rs.space, 0), "10+5:1/0-5");
  for (unsigned slot = 1; slot < TCS_MAX_CHANNELS; ++slot)
    EXPECT_EQ(rs.space.lookups[slot], nullptr);
}

TEST(Placement, RefusedClipIsNeitherListedNorLaidButStamped) {
  RecordingSpace rs;
  CClip kept = makeClip(1, 100, 50, 0);
  rs.space.AddClip(0, &kept, 0);
  rs.refuse = [](unsigned) { return true; };
  // Moves the stamp 100 seconds back. If the refused calls left it there, the unsigned difference
  // from `before` would wrap to about four billion and the check against 60000 would fail.
  rs.space.lastChangeMs = vsyncGetCurMs() - 100000;
  const unsigned before = vsyncGetCurMs();
  CClip refused = makeClip(2, 100, 50, 0);
  EXPECT_EQ(rs.space.AddClip(0, &refused, 0), nullptr);
  EXPECT_EQ(rs.space.AddClip(0, &refused, 7), nullptr);
  EXPECT_GE(rs.space.lastChangeMs - before, 0u);
  EXPECT_LT(rs.space.lastChangeMs - before, 60000u);
  EXPECT_EQ(entriesOf(rs.space, 0), "100+50:1/0-50");
  EXPECT_EQ(rs.space.lookups[7], nullptr) << "a refused clip makes no lookup";
  EXPECT_EQ(listOf(rs.space), "1(100,50)");
}

TEST(Rebuild, RestoresTheEntriesOfClipsThatShareNoFrames) {
  RecordingSpace rs;
  // Clip 3 covers 50 to 100, between the other two but in slot 33, so nothing is cut and the
  // rebuild has two slots to restore.
  for (auto [id, start, slot] : {std::tuple{1u, 0u, 0u}, {2u, 100u, 0u}, {3u, 50u, 33u}}) {
    CClip clip = makeClip(id, start, 50, id * 1000);
    rs.space.AddClip(0, &clip, slot);
  }
  const std::string slot0 = entriesOf(rs.space, 0), slot33 = entriesOf(rs.space, 33);
  rs.space.DestroyLookup();
  // An empty string rather than "-" means that the slot still has a lookup object, now without
  // entries.
  EXPECT_EQ(entriesOf(rs.space, 0), "");
  rs.Clear();
  rs.space.RebuildLookup();
  EXPECT_EQ(entriesOf(rs.space, 0), slot0);
  EXPECT_EQ(entriesOf(rs.space, 33), slot33);
  EXPECT_EQ(rs.Log(), "");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
}

// Lists clips without laying them, so that they may share frames.
void listOnly(RecordingSpace& rs, std::initializer_list<CClip> clips) {
  for (CClip clip : clips) rs.space.__AddClipToList(0, &clip, 0);
  rs.Clear();
}

// Clip 2 cuts 150 to 160 out of clip 1, and the tail from 160 joins the list behind clip 2 while
// the rebuild is still walking. The walk then meets a clip that already has its entry, which must
// appear just once.
TEST(Rebuild, SplitTailMadeDuringTheWalkIsLaidOnce) {
  RecordingSpace rs;
  listOnly(rs, {makeClip(1, 100, 100, 0), makeClip(2, 150, 10, 0)});
  rs.space.RebuildLookup();
  EXPECT_EQ(rs.Log(), "A1(160,40)");
  EXPECT_EQ(entriesOf(rs.space, 0), "100+50:1/0-50 150+10:2/0-10 160+40:1/60-100");
  EXPECT_EQ(listOf(rs.space), "1(100,50) 2(150,10) 1(160,40)");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
}

TEST(Rebuild, LaterClipsOverwriteEarlierOnesAndTheirTails) {
  RecordingSpace rs;
  listOnly(rs, {makeClip(1, 100, 100, 0), makeClip(2, 150, 10, 0), makeClip(3, 0, 300, 0)});
  rs.space.RebuildLookup();
  // Clip 3 covers 0 to 300, so laying it deletes three pieces in order of start: the shortened
  // clip 1, clip 2, and the tail split off a moment before.
  EXPECT_EQ(rs.Log(), "A1(160,40) D1(100,50) D2(150,10) D1(160,40)");
  EXPECT_EQ(entriesOf(rs.space, 0), "0+300:3/0-300");
  EXPECT_EQ(listOf(rs.space), "3(0,300)");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
}

// A delete notification that deletes the last listed clip while the rebuild
// has not reached it yet.
int deleteLastListed(void* armed, CTimeCodeSpace* space, CClip* deleted) {
  bool& once = *static_cast<bool*>(armed);
  if (once && space->clipTail != deleted) {
    // Cleared before the delete, so that a notification raised by that delete cannot start another
    // one.
    once = false;
    space->__DelClipFromList(space->clipTail);
  }
  return 0;
}

TEST(Rebuild, ClipDeletedByANotificationBeforeItIsReachedIsNotLaid) {
  CTimeCodeSpace space;
  for (CClip clip : {makeClip(1, 100, 10, 0), makeClip(2, 100, 10, 0), makeClip(3, 500, 10, 0)})
    space.__AddClipToList(0, &clip, 0);
  bool armed = true;
  space.delCallback = &deleteLastListed;
  space.delUserData = &armed;
  space.RebuildLookup();  // laying clip 2 deletes clip 1, whose notice deletes clip 3
  EXPECT_FALSE(armed);
  EXPECT_EQ(entriesOf(space, 0), "100+10:2/0-10");
  EXPECT_EQ(listOf(space), "2(100,10)");
  EXPECT_EQ(checkSpaceInvariants(space), "");
  // `armed` is destroyed before `space`, whose destructor still fires notifications, so a callback
  // left in place would read a dead flag.
  space.delCallback = nullptr;
}

}  // namespace
