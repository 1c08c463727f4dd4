// Edits over channel masks: which slots change, the stretch check and its
// report, file inserts and clearing one clip's stretch.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/error_capture.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

constexpr unsigned kRipple = TCS_EDIT_RIPPLE;

// Clip k (id 10 + slot) 100..149 on slots 0, 1, 32 and 33; the audio slots
// are laid first.
class MaskFixture {
 public:
  // Ids tell the slots apart in the log: 42 is the clip on slot 32. Bit n of an audio mask means
  // slot 32 + n. The laying order differs from slot order, so a log in slot order shows that an
  // edit follows the masks and not the clip list.
  MaskFixture() {
    for (unsigned slot : {32u, 33u, 0u, 1u}) {
      CClip clip = makeClip(10 + slot, 100, 50, 0);
      rs.space.AddClip(0, &clip, slot);
    }
    rs.Clear();
  }
  // Puts the change stamp far in the past.
  void AgeStamp() { rs.space.lastChangeMs = vsyncGetCurMs() - 1000000; }
  // AgeStamp puts the stamp 1,000,000 ms back, so a difference under 60,000 ms means the edit set
  // a new one, even on a slow run.
  bool Stamped() const { return vsyncGetCurMs() - rs.space.lastChangeMs < 60000; }
  RecordingSpace rs;
};

// Entries read as start+length:id/srcIn-srcOut, so 100+50:10/0-50 is clip 10 at frame 100 for 50
// frames. With rfind limited to position 0 this is a prefix test: a result of 0 means the slot
// still begins with its laid stretch.
const char kLaid[] = "100+50:";

TEST(MaskEdits, MasksNameVideoThenAudioSlots) {
  MaskFixture f;
  f.AgeStamp();
  // Video mask 0x21 names slots 0 and 5, audio mask 0x1 names slot 32. The out frame is exclusive,
  // so 100..150 covers the 50-frame clips whole.
  EXPECT_EQ(f.rs.space.ModifyRange(100, 150, 0x1 | 0x20, 0x1, TCS_EDIT_DELETE), 0u);
  // Bit 5 names a slot that never received a clip: skipped, no lookup made.
  EXPECT_EQ(f.rs.space.lookups[5], nullptr);
  EXPECT_EQ(entriesOf(f.rs.space, 0), "");
  EXPECT_EQ(entriesOf(f.rs.space, 32), "");
  EXPECT_EQ(entriesOf(f.rs.space, 1).rfind(kLaid, 0), 0u);
  EXPECT_EQ(entriesOf(f.rs.space, 33).rfind(kLaid, 0), 0u);
  EXPECT_EQ(f.rs.Log(), "D10(100,50) D42(100,50)") << "the video mask is walked first";
  EXPECT_TRUE(f.Stamped());
}

TEST(MaskEdits, AllVideoChannelsInAscendingOrder) {
  MaskFixture f;
  f.rs.space.ModifyRange(0, 200, 0xFFFFFFFF, 0xFFFFFFFF, TCS_EDIT_ERASE);
  EXPECT_EQ(f.rs.Log(), "D10(100,50) D11(100,50) D42(100,50) D43(100,50)");
}

struct RangeCheck {
  unsigned in, out;
  bool accepted;
};

TEST(MaskEdits, StretchCheckReportsOnceAndChangesNothing) {
  // The refused rows are an empty stretch, a reversed one, and two whose end passes TCS_TC_MAX.
  // The accepted rows are the limits next to them: the end may equal TCS_TC_MAX, and a single
  // frame (149..150) is enough.
  const RangeCheck checks[] = {
      {100, 100, false},          {200, 100, false},
      {0, TCS_TC_MAX + 1, false}, {5, 5 + TCS_TC_MAX + 1, false},
      {0, TCS_TC_MAX, true},      {149, 150, true},
  };
  for (const RangeCheck& c : checks) {
    SCOPED_TRACE(std::to_string(c.in) + ".." + std::to_string(c.out));
    MaskFixture f;
    f.AgeStamp();
    ErrorCapture errors;
    // Both masks name a channel, yet a refusal gives one error line, because the stretch is
    // checked for the whole call and not once per slot.
    const unsigned result = f.rs.space.ModifyRange(c.in, c.out, 0x1, 0x1, TCS_EDIT_DELETE);
    if (c.accepted) {
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(errors.Count(), 0u);
      EXPECT_TRUE(f.Stamped());
      EXPECT_NE(entriesOf(f.rs.space, 0).rfind(kLaid, 0), 0u) << "slot 0 was edited";
    } else {
      EXPECT_EQ(result, TCSERR_BAD_RANGE);
      EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA808F013)"});
      EXPECT_FALSE(f.Stamped());
      EXPECT_EQ(entriesOf(f.rs.space, 0), "100+50:10/0-50");
      EXPECT_EQ(f.rs.Log(), "");
    }
  }
}

