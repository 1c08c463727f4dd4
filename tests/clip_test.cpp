// The clip class: empty clips, deep copies, line records and text limits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tcspace.h"

namespace {

// A clip with every field a copy must carry, texts included.
void fill(CClip& c) {
  // All eight bytes differ, so a copy that dropped or swapped half of the 64-bit id would fail the
  // comparison.
  c.id = 0x1122334455667788ull;
  c.channel = 33;
  c.start = 100;
  c.length = 50;
  c.effectType = 1;
  c.effectDuration = 20;
  std::strcpy(c.effectName, "DISSOLVE");
  c.effectName[4000] = 'z';  // beyond the terminator: the name is copied whole
  c.srcIn = 10;
  c.srcOut = 60;
  c.srcFirst = 5;
  c.srcLast = 99;
  c.videoMask = 0x3;
  c.audioMask = 0xF0;
  c.SetClipName("CLIP0001");
  c.SetName("Interview take 3");
  c.SetComment("a comment");
  c.SetReel("REEL01");
  // What the clip kept of an EDL.
  c.edlEvent = 7;
  c.edlLength = 50;
  c.edlSrcIn = 10;
  c.edlSrcOut = 90;
  c.edlSrcBase = 10;
  c.edlSpeed = 480;
  c.edlSpeedRate = 30;
  c.edlSpeedTc = 10;
  c.edlKey = 'K';
  c.edlKeyDuration = 5;
  c.edlKeySrcIn = 300;
  c.SetEdlKeyReel("FG01");
  c.SetEdlKept("* LOC: 00:00:01:00 RED\n");
}

// Compares what a copy must carry and leaves out space, next and prev, because those belong to the
// place a clip has in a list and not to its contents. The tests check the links themselves.
void expectSameContents(const CClip& a, const CClip& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.channel, b.channel);
  EXPECT_EQ(a.start, b.start);
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.effectType, b.effectType);
  EXPECT_EQ(a.effectDuration, b.effectDuration);
  // memcmp over the whole array, because a string comparison would stop at the terminator after
  // "DISSOLVE" and miss the byte at index 4000.
  EXPECT_EQ(std::memcmp(a.effectName, b.effectName, sizeof a.effectName), 0);
  EXPECT_EQ(a.srcIn, b.srcIn);
  EXPECT_EQ(a.srcOut, b.srcOut);
  EXPECT_EQ(a.srcFirst, b.srcFirst);
  EXPECT_EQ(a.srcLast, b.srcLast);
  EXPECT_EQ(a.videoMask, b.videoMask);
  EXPECT_EQ(a.audioMask, b.audioMask);
  EXPECT_EQ(a.edlEvent, b.edlEvent);
  EXPECT_EQ(a.edlLength, b.edlLength);
  EXPECT_EQ(a.edlSrcIn, b.edlSrcIn);
  EXPECT_EQ(a.edlSrcOut, b.edlSrcOut);
  EXPECT_EQ(a.edlSrcBase, b.edlSrcBase);
  EXPECT_EQ(a.edlSpeed, b.edlSpeed);
  EXPECT_EQ(a.edlSpeedRate, b.edlSpeedRate);
  EXPECT_EQ(a.edlSpeedTc, b.edlSpeedTc);
  EXPECT_EQ(a.edlKey, b.edlKey);
  EXPECT_EQ(a.edlKeyDuration, b.edlKeyDuration);
  EXPECT_EQ(a.edlKeySrcIn, b.edlKeySrcIn);
  const char* const texts[][2] = {{a.clipName, b.clipName},     {a.nameText, b.nameText},
                                  {a.comment, b.comment},       {a.reel, b.reel},
                                  {a.edlKeyReel, b.edlKeyReel}, {a.edlKept, b.edlKept}};
  for (const auto& t : texts) {
    // Null must match null. The assertion leaves this helper on a mismatch, so inside the branch
    // below both pointers are known to be set; two null texts must skip the branch, as EXPECT_NE
    // would fail on them.
    ASSERT_EQ(t[0] == nullptr, t[1] == nullptr);
    if (t[0]) {
      EXPECT_STREQ(t[0], t[1]);
      EXPECT_NE(t[0], t[1]);  // each clip owns its own copy
    }
  }
}

