// tcsSetMode edit commands: insert, blank and clip insert (7), erase (8),
// delete (9), trim, shift and ripple insert (10), and the work copy of the
// record's first `size` bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/error_capture.h"
#include "support/mode_record.h"
#include "tcspace.h"

namespace {

constexpr unsigned kNone = 0xFFFFFFFFu;
// The three bits a plain stretch edit asks for. Insert, erase and delete fail with a bad parameter
// when one of them is missing, unless the whole timeline is named where that is allowed.
constexpr unsigned kFields = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT;

using Ranges = std::vector<std::pair<unsigned, unsigned>>;  // start, length

// Starts from the default record and keeps its size, so the fields that a test sets afterwards
// reach the command. The work copy tests change the size themselves.
TCSMODE edit(unsigned command, unsigned flags, unsigned videoMask, unsigned audioMask) {
  TCSMODE mode = defaultRecord();
  mode.command = command;
  mode.modeFlags = flags;
  mode.videoMask = videoMask;
  mode.audioMask = audioMask;
  return mode;
}

class DispatchEdit : public ::testing::Test {
 protected:
  DispatchEdit() {
    space_->addUserData = &added_;
    // A lambda without captures converts to a plain function pointer, so the vector has to travel
    // through addUserData.
    space_->addCallback = [](void* user, CTimeCodeSpace*, CClip* clip) {
      static_cast<std::vector<CClip*>*>(user)->push_back(clip);
      return 0;
    };
  }

  // Slots 0-31 are the video channels and 32-63 the audio ones, so audio mask bit 1 means slot 33.
  // The source runs frame for frame with the record. A failed assertion leaves this helper only,
  // not the test.
  void lay(unsigned slot, unsigned start, unsigned length, unsigned srcIn = 0) {
    CClip clip;
    clip.start = start;
    clip.length = length;
    clip.srcIn = srcIn;
    clip.srcOut = srcIn + length;
    ASSERT_NE(space_->AddClip(0, &clip, slot), nullptr);
  }

  // The result is compared as a sequence, so a cut counts even where the pieces touch:
  // {0,50},{50,50} is not {0,100}. A slot without a lookup gives an empty list, the same as one
  // whose ranges were erased.
  Ranges on(unsigned slot) const {
    Ranges ranges;
    if (const CTCLookup* lookup = space_->lookups[slot])
      for (const CPlayClip& entry : lookup->entries) ranges.emplace_back(entry.start, entry.length);
    return ranges;
  }

  // Looks an entry up by its start, so the tests pass the first frame of a range. Null stands both
  // for a slot without a lookup and for no such entry.
  const CClip* clipAt(unsigned slot, unsigned start) const {
    const CTCLookup* lookup = space_->lookups[slot];
    if (!lookup) return nullptr;
    auto it = lookup->entries.find(start);
    return it == lookup->entries.end() ? nullptr : it->clip;
  }

  // Runs the command; the record must come back as it went in.
  unsigned run(TCSMODE mode) {
    // The record is taken by value, so a test can run the same one again with another size. A size
    // of 0 cannot go through here, because the command writes 56 back.
    const TCSMODE before = mode;
    const unsigned result = tcsSetMode(space_.get(), &mode);
    EXPECT_TRUE(sameBytes(mode, before));
    return result;
  }