TEST(MaskEdits, TrimAndShiftOverMasks) {
  MaskFixture f;
  // With a last argument of 1 the entry found at frame 100 moves to start at 300, and its length
  // and source frames stay as they were. Audio bit 1 is slot 33.
  EXPECT_EQ(f.rs.space.TrimRange(100, 300, 0, 0x1, 0x2, 1), 0u);
  EXPECT_EQ(entriesOf(f.rs.space, 0), "300+50:10/0-50");
  EXPECT_EQ(entriesOf(f.rs.space, 33), "300+50:43/0-50");
  EXPECT_EQ(entriesOf(f.rs.space, 1), "100+50:11/0-50");
  EXPECT_EQ(entriesOf(f.rs.space, 32), "100+50:42/0-50");
  // With a last argument of 0 the second and third arguments are source frames. Keeping 10..30
  // moves the start to 100 + 10 = 110 and leaves 30 - 10 = 20 frames.
  EXPECT_EQ(f.rs.space.TrimRange(100, 10, 30, 0x2, 0, 0), 0u);
  EXPECT_EQ(entriesOf(f.rs.space, 1), "110+20:11/10-30");
}

TEST(MaskEdits, TrimWithNoMasksOnlyStamps) {
  MaskFixture f;
  f.AgeStamp();
  EXPECT_EQ(f.rs.space.TrimRange(100, 300, 400, 0, 0, 0), 0u);
  EXPECT_TRUE(f.Stamped());
  for (unsigned slot : {0u, 1u, 32u, 33u})
    EXPECT_EQ(entriesOf(f.rs.space, slot), "100+50:" + std::to_string(10 + slot) + "/0-50");
}

TEST(InsertFile, WithoutAnAddNotificationIsRefusedBeforeAnyChange) {
  MaskFixture f;
  f.rs.space.addCallback = nullptr;
  f.AgeStamp();
  ErrorCapture errors;
  // This stretch lies inside clip 10, so an insert that got as far as clearing it would split the
  // entry checked below.
  CClip clip = makeClip(7, 120, 10, 0);
  clip.videoMask = 0x1;
  EXPECT_EQ(f.rs.space.InsertFile(0, &clip), TCSERR_NO_ADD_CALLBACK);
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA808F005)"});
  EXPECT_FALSE(f.Stamped());
  EXPECT_EQ(entriesOf(f.rs.space, 0), "100+50:10/0-50");
}

TEST(InsertFile, WithoutRippleOverwritesEveryNamedChannel) {
  MaskFixture f;
  CClip clip = makeClip(7, 100, 50, 900);
  clip.videoMask = 0x1;
  clip.audioMask = 0x2;
  // On each channel the new copy is announced before the old clip is deleted, so a host sees both
  // for a moment. One channel is finished before the next begins.
  EXPECT_EQ(f.rs.space.InsertFile(0, &clip), 0u);
  EXPECT_EQ(f.rs.Log(), "A7(100,50) D10(100,50) A7(100,50) D43(100,50)");
  EXPECT_EQ(entriesOf(f.rs.space, 0), "100+50:7/900-950");
  EXPECT_EQ(entriesOf(f.rs.space, 33), "100+50:7/900-950");
  EXPECT_EQ(entriesOf(f.rs.space, 1), "100+50:11/0-50");
  // Every channel gets its own copy, stamped with its slot number rather than its bit number:
  // audio bit 1 gives 33.
  EXPECT_EQ(f.rs.space.lookups[0]->entries.begin()->clip->channel, 0u);
  EXPECT_EQ(f.rs.space.lookups[33]->entries.begin()->clip->channel, 33u);
  EXPECT_EQ(checkSpaceInvariants(f.rs.space), "");
}

TEST(InsertFile, WithRippleOpensAGapOfLengthPlusOne) {
  MaskFixture f;
  CClip clip = makeClip(7, 100, 20, 0);
  clip.videoMask = 0x1;
  clip.audioMask = 0x1;
  // The old clip moves from 100 to 100 + 20 + 1 = 121, so frame 120 stays empty. It starts at the
  // insert point and is moved whole, which is why the log holds no delete or extra add.
  EXPECT_EQ(f.rs.space.InsertFile(TCS_EDIT_INSERT | kRipple, &clip), 0u);
  EXPECT_EQ(entriesOf(f.rs.space, 0), "100+20:7/0-20 121+50:10/0-50");
  EXPECT_EQ(entriesOf(f.rs.space, 32), "100+20:7/0-20 121+50:42/0-50");
  EXPECT_EQ(entriesOf(f.rs.space, 1), "100+50:11/0-50");
  EXPECT_EQ(f.rs.Log(), "A7(100,20) A7(100,20)");
}

