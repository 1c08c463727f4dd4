// The line exchange: laying one line record on the channels it names, and
// reading the timeline back one clip per call with the space's cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"
#include "support/error_capture.h"

namespace {

// Lays line records on a fresh space and compares its per-slot entries, then reads laid clips back
// and compares the records that come out. The adding tests fill a zeroed record and look straight
// into the space's lookups. The reading tests lay clips one slot at a time with tcsAddClip, so
// they do not lean on the adding call. The read position lives in the space, so the result of a
// read depends on the reads before it unless restart is passed. Tests that loop over cases close
// and reopen the space themselves, and the teardown closes the last one.
class EdlLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { space_ = tcsOpen(nullptr, nullptr, nullptr); }
  void TearDown() override { tcsClose(space_); }

  static QCLIP record(unsigned recIn, unsigned srcIn, unsigned srcOut, unsigned videoMask,
                      unsigned audioMask) {
    QCLIP line;
    // Zeroing also nulls the text pointers and the effect fields, so a record carries no names and
    // no effect unless a test sets them.
    std::memset(&line, 0, sizeof line);
    line.recIn = recIn;
    // The arithmetic is unsigned: with source points 100 and 95 and recIn 1000 the difference
    // wraps and recOut becomes 995, before the record in point.
    line.recOut = recIn + (srcOut - srcIn);
    line.srcIn = srcIn;
    line.srcOut = srcOut;
    line.videoMask = videoMask;
    line.audioMask = audioMask;
    return line;
  }

  // The entries of a slot, as (start, length).
  std::vector<std::pair<unsigned, unsigned>> entries(unsigned slot) const {
    std::vector<std::pair<unsigned, unsigned>> r;
    // A slot may have no lookup at all; that counts as an empty slot here, so callers need not
    // tell the two apart.
    if (const CTCLookup* lookup = space_->lookups[slot])
      for (const CPlayClip& e : lookup->entries) r.emplace_back(e.start, e.length);
    return r;
  }

  // Gives null when no clip covers the frame on that slot, so callers must check the result before
  // reading fields.
  const CClip* clipAt(unsigned slot, unsigned frame) const {
    CPlayClip found;
    if (space_->FindPlayClip(TCS_RESULT_START, frame, found, slot) == TCS_NOT_FOUND) return nullptr;
    return found.clip;
  }

  void lay(unsigned start, unsigned length, unsigned slot, const char* name = nullptr) {
    CClip clip;
    clip.start = start;
    clip.length = length;
    // Source times sit 1000 above record times, so a test notices if the two are swapped: lay(0,
    // 40, 40) has the source range 1000 to 1040.
    clip.srcIn = 1000 + start;
    clip.srcOut = clip.srcIn + length;
    clip.SetName(name);
    // A failed ASSERT leaves this helper, not the calling test, which then runs on with the clip
    // missing.
    ASSERT_EQ(tcsAddClip(space_, &clip, slot), 0u);
  }

  CTimeCodeSpace* space_ = nullptr;
};

// ---- _tcsAddEdlLine ---------------------------------------------------------

