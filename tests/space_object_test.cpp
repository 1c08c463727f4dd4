// The space object: clip list, notifications, emptying, the change check and
// the lock's release on every exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/error_capture.h"
#include "tcspace.h"

namespace {

// Source frames are offset by 1000 from the timeline, so a result in the wrong frame numbering
// shows up at once: start 100 with length 50 gives source 1100..1150.
CClip makeClip(uint64_t id, unsigned start, unsigned length) {
  CClip clip;
  clip.id = id;
  clip.start = start;
  clip.length = length;
  clip.srcIn = 1000 + start;
  clip.srcOut = clip.srcIn + length;
  return clip;
}

// Records every notification as "add id" / "del id" and can refuse or throw.
struct Recorder {
  std::vector<std::string> events;
  // Any result but 0 makes __AddClipToList refuse the clip.
  int addResult = 0;
  bool throwOnAdd = false;
  bool throwOnDel = false;

  // The event is recorded before the throw, so a failing notification still shows that it was
  // called.
  static int OnAdd(void* self, CTimeCodeSpace*, CClip* clip) {
    auto* r = static_cast<Recorder*>(self);
    r->events.push_back("add " + std::to_string(clip->id));
    if (r->throwOnAdd) throw std::runtime_error("host failure");
    return r->addResult;
  }
  static int OnDel(void* self, CTimeCodeSpace*, CClip* clip) {
    auto* r = static_cast<Recorder*>(self);
    r->events.push_back("del " + std::to_string(clip->id));
    if (r->throwOnDel) throw std::runtime_error("host failure");
    return 0;
  }
  // The space keeps a bare pointer to the recorder and notifies it for clips still listed at
  // destruction. A test that declares its recorder after the space must therefore empty the list
  // before it ends.
  void attach(CTimeCodeSpace& space) {
    space.addCallback = &Recorder::OnAdd;
    space.addUserData = this;
    space.delCallback = &Recorder::OnDel;
    space.delUserData = this;
  }
};

// Walks the list forwards while checking each back link and owner, then the tail. For an empty
// list prev stays null, so the tail must be null too.
std::vector<uint64_t> listedIds(const CTimeCodeSpace& space) {
  std::vector<uint64_t> ids;
  const CClip* prev = nullptr;
  for (const CClip* c = space.clipHead; c; c = c->next) {
    EXPECT_EQ(c->prev, prev);
    EXPECT_EQ(c->space, &space);
    ids.push_back(c->id);
    prev = c;
  }
  EXPECT_EQ(space.clipTail, prev);
  return ids;
}

// Whether another thread can take the space's lock now.
bool lockIsFree(CTimeCodeSpace& space) {
  // The attempt runs on another thread because a lock that its owner may take twice would look
  // free from the thread holding it.
  auto taken = std::async(std::launch::async, [&space] {
    CriticalSectionLock guard(&space.lock);
    return true;
  });
  return taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready && taken.get();
}

TEST(SpaceClipList, CopiesAreAppendedInOrderWithTheirChannel) {
  CTimeCodeSpace space;
  CClip a = makeClip(1, 0, 10);
  a.SetName("first");
  CClip* copyA = space.__AddClipToList(0, &a, 5);
  CClip b = makeClip(2, 20, 10);
  // Clips of all channels share one list in the order of adding; the slot number is only stored in
  // the copy.
  CClip* copyB = space.__AddClipToList(0, &b, 33);
  ASSERT_NE(copyA, nullptr);
  ASSERT_NE(copyA, &a);
  EXPECT_EQ(copyA->channel, 5u);
  EXPECT_EQ(copyB->channel, 33u);
  EXPECT_STREQ(copyA->nameText, "first");
  EXPECT_NE(copyA->nameText, a.nameText);  // the space holds its own text
  EXPECT_EQ(listedIds(space), (std::vector<uint64_t>{1, 2}));
}

TEST(SpaceClipList, UnlinkingKeepsTheListConsistent) {
  CTimeCodeSpace space;
  std::vector<CClip*> copies;
  for (uint64_t id = 1; id <= 3; ++id) {
    CClip c = makeClip(id, 0, 1);
    copies.push_back(space.__AddClipToList(0, &c, 0));
  }
  space.__DelClipFromList(copies[0]);  // the head
  EXPECT_EQ(listedIds(space), (std::vector<uint64_t>{2, 3}));
  EXPECT_EQ(space.clipHead->prev, nullptr);
  space.__DelClipFromList(copies[2]);  // the tail
  EXPECT_EQ(listedIds(space), (std::vector<uint64_t>{2}));
  space.__DelClipFromList(copies[1]);  // the only one
  EXPECT_EQ(space.clipHead, nullptr);
  EXPECT_EQ(space.clipTail, nullptr);
}

TEST(SpaceClipList, RemovalReturnsTheFirstClipLeftWithTheSameId) {
  CTimeCodeSpace space;
  CClip x = makeClip(7, 0, 1);
  CClip y = makeClip(8, 0, 1);
  CClip* first = space.__AddClipToList(0, &x, 0);
  CClip* other = space.__AddClipToList(0, &y, 0);
  CClip* second = space.__AddClipToList(0, &x, 1);
  // The answer goes by id and ignores the channel: the copy of id 7 on slot 1 is returned when the
  // one on slot 0 goes.
  EXPECT_EQ(space.__DelClipFromList(first), second);
  EXPECT_EQ(space.__DelClipFromList(second), nullptr);
  EXPECT_EQ(space.__DelClipFromList(other), nullptr);
}

// Removal answers the first clip left, in list order, with the removed clip's
// id: checked against a walk of the list over random adds and removes.
TEST(SpaceClipList, RemovalAnswersLikeAWalkFromTheHead) {
  CTimeCodeSpace space;
  // The fixed seed gives the same steps on each run, so a failing step number can be reproduced.
  std::mt19937 random(7);
  std::vector<CClip*> listed;
  for (int step = 0; step < 2000; ++step) {
    // About two adds for each removal let the list grow, and six possible ids keep duplicates
    // common. An empty list forces an add, which also keeps the modulo below from dividing by
    // zero.
    if (listed.empty() || random() % 3 != 0) {
      CClip c = makeClip(random() % 6, 0, 1);
      listed.push_back(space.__AddClipToList(0, &c, 0));
      continue;
    }
    CClip* gone = listed[random() % listed.size()];
    // The id and the expected answer are taken before the removal, since the clip must not be read
    // afterwards.
    const uint64_t id = gone->id;
    CClip* expected = nullptr;
    for (CClip* c = space.clipHead; c && !expected; c = c->next)
      if (c != gone && c->id == id) expected = c;
    ASSERT_EQ(space.__DelClipFromList(gone), expected) << "step " << step;
    listed.erase(std::find(listed.begin(), listed.end(), gone));
  }
}

TEST(SpaceClipList, NullAndForeignClipsAreIgnored) {
  CTimeCodeSpace space;
  CTimeCodeSpace elsewhere;
  CClip c = makeClip(1, 0, 1);
  CClip* foreign = elsewhere.__AddClipToList(0, &c, 0);
  const unsigned stamped = space.lastChangeMs = 12345;
  EXPECT_EQ(space.__DelClipFromList(nullptr), nullptr);
  // The clip belongs to the other space, so unlinking it here would damage that space's list. The
  // call must leave both the list and the stamp alone.
  EXPECT_EQ(space.__DelClipFromList(foreign), nullptr);
  EXPECT_EQ(space.lastChangeMs, stamped);
  EXPECT_EQ(listedIds(elsewhere), (std::vector<uint64_t>{1}));
}

TEST(SpaceNotifications, RefusingAddListsNothingButStamps) {
  CTimeCodeSpace space;
  Recorder recorder;
  recorder.addResult = 1;
  recorder.attach(space);
  // A marker value that a fresh stamp replaces, which shows that a refused add still counts as a
  // change.
  space.lastChangeMs = 0xDEAD;
  space.lastCheckMs = 0xDEAD;
  CClip c = makeClip(4, 0, 1);
  EXPECT_EQ(space.__AddClipToList(0, &c, 0), nullptr);
  EXPECT_EQ(space.clipHead, nullptr);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"add 4"}));
  EXPECT_NE(space.lastChangeMs, 0xDEADu);
}

