// File faults in tcsWriteOtio and tcsReadOtio: every file call of the
// platform's table fails in turn (and reads and writes move one byte).
// A write leaves the old file or the whole new one and nothing beside it,
// and says which; a read either succeeds as without the fault or fails with
// one report and changes nothing. Neither leaves a file open or the space
// locked.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "otio_fixtures.h"
#include "support/error_capture.h"
#include "support/file_faults.h"
#include "support/lock_probe.h"

using namespace otiotest;

namespace {

// One row of the fault table; the name serves only to label messages.
struct Fault {
  const char* name;
  FileOp op;
  bool shortMove;  // a transfer of at most 1 byte instead of a failure
};

// Reads and writes have two rows each, one failing and one short. Both rows of an operation share
// one entry in `calls`, which is keyed by the operation.
const Fault kFaults[] = {
    {"open", FileOp::CreateFile, false},      {"exists", FileOp::FileExists, false},
    {"size", FileOp::GetFileSize, false},     {"read", FileOp::ReadFile, false},
    {"short read", FileOp::ReadFile, true},   {"write", FileOp::WriteFile, false},
    {"short write", FileOp::WriteFile, true}, {"close", FileOp::CloseFile, false},
    {"rename", FileOp::RenameFile, false},    {"delete", FileOp::DeleteFile, false},
};

size_t openDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

// The tests below expect EIO as the result of a call that fails, so the code given here and their
// checks must agree.
void plan(FileFaults& faults, const Fault& f, unsigned n) {
  if (f.shortMove)
    faults.ShortNth(f.op, n, 1);
  else
    faults.FailNth(f.op, n, EIO);
}

// Clips start 100 frames apart and last 90, so they never overlap and leave gaps of 10. For i = 7
// the slot is 7 % 4 = 3, with start 700, source in 1007, a transition of 10 frames and id 8; i = 3
// goes to slot 32 + 3 = 35.
void layShow(CTimeCodeSpace* space) {
  for (unsigned i = 0; i < 30; ++i) {
    const std::string name = "clip " + std::to_string(i);
    lay(space, {i % 3 == 0 ? 32 + i % 5 : i % 4, i * 100, 90, 1000 + i, name.c_str(), "R1",
                "a comment", nullptr, 0, i % 2 ? 10u : 0u, i + 1});
  }
}

TEST(OtioFileFaults, WriteLeavesTheOldFileOrTheWholeNewOne) {
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  layShow(space);
  const std::string target = dir / "show.otio";
  const std::map<std::string, std::string> before = {{"show.otio", "the old file\n"}};

  std::map<FileOp, unsigned> calls;
  dir.Write("show.otio", "the old file\n");
  {
    // A run with no fault planned counts the calls of each operation, which sets how many rounds
    // the loop below gives each fault. An operation that is not called gets none.
    FileFaults faults;
    ASSERT_EQ(tcsWriteOtio(space, target.c_str(), nullptr), 0u);
    for (const Fault& f : kFaults) calls[f.op] = faults.Calls(f.op);
  }
  const auto after = dir.Files();
  ASSERT_EQ(after.size(), 1u);
  // If the two states were equal, the checks below could not tell a kept file from a replaced one.
  ASSERT_NE(after, before);

  for (const Fault& fault : kFaults)
    for (unsigned n = 1; n <= calls[fault.op]; ++n) {
      const std::string where = std::string(fault.name) + " #" + std::to_string(n);
      // An earlier round may have replaced the file, so each one starts from the old text again.
      dir.Write("show.otio", "the old file\n");
      const size_t descriptors = openDescriptors();
      unsigned result;
      ErrorCapture errors;
      {
        FileFaults faults;
        plan(faults, fault, n);
        result = tcsWriteOtio(space, target.c_str(), nullptr);
      }
      EXPECT_EQ(openDescriptors(), descriptors) << where << ": a file was left open";
      EXPECT_TRUE(lockFreeForAnotherThread(space)) << where << ": the lock is still held";
      const auto now = dir.Files();
      EXPECT_TRUE(now == before || now == after) << where << ": " << now.size() << " files";
      // Ties the result to the disk in both directions: success with the old file in place fails
      // here, and so does an error returned once the new file is there.
      EXPECT_EQ(result == 0, now == after) << where << ": result " << result;
      if (result != 0) {
        EXPECT_EQ(result, unsigned{EIO}) << where;
        // Stops the test when there is no report, since the next check reads the first line.
        ASSERT_EQ(errors.Count(), 1u) << where;
        EXPECT_NE(errors.Lines()[0].find("cannot write the file: Input/output error (error 5)"),
                  std::string::npos)
            << where << ": " << errors.Lines()[0];
      } else {
        // A fault the writer gets over, such as a one-byte transfer, must leave no report.
        EXPECT_EQ(errors.Count(), 0u) << where;
      }
    }
  tcsClose(space);
}

TEST(OtioFileFaults, ReadFailsWholeOrReadsAll) {
  ScratchDir dir;
  CTimeCodeSpace* source = tcsOpen(nullptr, nullptr, nullptr);
  layShow(source);
  const std::string path = dir / "in.otio";
  ASSERT_EQ(tcsWriteOtio(source, path.c_str(), nullptr), 0u);

  std::map<FileOp, unsigned> calls;
  {
    CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
    FileFaults faults;
    ASSERT_EQ(tcsReadOtio(space, path.c_str(), nullptr), 0u);
    for (const Fault& f : kFaults) calls[f.op] = faults.Calls(f.op);
    tcsClose(space);
  }
  // With a single read call, no fault could strike after part of the file had already been read.
  ASSERT_GT(calls[FileOp::ReadFile], 1u);

  for (const Fault& fault : kFaults)
    for (unsigned n = 1; n <= calls[fault.op]; ++n) {
      const std::string where = std::string(fault.name) + " #" + std::to_string(n);
      CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
      const size_t descriptors = openDescriptors();
      unsigned result;
      ErrorCapture errors;
      {
        FileFaults faults;
        plan(faults, fault, n);
        result = tcsReadOtio(space, path.c_str(), nullptr);
      }
      EXPECT_EQ(openDescriptors(), descriptors) << where << ": a file was left open";
      EXPECT_TRUE(lockFreeForAnotherThread(space)) << where << ": the lock is still held";
      if (result == 0) {
        EXPECT_EQ(errors.Count(), 0u) << where;
        // The slots layShow can fill. A step of 7 is shorter than the 10-frame gaps, so every clip
        // and gap is sampled up to the last end at 2990. Transitions show only on a clip's first
        // frame, so they are compared just where that frame is a multiple of 7, as at 700.
        for (unsigned slot : {0u, 1u, 2u, 3u, 32u, 33u, 34u, 35u, 36u})
          for (unsigned f = 0; f < 3000; f += 7)
            ASSERT_EQ(playsAt(space, slot, f), playsAt(source, slot, f)) << where;
      } else {
        EXPECT_EQ(result, unsigned{EIO}) << where;
        ASSERT_EQ(errors.Count(), 1u) << where;
        // The space was opened for this round and nothing was laid in it, so a lookup in any slot
        // would come from the failed read.
        for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
          EXPECT_EQ(space->lookups[slot], nullptr) << where << ": slot " << slot;
      }
      EXPECT_EQ(dir.Files().size(), 1u) << where;
      tcsClose(space);
    }
  tcsClose(source);
}

}  // namespace
