// Concurrency: many threads search, edit, lay, walk, export and read lines
// of one space at once, with refused ranges and notifications that call
// back into the space (run under ThreadSanitizer by TCS_SANITIZE=thread
// scripts/test); exports taken while another thread edits; and
// notifications that call back into the space from the notifying thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

#include "support/error_capture.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace {

constexpr int kThreads = 16;
constexpr int kOpsPerThread = 400;

// Searches the same space from inside the add notification (lock held).
int searchOnAdd(void* count, CTimeCodeSpace* space, CClip*) {
  CClip* found = nullptr;
  tcsFindClip(space, TCS_FIND_NEXT | TCS_RESULT_START, 0, &found, 0);
  static_cast<std::atomic<unsigned>*>(count)->fetch_add(1);
  return 0;
}

// Searches from inside the delete notification and asks for a refused
// range, both on the deleting thread with the lock held.
int searchOnDelete(void*, CTimeCodeSpace* space, CClip* clip) {
  CClip* found = nullptr;
  tcsFindClip(space, TCS_FIND_NEAREST | TCS_RESULT_START, clip->start, &found, clip->channel);
  space->ModifyRange(10, 5, 1, 0, TCS_EDIT_ERASE);
  return 0;
}

// An EDL writer that records the start of every line of each export, so
// that tests see what an export wrote without touching the disk.
struct RecordedExports {
  std::mutex mutex;
  std::vector<std::vector<unsigned>> lists;
};
RecordedExports recorded;

EDLHANDLE recordOpen(const char*, unsigned, unsigned, const EDLOPTIONS*) {
  return new std::vector<unsigned>;
}
unsigned recordLine(EDLHANDLE h, const EDLLINE* line) {
  if (line) static_cast<std::vector<unsigned>*>(h)->push_back(line->recIn);
  return line ? 0 : 1;
}
unsigned recordClose(EDLHANDLE h) {
  std::unique_ptr<std::vector<unsigned>> list(static_cast<std::vector<unsigned>*>(h));
  std::lock_guard<std::mutex> hold(recorded.mutex);
  recorded.lists.push_back(std::move(*list));
  return 0;
}
constexpr EDLWriterOps kRecordingWriter = {recordOpen, recordLine, recordClose};

// Installs the recording writer for one test.
struct RecordingWriter {
  RecordingWriter() {
    recorded.lists.clear();
    previous = edlSetWriterOps(&kRecordingWriter);
  }
  ~RecordingWriter() { edlSetWriterOps(previous); }
  const EDLWriterOps* previous;
};

EDLOPTIONS exportOptions(bool snapshot) {
  EDLOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.optionWord = snapshot ? TCS_EDL_SNAPSHOT : 0;
  return options;
}

void layClip(CTimeCodeSpace* space, std::mt19937& rng, unsigned channel) {
  CClip c = makeClip(rng() % 50, rng() % 2000, 1 + rng() % 200, rng() % 5000);
  c.SetName(rng() % 2 ? "a" : "b");
  tcsAddClip(space, &c, channel);
}

// One worker: a bounded, seeded mix of the calls that lock the space.
// tcsGetCurClip and the attribute commands read the shared current clip or
// a found clip without the lock by design and stay out.
void work(CTimeCodeSpace* space, unsigned seed) {
  std::mt19937 rng(seed);
  static const unsigned kChannels[] = {0, 1, 2, 3, 32, 33, 34, 35};
  TCSMODE cursor{};
  cursor.outPoint = 0xFFFFFFFFu;
  for (int i = 0; i < kOpsPerThread; ++i) {
    const unsigned channel = kChannels[rng() % 8];
    const unsigned tc = rng() % 2500;
    CClip* found = nullptr;
    CPlayClip entry;
    switch (rng() % 12) {
      case 0:
        tcsFindClip(space, (rng() % 2 ? TCS_FIND_NEAREST : TCS_FIND_NEXT) | TCS_RESULT_START, tc,
                    &found, channel);
        break;
      case 1: tcsTranslate(space, TCS_FIND_NEAREST, tc, &found, channel); break;
      case 2: space->FindPlayClip(TCS_FIND_PREV | TCS_RESULT_END, tc, entry, channel); break;
      case 3: {
        TCSMODE mode;
        tcsInitMode(&mode);
        mode.command = rng() % 2 ? TCS_CMD_ERASE : TCS_CMD_DELETE;
        mode.modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT |
                         (rng() % 2 ? TCS_EDIT_RIPPLE : 0);
        mode.videoMask = rng() % 16;
        mode.audioMask = rng() % 16;
        mode.inPoint = tc;
        mode.outPoint = tc + 1 + rng() % 100;
        tcsSetMode(space, &mode);
        break;
      }
      case 4:
        space->ModifyRange(tc, tc + 1 + rng() % 50, rng() % 16, rng() % 16,
                           TCS_EDIT_INSERT | (rng() % 2 ? TCS_EDIT_RIPPLE : 0));
        break;
      case 5:
      case 6: layClip(space, rng, channel); break;
      case 8: {
        // An export walks the whole timeline: one in 32 of these.
        if (rng() % 32 != 0) break;
        const EDLOPTIONS options = exportOptions(rng() % 2 != 0);
        tcsWriteEdl(space, "recorded.edl", nullptr, &options);
        break;
      }
      case 9: {
        char clipName[16];
        char nameText[4100];
        QCLIP line{};
        line.clipName = clipName;
        line.nameText = nameText;
        _tcsGetEdlLine(space, &line, nullptr, rng() % 8 == 0);
        break;
      }
      case 10: space->ModifyRange(tc + 50, tc, rng() % 16, rng() % 16, TCS_EDIT_ERASE); break;
      default: {
        CClip out;
        if (tcsFindNextClip(space, &cursor, rng() % 2, rng() % 2 ? &out : nullptr) ==
            TCS_NOT_FOUND) {
          cursor = TCSMODE{};
          cursor.outPoint = 0xFFFFFFFFu;
        }
        break;
      }
    }
  }
}