TEST(SpaceNotifications, ThrowingNotificationsWarnOnceAndCountAsZero) {
  CTimeCodeSpace space;
  Recorder recorder;
  recorder.throwOnAdd = true;
  recorder.throwOnDel = true;
  recorder.attach(space);
  ErrorCapture errors;
  CClip c = makeClip(4, 0, 1);
  // The exception is caught inside the call and read as result 0, which means accepted, so the
  // copy is listed and returned. The lock must be free again afterwards, or other threads would be
  // stuck.
  CClip* copy = space.__AddClipToList(0, &c, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(errors.Count(), 1u);
  EXPECT_NE(errors.Lines()[0].find("WARNING(tcSpaceXMap): EXP on TCS Add Clip Callback"),
            std::string::npos);
  EXPECT_TRUE(lockIsFree(space));

  // A throwing delete notification can't keep the clip: it is unlinked all the same.
  space.__DelClipFromList(copy);
  ASSERT_EQ(errors.Count(), 2u);
  EXPECT_NE(errors.Lines()[1].find("EXP on TCS Del Clip Callback"), std::string::npos);
  EXPECT_EQ(space.clipHead, nullptr);
  EXPECT_TRUE(lockIsFree(space));
}

TEST(SpaceNotifications, WrappersCallTheNotificationWithoutLockOrStamp) {
  CTimeCodeSpace space;
  Recorder recorder;
  recorder.attach(space);
  CClip c = makeClip(9, 0, 1);
  // Recorder::attach sets no change notification, so the wrapper returns 0 and nothing is
  // recorded.
  EXPECT_EQ(space.ChangeClipCallback(&c), 0);  // not set
  recorder.addResult = 3;
  EXPECT_EQ(space.AddClipCallback(&c), 3);
  EXPECT_EQ(space.DelClipCallback(&c), 0);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"add 9", "del 9"}));
  // The stamp of a new space is 0 and stays so, because the wrappers only pass the call on and
  // list nothing.
  EXPECT_EQ(space.lastChangeMs, 0u);

  recorder.throwOnAdd = true;
  ErrorCapture errors;
  // addResult is still 3 here, so the 0 comes from the caught exception and not from the host.
  EXPECT_EQ(space.AddClipCallback(&c), 0);
  EXPECT_EQ(errors.Count(), 1u);
}

