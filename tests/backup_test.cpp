// Backup generations: naming, counting, restoring with renumbering, the
// whole-file copy, and that no fault in any single file call loses a backup
// or a byte of the associated file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/backup.h"
#include "platform/platform.h"
#include "support/error_capture.h"
#include "tcspace.h"

namespace fs = std::filesystem;

namespace {

// Comes back both from a clean restore and from one that was refused, such as generation 0 or 6 of
// five, so the cases also compare the directory listing to tell the two apart.
constexpr unsigned kNoResult = 0xFFFFFFFFu;
constexpr unsigned kInjected = 13;  // the error code of every injected fault

// Constructing an fs::path from a null pointer is undefined, so null becomes the empty name.
std::string leaf(const char* path) { return fs::path(path ? path : "").filename().string(); }

// A file table over the default one that fails or shortens calls chosen by
// file name, so that a case names the file that fails rather than the
// position of a call in the restore's sequence. Each write fault fires
// once, so that a single step fails.
struct Faults {
  // Both arguments are leaf names, without the directory. The predicate is asked on every rename,
  // so it can keep failing, unlike the write and delete-once faults.
  std::function<bool(const std::string& from, const std::string& to)> failRename;
  std::function<bool(const std::string&)> failDelete;
  // Receives the full path as passed to the table, not the leaf name that the other predicates
  // get.
  std::function<bool(const std::string&)> existsAnyway;
  std::function<bool(const std::string&, unsigned access)> failOpen;
  std::string writeFile;  // writes to this file fail once `writeBudget` bytes went in
  // Counts bytes, not calls. With a budget of 5 and writeCap 2, writes of 2 and 2 succeed, and the
  // third puts in its 1 remaining byte and then fails.
  unsigned writeBudget = 0;
  // Stays in force until the test clears it.
  std::string zeroReadFile;  // reads of this file move nothing
  unsigned readCap = 0;      // nonzero: each read moves at most this
  unsigned writeCap = 0;     // nonzero: each write moves at most this
  std::string failDeleteOnce;
  // A full path, since it goes straight to the inner fileExists. Empty turns the check off.
  std::string mustExist;  // a file that must exist after every delete and rename
  bool vanished = false;

  // Reads and writes receive nothing but a handle, so the leaf name is remembered from the open
  // until the close.
  std::map<QNHANDLE, std::string> open;
  // Set by the first fault and not reset, so from then on getLastError answers kInjected for the
  // rest of the test, even after calls that succeeded.
  bool injected = false;
  // Opens count whatever their access, and so do attempts that fail. Zero therefore means that not
  // even an open for reading was tried.
  unsigned mutating = 0;  // deletes, renames and opens
  unsigned calls = 0;     // every call

  // The functions in kFaultOps capture nothing, so this pointer is how they reach the running
  // test's faults. It must be set before the table is called.
  static Faults* current;
  const QNFileOps* inner = qnOSDefaultFileOps();