TEST_F(EdlLinesTest, AddPlacesTheClipOnEveryNamedChannel) {
  // Video mask 5 has bits 0 and 2 set, giving slots 0 and 2; audio mask 1 has bit 0, giving slot
  // 32. The length is 80 - 20 = 60.
  QCLIP line = record(500, 20, 80, 5, 1);
  char name[] = "Take 1", reel[] = "R7", comment[] = "note", shortName[] = "T1";
  line.nameText = name;
  line.reel = reel;
  line.comment = comment;
  line.clipName = shortName;
  EXPECT_EQ(_tcsAddEdlLine(space_, &line, 77), 0u);

  using Entries = std::vector<std::pair<unsigned, unsigned>>;
  // Going through all slots, not just the three named ones, also catches a clip laid where it does
  // not belong.
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    SCOPED_TRACE(slot);
    const bool named = slot == 0 || slot == 2 || slot == 32;
    EXPECT_EQ(entries(slot), (named ? Entries{{500, 60}} : Entries{}));
    if (!named) continue;
    const CClip* c = clipAt(slot, 500);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->channel, slot);
    EXPECT_EQ(c->id, 77u);
    EXPECT_EQ(c->srcIn, 20u);
    EXPECT_EQ(c->srcOut, 80u);
    EXPECT_STREQ(c->nameText, "Take 1");
    EXPECT_STREQ(c->reel, "R7");
    EXPECT_STREQ(c->comment, "note");
    EXPECT_STREQ(c->clipName, "T1");
    // The copies on slots 0 and 2 both keep the whole video mask 5 rather than their own bit, and
    // all three copies keep the audio mask.
    EXPECT_EQ(c->videoMask, slot == 32 ? 0u : 5u) << "the audio copy has no video channels";
    EXPECT_EQ(c->audioMask, 1u);
  }
}