void expectEmpty(const CClip& c) {
  EXPECT_EQ(c.id, 0u);
  EXPECT_EQ(c.channel, 0u);
  EXPECT_EQ(c.start, 0u);
  EXPECT_EQ(c.length, 0u);
  EXPECT_EQ(c.effectType, 0u);
  EXPECT_EQ(c.effectDuration, 0u);
  // c is a reference and sizeof does not evaluate it, so the size is a constant. Static storage
  // keeps this block of more than 4000 bytes off the stack.
  static const char zeros[sizeof c.effectName] = {};
  EXPECT_EQ(std::memcmp(c.effectName, zeros, sizeof zeros), 0);
  // The OR is zero only if each field in it is zero. One check covers them, but a failure does not
  // tell which field was set.
  EXPECT_EQ(c.srcIn | c.srcOut | c.srcFirst | c.srcLast | c.videoMask | c.audioMask, 0u);
  EXPECT_EQ(c.clipName, nullptr);
  EXPECT_EQ(c.nameText, nullptr);
  EXPECT_EQ(c.comment, nullptr);
  EXPECT_EQ(c.reel, nullptr);
  EXPECT_EQ(c.edlEvent | c.edlLength | c.edlSrcIn | c.edlSrcOut | c.edlSrcBase | c.edlSpeedRate |
                c.edlSpeedTc | c.edlKey | c.edlKeyDuration | c.edlKeySrcIn,
            0u);
  // Checked apart from the OR above because the speed is signed: reverse play is stored as a
  // negative value.
  EXPECT_EQ(c.edlSpeed, 0);
  EXPECT_EQ(c.edlKeyReel, nullptr);
  EXPECT_EQ(c.edlKept, nullptr);
}

TEST(Clip, NewClipIsEmptyAndUnlisted) {
  auto c = std::make_unique<CClip>();
  expectEmpty(*c);
  EXPECT_EQ(c->space, nullptr);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(c->prev, nullptr);
}

TEST(Clip, SetClipCopiesEverythingDeeplyAndKeepsTheLinks) {
  auto from = std::make_unique<CClip>();
  fill(*from);
  auto to = std::make_unique<CClip>();
  to->SetComment("old comment");  // replaced, not leaked
  CClip neighbour;
  // The links get non-null values so that a copy which cleared them, or took the null ones of the
  // source, would be noticed. The tests only compare this address.
  auto* space = reinterpret_cast<CTimeCodeSpace*>(&neighbour);  // any marker pointer
  to->space = space;
  to->next = &neighbour;
  to->prev = &neighbour;

  to->SetClip(from.get());
  expectSameContents(*to, *from);
  EXPECT_EQ(to->space, space);
  EXPECT_EQ(to->next, &neighbour);
  EXPECT_EQ(to->prev, &neighbour);

  // The source text is first replaced and then freed with its clip. A shared pointer would show
  // "CHANGED" or read freed memory, while a deep copy still gives "REEL01".
  from->SetReel("CHANGED");
  from.reset();  // the copy's texts outlive the original
  EXPECT_STREQ(to->reel, "REEL01");
  EXPECT_STREQ(to->nameText, "Interview take 3");
}

TEST(Clip, CopyConstructorAndAssignmentAreDeepCopies) {
  CClip from;
  fill(from);
  // The source is given links of its own, so the null links in the constructed copy below prove
  // that they were left behind and not just copied as null.
  from.space = reinterpret_cast<CTimeCodeSpace*>(&from);
  from.next = &from;

  CClip constructed(from);
  expectSameContents(constructed, from);
  EXPECT_EQ(constructed.space, nullptr);  // a new copy is not listed
  EXPECT_EQ(constructed.next, nullptr);

  CClip assigned;
  assigned.SetName("stale");
  assigned = from;
  expectSameContents(assigned, from);
  // Assignment leaves the target's own links alone, and this target was never listed, so space
  // stays null although the source has one.
  EXPECT_EQ(assigned.space, nullptr);

  // Going through a reference keeps compilers from warning about a plain self-assignment. An
  // assignment that freed the old texts before copying would lose them here.
  CClip& alias = assigned;
  assigned = alias;  // self-assignment keeps the texts
  assigned.SetClip(&assigned);
  EXPECT_STREQ(assigned.nameText, "Interview take 3");
}