  // The 0 is the failure value of delete and write. Rename and open signal failure differently and
  // discard it.
  unsigned fail() {
    injected = true;
    return 0;
  }
  // The handle has to come from this table's createFile. An unknown one would be entered with an
  // empty name, which equals an unset zeroReadFile.
  const std::string& name(QNHANDLE h) { return open[h]; }
  // The argument is evaluated before the call, so the delete or rename has already happened when
  // the check runs. Asking the inner table keeps the check out of the counters and away from the
  // faults. A restore that deleted show.lst first and then renamed a backup into place would be
  // caught between the two steps, although the final listing looks right.
  template <typename T>
  T watched(T result) {
    if (!mustExist.empty() && !inner->fileExists(mustExist.c_str())) vanished = true;
    return result;
  }
};
Faults* Faults::current = nullptr;

Faults& F() { return *Faults::current; }

// The entries are matched to the members of QNFileOps by position, so their order must follow that
// struct.
const QNFileOps kFaultOps = {
    [](const char* p) { return ++F().calls, F().inner->fileTimeModified(p); },
    [](const char* p) {
      ++F().calls;
      if (F().existsAnyway && F().existsAnyway(p)) return 1;
      return F().inner->fileExists(p);
    },
    [](const char* p) {
      ++F().calls, ++F().mutating;
      if (F().failDelete && F().failDelete(leaf(p))) return static_cast<int>(F().fail());
      if (F().failDeleteOnce == leaf(p)) {
        // Cleared before failing, so a second attempt to delete the same file goes through.
        F().failDeleteOnce.clear();
        return static_cast<int>(F().fail());
      }
      return F().watched(F().inner->deleteFile(p));
    },
    [](const char* from, const char* to) {
      ++F().calls, ++F().mutating;
      // The comma drops fail()'s 0 and returns -1, the failure value for a rename.
      if (F().failRename && F().failRename(leaf(from), leaf(to))) return F().fail(), -1;
      return F().watched(F().inner->renameFile(from, to));
    },
    [](const char* p, unsigned access, unsigned share, void* sec, unsigned disp, unsigned flags,
       void* templ) {
      ++F().calls, ++F().mutating;
      if (F().failOpen && F().failOpen(leaf(p), access)) return F().fail(), QN_INVALID_HANDLE;
      QNHANDLE h = F().inner->createFile(p, access, share, sec, disp, flags, templ);
      // Failed opens are not recorded, since they have no handle that could be read, written or
      // closed.
      if (h != QN_INVALID_HANDLE) F().open[h] = leaf(p);
      return h;
    },
    [](QNHANDLE h, unsigned* high) { return ++F().calls, F().inner->getFileSize(h, high); },
    [](QNHANDLE h, void* buffer, unsigned n, unsigned* done, void* ov) {
      ++F().calls;
      // Reports success with zero bytes moved and does not set `injected`. A restore case that
      // uses it gets kInjected from the rename that failed before the copy began.
      if (F().zeroReadFile == F().name(h)) return *done = 0, 1;
      if (F().readCap && n > F().readCap) n = F().readCap;
      return F().inner->readFile(h, buffer, n, done, ov);
    },
    [](QNHANDLE h, const void* buffer, unsigned n, unsigned* done, void* ov) {
      ++F().calls;
      // The cap comes before the budget check, so the budget is used up in capped pieces.
      if (F().writeCap && n > F().writeCap) n = F().writeCap;
      // A write that exactly uses up the budget still succeeds; the next nonempty one fails. With
      // a budget of 0 the first nonempty write fails and nothing goes in.
      if (!F().writeFile.empty() && F().writeFile == F().name(h) && n > F().writeBudget) {
        unsigned part = 0;
        if (F().writeBudget) F().inner->writeFile(h, buffer, F().writeBudget, &part, ov);
        // Disarmed before returning, so that later writes to the same file work, including those
        // that put the old contents back after a broken copy.
        F().writeFile.clear();
        *done = part;
        return static_cast<int>(F().fail());
      }
      // n is at most writeBudget here, as larger writes returned above, so the unsigned
      // subtraction does not wrap.
      if (F().writeFile == F().name(h)) F().writeBudget -= n;
      return F().inner->writeFile(h, buffer, n, done, ov);
    },
    [](QNHANDLE h, long d, long* high, unsigned m) {
      return ++F().calls, F().inner->setFilePointer(h, d, high, m);
    },
    [](QNHANDLE h) { return ++F().calls, F().inner->setEndOfFile(h); },
    [](QNHANDLE h) {
      ++F().calls;
      // Handle values can be reused by the system, so the name is dropped together with the
      // handle.
      F().open.erase(h);
      return F().inner->closeFile(h);
    },
    []() { return F().injected ? kInjected : F().inner->getLastError(); },
};

using Files = std::map<std::string, std::string>;  // name -> contents

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, which is why the pattern is a writable string
    // passed through data().
    std::string pattern = ::testing::TempDir() + "backup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Set before the table is installed, because each function in the table dereferences it.
    Faults::current = &faults_;
    qnOSSetFileOps(&kFaultOps);
  }
  void TearDown() override {
    // The reverse order of SetUp: the fault table is taken out first, so no file call can meet a
    // null `current`.
    qnOSSetFileOps(nullptr);
    Faults::current = nullptr;
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& contents) const {
    // The stream bypasses the fault table, so preparing files neither counts as a call nor sets
    // off a fault. The temporary is destroyed at the end of the statement, which flushes and
    // closes the file.
    std::ofstream(path(name), std::ios::binary) << contents;
  }
  void put(const Files& files) const {
    for (const auto& [name, contents] : files) put(name, contents);
  }
  // Reads the whole directory rather than the expected names, so a stray temporary file left by a
  // restore also makes a comparison fail.
  Files listing() const {
    Files files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream contents;
      contents << in.rdbuf();
      files[entry.path().filename().string()] = contents.str();
    }
    return files;
  }

  // show.lst and five backups, each with its own contents.
  static Files fiveGenerations() {
    // The lengths differ on purpose of the comparison: copying "g5" over a longer file shows a
    // missing truncation, and copying generation four shows a missing extension.
    return {{"show.lst", "current contents"},
            {"show.000.lst", "generation one"},
            {"show.001.lst", "generation two!"},
            {"show.002.lst", "gen three"},
            {"show.003.lst", "generation four, longer than the rest"},
            {"show.004.lst", "g5"}};
  }

  fs::path dir_;
  Faults faults_;
  ErrorCapture reports_;
};