// Clips 1 and 2 lie on slot 0 at 100 and 200, clip 3 on slot 40 at 300, each 50 frames long. The
// adds' own notifications are cleared, so a test sees just those it causes.
class SpaceWithClips : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder.attach(space);
    for (uint64_t id = 1; id <= 3; ++id) {
      CClip c = makeClip(id, static_cast<unsigned>(id) * 100, 50);
      ASSERT_NE(space.AddClip(0, &c, id == 3 ? 40 : 0), nullptr);
    }
    recorder.events.clear();
  }
  Recorder recorder;  // outlives the space, whose destructor notifies it
  CTimeCodeSpace space;
};

TEST_F(SpaceWithClips, DestroyDeletesEveryClipInListOrderAndKeepsLookups) {
  // The lookup objects survive and only their entries go, so slots stay ready for new clips.
  space.Destroy();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"del 1", "del 2", "del 3"}));
  EXPECT_EQ(space.clipHead, nullptr);
  ASSERT_NE(space.lookups[0], nullptr);
  ASSERT_NE(space.lookups[40], nullptr);
  EXPECT_TRUE(space.lookups[0]->entries.empty());
  EXPECT_TRUE(space.lookups[40]->entries.empty());
}

TEST_F(SpaceWithClips, DestroyLookupKeepsClipsListed) {
  // Only the entries are dropped. The clips stay listed and the host gets no delete notification,
  // unlike with Destroy.
  space.DestroyLookup();
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(listedIds(space), (std::vector<uint64_t>{1, 2, 3}));
  CPlayClip out;
  EXPECT_EQ(space.FindPlayClip(TCS_RESULT_START, 150, out, 0), TCS_NOT_FOUND);
  EXPECT_TRUE(space.lookups[0]->entries.empty());
}

