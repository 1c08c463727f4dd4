// The editing layer through its C interface: refusals by clip identity, the
// change report, channel defaults and sync notes, dry runs, and undo and
// redo restoring the timeline exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/error_capture.h"
#include "tcspace.h"

namespace {

constexpr unsigned V1 = 0, V2 = 1, A1 = 32, A2 = 33, A3 = 34;

// A clip of `reel` showing source srcIn.. at start.. on the channels of the
// two masks, one copy per channel as a list reader lays them.
void lay(CTimeCodeSpace* space, std::vector<unsigned> slots, unsigned start, unsigned length,
         unsigned srcIn, const char* reel, const char* name, unsigned event) {
  for (unsigned slot : slots) {
    CClip clip;
    clip.start = start;
    clip.length = length;
    clip.srcIn = srcIn;
    clip.srcOut = srcIn + length;
    clip.srcFirst = srcIn;
    clip.srcLast = srcIn + length - 1;
    clip.SetReel(reel);
    clip.SetName(name);
    clip.edlEvent = event;
    clip.id = event;
    ASSERT_EQ(tcsAddClip(space, &clip, slot), 0u);
  }
}

std::string text(const char* t) { return t ? std::string("'") + t + "'" : "null"; }

// Every channel's entries and every field of their clips, as text: two
// timelines are the same exactly when their dumps are.
std::string dump(const CTimeCodeSpace* space) {
  std::ostringstream out;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const CTCLookup* lookup = space->lookups[slot];
    if (!lookup || lookup->entries.empty()) continue;
    out << "slot " << slot << "\n";
    for (const CPlayClip& e : lookup->entries) {
      out << "  " << e.start << "+" << e.length << " fx " << e.effectType << "/" << e.effectDuration
          << " " << e.effectName;
      if (const CClip* c = e.clip) {
        out << " | " << c->start << "+" << c->length << " src " << c->srcIn << "-" << c->srcOut
            << " [" << c->srcFirst << "," << c->srcLast << "] masks " << c->videoMask << "/"
            << c->audioMask << " names " << text(c->clipName) << text(c->nameText)
            << text(c->comment) << text(c->reel) << " id " << c->id << " ch " << c->channel
            << " edl " << c->edlEvent << "," << c->edlLength << "," << c->edlSrcIn << ","
            << c->edlSrcOut << "," << c->edlSrcBase << "," << c->edlSpeed << "," << c->edlKey
            << text(c->edlKeyReel) << text(c->edlKept) << " fx " << c->effectType << "/"
            << c->effectDuration << " " << c->effectName;
      }
      out << "\n";
    }
  }
  return out.str();
}

unsigned mask(std::initializer_list<unsigned> slots, bool audio) {
  unsigned m = 0;
  for (unsigned s : slots)
    if ((s >= 32) == audio) m |= 1u << (audio ? s - 32 : s);
  return m;
}

TCSEDIT makeEdit(unsigned verb, unsigned at, unsigned to, unsigned flags = 0) {
  TCSEDIT e;
  tcsInitEdit(&e);
  e.verb = verb;
  e.at = at;
  e.to = to;
  e.flags = flags;
  return e;
}

TCSEDIT onChannels(TCSEDIT e, std::initializer_list<unsigned> slots) {
  e.flags |= TCS_EDITF_CHANNELS;
  e.videoMask = mask(slots, false);
  e.audioMask = mask(slots, true);
  return e;
}

class EditLayer : public ::testing::Test {
 protected:
  void SetUp() override { space = tcsOpen(nullptr, nullptr, nullptr); }
  void TearDown() override { tcsClose(space); }

  CEditResult edit(const TCSEDIT& e) { return CSpaceEditor(space).Edit(e); }

  CTimeCodeSpace* space = nullptr;
  ErrorCapture errors;
};

// A plain trim that would lay over a neighbour of the same reel is refused,
// as it is when the reel differs.
TEST_F(EditLayer, TrimOverASameReelNeighbourIsRefused) {
  for (const char* secondReel : {"R1", "R2"}) {
    SCOPED_TRACE(secondReel);
    tcsClose(space);
    space = tcsOpen(nullptr, nullptr, nullptr);
    lay(space, {V1}, 0, 20, 0, "R1", "one", 1);
    lay(space, {V1}, 20, 10, 21, secondReel, "two", 2);
    const std::string before = dump(space);
    const CEditResult r = edit(onChannels(makeEdit(TCS_VERB_TRIM_IN, 21, 15), {V1}));
    EXPECT_EQ(r.result, TCSERR_EDIT_REFUSED);
    EXPECT_NE(r.message.find("would remove 'one' on V1 from 15 to 20"), std::string::npos)
        << r.message;
    EXPECT_EQ(dump(space), before);
  }
}

