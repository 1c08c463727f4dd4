// Notifications that call back into their space: an edit made from inside
// a notification stands, the edit that fired it goes on around it, and no
// clip is lost from the lookups while it stays listed.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

// A space whose notifications run a test's code (once each, when set).
struct CallbackSpace {
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  std::function<void(CTimeCodeSpace*, CClip*)> onDelete;
  std::function<int(CTimeCodeSpace*, CClip*)> onAdd;
  unsigned accepted = 0;  // adds the add notification let through
  unsigned deleted = 0;   // delete notifications

  CallbackSpace() {
    tcsSetDelCallback(space, this, &CallbackSpace::Deleted);
    tcsSetAddCallback(space, this, &CallbackSpace::Added);
  }
  ~CallbackSpace() {
    if (!space) return;
    tcsSetDelCallback(space, nullptr, nullptr);
    tcsSetAddCallback(space, nullptr, nullptr);
    tcsClose(space);
  }
  CallbackSpace(const CallbackSpace&) = delete;
  CallbackSpace& operator=(const CallbackSpace&) = delete;

  static int Deleted(void* self, CTimeCodeSpace* space, CClip* clip) {
    auto* cs = static_cast<CallbackSpace*>(self);
    ++cs->deleted;
    if (cs->onDelete) std::exchange(cs->onDelete, nullptr)(space, clip);
    return 0;
  }
  static int Added(void* self, CTimeCodeSpace* space, CClip* clip) {
    auto* cs = static_cast<CallbackSpace*>(self);
    int refused = 0;
    if (cs->onAdd) refused = std::exchange(cs->onAdd, nullptr)(space, clip);
    if (!refused) ++cs->accepted;
    return refused;
  }

  void lay(uint64_t id, unsigned start, unsigned length, unsigned slot = 0) {
    CClip c = makeClip(id, start, length, 1000 + start);
    tcsAddClip(space, &c, slot);
  }
  // The id of the clip at `frame`, or 0 when none covers it.
  uint64_t idAt(unsigned frame, unsigned slot = 0) {
    CPlayClip found;
    if (space->FindPlayClip(TCS_RESULT_START, frame, found, slot) == TCS_NOT_FOUND) return 0;
    return found.clip ? found.clip->id : 0;
  }
};

// ---- Removal by identity -----------------------------------------------------

TEST(NotificationEditTest, ClipLaidFromDeleteNotificationStaysShown) {
  CallbackSpace cs;
  cs.lay(1, 100, 50);
  cs.onDelete = [&](CTimeCodeSpace*, CClip*) { cs.lay(99, 100, 300); };
  cs.lay(2, 100, 50);  // covers clip 1: its delete notification lays clip 99
  EXPECT_EQ(cs.idAt(120), 2u);
  EXPECT_EQ(cs.idAt(200), 99u);
  EXPECT_EQ(cs.idAt(350), 99u);
  EXPECT_EQ(checkSpaceInvariants(*cs.space), "");
  EXPECT_TRUE(unshownClips(*cs.space).empty());
  EXPECT_EQ(entriesOf(*cs.space, 0), "100+50:2/1100-1150 150+250:99/1150-1400");
}

TEST(NotificationEditTest, SplitWhoseRangeTheAddNotificationCoveredKeepsThatEdit) {
  CallbackSpace cs;
  cs.lay(1, 0, 300);
  unsigned deletedBefore = 0;
  // The split's tail announcement overwrites the whole range being split.
  cs.onAdd = [&](CTimeCodeSpace*, CClip*) {
    cs.onAdd = [](CTimeCodeSpace*, CClip*) { return 0; };
    cs.lay(7, 0, 300);
    return 0;
  };
  deletedBefore = cs.deleted;
  cs.space->ModifyRange(100, 150, 1, 0, TCS_EDIT_INSERT);  // a split of clip 1
  EXPECT_EQ(checkSpaceInvariants(*cs.space), "");
  EXPECT_TRUE(unshownClips(*cs.space).empty()) << listOf(*cs.space);
  EXPECT_EQ(cs.idAt(50), 7u);
  EXPECT_EQ(cs.idAt(200), 7u);
  EXPECT_GE(cs.deleted, deletedBefore + 1);
  EXPECT_EQ(listedCount(*cs.space), cs.accepted - cs.deleted);
}

// After any sequence of overwrites and blanks whose notifications lay,
// erase or search, every listed clip is shown by an entry, and the list
// holds exactly the accepted adds that were not announced as deleted.
TEST(NotificationEditTest, ModelEveryListedClipIsShown) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    CallbackSpace cs;
    uint64_t nextId = 1;
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    // What a notification does, drawn afresh for each notification.
    std::function<void(CTimeCodeSpace*)> reenter = [&](CTimeCodeSpace* space) {
      switch (pick(4)) {
        case 0: cs.lay(nextId++, pick(400), 1 + pick(150), pick(2)); break;
        case 1:
          space->ModifyRange(pick(300), 300 + pick(200), 1 + pick(3), 0, TCS_EDIT_ERASE);
          break;
        case 2: {
          CClip* found = nullptr;
          tcsFindClip(space, TCS_FIND_NEAREST | TCS_RESULT_START, pick(500), &found, pick(2));
          break;
        }
        default: break;
      }
    };
    for (int step = 0; step < 40; ++step) {
      if (pick(3) == 0) cs.onDelete = [&](CTimeCodeSpace* s, CClip*) { reenter(s); };
      if (pick(4) == 0)
        cs.onAdd = [&](CTimeCodeSpace* s, CClip*) {
          reenter(s);
          return 0;
        };
      if (pick(3) == 0) {
        const unsigned in = pick(450);
        static const unsigned kKinds[] = {TCS_EDIT_INSERT, TCS_EDIT_ERASE, TCS_EDIT_DELETE};
        cs.space->ModifyRange(in, in + 1 + pick(120), 1 + pick(3), 0, kKinds[pick(3)]);
      } else {
        cs.lay(nextId++, pick(450), 1 + pick(200), pick(2));
      }
      ASSERT_EQ(checkSpaceInvariants(*cs.space), "") << "step " << step;
      ASSERT_TRUE(unshownClips(*cs.space).empty()) << "step " << step << ": " << listOf(*cs.space);
      ASSERT_EQ(listedCount(*cs.space), cs.accepted - cs.deleted) << "step " << step;
    }
  }
}

}  // namespace
