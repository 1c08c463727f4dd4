// File faults through the platform's file table: every file call of a
// backup restore and of an EDL export fails in turn (open, read, short
// read, write, short write, rename, delete, close). Afterwards each file is
// byte for byte as before or as the successful call leaves it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/error_capture.h"
#include "support/file_faults.h"
#include "support/recording_space.h"

namespace fs = std::filesystem;

namespace {

// File name -> contents of every file in a directory.
using Files = std::map<std::string, std::string>;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tcs-faults-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  Files Read() const {
    Files files;
    for (const auto& e : fs::directory_iterator(path_)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      files[e.path().filename().string()] = text.str();
    }
    return files;
  }
  void Write(const Files& files) const {
    for (const auto& e : fs::directory_iterator(path_)) fs::remove(e.path());
    for (const auto& [name, text] : files) std::ofstream(*this / name, std::ios::binary) << text;
  }

 private:
  fs::path path_;
};

// One way for a file call to fail.
struct Fault {
  const char* name;
  FileOp op;
  bool shortMove;  // a transfer of at most 1 byte instead of a failure
};

const Fault kFaults[] = {
    {"exists", FileOp::FileExists, false},   {"time", FileOp::FileTimeModified, false},
    {"open", FileOp::CreateFile, false},     {"size", FileOp::GetFileSize, false},
    {"read", FileOp::ReadFile, false},       {"short read", FileOp::ReadFile, true},
    {"write", FileOp::WriteFile, false},     {"short write", FileOp::WriteFile, true},
    {"seek", FileOp::SetFilePointer, false}, {"truncate", FileOp::SetEndOfFile, false},
    {"close", FileOp::CloseFile, false},     {"rename", FileOp::RenameFile, false},
    {"delete", FileOp::DeleteFile, false},
};

size_t openDescriptors() {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

void plan(FileFaults& faults, const Fault& fault, unsigned n) {
  if (fault.shortMove)
    faults.ShortNth(fault.op, n, 1);
  else
    faults.FailNth(fault.op, n);
}

std::string describe(const Files& files) {
  std::string out;
  for (const auto& [name, text] : files) out += name + "=\"" + text + "\" ";
  return out;
}

// Each file of `now` (and each missing one) is as in `before` or `after`.
void expectEachFileBeforeOrAfter(const Files& now, const Files& before, const Files& after,
                                 const std::string& where) {
  std::map<std::string, bool> names;
  for (const Files* f : {&now, &before, &after})
    for (const auto& e : *f) names[e.first] = true;
  for (const auto& [name, unused] : names) {
    auto state = [&](const Files& f) -> std::optional<std::string> {
      const auto it = f.find(name);
      return it == f.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_TRUE(state(now) == state(before) || state(now) == state(after))
        << where << ": " << name << "\n  now:    " << describe(now)
        << "\n  before: " << describe(before) << "\n  after:  " << describe(after);
  }
}

// ---- Backup restore --------------------------------------------------------------

const Files kGenerations = {{"show.lst", "the current list\n"},
                            {"show.000.lst", "generation one\n"},
                            {"show.001.lst", "generation two, a longer one\n"},
                            {"show.002.lst", "three\n"}};

// Every content of `after` is still somewhere in `now`, and the associated
// file is as before or as restored: what a restore hit by two faults keeps.
void expectNothingLost(const Files& now, const Files& before, const Files& after,
                       const std::string& where) {
  for (const auto& [name, text] : after) {
    bool kept = false;
    for (const auto& e : now) kept = kept || e.second == text;
    EXPECT_TRUE(kept) << where << ": the contents of " << name << " are lost";
  }
  const auto show = now.find("show.lst");
  ASSERT_NE(show, now.end()) << where;
  EXPECT_TRUE(show->second == before.at("show.lst") || show->second == after.at("show.lst"))
      << where;
}

struct RestoreCase {
  unsigned generation;
  // Every rename fails as well, which forces the copying paths: each case
  // then holds two faults, and only nothing-lost is required.
  bool renameAlwaysFails;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
  *os << "generation " << c.generation << (c.renameAlwaysFails ? " by copy" : " by rename");
}

class RestoreFaultTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreFaultTest, EachFileIsAsBeforeOrAsRestored) {
  const RestoreCase c = GetParam();
  TempDir dir;
  ErrorCapture reports;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, (dir / "show.lst").c_str());
  char out[QN_MAX_PATH];

  // The clean restore, counting the calls that can fail.
  dir.Write(kGenerations);
  std::map<FileOp, unsigned> calls;
  {
    FileFaults faults;
    if (c.renameAlwaysFails) faults.FailFrom(FileOp::RenameFile, 1);
    tcsSetBackUpRestore(space, c.generation, out);
    for (const Fault& f : kFaults) calls[f.op] = faults.Calls(f.op);
  }
  const Files after = dir.Read();
  ASSERT_NE(after, kGenerations);

  for (const Fault& fault : kFaults) {
    for (unsigned n = 1; n <= calls[fault.op]; ++n) {
      const std::string where = std::string(fault.name) + " #" + std::to_string(n);
      dir.Write(kGenerations);
      const size_t descriptors = openDescriptors();
      {
        FileFaults faults;
        if (c.renameAlwaysFails) faults.FailFrom(FileOp::RenameFile, 1);
        plan(faults, fault, n);
        tcsSetBackUpRestore(space, c.generation, out);
      }
      EXPECT_EQ(openDescriptors(), descriptors) << where << ": a file was left open";
      // A failed existence check reads as a missing file: the restore then
      // counts fewer generations or stops its moves early, which loses
      // nothing but matches neither state.
      if (c.renameAlwaysFails || fault.op == FileOp::FileExists)
        expectNothingLost(dir.Read(), kGenerations, after, where);
      else
        expectEachFileBeforeOrAfter(dir.Read(), kGenerations, after, where);
      if (::testing::Test::HasFailure()) break;
    }
  }
  tcsClose(space);
}

