// The clip walk: one clip start per step over video slots 0-3 and audio
// slots 32-47, with the mode record as the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/api_internal.h"

namespace {

constexpr unsigned kNone = 0xFFFFFFFFu;

// A record that starts a walk at `position` with no masks. The limit is
// position - inPoint + outPoint while inPoint < outPoint: 0 and 0xFFFFFFFF
// mean no limit only at frame 0, so other frames take inPoint == outPoint.
TCSMODE walkFrom(unsigned position) {
  TCSMODE mode;
  tcsInitMode(&mode);
  mode.modeFlags = 0;
  mode.videoMask = mode.audioMask = mode.thirdMask = 0;
  mode.position = position;
  mode.inPoint = 0;
  mode.outPoint = position == 0 ? kNone : 0;
  return mode;
}

class Walk : public ::testing::Test {
 protected:
  void SetUp() override { space_ = tcsOpen(nullptr, nullptr, nullptr); }
  void TearDown() override { tcsClose(space_); }

  void lay(unsigned slot, unsigned start, unsigned length, unsigned srcIn = 0,
           const char* name = nullptr) {
    CClip clip;
    clip.start = start;
    clip.length = length;
    clip.srcIn = srcIn;
    clip.srcOut = srcIn + length;
    if (name) clip.SetName(name);
    ASSERT_EQ(tcsAddClip(space_, &clip, slot), 0u);
  }

  unsigned step(TCSMODE& mode, bool resetMasks = false, CClip* out = nullptr) {
    return tcsFindNextClip(space_, &mode, resetMasks, out);
  }

  // The starts of a whole walk.
  std::vector<unsigned> walkAll() {
    TCSMODE mode = walkFrom(0);
    std::vector<unsigned> starts;
    for (unsigned r; (r = step(mode)) != TCS_NOT_FOUND && starts.size() < 100;) starts.push_back(r);
    return starts;
  }

