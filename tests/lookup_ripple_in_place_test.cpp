// Ripple moves made in place: where a ripple insert or delete keeps every
// moved entry in order, the entries keep their nodes and only their starts
// (and their clips' starts) change; where it would not, the moves fall back
// to the walk, whose results these layouts pin.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/platform.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

constexpr unsigned kRipple = TCS_EDIT_RIPPLE;
constexpr unsigned kInsert = TCS_EDIT_INSERT;
constexpr unsigned kDelete = TCS_EDIT_DELETE;

struct Case {
  const char* what;
  std::vector<CClip> clips;
  unsigned in, out, flags;
  const char* entries;  // the lookup afterwards
  bool keepsNodes;      // every entry left is the node it was
};

// Lists a copy of each clip and enters it on the slot as it is, without
// blanking, so that ranges may overlap as shifts and trims leave them.
void enter(RecordingSpace& rs, const std::vector<CClip>& clips, unsigned slot = 0) {
  CClip first = clips.front();
  rs.space.AddClip(0, &first, slot);
  for (size_t k = 1; k < clips.size(); ++k) {
    CClip clip = clips[k];
    CPlayClip entry;
    entry.Construct(rs.space.__AddClipToList(0, &clip, slot));
    rs.space.lookups[slot]->InsertPlayClip(entry);
  }
}

// The node of each entry, by clip id.
std::map<uint64_t, const CPlayClip*> nodesOf(const CTCLookup& lookup) {
  std::map<uint64_t, const CPlayClip*> nodes;
  for (const CPlayClip& e : lookup.entries) nodes[e.clip->id] = &e;
  return nodes;
}

const Case kCases[] = {
    {"delete closes the gap in place",
     {makeClip(1, 0, 100), makeClip(2, 200, 100, 1000), makeClip(3, 400, 50, 3000)},
     100,
     150,
     kDelete | kRipple,
     "0+100:1/0-100 150+100:2/1000-1100 350+50:3/3000-3050",
     true},
    {"insert opens the gap in place",
     {makeClip(1, 0, 100), makeClip(2, 200, 100, 1000), makeClip(3, 400, 50, 3000)},
     150,
     160,
     kInsert | kRipple,
     "0+100:1/0-100 211+100:2/1000-1100 411+50:3/3000-3050",
     true},
    // The walk goes from a moved range's old end: the range 300+50 lies
    // under the longer one before it, so the walk never moves it.
    {"delete over overlapping ranges moves what the walk visits",
     {makeClip(1, 0, 100), makeClip(2, 200, 150, 1000), makeClip(3, 300, 50, 3000)},
     100,
     150,
     kDelete | kRipple,
     "0+100:1/0-100 150+150:2/1000-1150 300+50:3/3000-3050",
     false},
    // An empty range at the stretch's end is not visited (it covers no frame);
    // the range after it lands on its start and is dropped.
    {"delete onto an empty range left at the stretch's end",
     {makeClip(1, 0, 100), makeClip(2, 150, 0), makeClip(3, 200, 50, 3000)},
     100,
     150,
     kDelete | kRipple,
     "0+100:1/0-100 150+0:2/0-0",
     false},
    // Near the end the moved starts would be capped at the last frame.
    {"insert past the last frame piles up as the walk does",
     {makeClip(1, 100, 10), makeClip(2, TCS_TC_MAX - 20, 10), makeClip(3, TCS_TC_MAX - 10, 10)},
     TCS_TC_MAX - 25,
     TCS_TC_MAX - 5,
     kInsert | kRipple,
     "100+10:1/0-10 10692000+10:3/0-10",
     false},
};

TEST(RippleInPlace, MovesKeepOrderAndNodesOrFallBackToTheWalk) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RecordingSpace rs;
    enter(rs, c.clips);
    const auto before = nodesOf(*rs.space.lookups[0]);
    {
      CriticalSectionLock guard(&rs.space.lock);
      rs.space.lookups[0]->ModifyRange(c.in, c.out, c.flags);
    }
    EXPECT_EQ(entriesOf(rs.space, 0), c.entries);
    EXPECT_EQ(checkSpaceInvariants(rs.space), "");
    if (c.keepsNodes) {
      EXPECT_EQ(nodesOf(*rs.space.lookups[0]), before);
    }
  }
}

// A fall-back that starts moving in place and meets an overlap further on
// undoes its moves first: the result is the walk's.
TEST(RippleInPlace, AnOverlapFarInTheRunFallsBackWithTheWalksResult) {
  RecordingSpace rs;
  std::vector<CClip> clips{makeClip(1, 0, 100)};
  for (unsigned k = 0; k < 6; ++k)
    clips.push_back(makeClip(2 + k, 200 + 100 * k, k == 4 ? 150 : 50));
  enter(rs, clips);
  {
    CriticalSectionLock guard(&rs.space.lock);
    rs.space.lookups[0]->ModifyRange(100, 150, kDelete | kRipple);
  }
  // Ranges at 200..600 move 50 earlier; the one at 700 starts under the
  // 150-frame range before it, so the walk, going on from that range's old
  // end 750, leaves it where it was.
  EXPECT_EQ(entriesOf(rs.space, 0),
            "0+100:1/0-100 150+50:2/0-50 250+50:3/0-50 350+50:4/0-50 450+50:5/0-50 "
            "550+150:6/0-150 700+50:7/0-50");
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
}

