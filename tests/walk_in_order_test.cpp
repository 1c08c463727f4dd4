// The walk that steps through each channel's entries in order gives the
// events of tcsFindNextClip stepped as the export steps it, in the same
// order, and leaves the current clip as that walk leaves it; slots that are
// not plain (overlapping entries) make it step with tcsFindNextClip.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "api/walk_in_order.h"
#include "platform/platform.h"

namespace {

constexpr unsigned kWalkSlots[] = {0,  1,  2,  3,  32, 33, 34, 35, 36, 37,
                                   38, 39, 40, 41, 42, 43, 44, 45, 46, 47};

struct Seen {
  unsigned position, inPoint, outPoint, videoMask, audioMask;
  const CClip* clip;
  bool operator==(const Seen&) const = default;
};

// Random timelines laid by overwrite, with few source points, names and
// reels, so that equal clips on several channels and clips that differ only
// in their reel occur.
void layRandom(CTimeCodeSpace* space, std::mt19937& rng) {
  const char* const texts[] = {"a", "b", nullptr};
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const unsigned clips = 5 + pick(60);
  for (unsigned i = 0; i < clips; ++i) {
    CClip clip;
    clip.start = pick(600);
    clip.length = 1 + pick(80);
    clip.srcIn = pick(3) * 100;
    clip.srcOut = clip.srcIn + clip.length;
    if (const char* name = texts[pick(3)]) clip.SetName(name);
    if (const char* reel = texts[pick(3)]) clip.SetReel(reel);
    const unsigned copies = pick(3) == 0 ? 1 + pick(4) : 1;
    for (unsigned c = 0; c < copies; ++c) {
      const unsigned slot = pick(12) == 0 ? 48 : kWalkSlots[pick(20)];
      CClip laid;
      laid.SetClip(&clip);
      ASSERT_EQ(tcsAddClip(space, &laid, slot), 0u);
    }
  }
}

// The events of the walk stepped as tcsWriteEdl steps it, identified by the
// listed clip each step returned (found again at its slot and start).
std::vector<Seen> steppedWalk(CTimeCodeSpace* space) {
  std::vector<Seen> seen;
  TCSMODE cursor;
  std::memset(&cursor, 0, sizeof cursor);
  cursor.outPoint = 0xFFFFFFFFu;
  do {
    TCSMODE step = cursor;
    if (tcsFindNextClip(space, &step, true, nullptr) != TCS_NOT_FOUND) {
      unsigned slot = 0;
      while (slot < 32 && !((step.videoMask >> slot) & 1u)) ++slot;
      if (slot == 32) {
        slot = 32;
        while (!((step.audioMask >> (slot - 32)) & 1u)) ++slot;
      }
      CPlayClip at;
      space->FindPlayClip(TCS_RESULT_START, step.position, at, slot);
      seen.push_back(
          {step.position, step.inPoint, step.outPoint, step.videoMask, step.audioMask, at.clip});
    }
    if (tcsFindNextClip(space, &cursor, false, nullptr) != TCS_NOT_FOUND) {
      cursor.inPoint = 0;
      cursor.outPoint = 1;
    }
  } while (cursor.position != 0xFFFFFFFFu && seen.size() < 10000);
  return seen;
}

std::vector<Seen> inOrderWalk(CTimeCodeSpace* space, bool* plain) {
  std::vector<Seen> seen;
  CriticalSectionLock hold(&space->lock);
  InOrderWalk walk(space);
  *plain = walk.plain();
  if (!walk.plain()) return seen;
  WalkEvent e;
  while (walk.Next(e))
    seen.push_back({e.position, e.inPoint, e.outPoint, e.videoMask, e.audioMask, e.clip});
  walk.Finish();
  return seen;
}

struct CurrentClip {
  unsigned start, length;
  const CClip* clip;
  unsigned char active;
  bool operator==(const CurrentClip&) const = default;
};

CurrentClip currentOf(const CTimeCodeSpace* space) {
  return {space->curClip.start, space->curClip.length, space->curClip.clip, space->clipActive};
}

TEST(WalkInOrder, GivesTheSteppedWalksEventsOnTimelinesLaidByOverwrite) {
  size_t events = 0, merged = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
    layRandom(space, rng);
    space->clipActive = 1;
    const std::vector<Seen> stepped = steppedWalk(space);
    const CurrentClip afterStepped = currentOf(space);
    space->clipActive = 1;
    space->curClip = CPlayClip();
    bool plain = false;
    const std::vector<Seen> inOrder = inOrderWalk(space, &plain);
    ASSERT_TRUE(plain);
    EXPECT_EQ(inOrder, stepped);
    EXPECT_EQ(currentOf(space), afterStepped);
    events += stepped.size();
    for (const Seen& s : stepped) merged += __builtin_popcount(s.videoMask | s.audioMask << 4) > 1;
    tcsClose(space);
  }
  EXPECT_GT(events, 3000u);
  EXPECT_GT(merged, 100u);
}

