// The clip calls: normalisation by tcsAddClip, channel slots, searches and
// translation, the current clip and its replacement, and the notification
// setters. Every failure is reported exactly once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/api_internal.h"
#include "support/error_capture.h"

namespace {

using Lines = std::vector<std::string>;

// srcOut is exclusive, srcIn + length, and unsigned. A length standing for a negative number wraps
// it too: srcIn 0 with 0xFFFFFFFB gives srcOut 0xFFFFFFFB. Without a name, nameText stays as the
// constructor left it.
CClip makeClip(unsigned start, unsigned length, unsigned srcIn = 0, const char* name = nullptr) {
  CClip clip;
  clip.start = start;
  clip.length = length;
  clip.srcIn = srcIn;
  clip.srcOut = srcIn + length;
  if (name) clip.SetName(name);
  return clip;
}

// Counts the space's own list, not the channel lookups. The two can differ: a clip whose entry was
// replaced through tcsSetCurClip is still counted here.
size_t listLength(const CTimeCodeSpace* space) {
  size_t n = 0;
  for (const CClip* c = space->clipHead; c; c = c->next) ++n;
  return n;
}

// Each test gets a fresh space, so slots without clips have no lookup yet and clipHead starts out
// null.
class ClipCalls : public ::testing::Test {
 protected:
  void SetUp() override { space_ = tcsOpen(nullptr, nullptr, nullptr); }
  void TearDown() override { tcsClose(space_); }

  // Lays a clip and returns the space's copy of it.
  CClip* lay(unsigned start, unsigned length, unsigned channel, unsigned srcIn = 0,
             const char* name = nullptr) {
    // The local clip dies on return, so callers must work with the space's copy. That copy is
    // appended at the list's tail and belongs to the space: the pointer dangles once a later clip
    // covers it.
    CClip clip = makeClip(start, length, srcIn, name);
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
    // cannot be used in a function that returns a pointer.
    EXPECT_EQ(tcsAddClip(space_, &clip, channel), 0u);
    return space_->clipTail;
  }

  CTimeCodeSpace* space_ = nullptr;
};

// ---- tcsAddClip ---------------------------------------------------------------

TEST_F(ClipCalls, AddClipNormalisesTheRangeInPlace) {
  // Lengths above TCS_TC_MAX are read as negative, with their magnitude as the length wanted.
  // Whatever would pass the last frame, 10692000, is cut to 10692001 - start: from 10691992 a
  // length of -10 becomes 9.
  struct Case {
    unsigned start, length, wantStart, wantLength;
  };
  const Case cases[] = {
      {100, 0xFFFFFFFBu, 100, 5},              // -5
      {100, 20000000, 100, 10691901},          // over-long: cut to end by 10692001
      {100, 0xFF5CDA60u, 100, TCS_TC_MAX},     // -10692000: open-ended
      {100, 0xFFFFFFFFu, 100, 0xFFFFFFFFu},    // left alone
      {10692005, 10, 10692005, 10},            // not over-long: start not clamped
      {10692005, 0xFFFFFFFEu, TCS_TC_MAX, 1},  // -2 from the clamped start
      {100, TCS_TC_MAX, 100, TCS_TC_MAX},      // largest plain length
      {100, TCS_TC_MAX + 1, 100, 10691901},    // smallest negative length
      {10691990, 0xFFFFFFF6u, 10691990, 10},   // -10 ending exactly at 10692000
      {10691991, 0xFFFFFFF6u, 10691991, 10},   // -10: 10692001 is past the last frame
      {10691992, 0xFFFFFFF6u, 10691992, 9},
  };
  // One slot per case. On a shared slot a later clip would overwrite earlier ones, and the
  // single-entry check below would no longer pick out this case's copy.
  unsigned slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.length);
    CClip clip = makeClip(c.start, c.length);
    ASSERT_EQ(tcsAddClip(space_, &clip, slot), 0u);
    // The caller's own clip is rewritten, so code that reuses a clip after tcsAddClip sees the
    // normalised range and not the one it passed.
    EXPECT_EQ(clip.start, c.wantStart);
    EXPECT_EQ(clip.length, c.wantLength);
    // The copy is made after normalising (the lookup then applies its own
    // range rule to a start past the last frame).
    ASSERT_EQ(space_->lookups[slot]->entries.size(), 1u);
    const CClip* copy = space_->lookups[slot]->entries.begin()->clip;
    if (c.wantStart <= TCS_TC_MAX) {
      EXPECT_EQ(copy->start, c.wantStart);
      EXPECT_EQ(copy->length, c.wantLength);
    }
    ++slot;
  }
}

