// Notifications that call back into their space: an edit made from inside
// a notification stands, the edit that fired it goes on around it, and no
// clip is lost from the lookups while it stays listed. A notification may
// also close or empty its space: that happens when the outermost call into
// the space returns (the sanitizer build checks that nothing is used after
// it is freed).
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "support/error_capture.h"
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

// ---- Closing and emptying from inside a notification ----------------------------

enum class Action { Close, Destroy };
enum class Trigger { Add, Delete };

struct ReentryCase {
  const char* name;
  Trigger trigger;
  Action action;
  const char* operation;  // overwrite, split, rebuild, line, read
};

void PrintTo(const ReentryCase& c, std::ostream* os) { *os << c.name; }

const ReentryCase kReentries[] = {
    {"close from delete during overwrite", Trigger::Delete, Action::Close, "overwrite"},
    {"close from add during overwrite", Trigger::Add, Action::Close, "overwrite"},
    {"destroy from delete during overwrite", Trigger::Delete, Action::Destroy, "overwrite"},
    {"destroy from add during overwrite", Trigger::Add, Action::Destroy, "overwrite"},
    {"close from add during split", Trigger::Add, Action::Close, "split"},
    {"destroy from add during split", Trigger::Add, Action::Destroy, "split"},
    {"close from delete during rebuild", Trigger::Delete, Action::Close, "rebuild"},
    {"destroy from add during rebuild", Trigger::Add, Action::Destroy, "rebuild"},
    {"close from add during line in", Trigger::Add, Action::Close, "line"},
    {"close from delete during EDL read", Trigger::Delete, Action::Close, "read"},
    {"destroy from add during EDL read", Trigger::Add, Action::Destroy, "read"},
};

// Acts once, from the first notification of its kind.
struct Reentry {
  Action action;
  bool done = false;
  unsigned result = 0xFFFFFFFFu;

  static int Run(void* self, CTimeCodeSpace* space, CClip*) {
    auto* r = static_cast<Reentry*>(self);
    if (r->done) return 0;
    r->done = true;
    if (r->action == Action::Close) {
      r->result = tcsClose(space);
    } else {
      space->Destroy();
      r->result = 0;
    }
    return 0;
  }
};

class ReentryTest : public ::testing::TestWithParam<ReentryCase> {};

TEST_P(ReentryTest, TakesEffectWhenTheOutermostCallReturns) {
  const ReentryCase& c = GetParam();
  const std::string op = c.operation;
  ErrorCapture errors;
  // Another open space, so that a close of an unregistered handle reports.
  CTimeCodeSpace* other = tcsOpen(nullptr, nullptr, nullptr);
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  const unsigned long openSpaces = dlTCS.count;
  auto lay = [&](uint64_t id, unsigned start, unsigned length, unsigned slot) {
    CClip clip = makeClip(id, start, length, 1000 + start);
    return tcsAddClip(space, &clip, slot);
  };
  lay(1, 100, 50, 0);
  lay(2, 0, 400, 1);
  lay(3, 200, 100, 32);
  // Listed without an entry: the rebuild lays it over clip 2 and clip 1.
  CClip cover = makeClip(4, 100, 60, 0);
  space->__AddClipToList(0, &cover, 0);
  CClip inner = makeClip(5, 150, 10, 0);
  space->__AddClipToList(0, &inner, 1);
  // One file per test: ctest runs the cases in parallel.
  const std::string edl = ::testing::TempDir() + "reentry_" + std::to_string(::getpid()) + ".edl";
  if (op == "read") {
    std::ofstream(edl)
        << "TITLE: reentry\nFCM: NON-DROP FRAME\n\n"
           "001  R1       V     C        00:00:10:00 00:00:12:00 00:00:03:10 00:00:05:10\n"
           "002  R2       V     C        00:00:20:00 00:00:20:10 00:00:04:00 00:00:04:10\n";
  }

  Reentry reentry{c.action};
  if (c.trigger == Trigger::Add)
    tcsSetAddCallback(space, &reentry, &Reentry::Run);
  else
    tcsSetDelCallback(space, &reentry, &Reentry::Run);

  unsigned result = 0;
  if (op == "overwrite") result = lay(9, 90, 80, 0);  // covers clip 1
  if (op == "split") result = lay(9, 100, 20, 1);     // inside clip 2
  if (op == "rebuild") space->RebuildLookup();
  if (op == "line") {
    QCLIP line{};
    line.srcIn = 0;
    line.srcOut = 70;
    line.recIn = 90;
    line.videoMask = 0x3;
    line.audioMask = 0x1;
    result = _tcsAddEdlLine(space, &line, 7);
  }
  if (op == "read") result = tcsReadEdl(space, edl.c_str(), nullptr);
  std::remove(edl.c_str());

  ASSERT_TRUE(reentry.done) << "no notification fired";
  EXPECT_EQ(reentry.result, 0u);
  EXPECT_EQ(result, 0u) << "the operation returns as usual";
  if (c.action == Action::Close) {
    // Gone: unregistered, and a second close reports an unknown handle.
    EXPECT_EQ(dlTCS.count, openSpaces - 1);
    errors.Clear();
    EXPECT_EQ(tcsClose(space), TCSERR_INVALID_HANDLE);
    EXPECT_EQ(errors.Count(), 1u);
  } else {
    // Emptied once the operation returned, and still usable.
    EXPECT_EQ(space->clipHead, nullptr);
    EXPECT_EQ(checkSpaceInvariants(*space), "");
    tcsSetAddCallback(space, nullptr, nullptr);
    tcsSetDelCallback(space, nullptr, nullptr);
    EXPECT_EQ(lay(8, 10, 10, 0), 0u);
    EXPECT_EQ(listedCount(*space), 1u);
    EXPECT_EQ(tcsClose(space), 0u);
  }
  tcsClose(other);
}

INSTANTIATE_TEST_SUITE_P(Reentries, ReentryTest, ::testing::ValuesIn(kReentries),
                         [](const ::testing::TestParamInfo<ReentryCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A close from inside a notification returns at once; the rest of that
// notification still sees a live space, and calls on the handle after the
// outermost call returned are those on a closed handle.
TEST(ReentryTest, NotificationGoesOnAfterItsClose) {
  CTimeCodeSpace* other = tcsOpen(nullptr, nullptr, nullptr);
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  CClip first = makeClip(1, 100, 50);
  tcsAddClip(space, &first, 0);
  struct Host {
    unsigned closed = 1;
    unsigned found = 0;
  } host;
  tcsSetDelCallback(space, &host, [](void* user, CTimeCodeSpace* s, CClip* clip) {
    auto* h = static_cast<Host*>(user);
    if (h->closed != 1) return 0;
    h->closed = tcsClose(s);
    CClip* found = nullptr;
    h->found = tcsFindClip(s, TCS_RESULT_START, clip->start, &found, 0);
    return 0;
  });
  CClip cover = makeClip(2, 100, 50);
  EXPECT_EQ(tcsAddClip(space, &cover, 0), 0u);
  EXPECT_EQ(host.closed, 0u);
  EXPECT_EQ(host.found, 100u);  // the entry of clip 1 is still there
  ErrorCapture errors;
  EXPECT_EQ(tcsClose(space), TCSERR_INVALID_HANDLE);
  tcsClose(other);
}

}  // namespace