// Two stills of one image: the one after an extract only moved.
TEST_F(EditLayer, AClipThatOnlyMovedIsReportedMovedBesideASameSourceClip) {
  lay(space, {V1}, 0, 250, 0, "Jellyfish", "Jellyfish.jpg", 4);
  lay(space, {V1}, 250, 250, 0, "Other", "Other.jpg", 5);
  lay(space, {V1}, 500, 250, 0, "Jellyfish", "Jellyfish.jpg", 6);
  const CEditResult r = edit(makeEdit(TCS_VERB_EXTRACT, 250, 500));
  ASSERT_EQ(r.result, 0u) << r.message;
  ASSERT_EQ(r.changes.size(), 2u);
  EXPECT_EQ(r.changes[0].kindName, "removed");
  EXPECT_EQ(r.changes[0].event, 5u);
  EXPECT_EQ(r.changes[1].kindName, "moved");
  EXPECT_EQ(r.changes[1].event, 6u);
  EXPECT_EQ(r.changes[1].frames, -250);
}

// Without channels, a ripple trim works on the clip's own event and moves
// later material on every channel; a V2 title under the clip stays.
TEST_F(EditLayer, ARippleTrimKeepsEveryChannelInSync) {
  lay(space, {V1, A1, A2}, 0, 100, 0, "TAPE", "Interview", 1);
  lay(space, {V1, A1, A2}, 100, 100, 500, "TAPE", "Later", 2);
  lay(space, {V2}, 20, 30, 0, "GFX", "Lower third", 3);
  lay(space, {V2}, 150, 30, 0, "GFX", "Credits", 4);
  lay(space, {A3}, 0, 200, 0, "MUSIC", "Music", 5);
  const CEditResult r = edit(makeEdit(TCS_VERB_TRIM_OUT, 50, 110, TCS_EDITF_RIPPLE));
  ASSERT_EQ(r.result, 0u) << r.message;
  EXPECT_TRUE(r.notes.empty());
  const CTCLookup* v2 = space->lookups[V2];
  ASSERT_EQ(v2->entries.size(), 2u);
  EXPECT_EQ(v2->entries.begin()->start, 20u);
  EXPECT_EQ(v2->entries.begin()->length, 30u);  // the title is left alone
  EXPECT_EQ(std::next(v2->entries.begin())->start, 160u);
  // The music is split at the old cut and its rest moved along with the picture.
  const CTCLookup* a3 = space->lookups[A3];
  ASSERT_EQ(a3->entries.size(), 2u);
  EXPECT_EQ(std::next(a3->entries.begin())->start, 110u);
  EXPECT_EQ(std::next(a3->entries.begin())->clip->srcIn, 100u);
}

// Told to move V1 alone, an extract says which linked lanes lose sync; with
// strict it is refused.
TEST_F(EditLayer, MovingFewerChannelsNotesTheLanesThatLoseSync) {
  lay(space, {V1, A1, A2}, 0, 100, 0, "TAPE", "One", 1);
  lay(space, {V1, A1, A2}, 100, 100, 500, "TAPE", "Two", 2);
  const std::string before = dump(space);
  CEditResult r = edit(onChannels(makeEdit(TCS_VERB_EXTRACT, 10, 18), {V1}));
  ASSERT_EQ(r.result, 0u) << r.message;
  // Both events lose sync alike: one note.
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0], "A1,A2 of 2 events from #1 'One' on lose sync with V1 by 8 frames");
  ASSERT_EQ(CSpaceEditor(space).Undo().result, 0u);
  EXPECT_EQ(dump(space), before);
  r = edit(onChannels(makeEdit(TCS_VERB_EXTRACT, 10, 18, TCS_EDITF_STRICT), {V1}));
  EXPECT_EQ(r.result, TCSERR_EDIT_REFUSED);
  EXPECT_EQ(dump(space), before);
}

TEST_F(EditLayer, ADryRunReportsAndChangesNothing) {
  lay(space, {V1, A1, A2}, 0, 100, 0, "TAPE", "One", 1);
  const std::string before = dump(space);
  unsigned changed = 0;
  const unsigned stamp = space->GetLastChangeMs(&changed);
  const CEditResult r = edit(makeEdit(TCS_VERB_LIFT, 10, 20, TCS_EDITF_DRY_RUN));
  ASSERT_EQ(r.result, 0u);
  EXPECT_TRUE(r.dryRun);
  EXPECT_EQ(r.changes.size(), 3u);
  EXPECT_EQ(dump(space), before);
  EXPECT_EQ(space->GetLastChangeMs(&changed), stamp);
  EXPECT_EQ(CSpaceEditor(space).UndoCount(), 0u);
}

TEST_F(EditLayer, AnotherCallEndsTheHistory) {
  lay(space, {V1}, 0, 100, 0, "TAPE", "One", 1);
  CSpaceEditor editor(space);
  ASSERT_EQ(edit(makeEdit(TCS_VERB_LIFT, 10, 20)).result, 0u);
  EXPECT_EQ(editor.UndoCount(), 1u);
  lay(space, {V2}, 0, 10, 0, "X", "x", 9);
  EXPECT_EQ(editor.UndoCount(), 0u);
  EXPECT_EQ(editor.Undo().result, TCS_NOT_FOUND);
}