TEST(ConcurrencyTest, SixteenThreadsOnOneSpace) {
  RecordingWriter writer;
  ErrorCapture quiet;  // every refused range reports
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  std::atomic<unsigned> adds{0};
  tcsSetAddCallback(space, &adds, searchOnAdd);
  tcsSetDelCallback(space, nullptr, searchOnDelete);
  std::mt19937 rng(1);
  for (int i = 0; i < 60; ++i) layClip(space, rng, i % 4 + (i % 2 ? 32 : 0));

  std::vector<std::future<void>> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.push_back(std::async(std::launch::async, work, space, 1000u + t));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (auto& w : workers) {
    if (w.wait_until(deadline) != std::future_status::ready) {
      // A deadlock: the workers can never be joined.
      std::fprintf(stderr, "the workers did not finish: deadlock\n");
      std::_Exit(1);
    }
    w.get();
  }
  EXPECT_EQ(checkSpaceInvariants(*space), "");
  EXPECT_GT(adds.load(), 60u);
  EXPECT_FALSE(recorded.lists.empty());
  tcsSetDelCallback(space, nullptr, nullptr);
  EXPECT_EQ(tcsClose(space), 0u);
}

// 60 exports, with and without TCS_EDL_SNAPSHOT, of a 100-clip timeline
// that another thread flips between two states by single locked edits (a
// ripple insert and the ripple delete that undoes it).
TEST(ConcurrencyTest, ExportsWhileAnotherThreadEdits) {
  RecordingWriter writer;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  constexpr unsigned kClips = 100;
  std::vector<unsigned> stateA, stateB;
  for (unsigned i = 0; i < kClips; ++i) {
    CClip c = makeClip(i + 1, i * 10, 10, i * 10);
    tcsAddClip(space, &c, 0);
    stateA.push_back(i * 10);
    stateB.push_back(i * 10 + 5);
  }
  std::atomic<bool> done{false};
  auto editor = std::async(std::launch::async, [&] {
    while (!done.load()) {
      space->ModifyRange(0, 4, 1, 0, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);  // every clip 5 later
      space->ModifyRange(0, 5, 1, 0, TCS_EDIT_DELETE | TCS_EDIT_RIPPLE);  // and back
    }
  });
  std::vector<bool> snapshot;
  for (int i = 0; i < 60; ++i) {
    snapshot.push_back(i % 2 == 0);
    const EDLOPTIONS options = exportOptions(snapshot.back());
    ASSERT_EQ(tcsWriteEdl(space, "recorded.edl", nullptr, &options), 0u);
  }
  done = true;
  editor.get();
  EXPECT_EQ(checkSpaceInvariants(*space), "");
  ASSERT_EQ(recorded.lists.size(), snapshot.size());
  tcsClose(space);

  for (size_t i = 0; i < snapshot.size(); ++i) {
    if (!snapshot[i]) continue;
    EXPECT_TRUE(recorded.lists[i] == stateA || recorded.lists[i] == stateB)
        << "snapshot export " << i << " has " << recorded.lists[i].size() << " lines";
  }
}