TEST_F(ClipCalls, AddClipResetsAnOverlongMaterialSpan) {
  // The span is srcLast - srcFirst + 1 in 32-bit arithmetic and may be at most 10692001. Beyond
  // that, srcLast becomes srcFirst + srcIn - srcOut, and the other three fields stay. In the third
  // case 50 + 300 - 340 gives 10.
  struct Case {
    unsigned srcFirst, srcLast, srcIn, srcOut, wantLast;
  };
  const Case cases[] = {
      {10, 10692010, 100, 200, 10692010},           // span 10692001: kept
      {10, 10692011, 100, 200, 10u + 100u - 200u},  // span 10692002: reset
      {50, 20, 300, 340, 50u + 300u - 340u},        // last before first wraps: reset
      {0, 0xFFFFFFFFu, 0, 5, 0xFFFFFFFFu},          // span 2^32 wraps to 0: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcFirst << ".." << c.srcLast);
    CClip clip = makeClip(0, 5);
    clip.srcFirst = c.srcFirst;
    clip.srcLast = c.srcLast;
    clip.srcIn = c.srcIn;
    clip.srcOut = c.srcOut;
    // The cases all use frames 0 to 4 of slot 0, each overwriting the last. Only the caller's clip
    // is examined, so that does no harm.
    ASSERT_EQ(tcsAddClip(space_, &clip, 0), 0u);
    EXPECT_EQ(clip.srcFirst, c.srcFirst);
    EXPECT_EQ(clip.srcLast, c.wantLast);
    EXPECT_EQ(clip.srcIn, c.srcIn);
    EXPECT_EQ(clip.srcOut, c.srcOut);
  }
}

TEST_F(ClipCalls, AddClipFailures) {
  // The length is -5, which normalising would turn into 5. Finding it unchanged after the call
  // with a null space shows that the handle is checked before the clip is touched.
  CClip clip = makeClip(100, 0xFFFFFFFBu);
  {
    ErrorCapture errors;
    EXPECT_EQ(tcsAddClip(nullptr, &clip, 0), TCSERR_INVALID_HANDLE);
    EXPECT_EQ(errors.Lines(), Lines{"TCSpace(0xA8080004)"});
    EXPECT_EQ(clip.length, 0xFFFFFFFBu) << "a null space leaves the clip untouched";
  }
  // A nonzero return from the add callback refuses the clip. Having no captures, the lambda
  // converts to the plain function pointer that the setter takes.
  auto refuse = [](void*, CTimeCodeSpace*, CClip*) { return 1; };
  ASSERT_EQ(tcsSetAddCallback(space_, nullptr, refuse), 0u);
  ErrorCapture errors;
  EXPECT_EQ(tcsAddClip(space_, &clip, 0), TCSERR_ADD_REFUSED);
  EXPECT_EQ(errors.Lines(), Lines{"TCSpace(0xA808F01A)"});
  EXPECT_EQ(space_->clipHead, nullptr);
  // A refused clip leaves no trace: nothing is listed, and the slot's lookup is not even created.
  EXPECT_EQ(space_->lookups[0], nullptr);
}