TEST_F(EditLayer, TheHistoryKeepsItsLimit) {
  lay(space, {V1}, 0, 1000, 0, "TAPE", "One", 1);
  CSpaceEditor editor(space);
  editor.SetHistoryLimit(2);
  for (unsigned i = 0; i < 4; ++i)
    ASSERT_EQ(edit(makeEdit(TCS_VERB_LIFT, i * 10, i * 10 + 5)).result, 0u);
  EXPECT_EQ(editor.UndoCount(), 2u);
  EXPECT_EQ(editor.Undo().result, 0u);
  EXPECT_EQ(editor.Undo().result, 0u);
  EXPECT_EQ(editor.Undo().result, TCS_NOT_FOUND);
  EXPECT_EQ(editor.RedoCount(), 2u);
}

// Random edits, then undo of all gives the start exactly and redo of all
// the end.
TEST_F(EditLayer, UndoAndRedoOfRandomEditsRestoreTheTimelineExactly) {
  std::mt19937 rng(23);
  for (int round = 0; round < 30; ++round) {
    tcsClose(space);
    space = tcsOpen(nullptr, nullptr, nullptr);
    unsigned at = 0;
    for (unsigned ev = 1; ev <= 12; ++ev) {
      const unsigned len = 5 + rng() % 40;
      std::vector<unsigned> slots = {V1, A1, A2};
      if (rng() % 3 == 0) slots = {V1};
      if (rng() % 4 == 0) slots.push_back(V2);
      lay(space, slots, at, len, 100 + rng() % 50, ev % 2 ? "R1" : "R2",
          ("clip" + std::to_string(ev)).c_str(), ev);
      at += len + (rng() % 3 == 0 ? 5 : 0);
    }
    CSpaceEditor editor(space);
    editor.SetHistoryLimit(1000);
    std::vector<std::string> states = {dump(space)};
    for (int n = 0; n < 25; ++n) {
      TCSEDIT e = makeEdit(1 + rng() % 11, rng() % at, rng() % (at + 20));
      e.frames = static_cast<int>(rng() % 21) - 10;
      e.srcIn = rng() % 50;
      e.srcOut = e.srcIn + 1 + rng() % 30;
      e.reel = "NEW";
      if (e.verb == TCS_VERB_TRIM_IN || e.verb == TCS_VERB_TRIM_OUT)
        if (rng() % 2) e.flags |= TCS_EDITF_RIPPLE;
      if (e.verb == TCS_VERB_MOVE && rng() % 2) e.flags |= TCS_EDITF_OVERWRITE;
      if (rng() % 3 == 0) e = onChannels(e, {rng() % 2 ? V1 : A1});
      if (e.verb == TCS_VERB_LIFT || e.verb == TCS_VERB_EXTRACT || e.verb == TCS_VERB_GAP)
        if (e.to <= e.at) std::swap(e.at, e.to), e.to += 1;
      const CEditResult r = editor.Edit(e);
      if (r.result == 0)
        states.push_back(dump(space));
      else
        ASSERT_EQ(dump(space), states.back()) << r.message;
    }
    ASSERT_EQ(editor.UndoCount(), states.size() - 1);
    for (size_t k = states.size() - 1; k > 0; --k) {
      ASSERT_EQ(editor.Undo().result, 0u);
      ASSERT_EQ(dump(space), states[k - 1]) << "round " << round << " undo to " << k - 1;
    }
    for (size_t k = 1; k < states.size(); ++k) {
      ASSERT_EQ(editor.Redo().result, 0u);
      ASSERT_EQ(dump(space), states[k]) << "round " << round << " redo to " << k;
    }
  }
}

// Another thread that holds the space's lock between edits always sees
// the linked channels in step: an edit, undo or redo is one step.
TEST_F(EditLayer, OtherThreadsSeeEachEditWhole) {
  for (unsigned ev = 0; ev < 40; ++ev)
    lay(space, {V1, A1}, ev * 10, 10, ev * 100, "R", "c", ev + 1);
  std::atomic<bool> done{false};
  std::atomic<unsigned> looks{0}, torn{0};
  std::thread reader([&] {
    while (!done) {
      CriticalSectionLock guard(&space->lock);
      std::vector<unsigned> video, audio;
      for (const CPlayClip& e : space->lookups[V1]->entries) video.push_back(e.start);
      for (const CPlayClip& e : space->lookups[A1]->entries) audio.push_back(e.start);
      if (video != audio) ++torn;
      ++looks;
    }
  });
  CSpaceEditor editor(space);
  for (int n = 0; n < 200; ++n) {
    ASSERT_EQ(edit(makeEdit(TCS_VERB_EXTRACT, 15 + n % 7, 40 + n % 11)).result, 0u);
    ASSERT_EQ(editor.Undo().result, 0u);
    ASSERT_EQ(editor.Redo().result, 0u);
    ASSERT_EQ(editor.Undo().result, 0u);
  }
  while (looks < 10) std::this_thread::yield();
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0u);
}

}  // namespace