// The lines a recording writer receives, as text.
std::vector<std::string>* lines = nullptr;
int handleToken;
EDLHANDLE recOpen(const char*, unsigned, unsigned, const EDLOPTIONS*) { return &handleToken; }
unsigned recWriteLine(EDLHANDLE, const EDLLINE* l) {
  if (!l) return 0;
  lines->push_back(std::to_string(l->recIn) + "-" + std::to_string(l->recOut) + " " +
                   std::to_string(l->srcIn) + "-" + std::to_string(l->srcOut) + " " +
                   std::to_string(l->videoMask) + "/" + std::to_string(l->audioMask) + " " +
                   l->nameText + "|" + l->reel + "|" + l->transition);
  // Far more lines than any timeline here has clips: an export that went
  // round again fails here instead of running on.
  return lines->size() > 10000 ? 1 : 0;
}
unsigned recClose(EDLHANDLE) { return 0; }
constexpr EDLWriterOps kRecordingWriter = {recOpen, recWriteLine, recClose};

std::vector<std::string> exportLines(CTimeCodeSpace* space, unsigned optionWord) {
  std::vector<std::string> got;
  lines = &got;
  edlSetWriterOps(&kRecordingWriter);
  EDLOPTIONS options{};
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.optionWord = optionWord;
  EXPECT_EQ(tcsWriteEdl(space, "/nowhere/out.edl", nullptr, &options), 0u);
  edlSetWriterOps(nullptr);
  lines = nullptr;
  return got;
}

TEST(WalkInOrder, ASnapshotExportWritesTheLinesOfTheSteppedExport) {
  for (unsigned seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
    layRandom(space, rng);
    const auto stepped = exportLines(space, 0);
    EXPECT_FALSE(stepped.empty());
    EXPECT_EQ(exportLines(space, TCS_EDL_SNAPSHOT), stepped);
    tcsClose(space);
  }
}

// On timelines that shifts made overlap (not plain), the export still
// writes the events of the stepped walk, in its order.
TEST(WalkInOrder, TheExportWritesTheSteppedWalksEventsOnOverlappingTimelines) {
  size_t notPlain = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
    layRandom(space, rng);
    for (unsigned k = 0; k < 10; ++k) {
      const unsigned slot = kWalkSlots[rng() % 20];
      CTCLookup* lookup = space->lookups[slot];
      if (!lookup || lookup->entries.empty()) continue;
      auto it = lookup->entries.begin();
      std::advance(it, rng() % lookup->entries.size());
      CriticalSectionLock hold(&space->lock);
      lookup->ShiftRange(it->start, it->start + rng() % 60);
    }
    bool plain = true;
    inOrderWalk(space, &plain);
    notPlain += !plain;
    std::vector<std::string> want;
    for (const Seen& e : steppedWalk(space)) {
      want.push_back(std::to_string(e.position) + " " + std::to_string(e.videoMask) + "/" +
                     std::to_string(e.audioMask));
    }
    std::vector<std::string> got;
    for (const std::string& l : exportLines(space, 0)) {
      const std::string rec = l.substr(0, l.find('-'));
      const size_t masks = l.find(' ', l.find(' ') + 1) + 1;
      got.push_back(rec + " " + l.substr(masks, l.find(' ', masks) - masks));
    }
    EXPECT_EQ(got, want);
    tcsClose(space);
  }
  EXPECT_GT(notPlain, 50u);
}

// Overlapping entries (a shift onto a neighbour) are not plain.
TEST(WalkInOrder, OverlappingEntriesAreNotPlain) {
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  for (unsigned start : {0u, 100u}) {
    CClip clip;
    clip.start = start;
    clip.length = 50;
    clip.srcOut = 50;
    ASSERT_EQ(tcsAddClip(space, &clip, 1), 0u);
  }
  bool plain = true;
  inOrderWalk(space, &plain);
  EXPECT_TRUE(plain);
  {
    CriticalSectionLock hold(&space->lock);
    space->lookups[1]->ShiftRange(100, 30);
  }
  inOrderWalk(space, &plain);
  EXPECT_FALSE(plain);
  tcsClose(space);
}

}  // namespace