// Channel numbers outside 0..95 are folded to slot 0 rather than refused. Adding, searching and
// translating must fold alike, or a clip laid on channel 200 could not be found again on channel
// 200.
TEST_F(ClipCalls, ChannelsOf96OrMoreMeanSlot0) {
  struct Case {
    unsigned channel, slot;
  };
  const Case cases[] = {{0, 0}, {33, 33}, {95, 95}, {96, 0}, {200, 0}, {0xFFFFFFFFu, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    ErrorCapture errors;
    // A separate space per case, since several cases fold to slot 0 and the entry count there must
    // be 1.
    CTimeCodeSpace* s = tcsOpen(nullptr, nullptr, nullptr);
    CClip clip = makeClip(100, 10, 500);
    ASSERT_EQ(tcsAddClip(s, &clip, c.channel), 0u);
    EXPECT_EQ(s->clipTail->channel, c.slot);
    ASSERT_NE(s->lookups[c.slot], nullptr);
    EXPECT_EQ(s->lookups[c.slot]->entries.size(), 1u);

    CClip* found = nullptr;
    EXPECT_EQ(tcsFindClip(s, TCS_RESULT_START, 105, &found, c.channel), 100u);
    EXPECT_EQ(found, s->clipTail);
    found = nullptr;
    // Frame 105 lies 5 frames into the clip, whose source starts at 500, hence 505.
    EXPECT_EQ(tcsTranslate(s, 0, 105, &found, c.channel), 505u);
    EXPECT_EQ(found, s->clipTail);
    EXPECT_EQ(errors.Count(), 0u);
    tcsClose(s);
  }
}

// ---- tcsFindClip and tcsTranslate ------------------------------------------------

TEST_F(ClipCalls, FindClipSearchesAndSetsTheCurrentClip) {
  CClip* first = lay(100, 10, 5);
  CClip* second = lay(200, 10, 5);
  // The flags combine two choices. The high bits pick the result: 0x10 the clip's start, 0x00 its
  // end (100 + 10 = 110), 0x40 the frame asked for. The low bits say what to do when no clip
  // covers the frame: 0x4 takes the one before, 0x8 the one after, 0x1 the nearest. In the gap
  // between end 110 and start 200, frame 154 goes to the first clip and 155 to the second. With
  // 0x19 at 250 nothing follows, so the nearest clip is taken.
  struct Case {
    unsigned flags, tc, want;
    CClip* clip;
  };
  const Case cases[] = {
      {0x10, 105, 100, first},
      {0x00, 105, 110, first},
      {0x40, 105, 105, first},
      {0x10, 150, TCS_NOT_FOUND, nullptr},
      {0x14, 150, 100, first},
      {0x18, 150, 200, second},
      {0x11, 154, 100, first},
      {0x11, 155, 200, second},
      {0x18, 250, TCS_NOT_FOUND, nullptr},
      {0x19, 250, 200, second},
      {0x11, 5, 100, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " at " << std::dec << c.tc);
    ErrorCapture errors;
    // A non-null start value makes the check on misses meaningful: the search has to store null
    // itself. The pointer is only compared, never followed.
    CClip* out = reinterpret_cast<CClip*>(&errors);  // must be overwritten
    EXPECT_EQ(tcsFindClip(space_, c.flags, c.tc, &out, 5), c.want);
    EXPECT_EQ(out, c.clip);
    // Each search rewrites the current clip, and a miss clears it, so the state left by the
    // previous case cannot carry over.
    EXPECT_EQ(tcsClipActive(space_), c.clip ? 1u : 0u);
    if (c.clip) {
      EXPECT_EQ(space_->curClip.clip, c.clip);
    }
    EXPECT_EQ(errors.Count(), 0u) << "a search that finds nothing is no failure";
  }
}

// Channel 6 has no lookup at all. Even the nearest-clip flags stay within the channel and do not
// reach the clip on channel 5, and the miss still stores null in out.
TEST_F(ClipCalls, FindClipOnAChannelWithoutClips) {
  lay(100, 10, 5);
  for (unsigned flags : {0x10u, 0x11u, 0x19u}) {
    CClip* out = space_->clipHead;
    EXPECT_EQ(tcsFindClip(space_, flags, 100, &out, 6), TCS_NOT_FOUND);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(tcsClipActive(space_), 0u);
  }
}

TEST_F(ClipCalls, FindClipWithANullSpace) {
  ErrorCapture errors;
  CClip sentinel;
  CClip* out = &sentinel;
  EXPECT_EQ(tcsFindClip(nullptr, 0x11, 0, &out, 0), TCS_NOT_FOUND);
  // With a null space the out pointer is not written, unlike an ordinary miss, which sets it to
  // null. Callers cannot rely on null alone to detect this failure.
  EXPECT_EQ(out, &sentinel);
  EXPECT_EQ(errors.Lines(), Lines{"TCSpace: error 0xA8080004"});
}

// ---- tcsFindClipCopy ------------------------------------------------------------

// The copying search gives tcsFindClip's result for every flag form, copies
// the whole record found and leaves a miss's clip untouched.
TEST_F(ClipCalls, FindClipCopyGivesTheSearchResultAndTheWholeRecord) {
  CClip* first = lay(100, 10, 5, 700, "first");
  first->SetReel("R1");
  first->SetComment("kept comment");
  lay(200, 10, 5, 900, "second");
  for (unsigned flags : {0x10u, 0x00u, 0x40u, 0x70u, 0x14u, 0x18u, 0x11u, 0x19u, 0x1Au})
    for (unsigned tc : {5u, 105u, 150u, 155u, 250u}) {
      SCOPED_TRACE(testing::Message() << std::hex << flags << " at " << std::dec << tc);
      CClip* found = nullptr;
      // tcsFindClip serves as the reference. It runs first and sets the current clip itself, so
      // the check on tcsClipActive below looks at the state after the copying search has run in
      // turn.
      const unsigned want = tcsFindClip(space_, flags, tc, &found, 5);
      CClip copy = makeClip(1, 2, 3, "untouched");
      EXPECT_EQ(tcsFindClipCopy(space_, flags, tc, &copy, 5), want);
      EXPECT_EQ(tcsClipActive(space_), found ? 1u : 0u);
      // One branch is an lvalue and the other a temporary, so the conditional yields a temporary
      // either way. Binding it to a const reference keeps it alive to the end of the loop body.
      const CClip& expected = found ? *found : makeClip(1, 2, 3, "untouched");
      EXPECT_EQ(copy.start, expected.start);
      EXPECT_EQ(copy.length, expected.length);
      EXPECT_EQ(copy.srcIn, expected.srcIn);
      // makeClip does not set a channel, so 0 on a miss means the field was left as it was; a hit
      // brings the 5 of the space's copy.
      EXPECT_EQ(copy.channel, found ? 5u : 0u);
      EXPECT_STREQ(copy.nameText, expected.nameText);
      EXPECT_EQ(copy.space, nullptr) << "the copy is the caller's, not listed";
    }
  CClip copy;
  ASSERT_EQ(tcsFindClipCopy(space_, TCS_RESULT_START, 104, &copy, 5), 100u);
  EXPECT_STREQ(copy.reel, "R1");
  EXPECT_STREQ(copy.comment, "kept comment");
  EXPECT_NE(copy.reel, first->reel) << "texts are copies";
}

// The copy outlives the space's own record: overwriting the clip (which
// frees the space's copy) leaves the caller's copy whole.
TEST_F(ClipCalls, FindClipCopyOutlivesTheClipItCopied) {
  lay(100, 10, 5, 0, "gone soon");
  CClip copy;
  ASSERT_EQ(tcsFindClipCopy(space_, TCS_RESULT_START, 100, &copy, 5), 100u);
  // Frames 90 to 129 cover the old clip's 100 to 109 completely, so the space drops its record.
  // Had the copy shared the name's storage, the checks below would read freed memory.
  CClip over = makeClip(90, 40, 0, "over");
  ASSERT_EQ(tcsAddClip(space_, &over, 5), 0u);
  EXPECT_STREQ(copy.nameText, "gone soon");
  EXPECT_EQ(copy.start, 100u);
}

// The two failures return different kinds of value: a null space gives the search's own
// TCS_NOT_FOUND, a null destination an error code. Callers must test for both.
TEST_F(ClipCalls, FindClipCopyFailures) {
  ErrorCapture errors;
  CClip copy;
  EXPECT_EQ(tcsFindClipCopy(nullptr, TCS_RESULT_START, 0, &copy, 0), TCS_NOT_FOUND);
  EXPECT_EQ(errors.Count(), 1u);
  EXPECT_EQ(tcsFindClipCopy(space_, TCS_RESULT_START, 0, nullptr, 0), TCSERR_INVALID_PARAM);
  EXPECT_EQ(errors.Count(), 2u);
}

// The plain-C view shows the copy's numbers and points at its texts.
TEST_F(ClipCalls, ClipInfoViewsAClipOfTheCaller) {
  CClip* laid = lay(100, 10, 33, 700, "interview");
  // These fields are changed on the space's copy after it was laid. The search copies the record
  // as it stands at that moment, so the changes show up in the result.
  laid->SetReel("CAM_A");
  laid->id = 42;
  laid->SetEffect(1, nullptr, 12);
  CClip* copy = tcsClipNew();
  ASSERT_NE(copy, nullptr);
  // The source result is 103 - 100 + 700 = 703.
  ASSERT_EQ(tcsFindClipCopy(space_, TCS_RESULT_SOURCE, 103, copy, 33), 703u);
  TCSCLIPINFO info;
  ASSERT_EQ(tcsClipGetInfo(copy, &info), 0u);
  EXPECT_EQ(info.id, 42u);
  EXPECT_EQ(info.channel, 33u);
  EXPECT_EQ(info.start, 100u);
  EXPECT_EQ(info.length, 10u);
  EXPECT_EQ(info.srcIn, 700u);
  EXPECT_EQ(info.srcOut, 710u);
  EXPECT_EQ(info.effectType, 1u);
  EXPECT_EQ(info.effectDuration, 12u);
  EXPECT_STREQ(info.nameText, "interview");
  EXPECT_STREQ(info.reel, "CAM_A");
  EXPECT_EQ(info.comment, nullptr);
  // The effect was set without a name, so the text expected is whatever SetEffect stored in the
  // space's clip, not a literal.
  EXPECT_STREQ(info.effectName, laid->effectName);
  // The info's text pointers lead into copy, so copy must be freed only after the last check that
  // reads them. Freeing null is accepted.
  tcsClipFree(copy);
  tcsClipFree(nullptr);

  ErrorCapture errors;
  EXPECT_EQ(tcsClipGetInfo(nullptr, &info), TCSERR_INVALID_PARAM);
  EXPECT_EQ(tcsClipGetInfo(laid, nullptr), TCSERR_INVALID_PARAM);
  EXPECT_EQ(errors.Count(), 2u);
}

TEST_F(ClipCalls, TranslateGivesTheFrameWithinTheMaterial) {
  CClip clip = makeClip(100, 10, 700);
  clip.srcFirst = 500;
  clip.srcLast = 1000;
  ASSERT_EQ(tcsAddClip(space_, &clip, 3), 0u);
  CClip* copy = space_->clipTail;
  // A hit returns the offset within the material, (tc - start) + (srcIn - srcFirst), whatever
  // result form the flags ask for. Only the fallback honours the form: at frame 150, 0x71 gives
  // source frame 750 and 0x11 the clip's start 100.
  struct Case {
    unsigned flags, tc, want;
    CClip* clip;
  };
  const Case cases[] = {
      {0x00, 104, 204, copy},  // 4 + (700 - 500)
      {0x00, 150, TCS_NOT_FOUND, nullptr},
      {0x70, 150, TCS_NOT_FOUND, nullptr},  // no fallback without TCS_FIND_NEAREST
      {0x71, 150, 750, copy},               // fallback at tc itself: 150 - 100 + 700
      {0x11, 150, 100, copy},
      {0x11, 104, 204, copy},  // a hit never falls back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " at " << std::dec << c.tc);
    CClip* out = copy;
    EXPECT_EQ(tcsTranslate(space_, c.flags, c.tc, &out, 3), c.want);
    EXPECT_EQ(out, c.clip);
  }
}

TEST_F(ClipCalls, TranslateLeavesTheCurrentClipAlone) {
  CClip* a = lay(100, 10, 3);
  CClip* b = lay(300, 10, 3);
  CClip* out = nullptr;
  ASSERT_EQ(tcsFindClip(space_, 0x10, 105, &out, 3), 100u);
  CClip* ignored = nullptr;
  // Frame 305 is 5 frames into b, whose source starts at 0. This hit, the miss in the gap and the
  // miss on the empty channel 40 all leave a as the current clip, where tcsFindClip would have
  // changed it.
  EXPECT_EQ(tcsTranslate(space_, 0, 305, &ignored, 3), 5u);
  EXPECT_EQ(ignored, b);
  EXPECT_EQ(tcsTranslate(space_, 0, 200, &ignored, 3), TCS_NOT_FOUND);
  EXPECT_EQ(tcsTranslate(space_, 0, 200, &ignored, 40), TCS_NOT_FOUND);
  EXPECT_EQ(tcsClipActive(space_), 1u);
  EXPECT_EQ(space_->curClip.clip, a);
  EXPECT_EQ(space_->curClip.start, 100u);

  ErrorCapture errors;
  CClip* untouched = a;
  // A null space gives an error code here, whereas tcsFindClip returns TCS_NOT_FOUND for it.
  EXPECT_EQ(tcsTranslate(nullptr, 0, 105, &untouched, 3), TCSERR_INVALID_HANDLE);
  EXPECT_EQ(untouched, a);
  EXPECT_EQ(errors.Lines(), Lines{"TCSpace(0xA8080004)"});
}

// ---- The current clip -------------------------------------------------------------

TEST_F(ClipCalls, CurrentClipLife) {
  ErrorCapture errors;
  CClip copy;
  // Asking a null space whether it has a current clip is answered with 0 and no report: the two
  // lines expected below come from the two tcsGetCurClip calls.
  EXPECT_EQ(tcsClipActive(nullptr), 0u);
  EXPECT_EQ(tcsGetCurClip(nullptr, &copy), TCSERR_INVALID_PARAM);
  EXPECT_EQ(tcsClipActive(space_), 0u) << "a new space holds no current clip";
  EXPECT_EQ(tcsGetCurClip(space_, &copy), TCSERR_NO_CURRENT_CLIP);
  EXPECT_EQ(errors.Lines(), (Lines{"TCSpace(0xA8080005)", "TCSpace(0xA808F003)"}));
  errors.Clear();

  CClip* laid = lay(100, 50, 2, 1000, "interview");
  CClip* out = nullptr;
  ASSERT_EQ(tcsFindClip(space_, 0x10, 120, &out, 2), 100u);
  EXPECT_EQ(tcsClipActive(space_), 1u);
  ASSERT_EQ(tcsGetCurClip(space_, &copy), 0u);
  EXPECT_EQ(copy.start, 100u);
  EXPECT_EQ(copy.length, 50u);
  EXPECT_EQ(copy.srcIn, 1000u);
  EXPECT_EQ(copy.channel, 2u);
  EXPECT_STREQ(copy.nameText, "interview");
  EXPECT_NE(copy.nameText, laid->nameText) << "the caller gets a copy";
  EXPECT_EQ(copy.space, nullptr);
  EXPECT_EQ(errors.Count(), 0u);

  // A miss ends the current clip.
  ASSERT_EQ(tcsFindClip(space_, 0x10, 10, &out, 2), TCS_NOT_FOUND);
  EXPECT_EQ(tcsClipActive(space_), 0u);
  EXPECT_EQ(tcsGetCurClip(space_, &copy), TCSERR_NO_CURRENT_CLIP);

  // So does the current clip leaving the space: it never names a dead clip.
  ASSERT_EQ(tcsFindClip(space_, 0x10, 120, &out, 2), 100u);
  // Frames 90 to 169 cover the current clip's 100 to 149, so its record is freed. The current clip
  // has to be dropped with it, or curClip.clip would dangle.
  lay(90, 80, 2);
  EXPECT_EQ(tcsClipActive(space_), 0u);
  EXPECT_EQ(tcsGetCurClip(space_, &copy), TCSERR_NO_CURRENT_CLIP);
  // Even a well-formed replacement is refused when there is no current clip to take the place of.
  EXPECT_EQ(tcsSetCurClip(space_, &copy), TCSERR_NO_CURRENT_CLIP);
  EXPECT_EQ(errors.Lines(),
            (Lines{"TCSpace(0xA808F003)", "TCSpace(0xA808F003)", "TCSpace(0xA808F003)"}));
}

TEST_F(ClipCalls, SetCurClipRefusesInvalidReplacements) {
  CClip* old = lay(100, 50, 2, 1000);
  lay(300, 50, 2);
  CClip* out = nullptr;
  {
    ErrorCapture errors;
    CClip clip = makeClip(100, 10);
    clip.channel = 2;
    EXPECT_EQ(tcsSetCurClip(nullptr, &clip), TCSERR_INVALID_PARAM);
    EXPECT_EQ(tcsSetCurClip(space_, &clip), TCSERR_NO_CURRENT_CLIP);
    EXPECT_EQ(errors.Lines(), (Lines{"TCSpace(0xA8080005)", "TCSpace(0xA808F003)"}));
  }
  ASSERT_EQ(tcsFindClip(space_, 0x10, 120, &out, 2), 100u);

  // A replacement must stay on the current clip's channel, have srcIn no greater than srcOut, and
  // end without wrapping: 0xFFFFFFF0 + 0x20 overflows to 0x10. These checks come before any
  // change, so both entries and the current clip survive a refusal.
  struct Case {
    const char* what;
    unsigned start, length, srcIn, srcOut, channel;
  };
  const Case cases[] = {
      {"another channel", 100, 40, 1000, 1040, 3},
      {"srcIn after srcOut", 100, 40, 1041, 1040, 2},
      {"end past 0xFFFFFFFF", 0xFFFFFFF0u, 0x20, 0, 0x20, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorCapture errors;
    CClip clip = makeClip(c.start, c.length);
    clip.srcIn = c.srcIn;
    clip.srcOut = c.srcOut;
    clip.channel = c.channel;
    EXPECT_EQ(tcsSetCurClip(space_, &clip), TCSERR_BAD_PARAMETER);
    EXPECT_EQ(errors.Lines(), Lines{"TCSpace(0xA8087013)"});
    EXPECT_EQ(listLength(space_), 2u);
    ASSERT_EQ(space_->lookups[2]->entries.size(), 2u);
    EXPECT_EQ(space_->lookups[2]->entries.begin()->clip, old) << "nothing changed";
    // The refused channel 3 must not gain an empty lookup either.
    EXPECT_EQ(space_->lookups[3], nullptr);
    EXPECT_EQ(tcsClipActive(space_), 1u);
  }
}

TEST_F(ClipCalls, SetCurClipReplacesTheEntryAndKeepsTheOldCopyListed) {
  CClip* old = lay(100, 50, 2, 1000, "take 1");
  CClip* out = nullptr;
  ASSERT_EQ(tcsFindClip(space_, 0x10, 120, &out, 2), 100u);
  CClip replacement;
  // Starting from the current clip's copy brings the right channel along, which tcsSetCurClip
  // insists on.
  ASSERT_EQ(tcsGetCurClip(space_, &replacement), 0u);
  replacement.start = 120;
  replacement.length = 20;
  replacement.srcOut = replacement.srcIn + 20;
  replacement.SetName("take 2");

  ErrorCapture errors;
  ASSERT_EQ(tcsSetCurClip(space_, &replacement), 0u);
  EXPECT_EQ(errors.Count(), 0u);
  const auto& entries = space_->lookups[2]->entries;
  // The old entry goes as a whole. The new clip covers only 120 to 139, yet no remainder is left
  // at 100 to 119 or 140 to 149.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->start, 120u);
  EXPECT_STREQ(entries.begin()->clip->nameText, "take 2");
  EXPECT_EQ(listLength(space_), 2u) << "the old copy stays listed";
  EXPECT_EQ(space_->clipHead, old);
  EXPECT_EQ(tcsClipActive(space_), 1u);
  // A caller that wants the replacement as current clip has to search again. Until then curClip
  // points at the old copy, which is why that copy must stay alive in the list.
  EXPECT_EQ(space_->curClip.clip, old) << "the current clip still describes the old entry";
  EXPECT_EQ(space_->curClip.start, 100u);
}

struct RefusalLog {
  std::vector<std::string> asked;
};

// Refuses by name and records each question in order, so a test can see both what was offered and
// when. A missing name is logged as an empty string, since building a std::string from null is
// undefined.
int refuseTakeTwo(void* log, CTimeCodeSpace*, CClip* clip) {
  const std::string name = clip->nameText ? clip->nameText : "";
  static_cast<RefusalLog*>(log)->asked.push_back(name);
  return name == "take 2" ? 1 : 0;
}

TEST_F(ClipCalls, SetCurClipRefusedLaysTheOldClipOnAgain) {
  CClip* old = lay(100, 50, 2, 1000, "take 1");
  CClip* out = nullptr;
  ASSERT_EQ(tcsFindClip(space_, 0x10, 120, &out, 2), 100u);
  RefusalLog log;
  ASSERT_EQ(tcsSetAddCallback(space_, &log, refuseTakeTwo), 0u);
  CClip replacement = makeClip(110, 20, 1010, "take 2");
  replacement.channel = 2;

  ErrorCapture errors;
  EXPECT_EQ(tcsSetCurClip(space_, &replacement), TCSERR_ADD_REFUSED);
  EXPECT_EQ(errors.Lines(), Lines{"TCSpace(0xA808F01A)"});
  // The old entry is already gone when the replacement is refused, so the old clip is added back
  // through the same callback, which is asked a second time. It must accept "take 1" for the entry
  // to return.
  EXPECT_EQ(log.asked, (std::vector<std::string>{"take 2", "take 1"}));
  const auto& entries = space_->lookups[2]->entries;
  ASSERT_EQ(entries.size(), 1u);
  const CPlayClip& entry = *entries.begin();
  EXPECT_EQ(entry.start, 100u);
  EXPECT_EQ(entry.length, 50u);
  EXPECT_NE(entry.clip, old) << "a fresh copy of the old clip";
  EXPECT_STREQ(entry.clip->nameText, "take 1");
  EXPECT_EQ(entry.clip->srcIn, 1000u);
  // The two listed clips are the original copy and the fresh one; the refused replacement is not
  // among them.
  EXPECT_EQ(listLength(space_), 2u);
}

// ---- Notification setters -------------------------------------------------------

int countCalls(void* count, CTimeCodeSpace*, CClip*) {
  // Returning 0 lets the clip through; as an add callback, any other value would refuse it.
  ++*static_cast<int*>(count);
  return 0;
}

TEST_F(ClipCalls, SettersReplaceAndSwitchOff) {
  int firstAdds = 0, secondAdds = 0, deletes = 0;
  ASSERT_EQ(tcsSetAddCallback(space_, &firstAdds, countCalls), 0u);
  // Setting a callback replaces both the function and its argument, so firstAdds is never counted
  // up.
  ASSERT_EQ(tcsSetAddCallback(space_, &secondAdds, countCalls), 0u);
  ASSERT_EQ(tcsSetDelCallback(space_, &deletes, countCalls), 0u);
  lay(0, 10, 0);
  lay(0, 10, 0);  // covers the first: one deletion
  EXPECT_EQ(firstAdds, 0);
  EXPECT_EQ(secondAdds, 2);
  EXPECT_EQ(deletes, 1);

  ASSERT_EQ(tcsSetAddCallback(space_, &secondAdds, nullptr), 0u);
  // Besides testing the switch-off, this keeps TearDown sound: tcsClose notifies the delete
  // callback for the remaining clips, and by then the counter on this function's stack is gone.
  ASSERT_EQ(tcsSetDelCallback(space_, &deletes, nullptr), 0u);
  lay(0, 10, 0);
  EXPECT_EQ(secondAdds, 2);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(tcsSetChangeCallback(), 0u);
}

TEST_F(ClipCalls, SettersWithANullSpace) {
  int count = 0;
  ErrorCapture errors;
  EXPECT_EQ(tcsSetDelCallback(nullptr, &count, countCalls), CLSERR_INVALID_HANDLE);
  EXPECT_EQ(tcsSetAddCallback(nullptr, &count, countCalls), CLSERR_INVALID_HANDLE);
  EXPECT_EQ(errors.Lines(),
            (Lines{"clsSetDelCallback(0xE8090004)", "clsSetAddCallback(0xE8090004)"}));
}

}  // namespace