// ---- Names and counting ---------------------------------------------------

TEST(BackupNameTest, ExtensionWithOrWithoutDotGivesOneDot) {
  // The number is padded to three digits but not cut to them: 7 gives 007 and 12345 stays whole.
  // An empty or null extension adds no trailing dot.
  struct Case {
    const char* ext;
    unsigned k;
    const char* name;
  } cases[] = {
      {".lst", 0, "/clips/show.000.lst"},  {"lst", 0, "/clips/show.000.lst"},
      {".lst", 42, "/clips/show.042.lst"}, {"lst", 1000, "/clips/show.1000.lst"},
      {"", 7, "/clips/show.007"},          {nullptr, 12345, "/clips/show.12345"},
  };
  for (const Case& c : cases) {
    char out[QN_MAX_PATH];
    ASSERT_TRUE(backupFileName("/clips/show", c.ext, c.k, out)) << c.name;
    EXPECT_STREQ(out, c.name);
  }
}

TEST(BackupNameTest, NameThatDoesNotFitFails) {
  std::string base(QN_MAX_PATH - 6, 'a');
  char out[QN_MAX_PATH];
  EXPECT_TRUE(backupFileName(base.c_str(), "", 0, out));  // base + ".000": 4094 characters
  // The added ".x" makes 4096 characters, which leaves no room in the buffer for the terminating
  // null.
  EXPECT_FALSE(backupFileName(base.c_str(), "x", 0, out));
}

TEST_F(BackupTest, CountStopsAtTheFirstGap) {
  put({{"show.lst", "x"}, {"show.000.lst", "a"}, {"show.001.lst", "b"}, {"show.003.lst", "d"}});
  // 000 and 001 are found and 002 is missing, so 003 is not reached.
  EXPECT_EQ(backupCount(path("show.lst").c_str()), 2u);
}

TEST_F(BackupTest, CountIsZeroWithoutTheAssociatedFile) {
  put({{"show.000.lst", "a"}, {"show.001.lst", "b"}});
  EXPECT_EQ(backupCount(path("show.lst").c_str()), 0u);
  char out[QN_MAX_PATH] = "untouched";
  EXPECT_EQ(backupRestore(path("show.lst").c_str(), 1, out), kNoResult);
  EXPECT_STREQ(out, "untouched");
  // The refusal comes before any delete, rename or open, not merely before a successful one.
  EXPECT_EQ(faults_.mutating, 0u);
}

TEST_F(BackupTest, BackupThousandTakesFourDigits) {
  put("show.lst", "x");
  char name[QN_MAX_PATH];
  // The loop includes both ends, so it makes 1001 files. %03u widens to four digits for the last,
  // the same name that backupFileName builds.
  for (unsigned k = 0; k <= 1000; ++k) {
    std::snprintf(name, sizeof name, "show.%03u.lst", k);
    put(name, "b");
  }
  ASSERT_TRUE(fs::exists(path("show.1000.lst")));
  EXPECT_EQ(backupCount(path("show.lst").c_str()), 1001u);
}

TEST_F(BackupTest, TooLongPathsHaveNoBackups) {
  // QN_MAX_PATH characters plus the terminator are one more than a path buffer holds.
  const std::string tooLong(QN_MAX_PATH, 'a');
  EXPECT_EQ(backupCount(tooLong.c_str()), 0u);
  EXPECT_EQ(backupRestore(tooLong.c_str(), 1, nullptr), kNoResult);

  // The path fits but its backup names do not: no backups.
  const std::string nearlyFull = "/" + std::string(QN_MAX_PATH - 6, 'a') + ".x";
  // Without this the count would be zero simply because the associated file does not exist.
  // Claiming that every path exists leaves the length of the backup names as the reason.
  faults_.existsAnyway = [](const std::string&) { return true; };
  EXPECT_EQ(backupCount(nearlyFull.c_str()), 0u);
  char out[QN_MAX_PATH] = "untouched";
  EXPECT_EQ(backupRestore(nearlyFull.c_str(), 1, out), kNoResult);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(faults_.mutating, 0u);
}