INSTANTIATE_TEST_SUITE_P(Restores, RestoreFaultTest,
                         ::testing::Values(RestoreCase{1, false}, RestoreCase{2, false},
                                           RestoreCase{3, false}, RestoreCase{1, true},
                                           RestoreCase{2, true}),
                         [](const ::testing::TestParamInfo<RestoreCase>& info) {
                           return "generation" + std::to_string(info.param.generation) +
                                  (info.param.renameAlwaysFails ? "_by_copy" : "_by_rename");
                         });

// ---- EDL export -----------------------------------------------------------------

// A space of `clips` clips over five channels; long names and comments make
// a list of a few thousand clips long enough to be flushed part way.
void layList(RecordingSpace& rs, unsigned clips) {
  const std::string padding(120, 'x');
  for (unsigned i = 0; i < clips; ++i) {
    CClip c = makeClip(i + 1, i * 100, 90, 1000 + i);
    c.SetName(("clip " + std::to_string(i) + " " + padding).c_str());
    c.SetComment(("comment " + padding).c_str());
    rs.space.AddClip(0, &c, i % 3 == 0 ? 32 : i % 4);
  }
}

class ExportFaultTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ExportFaultTest, TargetIsTheOldFileOrTheCompleteNewOne) {
  TempDir dir;
  RecordingSpace rs;
  layList(rs, GetParam());
  const Files before = {{"show.edl", "the old EDL\n"}};
  const std::string target = dir / "show.edl";

  std::map<FileOp, unsigned> calls;
  dir.Write(before);
  {
    FileFaults faults;
    ASSERT_EQ(tcsWriteEdl(&rs.space, target.c_str(), nullptr, nullptr), 0u);
    for (const Fault& f : kFaults) calls[f.op] = faults.Calls(f.op);
  }
  const Files after = dir.Read();
  ASSERT_EQ(after.size(), 1u);
  ASSERT_NE(after, before);
  if (GetParam() > 100) {
    ASSERT_GT(calls[FileOp::WriteFile], 1u) << "the list is never flushed";
  }