TEST_F(EdlLinesTest, AddTakesItsRangeFromRecInAndTheSourcePoints) {
  // The last usable frame is 10692000. A start of 10692005 is pulled back to it and leaves one
  // frame; a start of 10691990 with length 50 is cut to 10692000 - 10691990 + 1 = 11 frames.
  // Source points 100 and 95 give the length 5 although they run backwards.
  const struct {
    const char* what;
    unsigned recIn, srcIn, srcOut;
    unsigned start, length;
  } cases[] = {
      {"plain", 1000, 100, 150, 1000, 50},
      {"recOut is not read", 40, 0, 10, 40, 10},
      {"start past the last frame", 10692005, 0, 10, 10692000, 1},
      {"cut at the end of the timeline", 10691990, 0, 50, 10691990, 11},
      {"reversed source points", 1000, 100, 95, 1000, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with empty slots; a clip left from the case before would show up in the
    // entries of slot 0.
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    QCLIP line = record(c.recIn, c.srcIn, c.srcOut, 1, 0);
    line.recOut = 7;  // never read
    EXPECT_EQ(_tcsAddEdlLine(space_, &line, 1), 0u);
    EXPECT_EQ(entries(0), (std::vector<std::pair<unsigned, unsigned>>{{c.start, c.length}}));
  }
}

TEST_F(EdlLinesTest, AddGivesTheStandardTransitionOfTheCode) {
  // A duration of all ones is replaced by the code's standard one, 20 for code 2, while 0 and
  // other numbers are stored as given. Codes 1 and 9 come out with an empty name but keep their
  // code.
  const struct {
    unsigned type, duration;
    const char* name;
    unsigned storedDuration;
  } cases[] = {
      {202, 25, "Radial 3 o'clock", 25},
      {1, 0, "", 0},
      {2, 0xFFFFFFFFu, "Vertical", 20},
      {9, 30, "", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    // Video mask 2 is slot 1 and audio mask 4 is slot 32 + 2 = 34, so both kinds of copy are
    // checked for the transition.
    QCLIP line = record(0, 0, 100, 2, 4);
    line.effectType = c.type;
    line.effectDuration = c.duration;
    EXPECT_EQ(_tcsAddEdlLine(space_, &line, 1), 0u);
    for (unsigned slot : {1u, 34u}) {
      const CClip* clip = clipAt(slot, 0);
      ASSERT_NE(clip, nullptr);
      EXPECT_EQ(clip->effectType, c.type);
      EXPECT_EQ(clip->effectDuration, c.storedDuration);
      EXPECT_STREQ(clip->effectName, c.name);
    }
  }
}

// Refuses the n-th addition (1-based), or every one for n == 0.
struct Refuser {
  unsigned n;
  // Counts accepted additions too, which lets a test see that the later channels were still tried.
  unsigned calls = 0;
};

// A nonzero return refuses the clip. With n = 2 the three calls return 0, 1, 0.
int refuseNth(void* user, CTimeCodeSpace*, CClip*) {
  Refuser& r = *static_cast<Refuser*>(user);
  ++r.calls;
  return r.n == 0 || r.calls == r.n ? 1 : 0;
}

TEST_F(EdlLinesTest, AddReportsEachRefusedChannelAndGoesOn) {
  // The channels are laid in the order 0, 2, 32.
  const struct {
    unsigned refused;  // n-th addition refused, 0 for all
    size_t reports;
    std::vector<unsigned> laid;
  } cases[] = {
      {0, 3, {}},
      {2, 1, {0, 32}},
      {3, 1, {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    Refuser refuser{c.refused};
    // The space keeps a pointer to this local, so nothing may be added once the loop body has
    // ended; the space is closed before the next case.
    tcsSetAddCallback(space_, &refuser, refuseNth);
    ErrorCapture errors;
    QCLIP line = record(0, 0, 10, 5, 1);
    // The call returns 0 even when all three channels are refused; refusals show up through the
    // error reports alone.
    EXPECT_EQ(_tcsAddEdlLine(space_, &line, 1), 0u);
    EXPECT_EQ(errors.Lines(), std::vector<std::string>(c.reports, "TCSpace(0xA808F01A)"));
    EXPECT_EQ(refuser.calls, 3u);
    std::vector<unsigned> laid;
    for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
      if (!entries(slot).empty()) laid.push_back(slot);
    EXPECT_EQ(laid, c.laid);
  }
}

TEST_F(EdlLinesTest, NullSpaceOrRecordIsReported) {
  QCLIP line = record(0, 0, 10, 1, 0);
  ErrorCapture errors;
  EXPECT_EQ(_tcsAddEdlLine(nullptr, &line, 1), TCSERR_INVALID_PARAM);
  EXPECT_EQ(_tcsAddEdlLine(space_, nullptr, 1), TCSERR_INVALID_PARAM);
  EXPECT_EQ(_tcsGetEdlLine(nullptr, &line, nullptr, 1), TCSERR_INVALID_PARAM);
  EXPECT_EQ(_tcsGetEdlLine(space_, nullptr, nullptr, 1), TCSERR_INVALID_PARAM);
  EXPECT_EQ(errors.Lines(), std::vector<std::string>(4, "TCSpace(0xA8080005)"));
  // The null record came with a valid space, which must be left untouched.
  EXPECT_TRUE(entries(0).empty());
}

// ---- _tcsGetEdlLine ---------------------------------------------------------

// A record whose every byte is garbage but the caller's two buffers.
struct LineBuffers {
  // Room for nine characters and the terminator; the name buffer below likewise takes 4096 and
  // one.
  char clipName[10];
  char nameText[4097];
  QCLIP line;
  LineBuffers() {
    // Filling with garbage makes a field that the read forgets to write visible. The two pointers
    // must be set after this, or they would be overwritten. They point into this very object, so
    // it must not be copied.
    std::memset(&line, 0xAB, sizeof line);
    std::memset(clipName, 'x', sizeof clipName);
    std::memset(nameText, 'x', sizeof nameText);
    line.clipName = clipName;
    line.nameText = nameText;
  }
};

// Both clips start at frame 0, and the higher slot comes first. Slot 40 is bit 40 - 32 = 8 of the
// audio mask.
TEST_F(EdlLinesTest, GetAfterRestartPrefersTheLatestSlotAtTheFirstFrame) {
  lay(0, 30, 3, "on three");
  lay(0, 40, 40, "on forty");
  LineBuffers b;
  EXPECT_EQ(_tcsGetEdlLine(space_, &b.line, nullptr, 1), 0u);
  EXPECT_EQ(b.line.videoMask, 0u);
  EXPECT_EQ(b.line.audioMask, 1u << 8);
  EXPECT_EQ(b.line.thirdMask, 0u);
  EXPECT_EQ(b.line.recIn, 0u);
  EXPECT_EQ(b.line.recOut, 40u);
  EXPECT_EQ(b.line.srcIn, 1000u);
  EXPECT_EQ(b.line.srcOut, 1040u);
  EXPECT_STREQ(b.nameText, "on forty");
  EXPECT_EQ(b.line.comment, nullptr);
  EXPECT_EQ(b.line.reel, nullptr);
  EXPECT_EQ(b.line.effectType, 0u);
  EXPECT_EQ(b.line.effectDuration, 0u);
  unsigned char zero[16] = {};
  EXPECT_EQ(std::memcmp(b.line.reserved4, zero, sizeof zero), 0);
}

// Each mask covers 32 slots, so slot 70 is bit 70 - 64 = 6 of the third mask. The cases take both
// ends of the video and audio groups.
TEST_F(EdlLinesTest, GetMarksTheSlotInItsMask) {
  const struct {
    unsigned slot, video, audio, third;
  } cases[] = {{0, 1, 0, 0},        {31, 0x80000000u, 0, 0}, {32, 0, 1, 0}, {63, 0, 0x80000000u, 0},
               {70, 0, 0, 1u << 6}, {95, 0, 0, 0x80000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    lay(0, 10, c.slot);
    LineBuffers b;
    EXPECT_EQ(_tcsGetEdlLine(space_, &b.line, nullptr, 1), 0u);
    EXPECT_EQ(b.line.videoMask, c.video);
    EXPECT_EQ(b.line.audioMask, c.audio);
    EXPECT_EQ(b.line.thirdMask, c.third);
  }
}

TEST_F(EdlLinesTest, GetCutsTheNamesToTheCallersBuffers) {
  CClip clip;
  clip.length = 10;
  clip.srcOut = 10;
  clip.SetClipName("ABCDEFGHIJKLMNOP");
  const std::string longName(5000, 'n');
  clip.SetName(longName.c_str());
  ASSERT_EQ(tcsAddClip(space_, &clip, 0), 0u);
  LineBuffers b;
  EXPECT_EQ(_tcsGetEdlLine(space_, &b.line, nullptr, 1), 0u);
  EXPECT_STREQ(b.clipName, "ABCDEFGHI");
  EXPECT_EQ(std::string(b.nameText), longName.substr(0, 4096));

  // Null buffers receive nothing.
  QCLIP bare;
  // Zeroing gives null name pointers; the check of recOut shows that the rest of the record is
  // still filled.
  std::memset(&bare, 0, sizeof bare);
  EXPECT_EQ(_tcsGetEdlLine(space_, &bare, nullptr, 1), 0u);
  EXPECT_EQ(bare.recOut, 10u);
}

TEST_F(EdlLinesTest, GetLeavesTheFoundClipCurrentAndTheFlagAlone) {
  lay(0, 10, 5, "five");
  // Both values are tried, since a read that sets the flag to a fixed value would pass with one of
  // them.
  for (unsigned char active : {0, 1}) {
    space_->clipActive = active;
    LineBuffers b;
    EXPECT_EQ(_tcsGetEdlLine(space_, &b.line, nullptr, 1), 0u);
    EXPECT_EQ(tcsClipActive(space_), active);
    ASSERT_NE(space_->curClip.clip, nullptr);
    EXPECT_STREQ(space_->curClip.clip->nameText, "five");
    EXPECT_EQ(space_->curClip.clip->channel, 5u);
  }
}

TEST_F(EdlLinesTest, GetOnAnEmptySpaceGivesTheEndRecordEveryTime) {
  for (int restart : {1, 0, 0}) {
    LineBuffers b;
    EXPECT_EQ(_tcsGetEdlLine(space_, &b.line, nullptr, restart), 0u);
    // The OR is zero only if all its parts are, so one check covers the three masks; the end
    // record is told by them.
    EXPECT_EQ(b.line.videoMask | b.line.audioMask | b.line.thirdMask, 0u);
    EXPECT_EQ(b.line.recIn | b.line.recOut | b.line.srcIn | b.line.srcOut, 0u);
    EXPECT_STREQ(b.nameText, "");
    EXPECT_STREQ(b.clipName, "");
  }
}

using Reported = std::tuple<unsigned, unsigned, std::string>;  // start, slot, name

// Calls without a restart until the end record; the lines before it.
std::vector<Reported> readAll(CTimeCodeSpace* space, int firstRestart, size_t limit) {
  std::vector<Reported> seen;
  // Allows `limit` lines plus one call for the end record, so a cursor that never reaches the end
  // fails the test instead of hanging it.
  for (size_t i = 0; i <= limit; ++i) {
    LineBuffers b;
    EXPECT_EQ(_tcsGetEdlLine(space, &b.line, nullptr, i == 0 ? firstRestart : 0), 0u);
    const unsigned masks = b.line.videoMask | b.line.audioMask | b.line.thirdMask;
    if (masks == 0) {
      EXPECT_EQ(b.line.recIn | b.line.recOut | b.line.srcIn | b.line.srcOut, 0u);
      return seen;
    }
    // Turns the single mask bit back into a slot, for example audio bit 8 into 40. The count of
    // trailing zeros is undefined for 0, but the third mask cannot be 0 here, as the end record
    // has already returned.
    const unsigned slot = b.line.videoMask   ? __builtin_ctz(b.line.videoMask)
                          : b.line.audioMask ? 32 + __builtin_ctz(b.line.audioMask)
                                             : 64 + __builtin_ctz(b.line.thirdMask);
    seen.emplace_back(b.line.recIn, slot, b.nameText);
  }
  ADD_FAILURE() << "no end record after " << limit << " lines";
  return seen;
}

TEST_F(EdlLinesTest, SuccessiveGetsReportEveryClipOnceThenTheEndThenStartOver) {
  // A long clip covering the later starts of other slots, starts shared by
  // several slots (slot 0 among them, at several frames), and the far ends
  // of every group of slots.
  lay(0, 1000, 0, "long");
  lay(0, 10, 95, "ninety-five at 0");
  lay(0, 10, 3, "three at 0");
  lay(10, 5, 3, "three at 10");
  lay(10, 50, 1, "one at 10");
  lay(10, 20, 64, "sixty-four at 10");
  lay(1000, 10, 0, "zero at 1000");
  lay(1000, 10, 31, "thirty-one at 1000");
  lay(1001, 10, 63, "sixty-three at 1001");
  lay(1001, 10, 70, "seventy at 1001");
  lay(2000, 5, 32, "thirty-two at 2000");
  lay(2005, 5, 32, "thirty-two at 2005");
  lay(10691999, 1, 40, "forty at the end");

  // Every entry of every slot, by start and then latest slot first.
  std::vector<Reported> expected;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
    if (const CTCLookup* lookup = space_->lookups[slot])
      for (const CPlayClip& e : lookup->entries)
        expected.emplace_back(e.start, slot, e.clip->nameText);
  // At frame 10, for example, the order is slot 64, then 3, then 1.
  std::sort(expected.begin(), expected.end(), [](const Reported& a, const Reported& b) {
    return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b)
                                            : std::get<1>(a) > std::get<1>(b);
  });
  // One entry for each clip laid above; this also keeps the comparison from passing on two empty
  // lists.
  ASSERT_EQ(expected.size(), 13u);

  EXPECT_EQ(readAll(space_, 1, 50), expected);
  EXPECT_EQ(space_->edlCursorTc, TCS_NOT_FOUND);
  // After the end record the next call starts over, without a restart.
  EXPECT_EQ(readAll(space_, 0, 50), expected);
  // A restart in the middle starts over too.
  LineBuffers b;
  // The previous pass ended with the end record, so these calls read the three clips at frame 0
  // and leave the cursor in the middle.
  for (int i = 0; i < 3; ++i) _tcsGetEdlLine(space_, &b.line, nullptr, 0);
  EXPECT_EQ(readAll(space_, 1, 50), expected);
}

}  // namespace