TEST(InsertFile, EmptyClipIsReportedAndStillLaidOnEveryChannel) {
  MaskFixture f;
  ErrorCapture errors;
  CClip clip = makeClip(7, 120, 0, 0);
  clip.videoMask = 0x1;
  clip.audioMask = 0x1;
  // The empty stretch is reported once for two channels and the call still returns 0, so a caller
  // can't learn of it from the result.
  EXPECT_EQ(f.rs.space.InsertFile(0, &clip), 0u);
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA808F013)"});
  // Each copy's empty stretch splits the channel's clip at 120, and the
  // tail's entry holds the start that the copy's entry would take.
  EXPECT_EQ(entriesOf(f.rs.space, 0), "100+20:10/0-20 120+30:10/20-50");
  EXPECT_EQ(entriesOf(f.rs.space, 32), "100+20:42/0-20 120+30:42/20-50");
  // Splitting announces the tail as an added clip that keeps the old id, hence A10 at 120 with 50
  // - 20 = 30 frames.
  EXPECT_EQ(f.rs.Log(), "A7(120,0) A10(120,30) A7(120,0) A42(120,30)");
  // The copies are in the clip list although no lookup entry shows them, so a walk of the entries
  // alone would miss them.
  const auto unshown = unshownClips(f.rs.space);
  ASSERT_EQ(unshown.size(), 2u);
  EXPECT_EQ(unshown[0]->id, 7u);
  EXPECT_EQ(unshown[0]->channel, 0u);
  EXPECT_EQ(unshown[1]->channel, 32u);
}

TEST(InsertFile, RefusedChannelGetsNoClipButItsStretchIsCleared) {
  MaskFixture f;
  // Adds are numbered from 0, and mask 0x3 asks for slot 0 and then slot 1, so the refusal hits
  // slot 1. Its old clip goes all the same, and the call returns 0.
  f.rs.refuse = [](unsigned number) { return number == 1; };  // the second copy
  CClip clip = makeClip(7, 100, 50, 0);
  clip.videoMask = 0x3;
  EXPECT_EQ(f.rs.space.InsertFile(TCS_EDIT_DELETE, &clip), 0u);
  EXPECT_EQ(entriesOf(f.rs.space, 0), "100+50:7/0-50");
  EXPECT_EQ(entriesOf(f.rs.space, 1), "");
  EXPECT_EQ(checkSpaceInvariants(f.rs.space), "");
}

struct DeleteClipCase {
  const char* what;
  unsigned flags;
  bool blanked;
};

TEST(DeleteClip, OnlyInsertAndEraseBitsArePassedOn) {
  const DeleteClipCase cases[] = {
      {"no flags blanks the clip's stretch", 0, true},
      {"ripple is dropped: blanks, nothing moves", kRipple, true},
      {"erase makes two kind bits: nothing", TCS_EDIT_ERASE, false},
      {"insert makes two kind bits: nothing", TCS_EDIT_INSERT | kRipple, false},
      {"insert and erase make three kind bits: nothing", TCS_EDIT_INSERT | TCS_EDIT_ERASE, false},
  };
  for (const DeleteClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSpace rs;
    // The clips touch at 150, so a ripple delete of the first would pull the second back to 100.
    // Its staying at 150 shows that the ripple bit was dropped.
    for (CClip clip : {makeClip(1, 100, 50, 0), makeClip(2, 150, 50, 0)})
      rs.space.AddClip(0, &clip, 0);
    rs.Clear();
    rs.space.lastChangeMs = vsyncGetCurMs() - 1000000;
    EXPECT_EQ(rs.space.DeleteClip(rs.space.clipHead, c.flags), 0u);
    EXPECT_LT(vsyncGetCurMs() - rs.space.lastChangeMs, 60000u) << "stamped in every case";
    if (c.blanked) {
      EXPECT_EQ(entriesOf(rs.space, 0), "150+50:2/0-50");
      EXPECT_EQ(rs.Log(), "D1(100,50)");
    } else {
      EXPECT_EQ(entriesOf(rs.space, 0), "100+50:1/0-50 150+50:2/0-50");
      EXPECT_EQ(rs.Log(), "");
    }
  }
}

TEST(DeleteClip, ChannelPastTheLastSlotOrNullChangesNothing) {
  RecordingSpace rs;
  CClip laid = makeClip(1, 100, 50, 0);
  rs.space.AddClip(0, &laid, 0);
  CClip outside = makeClip(1, 100, 50, 0);
  // This is the first number past the last slot. The clip copies the one laid on slot 0, so
  // falling back to slot 0 would delete that entry.
  outside.channel = TCS_MAX_CHANNELS;
  EXPECT_EQ(rs.space.DeleteClip(&outside, 0), 0u);
  // The stamp is aged only after the first call, so the check below measures the null call alone.
  rs.space.lastChangeMs = vsyncGetCurMs() - 1000000;
  EXPECT_EQ(rs.space.DeleteClip(nullptr, 0), 0u);
  EXPECT_GT(vsyncGetCurMs() - rs.space.lastChangeMs, 60000u) << "a null clip stamps nothing";
  EXPECT_EQ(entriesOf(rs.space, 0), "100+50:1/0-50");
}

}  // namespace