// ---- Restoring ---------------------------------------------------------------

TEST_F(BackupTest, RestoreRenumbersTheLaterGenerationsFromZero) {
  const Files before = fiveGenerations();
  // Generations count from one and file numbers from zero, so generation 3 is show.002.lst.
  // Restoring it drops 000 and 001, and then 003 becomes 000 and 004 becomes 001. The path written
  // out is the one the backup had before the restore, even if that name now holds another
  // generation or nothing.
  struct Case {
    unsigned generation;
    Files after;
    const char* outPath;  // null: not written
    unsigned countAfter;
  } cases[] = {
      {1,
       {{"show.lst", before.at("show.000.lst")},
        {"show.000.lst", before.at("show.001.lst")},
        {"show.001.lst", before.at("show.002.lst")},
        {"show.002.lst", before.at("show.003.lst")},
        {"show.003.lst", before.at("show.004.lst")}},
       "show.000.lst",
       4},
      {3,
       {{"show.lst", before.at("show.002.lst")},
        {"show.000.lst", before.at("show.003.lst")},
        {"show.001.lst", before.at("show.004.lst")}},
       "show.002.lst",
       2},
      {5, {{"show.lst", before.at("show.004.lst")}}, "show.004.lst", 0},
      {6, before, nullptr, 5},
      {0, before, nullptr, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generation);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    put(before);
    // The counters run on through the whole test, so each case starts them afresh.
    faults_.mutating = 0;
    faults_.calls = 0;
    char out[QN_MAX_PATH] = "untouched";
    EXPECT_EQ(backupRestore(path("show.lst").c_str(), c.generation, out), kNoResult);
    EXPECT_EQ(listing(), c.after);
    EXPECT_EQ(std::string(out), c.outPath ? path(c.outPath) : "untouched");
    // Generation 0 is refused without any file call. Generation 6 can only be refused after
    // counting, so there the calls may be nonzero but must not change anything.
    if (c.generation == 0) {
      EXPECT_EQ(faults_.calls, 0u);
    }
    if (!c.outPath) {
      EXPECT_EQ(faults_.mutating, 0u);
    }
    // Counting stops at a gap, so this also shows that the remaining backups are numbered without
    // one.
    EXPECT_EQ(backupCount(path("show.lst").c_str()), c.countAfter);
  }
  EXPECT_EQ(reports_.Count(), 0u);
}

TEST_F(BackupTest, RestoreLeavesFilesBeyondAGapAlone) {
  put({{"show.lst", "x"}, {"show.000.lst", "a"}, {"show.001.lst", "b"}, {"show.003.lst", "d"}});
  // The gap at 002 makes the count 2, so generation 3 is out of range even though a file numbered
  // 003 exists. The null shows that the out path is optional.
  EXPECT_EQ(backupRestore(path("show.lst").c_str(), 3, nullptr), kNoResult);
  EXPECT_EQ(
      listing(),
      (Files{
          {"show.lst", "x"}, {"show.000.lst", "a"}, {"show.001.lst", "b"}, {"show.003.lst", "d"}}));
  EXPECT_EQ(backupRestore(path("show.lst").c_str(), 1, nullptr), kNoResult);
  EXPECT_EQ(listing(), (Files{{"show.lst", "a"}, {"show.000.lst", "b"}, {"show.003.lst", "d"}}));
}

TEST_F(BackupTest, AssociatedFileWithoutExtension) {
  put({{"show", "current"}, {"show.000", "one"}, {"show.001", "two"}});
  EXPECT_EQ(backupCount(path("show").c_str()), 2u);
  char out[QN_MAX_PATH] = "";
  EXPECT_EQ(backupRestore(path("show").c_str(), 1, out), kNoResult);
  EXPECT_EQ(listing(), (Files{{"show", "one"}, {"show.000", "two"}}));
  EXPECT_EQ(std::string(out), path("show.000"));
}