// Ripple edits read what they move before they take the lock, with the
// space frozen. Three threads each open a gap at the start of eight
// channels (a ripple insert), lay a clip into it on two of them and close
// it again (a ripple delete, which blanks that clip), while snapshot
// exports freeze the space beside them and searches go on. The gaps stack
// up and close like a stack, so when every thread is done each clip must be
// back where it began and every clip laid into a gap gone; an edit that
// wrote what it read before another edit changed the channels would move
// entries twice, miss new ones or write freed ones.
TEST(ConcurrencyTest, RipplesOnSeveralThreadsMoveEachEntryOnce) {
  RecordingWriter writer;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  static const unsigned kSlots[] = {0, 1, 2, 3, 32, 33, 34, 35};
  constexpr unsigned kClips = 300;
  constexpr unsigned kShift = 5;
  for (unsigned i = 0; i < kClips; ++i)
    for (unsigned slot : kSlots) {
      CClip c = makeClip(i + 1, 100 + i * 10 + slot % 4, 8, i);
      ASSERT_EQ(tcsAddClip(space, &c, slot), 0u);
    }
  std::string before;
  for (unsigned slot : kSlots) before += entriesOf(*space, slot) + "\n";
  std::atomic<int> editorsLeft{3};
  std::vector<std::future<void>> threads;
  for (int t = 0; t < 3; ++t)
    threads.push_back(std::async(std::launch::async, [&] {
      for (int k = 0; k < 30; ++k) {
        space->ModifyRange(0, kShift - 1, 0xF, 0xF, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);
        for (unsigned slot : {0u, 33u}) {
          CClip gap = makeClip(999, 0, kShift);
          tcsAddClip(space, &gap, slot);
        }
        space->ModifyRange(0, kShift, 0xF, 0xF, TCS_EDIT_DELETE | TCS_EDIT_RIPPLE);
      }
      --editorsLeft;
    }));
  threads.push_back(std::async(std::launch::async, [&] {
    const EDLOPTIONS options = exportOptions(true);
    while (editorsLeft.load() > 0) tcsWriteEdl(space, "recorded.edl", nullptr, &options);
  }));
  threads.push_back(std::async(std::launch::async, [&] {
    CClip copy;
    for (unsigned tc = 0; editorsLeft.load() > 0; tc = (tc + 37) % 4000)
      tcsFindClipCopy(space, TCS_FIND_NEAREST | TCS_RESULT_START, tc, &copy, 33);
  }));
  for (auto& thread : threads) thread.get();
  std::string after;
  for (unsigned slot : kSlots) after += entriesOf(*space, slot) + "\n";
  EXPECT_EQ(after, before);
  EXPECT_EQ(checkSpaceInvariants(*space), "");
  EXPECT_FALSE(recorded.lists.empty());
  tcsClose(space);
}

// A delete notification that searches the channel of the clip being deleted
// finds that clip's entry, still present while it runs. The current clip
// must not keep the destroyed clip afterwards.
int searchDeletedChannel(void*, CTimeCodeSpace* space, CClip* clip) {
  CClip* found = nullptr;
  tcsFindClip(space, TCS_RESULT_START, clip->start, &found, clip->channel);
  return 0;
}

TEST(NotificationReentryTest, SearchFromDeleteNotificationLeavesNoDeadCurrentClip) {
  RecordingSpace rs;
  CClip first = makeClip(1, 100, 50);
  tcsAddClip(&rs.space, &first, 0);
  tcsSetDelCallback(&rs.space, nullptr, searchDeletedChannel);
  CClip cover = makeClip(2, 100, 50);
  tcsAddClip(&rs.space, &cover, 0);  // deletes clip 1, announcing it
  if (tcsClipActive(&rs.space)) {
    ASSERT_NE(rs.space.curClip.clip, nullptr);
    EXPECT_EQ(rs.space.curClip.clip->id, 2u);
  }
  CClip copy;
  if (tcsGetCurClip(&rs.space, &copy) == 0) {
    EXPECT_EQ(copy.id, 2u);
  }
  EXPECT_EQ(checkSpaceInvariants(rs.space), "");
  tcsSetDelCallback(&rs.space, nullptr, nullptr);
}

// An add notification that searches the same space runs on the adding
// thread with the lock held; the lay completes.
TEST(NotificationReentryTest, SearchFromAddNotificationCompletes) {
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  std::atomic<unsigned> adds{0};
  tcsSetAddCallback(space, &adds, searchOnAdd);
  CClip outer = makeClip(1, 0, 300);
  ASSERT_EQ(tcsAddClip(space, &outer, 0), 0u);
  CClip inner = makeClip(2, 100, 50);  // splits clip 1: two adds
  ASSERT_EQ(tcsAddClip(space, &inner, 0), 0u);
  EXPECT_EQ(adds.load(), 3u);
  CClip* found = nullptr;
  EXPECT_EQ(tcsFindClip(space, TCS_RESULT_START, 120, &found, 0), 100u);
  EXPECT_EQ(checkSpaceInvariants(*space), "");
  tcsClose(space);
}

}  // namespace