  for (const Fault& fault : kFaults) {
    for (unsigned n = 1; n <= calls[fault.op]; ++n) {
      const std::string where = std::string(fault.name) + " #" + std::to_string(n);
      dir.Write(before);
      const size_t descriptors = openDescriptors();
      unsigned result;
      {
        FileFaults faults;
        plan(faults, fault, n);
        result = tcsWriteEdl(&rs.space, target.c_str(), nullptr, nullptr);
      }
      const Files now = dir.Read();
      // Only the target: no temporary file is left beside it.
      EXPECT_TRUE(now == before || now == after) << where << ": " << describe(now);
      EXPECT_EQ(result == 0, now == after) << where << ": result " << result;
      EXPECT_EQ(openDescriptors(), descriptors) << where << ": a file was left open";
      if (::testing::Test::HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ExportFaultTest, ::testing::Values(40u, 600u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return std::to_string(info.param) + "_clips";
                         });

// A failed move onto the target whose cleanup delete fails as well: the
// export fails, the target stays as it was and no descriptor stays open
// (the temporary file cannot be removed then).
TEST(ExportCleanupFaultTest, FailedRenameAndCleanupLeaveTheTarget) {
  TempDir dir;
  RecordingSpace rs;
  layList(rs, 5);
  dir.Write({{"show.edl", "the old EDL\n"}});
  const size_t descriptors = openDescriptors();
  unsigned result;
  {
    FileFaults faults;
    faults.FailFrom(FileOp::RenameFile, 1);
    faults.FailNth(FileOp::DeleteFile, 1);
    result = tcsWriteEdl(&rs.space, (dir / "show.edl").c_str(), nullptr, nullptr);
    EXPECT_EQ(faults.Calls(FileOp::DeleteFile), 1u) << "no cleanup was tried";
  }
  EXPECT_EQ(result, 0xFFFFFFFFu);
  EXPECT_EQ(dir.Read().at("show.edl"), "the old EDL\n");
  EXPECT_EQ(openDescriptors(), descriptors);
}

// ---- fsync ------------------------------------------------------------------------

// The export syncs the new file through the real file table only, so fsync
// itself is replaced in this program: the n-th call from now fails.
std::atomic<int> fsyncFailsIn{0};

}  // namespace

extern "C" int fsync(int fd) {
  if (fsyncFailsIn.load() > 0 && fsyncFailsIn.fetch_sub(1) == 1) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

TEST(ExportSyncFaultTest, FailedSyncKeepsTheOldTarget) {
  TempDir dir;
  RecordingSpace rs;
  layList(rs, 5);
  const Files before = {{"show.edl", "the old EDL\n"}};
  dir.Write(before);
  const size_t descriptors = openDescriptors();
  fsyncFailsIn = 1;
  EXPECT_EQ(tcsWriteEdl(&rs.space, (dir / "show.edl").c_str(), nullptr, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(fsyncFailsIn.load(), 0) << "the export never synced";
  fsyncFailsIn = 0;
  EXPECT_EQ(dir.Read(), before);
  EXPECT_EQ(openDescriptors(), descriptors);
}

// ---- EDL read ---------------------------------------------------------------------

TEST(ReadFaultTest, SpaceIsUnchangedOrFullyReadAndNothingStaysOpen) {
  TempDir dir;
  const std::string path = dir / "in.edl";
  {
    RecordingSpace rs;
    layList(rs, 30);
    ASSERT_EQ(tcsWriteEdl(&rs.space, path.c_str(), nullptr, nullptr), 0u);
  }
  ErrorCapture reports;
  std::string clean;
  std::map<FileOp, unsigned> calls;
  {
    CTimeCodeSpace space;
    FileFaults faults;
    ASSERT_EQ(tcsReadEdl(&space, path.c_str(), nullptr), 0u);
    for (const Fault& f : kFaults) calls[f.op] = faults.Calls(f.op);
    clean = listOf(space);
  }
  ASSERT_FALSE(clean.empty());
  for (const Fault& fault : kFaults) {
    for (unsigned n = 1; n <= calls[fault.op]; ++n) {
      const std::string where = std::string(fault.name) + " #" + std::to_string(n);
      const size_t descriptors = openDescriptors();
      CTimeCodeSpace space;
      unsigned result;
      {
        FileFaults faults;
        plan(faults, fault, n);
        result = tcsReadEdl(&space, path.c_str(), nullptr);
      }
      const std::string now = listOf(space);
      EXPECT_TRUE(now.empty() || now == clean) << where;
      EXPECT_EQ(result == 0, now == clean) << where << ": result " << result;
      EXPECT_EQ(openDescriptors(), descriptors) << where << ": a file was left open";
    }
  }
}

// Inputs that are no list file are refused before anything is read.
TEST(ReadLimitTest, DevicesPipesAndHugeFilesAreRefused) {
  TempDir dir;
  const std::string fifo = dir / "pipe.edl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = dir / "huge.edl";
  {
    std::ofstream(huge) << "TITLE: x\n";
    fs::resize_file(huge, uint64_t{TCS_READ_LIMIT_BYTES} + 1);  // sparse
  }
  const std::string justBelow = dir / "below.edl";
  {
    std::ofstream(justBelow) << "TITLE: x\n";
    fs::resize_file(justBelow, 64);
  }
  struct Input {
    std::string path;
    const char* report;
  };
  const Input inputs[] = {
      {"/dev/zero", "not a regular file"}, {fifo, "not a regular file"}, {huge, "larger than"}};
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.path);
    ErrorCapture reports;
    CTimeCodeSpace space;
    EXPECT_EQ(tcsReadEdl(&space, input.path.c_str(), nullptr), TCSERR_BAD_PARAMETER);
    EXPECT_EQ(reports.Count(), 1u);
    EXPECT_TRUE(reports.Contains(input.report)) << reports.Lines()[0];
    EXPECT_EQ(space.clipHead, nullptr);
  }
  // A small file is read (and refused for what it holds, not for its size).
  ErrorCapture reports;
  CTimeCodeSpace space;
  tcsReadEdl(&space, justBelow.c_str(), nullptr);
  EXPECT_FALSE(reports.Contains("larger than"));
  EXPECT_FALSE(reports.Contains("not a regular file"));
}

}  // namespace