TEST_F(BackupTest, TrailingDotCountsAsNoExtension) {
  put({{"show.", "current"}, {"show.000", "one"}});
  // The backup is show.000, with one dot, while the associated file keeps its own trailing dot
  // through the restore.
  EXPECT_EQ(backupCount(path("show.").c_str()), 1u);
  EXPECT_EQ(backupRestore(path("show.").c_str(), 1, nullptr), kNoResult);
  EXPECT_EQ(listing(), (Files{{"show.", "one"}}));
}

// ---- Faults during a restore ------------------------------------------------

bool isShow(const std::string& name) { return name == "show.lst"; }

// Each case injects one fault into a restore of generation `generation` of
// five and names the files it expects afterwards: `changed` lists where
// they differ from the clean restore's result.
struct FaultCase {
  const char* name;
  unsigned generation;
  std::function<void(Faults&)> inject;
  // Chooses the starting point of the expected listing: the clean restore's result or the five
  // generations as they were.
  enum { Restored, Unchanged } outcome;
  // Because empty contents stand for absence, a case cannot expect an empty file here.
  Files changed;           // over the outcome's files; "" contents: absent
  unsigned result;         // expected return value
  const char* report;      // text of the single report expected, or null
  const char* reportFile;  // the file whose path ends that report
};

// g must be 1 to 5, and the names are built for single digits. For g = 4, show.lst gets the
// contents of 003, and the loop runs once, with k = 4, giving 000 the contents of 004.
Files restoredState(const Files& before, unsigned g) {
  Files after{{"show.lst", before.at("show.00" + std::to_string(g - 1) + ".lst")}};
  for (unsigned k = g; k < 5; ++k)
    after["show.00" + std::to_string(k - g) + ".lst"] =
        before.at("show.00" + std::to_string(k) + ".lst");
  return after;
}

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class BackupFaultTest : public BackupTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BackupFaultTest, NothingIsLost) {
  const FaultCase& c = GetParam();
  const Files before = fiveGenerations();
  put(before);
  // Armed after the files are in place and before the restore, so the first call that can meet the
  // fault is the restore's own.
  c.inject(faults_);
  faults_.mustExist = path("show.lst");
  char out[QN_MAX_PATH] = "untouched";
  EXPECT_EQ(backupRestore(path("show.lst").c_str(), c.generation, out), c.result);

  Files expected = c.outcome == FaultCase::Restored ? restoredState(before, c.generation) : before;
  for (const auto& [name, contents] : c.changed) {
    if (contents.empty())
      expected.erase(name);
    else
      expected[name] = contents;
  }
  EXPECT_EQ(listing(), expected);
  EXPECT_FALSE(faults_.vanished) << "the associated file was missing for a moment";
  const std::string restored = "show.00" + std::to_string(c.generation - 1) + ".lst";
  // The path is expected whenever the associated file was replaced, even if a later clean-up step
  // failed and the result is an error code.
  EXPECT_EQ(std::string(out), c.outcome == FaultCase::Restored ? path(restored) : "untouched");
  if (c.report) {
    // Comparing the full list demands exactly one report, so a failure must not be reported a
    // second time by a later step.
    EXPECT_EQ(reports_.Lines(), std::vector<std::string>{c.report + path(c.reportFile)});
  } else {
    EXPECT_EQ(reports_.Count(), 0u);
  }
}

