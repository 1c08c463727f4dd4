// Snapshot exports freeze the space instead of holding its lock: while one
// is writing, a search on another thread answers at once and the lock is
// free, an edit on another thread waits until the export is done and stays
// out of the file, and the .otio text goes to the file in blocks as it is
// made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/platform.h"
#include "support/lock_probe.h"
#include "support/read_file.h"

namespace {

using namespace std::chrono_literals;

// What the other threads did while the export was writing.
struct Seen {
  CTimeCodeSpace* space = nullptr;
  bool checked = false;
  bool searchAnswered = false;
  bool lockFree = false;
  bool editWaited = false;
  std::future<void> edit;
  void (*editCall)(CTimeCodeSpace*) = nullptr;  // null: addLateClip
  unsigned writes = 0;
};

Seen* seen = nullptr;

void addLateClip(CTimeCodeSpace* space) {
  CClip clip;
  clip.start = 90000;
  clip.length = 10;
  clip.srcOut = 10;
  clip.SetName("late");
  tcsAddClip(space, &clip, 0);
}

// Run once, from inside the export: a search, the lock, an edit.
void lookAround() {
  if (!seen || seen->checked) return;
  seen->checked = true;
  CTimeCodeSpace* space = seen->space;
  auto search = std::async(std::launch::async, [space] {
    CClip copy;
    return tcsFindClipCopy(space, TCS_RESULT_START, 105, &copy, 0);
  });
  seen->searchAnswered = search.wait_for(5s) == std::future_status::ready && search.get() == 100;
  seen->lockFree = lockFreeForAnotherThread(space);
  seen->edit = std::async(std::launch::async, seen->editCall ? seen->editCall : addLateClip, space);
  seen->editWaited = seen->edit.wait_for(300ms) == std::future_status::timeout;
}

int handleToken;
EDLHANDLE recOpen(const char*, unsigned, unsigned, const EDLOPTIONS*) { return &handleToken; }
unsigned recWriteLine(EDLHANDLE, const EDLLINE* line) {
  if (line) lookAround();
  return 0;
}
unsigned recClose(EDLHANDLE) { return 0; }
constexpr EDLWriterOps kLookingWriter = {recOpen, recWriteLine, recClose};

// The default file table, but every write looks around first (once) and is
// counted.
int lookingWrite(QNHANDLE h, const void* buffer, unsigned n, unsigned* done, void* overlapped) {
  if (seen) ++seen->writes;
  lookAround();
  return qnOSDefaultFileOps()->writeFile(h, buffer, n, done, overlapped);
}

class ExportFreeze : public ::testing::Test {
 protected:
  void SetUp() override {
    seen_.space = tcsOpen(nullptr, nullptr, nullptr);
    seen = &seen_;
    // Enough named clips for an .otio text of several megabytes.
    for (unsigned i = 0; i < 2000; ++i) {
      CClip clip;
      clip.start = 100 + i * 40;
      clip.length = 30;
      clip.srcIn = 1000;
      clip.srcOut = 1030;
      const std::string name = "clip " + std::to_string(i) + std::string(1500, 'x');
      clip.SetName(name.c_str());
      ASSERT_EQ(tcsAddClip(seen_.space, &clip, 0), 0u);
    }
  }
  void TearDown() override {
    if (seen_.edit.valid()) seen_.edit.get();
    seen = nullptr;
    tcsClose(seen_.space);
    std::filesystem::remove(path_);
  }

  // A snapshot EDL export through the writer that looks around.
  unsigned writeLookingSnapshot() {
    edlSetWriterOps(&kLookingWriter);
    EDLOPTIONS options{};
    options.format = TCS_EDL_FORMAT_CMX3600;
    options.optionWord = TCS_EDL_SNAPSHOT;
    const unsigned result = tcsWriteEdl(seen_.space, "/nowhere/out.edl", nullptr, &options);
    edlSetWriterOps(nullptr);
    return result;
  }

