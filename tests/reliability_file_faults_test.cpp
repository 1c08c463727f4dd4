// File faults through the platform's file table: every file call of a
// backup restore and of an EDL export fails in turn (open, read, short
// read, write, short write, rename, delete, close). Afterwards each file is
// byte for byte as before or as the successful call leaves it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    {"open", FileOp::CreateFile, false},     {"size", FileOp::GetFileSize, false},
    {"read", FileOp::ReadFile, false},       {"short read", FileOp::ReadFile, true},
    {"write", FileOp::WriteFile, false},     {"short write", FileOp::WriteFile, true},
    {"seek", FileOp::SetFilePointer, false}, {"truncate", FileOp::SetEndOfFile, false},
    {"close", FileOp::CloseFile, false},     {"rename", FileOp::RenameFile, false},
    {"delete", FileOp::DeleteFile, false},
};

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
      {
        FileFaults faults;
        if (c.renameAlwaysFails) faults.FailFrom(FileOp::RenameFile, 1);
        plan(faults, fault, n);
        tcsSetBackUpRestore(space, c.generation, out);
      }
      if (c.renameAlwaysFails)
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

TEST(ExportFaultTest, TargetIsTheOldFileOrTheCompleteNewOne) {
  TempDir dir;
  RecordingSpace rs;
  for (unsigned i = 0; i < 40; ++i) {
    CClip c = makeClip(i + 1, i * 100, 90, 1000 + i);
    c.SetName(("clip " + std::to_string(i)).c_str());
    rs.space.AddClip(0, &c, i % 3 == 0 ? 32 : i % 4);
  }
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

  for (const Fault& fault : kFaults) {
    for (unsigned n = 1; n <= calls[fault.op]; ++n) {
      const std::string where = std::string(fault.name) + " #" + std::to_string(n);
      dir.Write(before);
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
    }
  }
}

}  // namespace