void renameOverShowFails(Faults& f) {
  // Blocks each rename onto show.lst, which pushes the restore into copying the backup's contents.
  // Renames between backups still work.
  f.failRename = [](const std::string&, const std::string& to) { return isShow(to); };
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BackupFaultTest,
    ::testing::Values(
        FaultCase{"RenameOverAssociatedFailsSoItIsCopied",
                  1,
                  renameOverShowFails,
                  FaultCase::Restored,
                  {},
                  kNoResult,
                  nullptr,
                  nullptr},
        FaultCase{"AssociatedUndeletableIsReplacedByRename",
                  2,
                  [](Faults& f) { f.failDelete = isShow; },
                  FaultCase::Restored,
                  {},
                  kNoResult,
                  nullptr,
                  nullptr},
        FaultCase{"CopyWithShortReadsAndWrites",
                  2,
                  [](Faults& f) { renameOverShowFails(f), f.readCap = 3, f.writeCap = 2; },
                  FaultCase::Restored,
                  {},
                  kNoResult,
                  nullptr,
                  nullptr},
        FaultCase{"AssociatedCannotBeOpenedForWriting",
                  3,
                  [](Faults& f) {
                    renameOverShowFails(f);
                    // Matches an open whose access is exactly QN_GENERIC_WRITE, so show.lst can
                    // still be opened for reading.
                    f.failOpen = [](const std::string& n, unsigned a) {
                      return isShow(n) && a == QN_GENERIC_WRITE;
                    };
                  },
                  FaultCase::Unchanged,
                  {},
                  kInjected,
                  "Can not replace file ",
                  "show.lst"},
        FaultCase{"AssociatedCannotBeRead",
                  1,
                  [](Faults& f) {
                    renameOverShowFails(f);
                    // Ignores the access, so show.lst cannot be opened for reading either.
                    f.failOpen = [](const std::string& n, unsigned) { return isShow(n); };
                  },
                  FaultCase::Unchanged,
                  {},
                  kInjected,
                  "Can not replace file ",
                  "show.lst"},
        FaultCase{"BackupCannotBeOpened",
                  1,
                  [](Faults& f) {
                    renameOverShowFails(f);
                    // Here the source of the copy is out of reach while show.lst itself could be
                    // opened, and show.lst must still end up unchanged.
                    f.failOpen = [](const std::string& n, unsigned) { return n == "show.000.lst"; };
                  },
                  FaultCase::Unchanged,
                  {},
                  kInjected,
                  "Can not replace file ",
                  "show.lst"},
        FaultCase{"FirstWriteFails",
                  2,
                  [](Faults& f) { renameOverShowFails(f), f.writeFile = "show.lst"; },
                  FaultCase::Unchanged,
                  {},
                  kInjected,
                  "Can not replace file ",
                  "show.lst"},
        FaultCase{"WriteFailsMidwayAndIsUndone",
                  4,
                  [](Faults& f) {
                    // Five bytes of the backup go into show.lst as 2, 2 and 1 before the failure.
                    // The case expects the old contents afterwards, so they have to be written
                    // back, which works because the write fault has disarmed itself.
                    renameOverShowFails(f), f.writeFile = "show.lst", f.writeBudget = 5;
                    f.writeCap = 2;
                  },
                  FaultCase::Unchanged,
                  {},
                  kInjected,
                  "Can not replace file ",
                  "show.lst"},
        FaultCase{"BackupReadsShort",
                  1,
                  [](Faults& f) { renameOverShowFails(f), f.zeroReadFile = "show.000.lst"; },
                  FaultCase::Unchanged,
                  {},
                  kInjected,
                  "Can not replace file ",
                  "show.lst"},
        FaultCase{"CopiedBackupCannotBeDeletedButIsOverwrittenByTheNextMove",
                  1,
                  [](Faults& f) { renameOverShowFails(f), f.failDeleteOnce = "show.000.lst"; },
                  FaultCase::Restored,
                  {},
                  kInjected,
                  "Can not delete file ",
                  "show.000.lst"},
        FaultCase{"CopiedLastBackupCannotBeDeletedAndStays",
                  5,
                  [](Faults& f) { renameOverShowFails(f), f.failDeleteOnce = "show.004.lst"; },
                  FaultCase::Restored,
                  {{"show.004.lst", "g5"}},
                  kInjected,
                  "Can not delete file ",
                  "show.004.lst"},
        FaultCase{"LowerGenerationCannotBeDeleted",
                  4,
                  [](Faults& f) { f.failDeleteOnce = "show.001.lst"; },
                  FaultCase::Restored,
                  {{"show.001.lst", "generation two!"}},
                  kInjected,
                  "Can not delete file ",
                  "show.001.lst"},
        FaultCase{"LowerGenerationCannotBeDeletedButIsReplacedByAMove",
                  3,
                  [](Faults& f) { f.failDeleteOnce = "show.000.lst"; },
                  FaultCase::Restored,
                  {},
                  kInjected,
                  "Can not delete file ",
                  "show.000.lst"},
        FaultCase{"MoveRenameFailsOverAnExistingFileSoItIsCopied",
                  3,
                  [](Faults& f) {
                    // Generation 3 moves 003 to 000, and the undeleted 000 is still there as the
                    // target. With the rename failing too, the copy has to overwrite an existing
                    // file.
                    f.failDeleteOnce = "show.000.lst";
                    f.failRename = [](const std::string& from, const std::string&) {
                      return from == "show.003.lst";
                    };
                  },
                  FaultCase::Restored,
                  {},
                  kInjected,
                  "Can not delete file ",
                  "show.000.lst"},
        FaultCase{"MoveRenameFailsSoItIsCopiedIntoANewFile",
                  1,
                  [](Faults& f) {
                    // With generation 1 the move is 003 to 002, and the old 002 has already moved
                    // to 001, so the copy has to create its target. The copy makes up for the
                    // failed rename, hence no report and kNoResult.
                    f.failRename = [](const std::string& from, const std::string&) {
                      return from == "show.003.lst";
                    };
                  },
                  FaultCase::Restored,
                  {},
                  kNoResult,
                  nullptr,
                  nullptr},
        FaultCase{"MoveCopyBreaksOffSoTheRestStay",
                  3,
                  [](Faults& f) {
                    f.failDeleteOnce = "show.000.lst";
                    f.failRename = [](const std::string& from, const std::string&) {
                      return from == "show.003.lst";
                    };
                    // Twelve bytes, "generation f", land on the leftover "generation one" and its
                    // last two bytes stay, giving "generation fne". The source 003 must survive as
                    // the complete copy, and 004 is not moved to 001, so 001 is absent. The delete
                    // that failed earlier supplies the one report.
                    f.writeFile = "show.000.lst", f.writeBudget = 12;
                  },
                  FaultCase::Restored,
                  // 000 was a deleted generation's leftover, now broken off.
                  {{"show.000.lst", "generation fne"},
                   {"show.001.lst", ""},
                   {"show.003.lst", "generation four, longer than the rest"},
                   {"show.004.lst", "g5"}},
                  kInjected,
                  "Can not delete file ",
                  "show.000.lst"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// ---- Whole-file copy ----------------------------------------------------------

TEST_F(BackupTest, CopyFileContentsMakesTheDestinationMatch) {
  // An empty source leaves the destination as it was, unlike in the checked copy, which empties
  // it. A missing destination is not created.
  struct Case {
    const char* from;  // null: the file is missing
    const char* to;
    const char* after;  // destination afterwards; null: missing
  } cases[] = {
      {"", "kept as it was", "kept as it was"},
      {"short", "a much longer destination", "short"},
      {"a source longer than the destination", "tiny", "a source longer than the destination"},
      {nullptr, "kept as it was", "kept as it was"},
      {"source", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from ? c.from : "(missing)");
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    if (c.from) put("from", c.from);
    if (c.to) put("to", c.to);
    // CopyFileContents is given writable pointers, so the paths are kept in named strings rather
    // than temporaries.
    std::string to = path("to"), from = path("from");
    CopyFileContents(to.data(), from.data());
    Files expected;
    if (c.from) expected["from"] = c.from;
    if (c.after) expected["to"] = c.after;
    EXPECT_EQ(listing(), expected);
  }
}

TEST_F(BackupTest, CheckedCopyReportsWhetherTheContentsArrived) {
  put({{"empty", ""}, {"data", "some bytes"}, {"to", "old"}});
  EXPECT_TRUE(copyFileContentsChecked(path("to").c_str(), path("data").c_str()));
  EXPECT_EQ(listing()["to"], "some bytes");
  EXPECT_TRUE(copyFileContentsChecked(path("to").c_str(), path("empty").c_str()));
  EXPECT_EQ(listing()["to"], "");
  EXPECT_FALSE(copyFileContentsChecked(path("to").c_str(), path("missing").c_str()));
  // A missing destination is a failure and must not be created on the way, which the next line
  // confirms.
  EXPECT_FALSE(copyFileContentsChecked(path("missing").c_str(), path("data").c_str()));
  EXPECT_FALSE(fs::exists(path("missing")));

  // writeBudget is 0, so the first write fails with nothing written, and the fault then clears
  // itself before the next copy.
  faults_.writeFile = "to";
  EXPECT_FALSE(copyFileContentsChecked(path("to").c_str(), path("data").c_str()));
  // The reads succeed but deliver nothing, so the copy must not take a zero-byte read for the
  // successful end of a ten-byte file.
  faults_.zeroReadFile = "data";
  EXPECT_FALSE(copyFileContentsChecked(path("to").c_str(), path("data").c_str()));
  faults_.zeroReadFile.clear();
  // A single byte per read makes the copy go round at least ten times for "some bytes". It must
  // also recover from whatever the two failed copies left in the destination.
  faults_.readCap = 1, faults_.writeCap = 3;
  EXPECT_TRUE(copyFileContentsChecked(path("to").c_str(), path("data").c_str()));
  EXPECT_EQ(listing()["to"], "some bytes");
}

}  // namespace