  CTimeCodeSpace* space_ = nullptr;
};

void expectEnded(const TCSMODE& mode) {
  EXPECT_EQ(mode.position, kNone);
  EXPECT_EQ(mode.inPoint, kNone);
  EXPECT_EQ(mode.outPoint, kNone);
  EXPECT_EQ(mode.videoMask, 0u);
  EXPECT_EQ(mode.audioMask, 0u);
  EXPECT_EQ(mode.thirdMask, 0u);
}

TEST_F(Walk, AnEmptySpaceEndsAtOnce) {
  TCSMODE mode = walkFrom(0);
  EXPECT_EQ(step(mode), TCS_NOT_FOUND);
  expectEnded(mode);

  TCSMODE defaults;
  tcsInitMode(&defaults);  // masks all ones: ends after a second pass
  EXPECT_EQ(step(defaults), TCS_NOT_FOUND);
  expectEnded(defaults);
  EXPECT_EQ(defaults.modeFlags, 0u);
}

TEST_F(Walk, SlotsOutsideTheWalkAreNeverReturned) {
  for (unsigned slot : {4u, 31u, 48u, 63u, 64u, 95u}) lay(slot, 10, 10);
  EXPECT_EQ(walkAll(), std::vector<unsigned>{});
  lay(3, 50, 10);
  lay(47, 60, 10);
  EXPECT_EQ(walkAll(), (std::vector<unsigned>{50, 60}));
}

TEST_F(Walk, TheSameClipOnSeveralSlotsIsOneEvent) {
  for (unsigned slot : {0u, 2u, 32u}) lay(slot, 100, 50, 10, "A");
  lay(1, 300, 20, 0, "B");
  TCSMODE mode = walkFrom(0);
  mode.modeFlags = TCS_MODE_WHOLE;  // an unrelated bit stays
  CClip out;
  ASSERT_EQ(step(mode, false, &out), 100u);
  EXPECT_EQ(mode.videoMask, 0x5u);
  EXPECT_EQ(mode.audioMask, 0x1u);
  EXPECT_EQ(mode.position, 100u);
  EXPECT_EQ(mode.inPoint, 10u);
  EXPECT_EQ(mode.outPoint, 60u);
  EXPECT_STREQ(mode.text, "A");
  EXPECT_EQ(mode.modeFlags, TCS_MODE_WHOLE | TCS_MODE_FOUND_FLAGS);
  EXPECT_EQ(out.start, 100u);
  EXPECT_STREQ(out.nameText, "A");

  ASSERT_EQ(step(mode, false, &out), 300u);
  EXPECT_EQ(mode.videoMask, 0x2u);
  EXPECT_EQ(mode.audioMask, 0u);
  EXPECT_STREQ(out.nameText, "B");
  EXPECT_EQ(step(mode), TCS_NOT_FOUND);
  expectEnded(mode);
}

// A copy on slot 2 that differs in one respect is a separate event.
TEST_F(Walk, OnlyEqualClipsMerge) {
  struct Case {
    const char* what;
    unsigned length, srcIn;
    const char* name;
    unsigned firstMask;
  };
  const Case cases[] = {
      {"equal", 50, 10, "A", 0x5},        {"no name on one side", 50, 10, nullptr, 0x5},
      {"other name", 50, 10, "A2", 0x1},  {"name with a longer tail", 50, 10, "AB", 0x1},
      {"other length", 40, 10, "A", 0x1}, {"other source", 50, 11, "A", 0x1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    lay(0, 100, 50, 10, "A");
    lay(2, 100, c.length, c.srcIn, c.name);
    TCSMODE mode = walkFrom(0);
    ASSERT_EQ(step(mode), 100u);
    EXPECT_EQ(mode.videoMask, c.firstMask);
    if (c.firstMask == 0x1) {
      ASSERT_EQ(step(mode), 100u) << "the other clip comes next, at the same frame";
      EXPECT_EQ(mode.videoMask, 0x5u);
    }
    EXPECT_EQ(step(mode), TCS_NOT_FOUND);
  }
}

// One event line carries one transition and one speed: a copy that differs
// only in either is an event of its own (a fade on the picture is no fade on
// the sound beside it).
TEST_F(Walk, OnlyClipsWithTheSameTransitionAndSpeedMerge) {
  struct Case {
    const char* what;
    void (*change)(CClip&);
    unsigned firstMask;
  };
  const Case cases[] = {
      {"same transition and speed", [](CClip&) {}, 0x5},
      {"a dissolve on one", [](CClip& c) { c.SetEffect(0, nullptr, 6); }, 0x1},
      {"another wipe code", [](CClip& c) { c.SetEffect(2, nullptr, 20); }, 0x1},
      {"another transition length", [](CClip& c) { c.SetEffect(1, nullptr, 21); }, 0x1},
      {"another transition name",
       [](CClip& c) {
         char name[] = "Iris";
         c.SetEffect(1, name, 20);
       },
       0x1},
      {"a speed on one",
       [](CClip& c) {
         c.edlSpeed = 150;
         c.edlSpeedRate = 30;
       },
       0x1},
      {"another speed entry",
       [](CClip& c) {
         c.edlSpeed = 300;
         c.edlSpeedRate = 30;
         c.edlSpeedTc = 99;
       },
       0x1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    auto layOn = [&](unsigned slot, bool changed) {
      CClip clip;
      clip.start = 100;
      clip.length = 50;
      clip.srcIn = 10;
      clip.srcOut = 60;
      clip.SetName("A");
      clip.SetEffect(1, nullptr, 20);
      clip.edlSpeed = 300;
      clip.edlSpeedRate = 30;
      clip.edlSpeedTc = 10;
      if (changed) c.change(clip);
      ASSERT_EQ(tcsAddClip(space_, &clip, slot), 0u);
    };
    layOn(0, false);
    layOn(2, true);
    TCSMODE mode = walkFrom(0);
    ASSERT_EQ(step(mode), 100u);
    EXPECT_EQ(mode.videoMask, c.firstMask);
    if (c.firstMask == 0x1) {
      ASSERT_EQ(step(mode), 100u) << "the other clip comes next, at the same frame";
      EXPECT_EQ(mode.videoMask, 0x5u);
    }
    EXPECT_EQ(step(mode), TCS_NOT_FOUND);
  }
}

TEST_F(Walk, DifferentClipsAtOneFrameComeInSlotOrder) {
  lay(1, 100, 10, 0, "one");
  lay(0, 100, 20, 0, "zero");
  lay(32, 100, 30, 0, "audio");
  lay(3, 100, 40, 0, "three");
  TCSMODE mode = walkFrom(0);
  CClip out;
  const char* const expected[] = {"zero", "one", "three", "audio"};
  for (const char* name : expected) {
    ASSERT_EQ(step(mode, false, &out), 100u) << name;
    EXPECT_STREQ(out.nameText, name);
    EXPECT_STREQ(mode.text, name);
  }
  EXPECT_EQ(mode.videoMask, 0xBu);
  EXPECT_EQ(mode.audioMask, 0x1u);
}

TEST_F(Walk, AClipStartingInsideAnotherComesBeforeTheMasksAreCleared) {
  lay(0, 0, 100, 0, "A");
  lay(1, 50, 20, 0, "B");
  lay(0, 100, 30, 0, "C");
  lay(1, 80, 60, 0, "D");
  TCSMODE mode = walkFrom(0);
  ASSERT_EQ(step(mode), 0u);
  EXPECT_EQ(mode.videoMask, 0x1u);
  ASSERT_EQ(step(mode), 50u);
  EXPECT_EQ(mode.videoMask, 0x3u);
  // Nothing else starts before B ends: masks cleared, search from 51.
  ASSERT_EQ(step(mode), 80u);
  EXPECT_EQ(mode.videoMask, 0x2u);
  ASSERT_EQ(step(mode), 100u);
  EXPECT_EQ(mode.videoMask, 0x3u);
  EXPECT_EQ(step(mode), TCS_NOT_FOUND);
}

TEST_F(Walk, ResetMasksNamesOnlyTheChannelsOfTheClipReturned) {
  lay(0, 0, 100);
  lay(1, 50, 20);
  lay(33, 50, 20);  // same clip as on slot 1
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    TCSMODE mode = walkFrom(0);
    ASSERT_EQ(step(mode, reset), 0u);
    ASSERT_EQ(step(mode, reset), 50u);
    EXPECT_EQ(mode.videoMask, reset ? 0x2u : 0x3u);
    EXPECT_EQ(mode.audioMask, 0x2u);
  }
}

TEST_F(Walk, EveryChannelSearchWritesTheCurrentClip) {
  lay(0, 0, 10, 0, "early");
  lay(1, 30, 10, 0, "late");
  CClip* found = nullptr;
  ASSERT_EQ(tcsFindClip(space_, TCS_RESULT_START, 5, &found, 0), 0u);
  ASSERT_EQ(tcsClipActive(space_), 1u);
  TCSMODE mode = walkFrom(20);
  ASSERT_EQ(step(mode), 30u);
  EXPECT_EQ(tcsClipActive(space_), 0u) << "slot 0 had nothing at or after 20";
  ASSERT_NE(space_->curClip.clip, nullptr);
  EXPECT_STREQ(space_->curClip.clip->nameText, "late");
}

TEST_F(Walk, TheLimitCountsFromThePosition) {
  lay(0, 30, 10);
  struct Case {
    unsigned inPoint, outPoint, want;
  };
  const Case cases[] = {
      {0, kNone, TCS_NOT_FOUND},  // limit 20 - 0 + 0xFFFFFFFF = 19: nothing before it
      {0, 0, 30},                 // inPoint not below outPoint: no limit
      {5, 16, 30},                // limit 31
      {5, 15, TCS_NOT_FOUND},     // limit 30
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inPoint << ".." << c.outPoint);
    TCSMODE mode = walkFrom(20);
    mode.inPoint = c.inPoint;
    mode.outPoint = c.outPoint;
    EXPECT_EQ(step(mode), c.want);
  }
}

TEST_F(Walk, SearchFlagsComeFromTheRecordWhenAnnounced) {
  lay(0, 100, 10);
  struct Case {
    unsigned modeFlags, subCode, want;
  };
  const Case cases[] = {
      {0, TCS_RESULT_START, 100},                              // not announced: default search
      {TCS_MODE_HAS_SEARCH, 0, 100},                           // 0: default search
      {TCS_MODE_HAS_SEARCH, TCS_RESULT_START, TCS_NOT_FOUND},  // covering entries only
  };
  for (const Case& c : cases) {
    TCSMODE mode = walkFrom(0);
    mode.modeFlags = c.modeFlags;
    mode.subCode = c.subCode;
    EXPECT_EQ(step(mode), c.want) << c.modeFlags << "/" << c.subCode;
  }
}

TEST_F(Walk, TheMagicIsNotLookedAt) {
  lay(0, 100, 10);
  TCSMODE mode = walkFrom(0);
  mode.magic = 0;
  mode.size = 0;
  EXPECT_EQ(step(mode), 100u);
}

// The name of the clip laid on `slot`. Appended rather than "s" + number:
// gcc 12 warns falsely (-Wrestrict) on that concatenation in release builds.
std::string slotName(unsigned slot) {
  std::string name = "s";
  name += std::to_string(slot);
  return name;
}

// Position mode: the clip at `position` instead of the next clip.
TEST_F(Walk, PositionModeFindsTheClipAtPosition) {
  struct Case {
    std::vector<unsigned> slots;
    unsigned wantSlot;
  };
  const Case cases[] = {
      {{0, 1}, 1},     // a later video slot overrides
      {{33, 40}, 33},  // an audio slot only fills an empty choice
      {{0, 33}, 0},
      {{33, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slots[0] << "," << c.slots[1]);
    TearDown();
    SetUp();
    std::map<unsigned, unsigned> startOf;
    unsigned start = 100;
    for (unsigned slot : c.slots) {
      lay(slot, start, 300 - start, start * 10, slotName(slot).c_str());
      startOf[slot] = start;
      start += 20;
    }
    TCSMODE mode = walkFrom(150);
    mode.modeFlags = TCS_MODE_HAS_POSITION;
    mode.inPoint = mode.outPoint = 0;
    const unsigned want = startOf[c.wantSlot];
    ASSERT_EQ(step(mode), want);
    EXPECT_EQ(mode.position, want);
    EXPECT_EQ(mode.inPoint, want * 10);
    EXPECT_EQ(mode.outPoint, want * 10 + 300 - want);
    EXPECT_EQ(std::string(mode.text), slotName(c.wantSlot));
    const bool video = c.wantSlot < 32;
    EXPECT_EQ(mode.videoMask, video ? 1u << c.wantSlot : 0u);
    EXPECT_EQ(mode.audioMask, video ? 0u : 1u << (c.wantSlot - 32));
  }
}

TEST_F(Walk, PositionModeOnADoneChannelMovesWithoutDescribing) {
  lay(0, 100, 100, 500, "clip");
  TCSMODE mode = walkFrom(150);
  mode.modeFlags = TCS_MODE_HAS_POSITION;
  mode.inPoint = mode.outPoint = 7;
  mode.videoMask = 0x1;
  std::strcpy(mode.text, "keep");
  ASSERT_EQ(step(mode), 100u);
  EXPECT_EQ(mode.position, 100u);
  EXPECT_EQ(mode.videoMask, 0x1u);
  EXPECT_EQ(mode.inPoint, 7u);
  EXPECT_EQ(mode.outPoint, 7u);
  EXPECT_STREQ(mode.text, "keep");
  EXPECT_EQ(mode.modeFlags, unsigned{TCS_MODE_HAS_POSITION});
}

// While a channel is done, the walk moves on through clips of other
// channels; a clip of the done channel that starts at or before the last
// returned start is then never returned. Here Y (slot 0, 10..19) follows X
// on slot 0, but by the time slot 0's mark is cleared the walk stands at W's
// start 15 and searches on from 16.
TEST_F(Walk, AClipOfADoneChannelStartingBeforeTheLastStartIsPassedOver) {
  lay(0, 0, 10, 0, "X");
  lay(0, 10, 10, 0, "Y");
  lay(1, 5, 45, 0, "Z");
  lay(2, 15, 15, 0, "W");
  EXPECT_EQ(walkAll(), (std::vector<unsigned>{0, 5, 15}));
}

// ---- Whole walks over random timelines -----------------------------------------

constexpr unsigned kWalkSlots[] = {0,  1,  2,  3,  32, 33, 34, 35, 36, 37,
                                   38, 39, 40, 41, 42, 43, 44, 45, 46, 47};

using EntryKey = std::pair<unsigned, unsigned>;  // slot, start

struct Event {
  unsigned position;
  std::set<unsigned> slots;           // channels of the clip returned
  unsigned videoBefore, audioBefore;  // the cursor's masks on entry
  unsigned videoAfter, audioAfter;    // and after the step
};

bool inMasks(unsigned video, unsigned audio, unsigned slot) {
  return slot < 32 ? (video >> slot) & 1u : (audio >> (slot - 32)) & 1u;
}

std::set<unsigned> slotsOf(unsigned video, unsigned audio) {
  std::set<unsigned> slots;
  for (unsigned k = 0; k < 32; ++k) {
    if ((video >> k) & 1u) slots.insert(k);
    if ((audio >> k) & 1u) slots.insert(32 + k);
  }
  return slots;
}

void layRandomTimeline(CTimeCodeSpace* space, std::mt19937& rng) {
  const char* const names[] = {"a", "b", "c", nullptr};
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const unsigned clips = 5 + pick(40);
  for (unsigned i = 0; i < clips; ++i) {
    CClip clip;
    clip.start = pick(400);
    clip.length = 1 + pick(80);
    clip.srcIn = pick(4) * 100;  // few source points, so equal clips occur
    clip.srcOut = clip.srcIn + clip.length;
    if (const char* name = names[pick(4)]) clip.SetName(name);
    const unsigned copies = pick(3) == 0 ? 1 + pick(3) : 1;
    for (unsigned c = 0; c < copies; ++c) {
      // Mostly walk slots; now and then one the walk must never return.
      const unsigned slot = pick(10) == 0 ? (pick(2) ? 4 : 48) : kWalkSlots[pick(20)];
      CClip laid;
      laid.SetClip(&clip);
      ASSERT_EQ(tcsAddClip(space, &laid, slot), 0u);
    }
  }
}

std::map<EntryKey, const CClip*> walkEntries(const CTimeCodeSpace* space) {
  std::map<EntryKey, const CClip*> entries;
  for (unsigned slot : kWalkSlots)
    if (const CTCLookup* lookup = space->lookups[slot])
      for (const CPlayClip& e : lookup->entries) entries[{slot, e.start}] = e.clip;
  return entries;
}

bool sameClip(const CClip& a, const CClip& b) {
  const bool names = !a.nameText || !b.nameText || std::strcmp(a.nameText, b.nameText) == 0;
  return a.length == b.length && a.srcIn == b.srcIn && a.srcOut == b.srcOut && names;
}

// Runs a whole walk as the EDL export does: each step is made on a copy of
// the cursor with resetMasks true (to learn the clip's channels) and on the
// cursor itself with false.
std::vector<Event> runWalk(CTimeCodeSpace* space, size_t maxSteps, bool* ended,
                           const std::map<EntryKey, const CClip*>& entries) {
  std::vector<Event> events;
  TCSMODE cursor = walkFrom(0);
  *ended = false;
  while (events.size() <= maxSteps) {
    TCSMODE copy = cursor;
    CClip fromCopy, out;
    const unsigned r1 = tcsFindNextClip(space, &copy, true, &fromCopy);
    Event e{0, {}, cursor.videoMask, cursor.audioMask, 0, 0};
    const unsigned r2 = tcsFindNextClip(space, &cursor, false, &out);
    EXPECT_EQ(r1, r2);
    if (r2 == TCS_NOT_FOUND) {
      *ended = true;
      break;
    }
    e.position = r2;
    e.slots = slotsOf(copy.videoMask, copy.audioMask);
    e.videoAfter = cursor.videoMask;
    e.audioAfter = cursor.audioMask;
    for (unsigned slot : e.slots) {
      const auto it = entries.find({slot, r2});
      EXPECT_NE(it, entries.end()) << "slot " << slot << " has no clip starting at " << r2;
      if (it != entries.end()) {
        EXPECT_TRUE(sameClip(*it->second, out));
      }
    }
    events.push_back(e);
  }
  return events;
}

// What holds for every timeline laid by overwrite:
//  - the walk ends, returning starts in non-decreasing order, each one a
//    clip start on every channel of its event, only on walk slots;
//  - no clip is returned twice;
//  - a clip is left out exactly when it is passed over as in
//    AClipOfADoneChannelStartingBeforeTheLastStartIsPassedOver: at some step
//    its channel stays marked done, the step returns a start at or after the
//    clip's start on other channels, and the channel's clip returned last
//    lies before it.
TEST(WalkProperty, RandomTimelines) {
  size_t passedOver = 0, merged = 0, named = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
    layRandomTimeline(space, rng);
    const auto entries = walkEntries(space);

    bool ended = false;
    const std::vector<Event> events = runWalk(space, entries.size() + 1, &ended, entries);
    EXPECT_TRUE(ended) << "the walk did not end";

    std::map<EntryKey, size_t> namedAt;  // entry -> step that named it
    for (size_t i = 0; i < events.size(); ++i) {
      const Event& e = events[i];
      if (i > 0) {
        EXPECT_LE(events[i - 1].position, e.position) << "step " << i;
      }
      EXPECT_FALSE(e.slots.empty());
      if (e.slots.size() > 1) ++merged;
      for (unsigned slot : e.slots) {
        EXPECT_TRUE(std::find(std::begin(kWalkSlots), std::end(kWalkSlots), slot) !=
                    std::end(kWalkSlots));
        const bool first = namedAt.emplace(EntryKey{slot, e.position}, i).second;
        EXPECT_TRUE(first) << "slot " << slot << " at " << e.position << " returned twice";
      }
    }
    named += namedAt.size();

    // The start of the last clip of `slot` named before step i, if any.
    auto lastNamedBefore = [&](unsigned slot, size_t i, unsigned* start) {
      bool any = false;
      for (const auto& [key, step] : namedAt)
        if (key.first == slot && step < i && (!any || key.second > *start)) {
          *start = key.second;
          any = true;
        }
      return any;
    };
    for (const auto& [key, clip] : entries) {
      const auto [slot, start] = key;
      bool explained = false;
      for (size_t i = 0; i < events.size() && !explained; ++i) {
        const Event& e = events[i];
        unsigned last = 0;
        explained = inMasks(e.videoBefore, e.audioBefore, slot) &&
                    inMasks(e.videoAfter, e.audioAfter, slot) && !e.slots.count(slot) &&
                    e.position >= start && lastNamedBefore(slot, i, &last) && last < start;
      }
      const bool wasNamed = namedAt.count(key) != 0;
      EXPECT_NE(wasNamed, explained) << "slot " << slot << " clip at " << start
                                     << (wasNamed ? " named yet passed over" : " left out");
      if (explained) ++passedOver;
    }
    tcsClose(space);
  }
  // The timelines reach both merged events and passed-over clips.
  EXPECT_GT(named, 1000u);
  EXPECT_GT(merged, 0u);
  EXPECT_GT(passedOver, 0u);
  RecordProperty("passedOver", static_cast<int>(passedOver));
  RecordProperty("named", static_cast<int>(named));
  RecordProperty("merged", static_cast<int>(merged));
}

}  // namespace