  std::unique_ptr<CTimeCodeSpace> space_ = std::make_unique<CTimeCodeSpace>();
  std::vector<CClip*> added_;
};

// ---- Commands 7, 8, 9 over a stretch -------------------------------------------------------

struct StretchCase {
  const char* name;
  unsigned command;
  unsigned flags;
  Ranges after;  // slot 0 after editing frames 50-149 of clips 0-99 and 100-199
};

// Blanking treats the out point as exclusive: 50..150 leaves 0-49 and 150-199. Ripple erase then
// moves the second piece back by 100, to 50. Ripple insert does not split the clip that holds
// frame 50; it moves the next one by 150 - 50 + 1 = 101 frames, from 100 to 201.
const StretchCase kStretchCases[] = {
    {"insert blanks", 7, kFields, {{0, 50}, {150, 50}}},
    {"ripple insert opens a gap", 7, kFields | TCS_EDIT_RIPPLE, {{0, 100}, {201, 100}}},
    {"erase blanks", 8, kFields, {{0, 50}, {150, 50}}},
    {"ripple erase closes the gap", 8, kFields | TCS_EDIT_RIPPLE, {{0, 50}, {50, 50}}},
    {"delete blanks", 9, kFields, {{0, 50}, {150, 50}}},
    {"ripple delete closes the gap", 9, kFields | TCS_EDIT_RIPPLE, {{0, 50}, {50, 50}}},
};

TEST_F(DispatchEdit, StretchEditsOverTheMasks) {
  for (const StretchCase& c : kStretchCases) {
    SCOPED_TRACE(c.name);
    space_->Destroy();
    // Video mask 0x1 names slot 0 and audio mask 0x2 names slot 33. Slot 1 is laid as a control:
    // it would change if the audio bit were taken for a video channel.
    for (unsigned slot : {0u, 1u, 33u}) {
      lay(slot, 0, 100);
      lay(slot, 100, 100);
    }
    TCSMODE mode = edit(c.command, c.flags, 0x1, 0x2);
    mode.inPoint = 50;
    mode.outPoint = 150;
    ErrorCapture errors;
    EXPECT_EQ(run(mode), 0u);
    EXPECT_EQ(errors.Count(), 0u);
    EXPECT_EQ(on(0), c.after);
    EXPECT_EQ(on(33), c.after);
    EXPECT_EQ(on(1), (Ranges{{0, 100}, {100, 100}}));
  }
}

TEST_F(DispatchEdit, EraseLimitsAnOutPointBeyondTheTimeline) {
  lay(0, 50, 100);
  lay(0, 10691800, 200);
  TCSMODE mode = edit(TCS_CMD_ERASE, kFields, 0x1, 0);
  mode.inPoint = 100;
  mode.outPoint = 20000000;
  ErrorCapture errors;
  EXPECT_EQ(run(mode), 0u);  // the caller's outPoint stays 20000000
  EXPECT_EQ(errors.Count(), 0u);
  // The far clip ends at 10692000 and the out point is limited to 10691900, the in point's 100
  // frames short of that end, so the last 100 frames stay. The near clip, 50-149, is cut at 100.
  EXPECT_EQ(on(0), (Ranges{{50, 50}, {10691900, 100}}));
}

TEST_F(DispatchEdit, EraseWholeTimelineOnEveryVideoAndAudioChannel) {
  // Both masks are 0 in both rounds. With the whole-timeline flag they are not consulted, not even
  // when the masks bit is set too.
  for (unsigned flags : {TCS_MODE_WHOLE, TCS_MODE_WHOLE | TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN}) {
    SCOPED_TRACE(flags);
    // The slots include both ends of the video and audio groups, and 64 as the first one past
    // them.
    for (unsigned slot : {0u, 5u, 31u, 32u, 63u, 64u}) lay(slot, 10, 100);
    lay(0, 10691000, 1000);
    EXPECT_EQ(run(edit(TCS_CMD_ERASE, flags, 0, 0)), 0u);
    for (unsigned slot : {0u, 5u, 31u, 32u, 63u}) EXPECT_EQ(on(slot), Ranges{}) << slot;
    EXPECT_EQ(on(64), (Ranges{{10, 100}}));  // the third group is not edited
    // Slot 64 still holds its clip, so the space is emptied before the next round lays the same
    // ranges again.
    space_->Destroy();
  }
}

// ---- Command 10 -------------------------------------------------------------------------

struct TrimCase {
  const char* name;
  unsigned flags;
  Ranges after;  // slot 0: clips 0-99 and 1000-1299 (srcIn 50); position 1000
};

// The position bit picks the edit: with ripple the range moves by 1100 - 1000 + 1 = 101, and
// without it the range starts at 1100. With no position bit the points are source frames: in 100
// against srcIn 50 moves the start to 1050, and 300 - 100 leaves 200 frames. Missing masks give 0
// and no change, not an error.
const TrimCase kTrimCases[] = {
    {"without masks nothing",
     TCS_MODE_HAS_POSITION | TCS_MODE_HAS_IN | TCS_EDIT_RIPPLE,
     {{0, 100}, {1000, 300}}},
    {"ripple insert from position to in",
     TCS_MODE_HAS_MASKS | TCS_EDIT_RIPPLE | TCS_MODE_HAS_POSITION,
     {{0, 100}, {1101, 300}}},
    {"shift to in",
     TCS_MODE_HAS_MASKS | TCS_MODE_HAS_POSITION | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT,
     {{0, 100}, {1100, 300}}},
    {"trim to in and out", TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN, {{0, 100}, {1050, 200}}},
    {"trim with out bit only", TCS_MODE_HAS_MASKS | TCS_MODE_HAS_OUT, {{0, 100}, {1050, 200}}},
};

TEST_F(DispatchEdit, TrimShiftAndRippleInsertAtPosition) {
  for (const TrimCase& c : kTrimCases) {
    SCOPED_TRACE(c.name);
    space_->Destroy();
    lay(0, 0, 100);
    lay(0, 1000, 300, 50);
    TCSMODE mode = edit(TCS_CMD_TRIM, c.flags, 0x1, 0);
    mode.position = 1000;
    mode.inPoint = 1100;
    mode.outPoint = 1300;
    // The same two fields are timeline frames for a shift or ripple insert but source frames for a
    // trim, so the trim cases need other numbers.
    if (c.flags == (TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN) ||
        c.flags == (TCS_MODE_HAS_MASKS | TCS_MODE_HAS_OUT)) {
      mode.inPoint = 100;  // new source points: frames from 1050 show the same source
      mode.outPoint = 300;
    }
    EXPECT_EQ(run(mode), 0u);
    EXPECT_EQ(on(0), c.after);
  }
}

TEST_F(DispatchEdit, ShiftMovesTheRangeAtPositionOnTheNamedChannels) {
  for (unsigned slot : {0u, 1u, 32u}) lay(slot, 500, 100);
  // Bit 0 in both masks names slots 0 and 32. Slot 1 holds the same range and must stay where it
  // is.
  TCSMODE mode = edit(TCS_CMD_TRIM, TCS_MODE_HAS_MASKS | TCS_MODE_HAS_POSITION, 0x1, 0x1);
  mode.position = 500;
  mode.inPoint = 800;
  EXPECT_EQ(run(mode), 0u);
  EXPECT_EQ(on(0), (Ranges{{800, 100}}));
  EXPECT_EQ(on(32), (Ranges{{800, 100}}));
  EXPECT_EQ(on(1), (Ranges{{500, 100}}));
  // The listed clip carries its own start, which has to move together with the lookup entry.
  EXPECT_EQ(clipAt(0, 800)->start, 800u);
}

// ---- The work copy ------------------------------------------------------------------------

TEST_F(DispatchEdit, FieldsBeyondSizeReadAsZero) {
  lay(0, 500, 100);
  // 64 bytes end before position: the shift reads position and in as 0.
  TCSMODE shift = edit(TCS_CMD_TRIM, TCS_MODE_HAS_MASKS | TCS_MODE_HAS_POSITION, 0x1, 0);
  shift.position = 500;
  shift.inPoint = 800;
  // Position starts at byte 64, the in point at 68, the out point at 72 and the text at 76. A size
  // of 64 therefore turns this into a shift from 0 to 0, and no range lies there.
  shift.size = 64;
  EXPECT_EQ(run(shift), 0u);
  EXPECT_EQ(on(0), (Ranges{{500, 100}}));

  // 72 bytes end before outPoint: the erase reads 0 there, a stretch out of
  // order that the space refuses; 76 bytes cover it.
  TCSMODE erase = edit(TCS_CMD_ERASE, kFields, 0x1, 0);
  erase.inPoint = 520;
  erase.outPoint = 540;
  erase.size = 72;
  ErrorCapture errors;
  EXPECT_EQ(run(erase), 0u);
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA808F013)"});
  EXPECT_EQ(on(0), (Ranges{{500, 100}}));
  // Four more bytes bring the out point in, and the same record now cuts 520-539 out of the clip
  // at 500-599.
  erase.size = 76;
  EXPECT_EQ(run(erase), 0u);
  EXPECT_EQ(on(0), (Ranges{{500, 20}, {540, 60}}));
}

