// Searches of one channel lookup: anchor, following and nearest entries,
// every result selector, the miss table and Translate.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tcspace.h"

namespace {

CPlayClip entry(unsigned start, unsigned length, CClip* clip = nullptr) {
  CPlayClip e;
  e.start = start;
  e.length = length;
  e.clip = clip;
  return e;
}

// Entries (100, 10) and (200, 10): frames 100-109 and 200-209.
class TwoEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    lookup.InsertPlayClip(entry(100, 10));
    lookup.InsertPlayClip(entry(200, 10));
  }
  CTCLookup lookup{nullptr};
};

struct SearchCase {
  // Bits 0x70 pick the value returned and the low four bits what a miss falls back on. For frame
  // 105 the hits give 100 for 0x10 (start), 109 for 0x20 (last frame), 10 for 0x30 (length), 105
  // for 0x40 (the frame asked for), and 110, one past the end, for 0x00, 0x50 and 0x60.
  unsigned flags;
  unsigned tc;
  unsigned result;
  unsigned foundStart;  // start of the entry copied out; 0 when none
};

TEST_F(TwoEntries, FindPlayClipFollowsSelectorsAndMissTable) {
  // The nearest rows measure from 110, one past the first entry, and from 200: frame 154 is 44 and
  // 46 away, so the first entry wins, while 155 is 45 from both and goes to the second. With bit 0
  // or 1 set, nearness decides even if direction bits are set too.
  const std::vector<SearchCase> cases = {
      // hits, every selector
      {0x10, 105, 100, 100},
      {0x00, 105, 110, 100},
      {0x20, 105, 109, 100},
      {0x30, 105, 10, 100},
      {0x40, 105, 105, 100},
      {0x50, 105, 110, 100},
      {0x60, 105, 110, 100},
      // misses in the gap
      {0x10, 150, TCS_NOT_FOUND, 0},
      {0x14, 150, 100, 100},
      {0x18, 150, 200, 200},
      {0x10 | TCS_FIND_NEXT_ALT, 150, 200, 200},
      {0x118, 150, TCS_NOT_FOUND, 0},  // two direction bits, no fallback
      {0x11C, 150, TCS_NOT_FOUND, 0},
      {0x1D, 151, 100, 100},  // prev and next with bit 0: nearest (gap 41 vs 49)
      {0x1a, 150, 100, 100},  // bit 1 with next: nearest, not next
      // nearest: gap after the first entry against gap before the second
      {0x11, 154, 100, 100},
      {0x11, 155, 200, 200},  // tie goes to the following entry
      {0x11, 250, 200, 200},  // no following entry
      {0x12, 154, 100, 100},
      // after the last entry
      {0x18, 250, TCS_NOT_FOUND, 0},
      {0x19, 250, 200, 200},
      {0x14, 250, 200, 200},
      // before every entry: the anchor is the first entry
      {0x14, 50, 100, 100},
      {0x18, 50, 100, 100},
      {0x11, 50, 100, 100},
      // end of a range is not covered
      {0x10, 110, TCS_NOT_FOUND, 0},
      {0x10, 209, 200, 200},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "flags 0x" << std::hex << c.flags << std::dec << " tc " << c.tc);
    // Start 7777 belongs to neither entry, so it survives just when the search wrote nothing, as a
    // miss must.
    CPlayClip out = entry(7777, 1);
    EXPECT_EQ(lookup.FindPlayClip(c.flags, c.tc, out), c.result);
    EXPECT_EQ(out.start, c.result == TCS_NOT_FOUND ? 7777u : c.foundStart);
  }
}

TEST_F(TwoEntries, PositionQueries) {
  EXPECT_EQ(lookup.find(50), lookup.entries.end());
  // findle falls back on the first entry when the frame lies before every entry, so its result may
  // start after the frame.
  EXPECT_EQ(lookup.findle(50)->start, 100u);
  EXPECT_EQ(lookup.findge(50)->start, 100u);
  EXPECT_EQ(lookup.find(105)->start, 100u);
  EXPECT_EQ(lookup.find(150), lookup.entries.end());
  EXPECT_EQ(lookup.findle(150)->start, 100u);
  EXPECT_EQ(lookup.findge(150)->start, 200u);
  EXPECT_EQ(lookup.findle(300)->start, 200u);
  EXPECT_EQ(lookup.findge(300), lookup.entries.end());
}

