// Walks and exports that end, and which channels a walk step describes
// together: timelines with clips past the last frame or with ends that wrap,
// and clips that differ only in their reel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr unsigned kNone = 0xFFFFFFFFu;
// More steps or lines than any timeline below has clips: reaching it means
// the walk went round again.
constexpr unsigned kStepCap = 1000;

// Runs `work` on its own thread and fails the whole test program when it has
// not returned within the deadline: a walk that never ends must not hang the
// test run.
void withinDeadline(const std::function<void()>& work) {
  std::packaged_task<void()> task(work);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "FATAL: the walk did not end within 20 seconds\n");
    std::_Exit(EXIT_FAILURE);
  }
  runner.join();
  done.get();
}

// A writer that records the lines of an export and fails once the export
// writes more lines than kStepCap, so a looping export stops.
std::vector<EDLLINE>* recorded = nullptr;
int handleToken;

EDLHANDLE recOpen(const char*, unsigned, unsigned, const EDLOPTIONS*) { return &handleToken; }
unsigned recWriteLine(EDLHANDLE, const EDLLINE* line) {
  if (!line) return 0;
  recorded->push_back(*line);
  return recorded->size() > kStepCap ? 1 : 0;
}
unsigned recClose(EDLHANDLE) { return 0; }
constexpr EDLWriterOps kRecordingWriter = {recOpen, recWriteLine, recClose};

struct Lay {
  unsigned slot, start, length;
  const char* reel = nullptr;
};

class WalkEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    recorded = &lines_;
    edlSetWriterOps(&kRecordingWriter);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    tcsClose(space_);
    edlSetWriterOps(nullptr);
    recorded = nullptr;
  }

  void lay(const Lay& l) {
    CClip clip;
    clip.start = l.start;
    clip.length = l.length;
    clip.srcIn = 1000;
    clip.srcOut = 1000 + l.length;
    clip.SetReel(l.reel);
    ASSERT_EQ(tcsAddClip(space_, &clip, l.slot), 0u);
  }

  // The starts of a whole walk stepped as the export steps it, at most
  // kStepCap of them.
  std::vector<unsigned> walkStarts(bool* ended) {
    std::vector<unsigned> starts;
    TCSMODE cursor;
    tcsInitMode(&cursor);
    cursor.modeFlags = 0;
    cursor.videoMask = cursor.audioMask = cursor.thirdMask = 0;
    cursor.position = 0;
    cursor.inPoint = 0;
    cursor.outPoint = kNone;
    *ended = false;
    while (starts.size() < kStepCap) {
      if (tcsFindNextClip(space_, &cursor, false, nullptr) == TCS_NOT_FOUND) {
        *ended = true;
        break;
      }
      starts.push_back(cursor.position);
      cursor.inPoint = 0;
      cursor.outPoint = 1;
    }
    return starts;
  }

  std::vector<unsigned> exportedStarts(unsigned* result) {
    lines_.clear();
    withinDeadline([&] { *result = tcsWriteEdl(space_, "/nowhere/out.edl", nullptr, nullptr); });
    std::vector<unsigned> starts;
    for (const EDLLINE& line : lines_) starts.push_back(line.recIn);
    return starts;
  }

  std::vector<EDLLINE> lines_;
  CTimeCodeSpace* space_ = nullptr;
};