TEST_F(DispatchEdit, SizeZeroCopiesOnlyTheMasks) {
  lay(0, 500, 100);
  TCSMODE mode = edit(TCS_CMD_TRIM, TCS_MODE_HAS_MASKS | TCS_MODE_HAS_POSITION, 0x1, 0);
  mode.size = 0;
  mode.position = 500;
  mode.inPoint = 800;
  TCSMODE expected = mode;
  expected.size = 56;
  // Called directly and not through run, since the size comes back as 56. Those 56 bytes hold the
  // flags and masks but not position, so the shift finds nothing at frame 0 and still gives 0.
  EXPECT_EQ(tcsSetMode(space_.get(), &mode), 0u);
  EXPECT_TRUE(sameBytes(mode, expected));
  EXPECT_EQ(on(0), (Ranges{{500, 100}}));
}

// ---- The clip insert ---------------------------------------------------------------------

TCSMODE clipInsert(unsigned flags, unsigned position, unsigned in, unsigned out,
                   const char* clipName, const char* name) {
  // Video mask 0x3 lays the clip on slots 0 and 1.
  TCSMODE mode = edit(TCS_CMD_INSERT, flags, 0x3, 0);
  mode.position = position;
  mode.inPoint = in;
  mode.outPoint = out;
  // The first text may have at most eight characters, because the second is written from the ninth
  // byte on and would overwrite the rest.
  std::strcpy(mode.text, clipName);
  std::strcpy(mode.text + 9, name);
  return mode;
}