TEST(LookupSearch, EmptyLookupFindsNothingAndLeavesOutAlone) {
  CTCLookup lookup(nullptr);
  CPlayClip out = entry(42, 3);
  // The same out goes through all seven searches, Translate included, so the one check of its
  // start covers them together.
  for (unsigned flags : {0x00u, 0x11u, 0x14u, 0x18u, 0x70u, 0x1FFu}) {
    EXPECT_EQ(lookup.FindPlayClip(flags, 5, out), TCS_NOT_FOUND);
  }
  EXPECT_EQ(lookup.Translate(5, out), TCS_NOT_FOUND);
  EXPECT_EQ(out.start, 42u);
  EXPECT_EQ(lookup.find(5), lookup.entries.end());
  EXPECT_EQ(lookup.findle(5), lookup.entries.end());
  EXPECT_EQ(lookup.findge(5), lookup.entries.end());
}

TEST(LookupSearch, SourceResultCountsFromTheEntryStartWhereverItLies) {
  CClip clip;
  clip.srcIn = 5000;
  CTCLookup lookup(nullptr);
  lookup.InsertPlayClip(entry(100, 10, &clip));
  CPlayClip out;
  // The result is srcIn plus the distance from the entry's start, with no clamp to the entry: 103
  // gives 5000 + 3, 90 gives 5000 - 10 through the next fallback, and 112 gives 5000 + 12 through
  // the nearest one.
  EXPECT_EQ(lookup.FindPlayClip(0x70, 103, out), 5003u);
  EXPECT_EQ(lookup.FindPlayClip(0x78, 90, out), 4990u);
  EXPECT_EQ(lookup.FindPlayClip(0x71, 112, out), 5012u);
  EXPECT_EQ(out.clip, &clip);
}

TEST(LookupSearch, FramePastTheEndIsKeyedAtTheEndButCoveredByItself) {
  CTCLookup lookup(nullptr);
  // The search key is cut to the last frame, 10692000, which makes this entry the anchor. Coverage
  // then uses the frame as given: 10692005 - 10691990 = 15, inside the length.
  lookup.InsertPlayClip(entry(10691990, TCS_TC_MAX));
  CPlayClip out;
  EXPECT_EQ(lookup.FindPlayClip(TCS_RESULT_START, 10692005, out), 10691990u);
}

TEST(LookupSearch, ZeroLengthEntryCoversNothing) {
  CTCLookup lookup(nullptr);
  lookup.InsertPlayClip(entry(100, 0));
  CPlayClip out;
  EXPECT_EQ(lookup.FindPlayClip(TCS_RESULT_START, 100, out), TCS_NOT_FOUND);
  // The fallback still reaches the entry, whose last frame is start + length - 1 = 99.
  EXPECT_EQ(lookup.FindPlayClip(TCS_RESULT_LAST | TCS_FIND_PREV, 100, out), 99u);
}

TEST(LookupSearch, CopyOutTakesTheWholeRangeAndClip) {
  CClip clip;
  CTCLookup lookup(nullptr);
  CPlayClip e = entry(100, 10, &clip);
  e.effectType = 7;
  e.effectDuration = 12;
  std::strcpy(e.effectName, "Four corners");
  lookup.InsertPlayClip(e);
  CPlayClip out;
  // A leftover far behind the terminator at index 12: the comparison of the whole array passes
  // only if the copy goes on past the string's end.
  out.effectName[200] = 'x';
  ASSERT_EQ(lookup.FindPlayClip(TCS_RESULT_START, 105, out), 100u);
  EXPECT_EQ(out.effectType, 7u);
  EXPECT_EQ(out.effectDuration, 12u);
  EXPECT_STREQ(out.effectName, "Four corners");
  EXPECT_EQ(std::memcmp(out.effectName, e.effectName, sizeof e.effectName), 0);
  EXPECT_EQ(out.clip, &clip);
}

struct TranslateCase {
  unsigned srcIn;
  unsigned srcFirst;
  unsigned tc;
  // The offset into the entry plus the distance between srcIn and srcFirst, taken without sign:
  // for frame 104, srcIn 700 gives 4 + 200 = 204 and srcIn 400 gives 4 + 100 = 104.
  unsigned result;
};