// A clip after the last frame is seen by the searches at TCS_TC_MAX, so a
// step past it found it again and again; each such clip is now returned
// once and the walk ends. The export writes it, or, when two-digit hours
// cannot show its frames, is refused before a line is written.
TEST_F(WalkEnds, ClipsPastTheLastFrameAreVisitedOnceAndTheWalkEnds) {
  struct Case {
    const char* what;
    std::vector<Lay> clips;
    std::vector<unsigned> starts;
    bool written;  // two-digit hours at 30 fps show every frame
  };
  const Case cases[] = {
      {"one past the last frame",
       {{0, 100, 50}, {0, TCS_TC_MAX + 1, 50}},
       {100, TCS_TC_MAX + 1},
       true},
      {"0x7FFFFFFF", {{0, 100, 50}, {0, 0x7FFFFFFFu, 50}}, {100, 0x7FFFFFFFu}, false},
      {"0xFFFFFF00", {{0, 100, 50}, {0, 0xFFFFFF00u, 50}}, {100, 0xFFFFFF00u}, false},
      {"0xFFFFFFF0, end wraps", {{0, 100, 50}, {0, 0xFFFFFFF0u, 50}}, {100, 0xFFFFFFF0u}, false},
      {"two late clips on two slots",
       {{0, 100, 50}, {0, TCS_TC_MAX + 1, 50}, {1, TCS_TC_MAX + 5, 50}},
       {100, TCS_TC_MAX + 1, TCS_TC_MAX + 5},
       true},
      {"a late clip alone", {{32, 0xFFFFFFF0u, 50}}, {0xFFFFFFF0u}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (const Lay& l : c.clips) lay(l);
    bool ended = false;
    std::vector<unsigned> walked;
    withinDeadline([&] { walked = walkStarts(&ended); });
    EXPECT_TRUE(ended);
    EXPECT_EQ(walked, c.starts);
    unsigned result = kNone;
    EXPECT_EQ(exportedStarts(&result), c.written ? c.starts : std::vector<unsigned>{});
    EXPECT_EQ(result, c.written ? 0u : TCSERR_BAD_RANGE);
  }
}

TEST_F(WalkEnds, AClipMovedPastTheLastFrameByReplacingTheCurrentClipIsWalkedOnce) {
  lay({0, 100, 50});
  lay({0, 300, 50});
  CClip* found = nullptr;
  ASSERT_EQ(tcsFindClip(space_, TCS_RESULT_START, 310, &found, 0), 300u);
  CClip moved;
  moved.SetClip(found);
  moved.start = 0xFFFFFF00u;
  ASSERT_EQ(tcsSetCurClip(space_, &moved), 0u);
  bool ended = false;
  std::vector<unsigned> walked;
  withinDeadline([&] { walked = walkStarts(&ended); });
  EXPECT_TRUE(ended);
  EXPECT_EQ(walked, (std::vector<unsigned>{100, 0xFFFFFF00u}));
  unsigned result = kNone;
  EXPECT_EQ(exportedStarts(&result), std::vector<unsigned>{});
  EXPECT_EQ(result, TCSERR_BAD_RANGE);
}

// Overlapping entries past the last frame, as edits that bypass the space
// can leave them: the chosen later clip is found at the last frame, where
// searches see the earlier one again. The walk returns the earlier clip
// once and ends.
TEST_F(WalkEnds, OverlappingEntriesPastTheLastFrameEndTheWalk) {
  for (unsigned slot : {0u, 32u}) {
    for (unsigned i = 0; i < 2; ++i) {
      CClip clip;
      clip.id = i + 1;
      clip.start = i == 0 ? 1616994657u : 1633771873u;
      clip.length = i == 0 ? 1629577569u : 1633771792u;
      clip.srcIn = 1000;
      clip.srcOut = 1000 + clip.length;
      CClip* listed = space_->__AddClipToList(0, &clip, slot);
      ASSERT_NE(listed, nullptr);
      if (!space_->lookups[slot]) space_->lookups[slot] = new CTCLookup(space_);
      CPlayClip entry;
      entry.Construct(listed);
      space_->lookups[slot]->entries.insert(entry);
    }
  }
  bool ended = false;
  std::vector<unsigned> walked;
  withinDeadline([&] { walked = walkStarts(&ended); });
  EXPECT_TRUE(ended);
  EXPECT_EQ(walked, std::vector<unsigned>{1616994657u});
  unsigned result = kNone;
  EXPECT_EQ(exportedStarts(&result), std::vector<unsigned>{});
  EXPECT_EQ(result, TCSERR_BAD_RANGE);
}

// A cursor at the very last 32-bit frame cannot move on: its second pass
// ends the walk instead of wrapping to frame 0 and starting over.
TEST_F(WalkEnds, ACursorAtTheLastThirtyTwoBitFrameEndsTheWalk) {
  lay({0, 100, 50});
  lay({1, 200, 50});
  TCSMODE cursor;
  tcsInitMode(&cursor);
  cursor.modeFlags = 0;
  cursor.position = kNone;
  cursor.inPoint = 0;
  cursor.outPoint = 1;
  cursor.videoMask = 0x2;
  cursor.audioMask = cursor.thirdMask = 0;
  EXPECT_EQ(tcsFindNextClip(space_, &cursor, false, nullptr), TCS_NOT_FOUND);
  EXPECT_EQ(cursor.position, kNone);
}

// Whatever search flags the cursor carries, the walk ends, and a search
// whose result reads as TCS_NOT_FOUND counts as a miss, as for tcsFindClip.
TEST_F(WalkEnds, EveryWalkEndsWhateverItsSearchFlags) {
  lay({0, 20, 10});
  lay({32, 50, 10});
  for (unsigned flags = 1; flags <= 0x1FF; ++flags) {
    SCOPED_TRACE(testing::Message() << "subCode 0x" << std::hex << flags);
    unsigned steps = 0;
    withinDeadline([&] {
      TCSMODE cursor;
      tcsInitMode(&cursor);
      cursor.modeFlags = TCS_MODE_HAS_SEARCH;
      cursor.subCode = flags;
      cursor.videoMask = cursor.audioMask = cursor.thirdMask = 0;
      cursor.position = 0;
      cursor.inPoint = 0;
      cursor.outPoint = kNone;
      while (steps < kStepCap && tcsFindNextClip(space_, &cursor, false, nullptr) != TCS_NOT_FOUND)
        ++steps;
    });
    EXPECT_LT(steps, kStepCap);
  }
}

TEST_F(WalkEnds, AResultThatReadsAsNotFoundIsAMiss) {
  lay({0, 0x80000000u, 10});
  CClip* found = nullptr;
  const unsigned flags = TCS_RESULT_FRAME;
  ASSERT_EQ(tcsFindClip(space_, flags, TCS_NOT_FOUND, &found, 0), TCS_NOT_FOUND);
  ASSERT_EQ(tcsFindClip(space_, flags, 0x80000002u, &found, 0), 0x80000002u);
  ASSERT_EQ(tcsClipActive(space_), 1u);
  TCSMODE cursor;
  tcsInitMode(&cursor);
  cursor.modeFlags = TCS_MODE_HAS_SEARCH;
  cursor.subCode = flags;
  cursor.videoMask = cursor.audioMask = cursor.thirdMask = 0;
  cursor.position = TCS_NOT_FOUND;
  cursor.inPoint = 0;
  cursor.outPoint = kNone;
  EXPECT_EQ(tcsFindNextClip(space_, &cursor, true, nullptr), TCS_NOT_FOUND);
  EXPECT_EQ(tcsClipActive(space_), 0u);
}

// Channels are one event only when their clips also have equal reels (where
// both have one): a picture roll and a sound roll with the same times stay
// two events, in the walk and in the EDL.
TEST_F(WalkEnds, ChannelsWithDifferentReelsAreSeparateEvents) {
  struct Case {
    const char* videoReel;
    const char* audioReel;
    std::vector<std::pair<unsigned, unsigned>> events;  // video, audio masks
  };
  const Case cases[] = {
      {"PIC01", "SND01", {{0x1, 0}, {0, 0x3}}},
      {"PIC01", "PIC01", {{0x1, 0x3}}},
      {"PIC01", nullptr, {{0x1, 0x3}}},  // a clip without a reel matches any
      {nullptr, "SND01", {{0x1, 0x3}}},
      {"PIC01", "", {{0x1, 0x3}}},  // an empty reel is no reel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.videoReel ? c.videoReel : "-") << "/" << (c.audioReel ? c.audioReel : "-"));
    TearDown();
    SetUp();
    lay({0, 0, 150, c.videoReel});
    lay({32, 0, 150, c.audioReel});
    lay({33, 0, 150, c.audioReel});

    TCSMODE cursor;
    tcsInitMode(&cursor);
    cursor.modeFlags = 0;
    cursor.videoMask = cursor.audioMask = cursor.thirdMask = 0;
    cursor.position = 0;
    cursor.inPoint = 0;
    cursor.outPoint = kNone;
    std::vector<std::pair<unsigned, unsigned>> walked;
    for (unsigned k = 0; k < 10; ++k) {
      TCSMODE step = cursor;
      if (tcsFindNextClip(space_, &step, true, nullptr) == TCS_NOT_FOUND) break;
      EXPECT_EQ(step.position, 0u);
      walked.emplace_back(step.videoMask, step.audioMask);
      tcsFindNextClip(space_, &cursor, false, nullptr);
    }
    EXPECT_EQ(walked, c.events);

    unsigned result = kNone;
    exportedStarts(&result);
    EXPECT_EQ(result, 0u);
    std::vector<std::pair<unsigned, unsigned>> written;
    for (const EDLLINE& line : lines_) written.emplace_back(line.videoMask, line.audioMask);
    EXPECT_EQ(written, c.events);
    if (written.size() > 1) {
      // The recorded copies' pointers aim at the export's buffer: read the
      // copies' own buffers.
      EXPECT_STREQ(lines_[0].reelBuf, c.videoReel);
      EXPECT_STREQ(lines_[1].reelBuf, c.audioReel);
    }
  }
}

}  // namespace