TEST_F(DispatchEdit, ClipInsertLaysTheDescribedClipOnEachMaskedChannel) {
  ErrorCapture errors;
  EXPECT_EQ(
      run(clipInsert(TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION, 1000, 50, 150, "cmt", "Clip name")),
      0u);
  EXPECT_EQ(errors.Count(), 0u);
  // One notification for each masked channel: the two slots get a clip each and do not share one.
  ASSERT_EQ(added_.size(), 2u);
  for (unsigned slot : {0u, 1u}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(on(slot), (Ranges{{1000, 100}}));
    const CClip* clip = clipAt(slot, 1000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->srcIn, 50u);
    EXPECT_EQ(clip->srcOut, 150u);
    EXPECT_STREQ(clip->comment, "cmt");
    // The first text is stored twice, as comment and as clip name; the second becomes the name
    // text.
    EXPECT_STREQ(clip->clipName, "cmt");
    EXPECT_STREQ(clip->nameText, "Clip name");
    EXPECT_EQ(clip->videoMask, 0x3u);
    EXPECT_EQ(clip->audioMask, 0u);
  }
  EXPECT_EQ(on(2), Ranges{});
}

TEST_F(DispatchEdit, ClipInsertOverwritesWhatIsThere) {
  lay(0, 900, 300);
  // The in bit alone is enough for a clip insert, and the clip still goes to position 1000. The
  // old range 900-1199 is split around it, leaving 100 frames on each side.
  EXPECT_EQ(run(clipInsert(TCS_MODE_HAS_TEXT | TCS_MODE_HAS_IN, 1000, 0, 100, "c", "n")), 0u);
  EXPECT_EQ(on(0), (Ranges{{900, 100}, {1000, 100}, {1100, 100}}));
}

