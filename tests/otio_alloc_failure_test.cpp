// Allocation failures in tcsWriteOtio and tcsReadOtio: the n-th allocation
// throws std::bad_alloc for n = 1, 2, ... until the call completes. Each
// failure comes back as TCSERR_OUT_OF_MEMORY, reported once, never as an
// exception; the space stays sound with its lock free, no file is left
// open, and the target file is the old one or the whole new one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iterator>
#include <string>

#include "otio_fixtures.h"
#include "platform/platform.h"
#include "support/alloc_failure.h"
#include "support/error_capture.h"
#include "support/invariants.h"

using namespace otiotest;
namespace fs = std::filesystem;

namespace {

// Bounds the loop in everyAllocationFails: an operation that fails for every n ends with n at
// 20001, which the last check there reports.
constexpr size_t kMaxAllocations = 20000;

// Iterating /proc/self/fd opens a descriptor of its own, which is counted in each call alike, so
// two counts can still be compared.
size_t openDescriptors() {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The lock is tried from a second thread, because a lock that its owner may take again would look
// free to the thread that kept it.
void expectLockFree(CTimeCodeSpace* space, const std::string& where) {
  auto taken = std::async(std::launch::async, [space] {
    CriticalSectionLock guard(&space->lock);
    return true;
  });
  if (taken.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    std::fprintf(stderr, "space lock still held after %s\n", where.c_str());
    // The future of std::async waits for its task when destroyed, so returning from here would
    // hang on the held lock; ending the process at once does not.
    std::_Exit(1);
  }
  EXPECT_TRUE(taken.get());
}

// Mixes null and set texts, a line break in a comment, a 20-frame transition on "Boats", and slot
// 70, for which lay() sets no mask.
void layFixture(CTimeCodeSpace* space) {
  lay(space, {0, 0, 100, 10, "Harbour", "HBR_001", "two\nlines", "HBR"});
  lay(space, {0, 100, 50, 500, "Boats", "HBR_002", nullptr, nullptr, 0, 20});
  lay(space, {33, 20, 80, 0, "/media/amb.wav", "AMB", "ambience"});
  lay(space, {70, 5, 10, 3, "Cue"});
}

// Runs `op` under allocation failure n = 1, 2, ... and checks each outcome.
template <typename Setup, typename Op, typename Check>
void everyAllocationFails(const char* what, Setup setup, Op op, Check check) {
  size_t n = 1;
  for (; n <= kMaxAllocations; ++n) {
    // Runs before the failure is armed and the descriptors are counted, so its own allocations and
    // files do not disturb the round.
    setup();
    const size_t descriptors = openDescriptors();
    unsigned result = 0;
    bool fired = false;
    ErrorCapture errors;
    {
      // The failure is confined to this block, since the strings and messages below allocate too.
      AllocFailure fail(n);
      result = op();
      fired = fail.Fired();
    }
    const std::string where = std::string(what) + ", allocation " + std::to_string(n);
    EXPECT_EQ(openDescriptors(), descriptors) << where << ": a file was left open";
    if (fired) {
      EXPECT_EQ(result, TCSERR_OUT_OF_MEMORY) << where;
      EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA808F020)"}) << where;
    } else {
      EXPECT_EQ(result, 0u) << where;
    }
    check(fired, where);
    // The first run that meets no failure has passed all its allocations: with 5 of them, n = 1 to
    // 5 fire and n = 6 completes. HasFailure also catches an ASSERT in `check`, which leaves only
    // that lambda.
    if (::testing::Test::HasFailure() || !fired) break;
  }
  EXPECT_GT(n, 1u) << what << ": no allocation was failed";
  EXPECT_LE(n, kMaxAllocations) << what << " never completed";
}

TEST(OtioAllocFailure, WriteKeepsTheOldFileOrWritesTheWholeNewOne) {
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  layFixture(space);
  const std::string target = dir / "show.otio";
  ASSERT_EQ(tcsWriteOtio(space, target.c_str(), nullptr), 0u);
  const std::string complete = readFile(target);
  everyAllocationFails(
      "write", [&] { dir.Write("show.otio", "the old file\n"); },
      [&] { return tcsWriteOtio(space, target.c_str(), nullptr); },
      [&](bool fired, const std::string& where) {
        const auto files = dir.Files();
        // Must hold before begin() is read below.
        ASSERT_EQ(files.size(), 1u) << where << ": a temporary file was left";
        EXPECT_EQ(files.begin()->second, fired ? "the old file\n" : complete) << where;
        expectLockFree(space, where);
      });
  tcsClose(space);
}

TEST(OtioAllocFailure, ReadLeavesTheSpaceSound) {
  ScratchDir dir;
  CTimeCodeSpace* source = tcsOpen(nullptr, nullptr, nullptr);
  layFixture(source);
  const std::string path = dir / "in.otio";
  ASSERT_EQ(tcsWriteOtio(source, path.c_str(), nullptr), 0u);
  CTimeCodeSpace* space = nullptr;
  everyAllocationFails(
      "read",
      [&] {
        // The previous round's space is closed here, so the last one outlives the loop and is
        // closed at the end of the test.
        if (space) tcsClose(space);
        space = tcsOpen(nullptr, nullptr, nullptr);
        lay(space, {1, 0, 10, 0, "already there"});
      },
      [&] { return tcsReadOtio(space, path.c_str(), nullptr); },
      [&](bool fired, const std::string& where) {
        expectLockFree(space, where);
        EXPECT_EQ(checkSpaceInvariants(*space), "") << where;
        if (fired) return;
        // These are the slots layFixture fills; its last clip ends at frame 150, so 160 frames
        // also cover the empty tail.
        for (unsigned slot : {0u, 33u, 70u})
          for (unsigned f = 0; f < 160; ++f)
            ASSERT_EQ(playsAt(space, slot, f), playsAt(source, slot, f)) << where;
      });
  if (space) tcsClose(space);
  tcsClose(source);
}

}  // namespace