TEST(Clip, SetClipCopiesNullTexts) {
  CClip from;
  fill(from);
  from.SetComment(nullptr);
  from.SetReel(nullptr);
  CClip to;
  // The target starts with a comment and a reel, so a copy that skipped null source texts would
  // leave the old ones standing. The clip name shows that the other texts still come across.
  fill(to);
  to.SetClip(&from);
  EXPECT_EQ(to.comment, nullptr);
  EXPECT_EQ(to.reel, nullptr);
  EXPECT_STREQ(to.clipName, "CLIP0001");
}

TEST(Clip, ClearClipEmptiesButKeepsTheLinks) {
  CClip c;
  fill(c);
  CClip other;
  c.next = &other;
  // Clearing must not unhook the clip: the neighbours and the space stay as they were, so a clip
  // can be emptied while it stands in a list.
  c.prev = &other;
  c.space = reinterpret_cast<CTimeCodeSpace*>(&other);
  c.ClearClip();
  expectEmpty(c);
  EXPECT_EQ(c.next, &other);
  EXPECT_EQ(c.prev, &other);
  EXPECT_EQ(c.space, reinterpret_cast<CTimeCodeSpace*>(&other));
}

TEST(Clip, SettersStoreCopiesAndNullClears) {
  CClip c;
  char buffer[32] = "REEL42";
  c.SetReel(buffer);
  std::strcpy(buffer, "overwritten");
  EXPECT_STREQ(c.reel, "REEL42");
  // The argument is the very pointer the setter is about to replace, so the new copy has to be
  // made before the old text is freed.
  c.SetReel(c.reel);  // its own text
  EXPECT_STREQ(c.reel, "REEL42");
  c.SetReel(nullptr);
  EXPECT_EQ(c.reel, nullptr);
  // An empty text is not the same as none: "" is stored as a text of length zero, while null
  // leaves the pointer null.
  c.SetComment("");
  ASSERT_NE(c.comment, nullptr);
  EXPECT_STREQ(c.comment, "");
}

TEST(Clip, SetClipFromLineRecordFillsTheSourcePart) {
  struct Case {
    unsigned srcIn, srcOut, srcLast;
  };
  // srcLast is the larger of the two points less one, as the out point is exclusive: 10..60 and
  // the reversed 60..10 both give 59, and 5..5 gives 4. With both points 0 it stays 0 and does not
  // wrap below zero.
  const Case cases[] = {{10, 60, 59}, {60, 10, 59}, {0, 0, 0}, {0, 1, 0}, {5, 5, 4}};
  for (const Case& k : cases) {
    // Arrays and not literals, since name is overwritten after the call to show that the clip does
    // not point into the record.
    char clipName[] = "C1", name[] = "Name", comment[] = "Note";
    QCLIP line = {};
    line.srcIn = k.srcIn;
    line.srcOut = k.srcOut;
    line.videoMask = 0x5;
    line.audioMask = 0x9;
    line.thirdMask = 0x1;
    line.clipName = clipName;
    line.nameText = name;
    line.comment = comment;
    line.reel = nullptr;

    CClip c;
    // The clip starts filled, so srcFirst must really be reset from 5 to 0 and the reel removed by
    // the record's null, while start and id keep the values set here.
    fill(c);
    c.SetClip(&line);
    std::strcpy(name, "gone");  // the clip holds its own copies
    EXPECT_EQ(c.srcIn, k.srcIn);
    EXPECT_EQ(c.srcOut, k.srcOut);
    EXPECT_EQ(c.srcFirst, 0u);
    EXPECT_EQ(c.srcLast, k.srcLast) << k.srcIn << ".." << k.srcOut;
    EXPECT_EQ(c.videoMask, 0x5u);
    EXPECT_EQ(c.audioMask, 0x9u);
    EXPECT_STREQ(c.clipName, "C1");
    EXPECT_STREQ(c.nameText, "Name");
    EXPECT_STREQ(c.comment, "Note");
    EXPECT_EQ(c.reel, nullptr);
    EXPECT_EQ(c.start, 100u);  // range part and id are the caller's
    EXPECT_EQ(c.id, 0x1122334455667788ull);
  }
}