struct PlacementCase {
  const char* name;
  unsigned flags;
  unsigned queryCode, in, out;
  unsigned start, length, srcOut;
};

// Reversed points 150..50 give 100 frames that end at the position, so the start is 1000 - 100 =
// 900. With the three field bits the out point is limited to TCS_TC_MAX less the in point, even
// when it is kNone, which is refused without them. The length is cut so that the last frame is
// TCS_TC_MAX in the three long cases.
const PlacementCase kPlacements[] = {
    {"at the alternative frame", TCS_MODE_HAS_TEXT | TCS_MODE_HAS_OUT | TCS_MODE_ALT_POSITION, 3000,
     50, 150, 3000, 100, 150},
    {"points in reverse order", TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION, 0, 150, 50, 900, 100,
     50},
    {"out limited with the field bits", TCS_MODE_HAS_TEXT | kFields, 0, 10, 20000000, 1000,
     TCS_TC_MAX + 1 - 1000, TCS_TC_MAX - 10},
    {"out none limited with the field bits", TCS_MODE_HAS_TEXT | kFields, 0, 10, kNone, 1000,
     TCS_TC_MAX + 1 - 1000, TCS_TC_MAX - 10},
    {"out not limited without them", TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION, 0, 10, 20000000,
     1000, TCS_TC_MAX + 1 - 1000, 20000000},
};

TEST_F(DispatchEdit, ClipInsertPlacement) {
  for (const PlacementCase& c : kPlacements) {
    SCOPED_TRACE(c.name);
    // Destroy removes the clips but leaves the add callback in place; without it the insert below
    // would lay nothing.
    space_->Destroy();
    TCSMODE mode = clipInsert(c.flags, 1000, c.in, c.out, "x", "y");
    // Set in each round but used as the start only where the alternative position flag is given;
    // elsewhere the position of 1000 counts.
    mode.queryCode = c.queryCode;
    EXPECT_EQ(run(mode), 0u);
    EXPECT_EQ(on(0), (Ranges{{c.start, c.length}}));
    const CClip* clip = clipAt(0, c.start);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->srcIn, c.in);
    EXPECT_EQ(clip->srcOut, c.srcOut);
  }
}

TEST_F(DispatchEdit, ClipInsertWithoutFirstTextHasNoComment) {
  EXPECT_EQ(run(clipInsert(TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION, 1000, 0, 10, "", "name")),
            0u);
  const CClip* clip = clipAt(0, 1000);
  ASSERT_NE(clip, nullptr);
  // An empty first text gives a null comment and not an empty one, unlike SetComment("") on a
  // clip.
  EXPECT_EQ(clip->comment, nullptr);
  EXPECT_STREQ(clip->nameText, "name");
}

TEST_F(DispatchEdit, ClipInsertWithoutAddNotificationInsertsNothing) {
  space_->addCallback = nullptr;
  ErrorCapture errors;
  // The result is 0 although nothing was laid, so the report is the only sign of the failure.
  EXPECT_EQ(run(clipInsert(TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION, 1000, 0, 10, "c", "n")), 0u);
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA808F005)"});
  EXPECT_EQ(space_->clipHead, nullptr);
}

// The second text decides between the two inserts. Once it is empty, the text bit and the position
// of 1000 have no effect, and the edit needs the masks, in and out bits like a plain insert.
TEST_F(DispatchEdit, SecondTextZeroMeansThePlainInsert) {
  lay(0, 0, 200);
  // With the three field bits the stretch is blanked instead.
  TCSMODE mode =
      clipInsert(TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION | kFields, 1000, 50, 150, "cmt", "");
  EXPECT_EQ(run(mode), 0u);
  EXPECT_EQ(on(0), (Ranges{{0, 50}, {150, 50}}));
  EXPECT_EQ(on(1), Ranges{});
}

}  // namespace