  void expectFrozenNotLocked() {
    EXPECT_TRUE(seen_.checked);
    EXPECT_TRUE(seen_.searchAnswered) << "a search waited for the export";
    EXPECT_TRUE(seen_.lockFree) << "the export held the space's lock";
    EXPECT_TRUE(seen_.editWaited) << "an edit went in during a snapshot export";
    ASSERT_TRUE(seen_.edit.valid());
    seen_.edit.get();  // done once the export has returned
    CClip* late = nullptr;
    EXPECT_EQ(tcsFindClip(seen_.space, TCS_RESULT_START, 90005, &late, 0), 90000u);
  }

  Seen seen_;
  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("tcs_freeze_" + std::to_string(::getpid()) + ".otio"))
                          .string();
};

TEST_F(ExportFreeze, ASnapshotEdlExportLeavesSearchesFreeAndHoldsEditsOff) {
  EXPECT_EQ(writeLookingSnapshot(), 0u);
  expectFrozenNotLocked();
}

TEST_F(ExportFreeze, AnOtioExportStreamsOneStateWithoutTheLock) {
  QNFileOps ops = *qnOSDefaultFileOps();
  ops.writeFile = lookingWrite;
  const QNFileOps* before = qnOSSetFileOps(&ops);
  EXPECT_EQ(tcsWriteOtio(seen_.space, path_.c_str(), nullptr), 0u);
  qnOSSetFileOps(before);
  expectFrozenNotLocked();
  EXPECT_GE(seen_.writes, 3u) << "the text went to the file in one piece";
  const std::string text = tcstest::readFile(path_);
  EXPECT_NE(text.find("\"clip 1999"), std::string::npos);
  EXPECT_EQ(text.find("\"late\""), std::string::npos) << "the edit reached the file";
  EXPECT_EQ(text.back(), '\n');
}

// A ripple edit reads what it moves while the space is frozen against
// other edits, which an export's freeze allows; the export is still
// reading then, so the edit waits for it before it writes anything.
TEST_F(ExportFreeze, ARippleEditBesideASnapshotExportWaitsForIt) {
  seen_.editCall = [](CTimeCodeSpace* space) {
    space->ModifyRange(0, 9, 1, 0, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);
  };
  EXPECT_EQ(writeLookingSnapshot(), 0u);
  EXPECT_TRUE(seen_.searchAnswered) << "a search waited for the export";
  EXPECT_TRUE(seen_.editWaited) << "the ripple went in during a snapshot export";
  ASSERT_TRUE(seen_.edit.valid());
  seen_.edit.get();
  // Every clip moved 10 frames later, each exactly once.
  CClip copy;
  for (unsigned i : {0u, 1u, 1999u})
    EXPECT_EQ(tcsFindClipCopy(seen_.space, TCS_RESULT_START, 115 + i * 40, &copy, 0), 110 + i * 40);
  EXPECT_EQ(tcsFindClipCopy(seen_.space, TCS_RESULT_START, 105, &copy, 0), TCS_NOT_FOUND);
}

// An edit made on the exporting thread itself (from a handler the export
// calls) passes the gate instead of waiting for itself.
TEST_F(ExportFreeze, AnEditOnTheExportingThreadDoesNotWaitForItself) {
  seen = nullptr;
  static CTimeCodeSpace* space;
  space = seen_.space;
  static bool added;
  added = false;
  constexpr EDLWriterOps kEditingWriter = {recOpen,
                                           [](EDLHANDLE, const EDLLINE* line) -> unsigned {
                                             if (line && !added) {
                                               added = true;
                                               addLateClip(space);
                                             }
                                             return 0;
                                           },
                                           recClose};
  edlSetWriterOps(&kEditingWriter);
  EDLOPTIONS options{};
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.optionWord = TCS_EDL_SNAPSHOT;
  std::future<unsigned> result = std::async(std::launch::async, [&] {
    return tcsWriteEdl(seen_.space, "/nowhere/out.edl", nullptr, &options);
  });
  ASSERT_EQ(result.wait_for(20s), std::future_status::ready) << "the export waited for itself";
  EXPECT_EQ(result.get(), 0u);
  edlSetWriterOps(nullptr);
  EXPECT_TRUE(added);
}

}  // namespace