// A ripple over several channels moves their entries side by side. Each
// channel must end as its own edit leaves it, also when one channel's moves
// fall back to the walk and the others' do not, with the same notifications
// in the same order. Slot 0 holds a case's layout, slot 1 a plain one that
// moves in place, audio slot 2 the case's again and audio slot 3 nothing.
// The edit over channels, made from a thread that does not hold the lock,
// reads what it moves before it takes the lock; without notifications it
// always writes what it read, with them only where blanking notified no one.
TEST(RippleInPlace, AnEditOverChannelsLeavesEachChannelAsItsOwnEditWould) {
  const std::vector<CClip> plain{makeClip(11, 0, 40), makeClip(12, 160, 30, 500),
                                 makeClip(13, 600, 20, 900), makeClip(14, 5000, 10)};
  const unsigned slots[] = {0, 1, 34};
  const unsigned kinds[] = {0, TCS_EDIT_ERASE | kRipple};
  for (const Case& c : kCases)
    for (unsigned kind : kinds)
      for (bool notified : {true, false}) {
        SCOPED_TRACE(c.what);
        const unsigned flags = kind ? kind : c.flags;
        SCOPED_TRACE(flags);
        SCOPED_TRACE(notified ? "notified" : "without notifications");
        RecordingSpace together, oneByOne;
        for (RecordingSpace* rs : {&together, &oneByOne}) {
          enter(*rs, c.clips, 0);
          enter(*rs, plain, 1);
          enter(*rs, c.clips, 34);
          rs->space.lookups[35] = new CTCLookup(&rs->space);
          rs->Clear();
          if (!notified) rs->space.addCallback = rs->space.delCallback = nullptr;
        }
        together.space.ModifyRange(c.in, c.out, 0x3, 0xC, flags);
        {
          CriticalSectionLock guard(&oneByOne.space.lock);
          for (unsigned slot : slots) oneByOne.space.lookups[slot]->ModifyRange(c.in, c.out, flags);
        }
        for (unsigned slot : {0u, 1u, 34u, 35u}) {
          SCOPED_TRACE(slot);
          EXPECT_EQ(entriesOf(together.space, slot), entriesOf(oneByOne.space, slot));
        }
        EXPECT_EQ(together.Log(), oneByOne.Log());
        EXPECT_EQ(listOf(together.space), listOf(oneByOne.space));
        EXPECT_EQ(checkSpaceInvariants(together.space), "");
      }
}

// A notification fired while the edit blanks may change what the edit read
// before it took the lock: here the delete notification of the blanked clip
// lays a clip over a later one, whose entry the edit had read. The edit
// must move what is there after blanking, as an edit made entirely under
// the lock does (the thread that holds the lock makes its edit that way).
TEST(RippleInPlace, ANotificationThatEditsWhileBlankingIsSeenByTheMoves) {
  struct Laying {
    bool done = false;
    static int OnDelete(void* self, CTimeCodeSpace* space, CClip*) {
      auto* laying = static_cast<Laying*>(self);
      if (laying->done) return 0;
      laying->done = true;
      CClip late = makeClip(9, 600, 50, 7000);
      tcsAddClip(space, &late, 0);
      return 0;
    }
  };
  const std::vector<CClip> clips{makeClip(1, 0, 100), makeClip(2, 200, 100, 1000),
                                 makeClip(3, 400, 50, 3000), makeClip(4, 600, 50, 4000)};
  Laying unlockedLaying, lockedLaying;
  CTimeCodeSpace unlocked, locked;
  for (auto [space, laying] : {std::pair{&unlocked, &unlockedLaying}, {&locked, &lockedLaying}}) {
    for (unsigned slot : {0u, 1u})
      for (CClip clip : clips) ASSERT_NE(space->AddClip(0, &clip, slot), nullptr);
    tcsSetDelCallback(space, laying, &Laying::OnDelete);
  }
  unlocked.ModifyRange(150, 350, 0x3, 0, kDelete | kRipple);
  {
    CriticalSectionLock guard(&locked.lock);
    locked.ModifyRange(150, 350, 0x3, 0, kDelete | kRipple);
  }
  EXPECT_TRUE(unlockedLaying.done);
  for (unsigned slot : {0u, 1u}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(entriesOf(unlocked, slot), entriesOf(locked, slot));
  }
  EXPECT_EQ(entriesOf(unlocked, 0), "0+100:1/0-100 200+50:3/3000-3050 400+50:9/7000-7050");
  EXPECT_EQ(listOf(unlocked), listOf(locked));
  EXPECT_EQ(checkSpaceInvariants(unlocked), "");
  for (CTimeCodeSpace* space : {&unlocked, &locked}) tcsSetDelCallback(space, nullptr, nullptr);
}

}  // namespace