TEST_F(SpaceWithClips, SearchesUseSlotZeroForChannelsPastTheLast) {
  CPlayClip out;
  EXPECT_EQ(space.FindPlayClip(TCS_RESULT_START, 120, out, 0), 100u);
  // Slot 96 is past the last one and is searched as slot 0. Slot 7 below is a valid number without
  // a lookup, so it finds nothing and leaves the output as it was; the 77 shows that.
  EXPECT_EQ(space.FindPlayClip(TCS_RESULT_START, 120, out, 96), 100u);
  EXPECT_EQ(space.FindPlayClip(TCS_RESULT_START, 320, out, 40), 300u);
  CPlayClip untouched;
  untouched.start = 77;
  EXPECT_EQ(space.FindPlayClip(TCS_RESULT_START, 120, untouched, 7), TCS_NOT_FOUND);
  EXPECT_EQ(untouched.start, 77u);
  // Frame 110 is 10 frames into clip 1, so the source frame is 1100 + 10 = 1110.
  EXPECT_EQ(space.Translate(110, out, 200), 1110u);  // srcIn 1100, srcFirst 0
  EXPECT_EQ(space.Translate(110, out, 7), TCS_NOT_FOUND);
}

TEST_F(SpaceWithClips, RemoveClipTakesOnlyTheEntry) {
  CPlayClip found;
  ASSERT_EQ(space.FindPlayClip(TCS_RESULT_START, 210, found, 0), 200u);
  // Success is reported by returning the address of the argument itself, not of a stored entry.
  EXPECT_EQ(space.RemoveClip(found), &found);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(listedIds(space), (std::vector<uint64_t>{1, 2, 3}));
  CPlayClip out;
  EXPECT_EQ(space.FindPlayClip(TCS_RESULT_START, 210, out, 0), TCS_NOT_FOUND);

  CPlayClip noLookup;
  CClip onEmptySlot = makeClip(5, 0, 1);
  // RemoveClip takes the slot from the entry's clip. No clip was ever added to slot 9, so it has
  // no lookup and the answer is null.
  onEmptySlot.channel = 9;
  noLookup.clip = &onEmptySlot;
  EXPECT_EQ(space.RemoveClip(noLookup), nullptr);
}

TEST_F(SpaceWithClips, DeletingTheCurrentClipClearsIt) {
  // Searching straight into curClip makes clip 1 the current one. Removal has to clear it, or
  // curClip would go on naming a clip that is no longer listed.
  ASSERT_EQ(space.lookups[0]->FindPlayClip(TCS_RESULT_START, 110, space.curClip), 100u);
  space.clipActive = 1;
  space.__DelClipFromList(space.curClip.clip);
  EXPECT_EQ(space.curClip.clip, nullptr);
  EXPECT_EQ(space.clipActive, 0);
}

TEST(SpaceLookupDestructor, HandsEachClipToTheSpaceInStartOrder) {
  CTimeCodeSpace space;
  Recorder recorder;
  recorder.attach(space);
  // This lookup is not put into space.lookups, so the test owns it and may delete it itself.
  auto* lookup = new CTCLookup(&space);
  // The clips are listed as 3, 1, 2 but start at 30, 10 and 20, so deletes arriving as 1, 2, 3
  // follow the start order and not the list.
  for (uint64_t id : {3u, 1u, 2u}) {
    CClip c = makeClip(id, static_cast<unsigned>(id) * 10, 5);
    CClip* copy = space.__AddClipToList(0, &c, 0);
    CPlayClip e;
    // The entry is built from the listed copy, not from the local clip, because the destructor
    // hands this pointer back to the space for unlinking.
    e.Construct(copy);
    lookup->InsertPlayClip(e);
  }
  recorder.events.clear();
  const auto begin = std::chrono::steady_clock::now();
  delete lookup;
  const auto spent = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"del 1", "del 2", "del 3"}));
  EXPECT_EQ(space.clipHead, nullptr);
  // Deleting takes time by design: three clips need at least 3 ms, or 1 ms a clip on average.
  EXPECT_GE(spent, std::chrono::milliseconds(3));
}