TEST(LookupTranslate, OffsetIntoTheMaterialEitherSign) {
  const std::vector<TranslateCase> cases = {
      {700, 500, 104, 204},           {400, 500, 104, 104}, {500, 500, 100, 0},
      {700, 500, 110, TCS_NOT_FOUND},  // past the entry
      {700, 500, 99, TCS_NOT_FOUND},
  };
  for (const TranslateCase& c : cases) {
    SCOPED_TRACE(c.tc);
    CClip clip;
    clip.start = 100;
    clip.length = 10;
    clip.srcIn = c.srcIn;
    clip.srcFirst = c.srcFirst;
    CTCLookup lookup(nullptr);
    lookup.InsertPlayClip(entry(100, 10, &clip));
    CPlayClip out;
    EXPECT_EQ(lookup.Translate(c.tc, out), c.result);
  }
}

TEST(LookupTranslate, EntryWithoutClipOrOutsideTheClipRangeFillsOutAndFails) {
  CTCLookup lookup(nullptr);
  lookup.InsertPlayClip(entry(100, 10));
  CPlayClip out;
  // The entry is found and copied out before the missing clip makes the translation fail.
  EXPECT_EQ(lookup.Translate(105, out), TCS_NOT_FOUND);
  EXPECT_EQ(out.start, 100u);

  CClip clip;
  clip.start = 100;
  clip.length = 3;  // the clip's own range is shorter than its entry
  CTCLookup other(nullptr);
  other.InsertPlayClip(entry(100, 10, &clip));
  CPlayClip out2;
  // 105 lies in the entry's 100-109 but not in the clip's 100-102.
  EXPECT_EQ(other.Translate(105, out2), TCS_NOT_FOUND);
  EXPECT_EQ(out2.clip, &clip);
}

TEST(LookupPrimitives, InsertKeepsUniqueStartsAndEraseTakesExactStarts) {
  CTCLookup lookup(nullptr);
  lookup.InsertPlayClip(entry(100, 10));
  // An entry whose start is taken is dropped, so the first one's length stays.
  lookup.InsertPlayClip(entry(100, 99));
  ASSERT_EQ(lookup.entries.size(), 1u);
  EXPECT_EQ(lookup.entries.begin()->length, 10u);
  lookup.ErasePlayClip(105);
  EXPECT_EQ(lookup.entries.size(), 1u);
  lookup.ErasePlayClip(100);
  EXPECT_TRUE(lookup.entries.empty());
}

TEST(LookupPrimitives, RemoveClipTakesTheEntryAtOrBeforeTheValue) {
  CTCLookup lookup(nullptr);
  lookup.InsertPlayClip(entry(100, 10));
  lookup.InsertPlayClip(entry(200, 10));
  CPlayClip before = entry(50, 1);
  // Unlike findle, this has no fallback to the first entry: nothing at or before 50 means nothing
  // is removed.
  EXPECT_EQ(lookup.RemoveClip(before), nullptr);
  EXPECT_EQ(lookup.entries.size(), 2u);
  CPlayClip inGap = entry(150, 1);
  // The return value is the argument's own address, not the entry removed, which is the one at
  // 100.
  EXPECT_EQ(lookup.RemoveClip(inGap), &inGap);
  ASSERT_EQ(lookup.entries.size(), 1u);
  EXPECT_EQ(lookup.entries.begin()->start, 200u);
}

TEST(LookupPrimitives, ConstructCopiesTheClipRange) {
  CClip clip;
  clip.start = 30;
  clip.length = 40;
  clip.effectType = 2;
  clip.effectDuration = 9;
  std::strcpy(clip.effectName, "Vertical");
  CPlayClip e;
  e.Construct(&clip);
  EXPECT_EQ(e.start, 30u);
  EXPECT_EQ(e.length, 40u);
  EXPECT_EQ(e.effectType, 2u);
  EXPECT_EQ(e.effectDuration, 9u);
  EXPECT_STREQ(e.effectName, "Vertical");
  EXPECT_EQ(e.clip, &clip);
}

}  // namespace