TEST(Clip, GetStringWritesAtMostMaxCharactersAndAZero) {
  CClip c;
  c.SetName("abcdef");
  struct Case {
    const char* text;
    unsigned long max;
    const char* expected;
  };
  // max counts characters without the terminator. For "abcdef" a max of 6 still gives the whole
  // text, 5 cuts it to "abcde", and 0 leaves just the zero. A null text gives an empty string.
  const Case cases[] = {
      {c.nameText, 10, "abcdef"}, {c.nameText, 6, "abcdef"}, {c.nameText, 5, "abcde"},
      {c.nameText, 1, "a"},       {c.nameText, 0, ""},       {nullptr, 8, ""},
      {nullptr, 0, ""},
  };
  for (const Case& k : cases) {
    // Exactly max + 1 bytes on the heap: a write past them is caught by ASan.
    std::vector<char> dst(k.max + 1, '#');
    // The buffer is filled with '#', so a missing terminator cannot pass by luck, not even for max
    // 0, where the single byte must become zero.
    c.GetString(dst.data(), k.text, k.max);
    EXPECT_STREQ(dst.data(), k.expected) << k.max;
  }
}

// The source points an event line gives a clip, as it was read and after
// its head or tail was cut.
TEST(Clip, ListSourceFollowsTheFramesTheHeadLost) {
  struct Case {
    const char* what;
    unsigned srcIn, length;  // the clip now
    unsigned listLength, listIn, listOut;
    int speed;  // tenths of a frame per second at 30 fps; 0 with no speed
    bool hasSpeed;
    unsigned in, out, speedTc, frameAt5;  // frameAt5: source frame 5 frames in
  } cases[] = {
      {"a clip from no list", 100, 30, 0, 0, 0, 0, false, 100, 130, 100, 105},
      {"as read: the list's points", 100, 30, 30, 100, 160, 600, true, 100, 160, 100, 110},
      {"20 fps, head cut by 9", 109, 21, 30, 100, 120, 200, true, 106, 120, 106, 109},
      {"a freeze, head cut by 10", 510, 20, 30, 500, 501, 0, true, 500, 501, 500, 500},
      {"reverse at -30", 1010, 20, 30, 1000, 970, -300, true, 990, 970, 990, 985},
      {"no source timecode, cut", 10, 20, 30, 0, 0, 0, false, 0, 0, 0, 0},
      {"source half the record, cut", 110, 20, 30, 100, 115, 0, false, 105, 115, 105, 107},
  };
  // Traced for 20 fps with 9 frames cut: 9 * 200 / 300 = 6 source frames are lost, so in is 100 +
  // 6 = 106. Five frames on, 14 * 200 / 300 = 9 whole frames give 109. With no speed the ratio
  // comes from the points: 15 source frames over 30 give 105 after a cut of 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CClip clip;
    // A start of 1000 makes SourceFrameAt(1005) the source frame five frames into the clip.
    clip.start = 1000;
    clip.srcIn = c.srcIn;
    clip.length = c.length;
    clip.srcOut = c.srcIn + c.length;
    clip.edlLength = c.listLength;
    clip.edlSrcIn = c.listIn;
    clip.edlSrcOut = c.listOut;
    // In the cut cases srcIn less this base is the number of frames the head lost, such as 109 -
    // 100 = 9.
    clip.edlSrcBase = c.listIn;
    clip.edlSpeed = c.speed;
    // The rate tells a freeze from no speed at all: both have edlSpeed 0, but the freeze has a
    // rate of 30.
    clip.edlSpeedRate = c.hasSpeed ? 30 : 0;
    clip.edlSpeedTc = c.listIn;
    unsigned in = 0, out = 0, tc = 0;
    clip.GetListSource(&in, &out, &tc);
    EXPECT_EQ(in, c.in);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(tc, c.speedTc);
    EXPECT_EQ(clip.SourceFrameAt(1005), c.frameAt5);
  }
}

}  // namespace