TEST(SpaceLifetime, DestructorDeletesEverythingOnce) {
  Recorder recorder;
  {
    // The inner scope ends the space while the recorder is still alive. Each clip can be reached
    // from both the list and a lookup, so a second delete event would mean it was handled twice.
    CTimeCodeSpace space;
    recorder.attach(space);
    CClip a = makeClip(1, 0, 10);
    CClip b = makeClip(2, 0, 10);
    space.AddClip(0, &a, 0);
    space.AddClip(0, &b, 33);
    recorder.events.clear();
  }
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"del 1", "del 2"}));
}

class ChangeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test runs in parallel from sharing a file.
    path = std::filesystem::temp_directory_path() /
           ("tcs_change_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    write("one");
    std::snprintf(space.fileName, sizeof space.fileName, "%s", path.c_str());
    // The stamp records the file's current time as the one to compare with, so the file must be
    // written and its name set first.
    space.StampChange();
  }
  void TearDown() override { std::filesystem::remove(path); }
  void write(const char* text) {
    // The temporary stream closes at the end of this statement, so the file time read next is
    // already that of the finished write.
    std::ofstream(path, std::ios::trunc) << text;
    // Make the modification visible even on coarse file-time clocks.
    const auto t = std::filesystem::last_write_time(path);
    // The step grows with each write, +1 s and then +2 s, so two writes within one clock tick
    // still get different times.
    std::filesystem::last_write_time(path, t + std::chrono::seconds(++bumps));
  }
  // Pretends the last check lies far back, so the next call looks at the file.
  void ageLastCheck() { space.lastCheckMs = vsyncGetCurMs() - 20000; }

  std::filesystem::path path;
  CTimeCodeSpace space;
  int bumps = 0;
};

TEST_F(ChangeCheck, WithinTheIntervalTheFileIsNotLookedAt) {
  const unsigned stamped = space.lastChangeMs;
  write("two");
  // The starting value 7 shows that the flag is written as 0 and not just left alone.
  unsigned changed = 7;
  EXPECT_EQ(space.GetLastChangeMs(&changed), stamped);
  EXPECT_EQ(changed, 0u);
  EXPECT_EQ(space.GetLastChangeMs(&changed), stamped);
  EXPECT_EQ(changed, 0u);
}

TEST_F(ChangeCheck, AModifiedFileReadsAsChangedAtEveryCheckUntilTheNextStamp) {
  ageLastCheck();
  unsigned changed = 7;
  const unsigned stamped = space.lastChangeMs;
  EXPECT_EQ(space.GetLastChangeMs(&changed), stamped);
  EXPECT_EQ(changed, 0u);

  write("two");
  ageLastCheck();
  const unsigned first = space.GetLastChangeMs(&changed);
  EXPECT_EQ(changed, 1u);
  // For a changed file the result is the time of this check, not the stored change stamp.
  EXPECT_EQ(first, space.lastCheckMs.load());
  ageLastCheck();
  // A check doesn't adopt the new file time, so the same modification is reported again until
  // StampChange takes it over.
  space.GetLastChangeMs(&changed);
  EXPECT_EQ(changed, 1u);

  space.StampChange();
  ageLastCheck();
  space.GetLastChangeMs(&changed);
  EXPECT_EQ(changed, 0u);
  // The flag pointer may be null when the caller wants only the stamp.
  EXPECT_EQ(space.GetLastChangeMs(nullptr), space.lastChangeMs.load());
}

}  // namespace
