// The file table: the POSIX calls on a temporary directory, and rerouting
// every qnOS* call through a replaced table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "support/file_faults.h"

namespace {

// Runs the qnOS* file calls against real files in a temporary directory that is made for each test
// and removed after it. Write and Read go through the same calls, so a test prepares and checks
// contents by whole strings and opens its own handle only for the step it examines. Later tests
// put a FileFaults object between the calls and the disk to make chosen calls fail or move fewer
// bytes. The table of file operations is shared by the whole process, so a test that replaces it
// must put the default back before it ends.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, and
    // dir_ can be set only after the call.
    char pattern[] = "/tmp/tcs_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  // Creates `name` holding `text`.
  void Write(const char* name, const std::string& text) {
    QNHANDLE h = qnOSCreateFile(Path(name).c_str(), QN_GENERIC_WRITE, QN_FILE_SHARE_READ, nullptr,
                                QN_CREATE_ALWAYS, 0, nullptr);
    // A failed ASSERT returns from this helper only; the calling test goes on, and its later
    // checks run on whatever file is there.
    ASSERT_NE(h, QN_INVALID_HANDLE);
    unsigned done = 0;
    ASSERT_TRUE(qnOSWriteFile(h, text.data(), static_cast<unsigned>(text.size()), &done, nullptr));
    EXPECT_EQ(done, text.size());
    ASSERT_TRUE(qnOSCloseFile(h));
  }

  std::string Read(const char* name) {
    QNHANDLE h = qnOSCreateFile(Path(name).c_str(), QN_GENERIC_READ, QN_FILE_SHARE_READ, nullptr,
                                QN_OPEN_EXISTING, QN_FILE_FLAG_RANDOM_ACCESS, nullptr);
    // A marker instead of an empty string, so that a missing file cannot pass for an empty one in
    // a comparison.
    if (h == QN_INVALID_HANDLE) return "<missing>";
    std::string text(qnOSGetFileSize(h, nullptr), '\0');
    unsigned done = 0;
    EXPECT_TRUE(qnOSReadFile(h, text.data(), static_cast<unsigned>(text.size()), &done, nullptr));
    // Trims to the bytes really delivered, so a short read shows up as a shorter text and not as
    // trailing zero bytes.
    text.resize(done);
    EXPECT_TRUE(qnOSCloseFile(h));
    return text;
  }

  std::string dir_;
};

TEST_F(FileTest, CreateWriteReadAndSize) {
  Write("a", "hello world");
  EXPECT_TRUE(qnOSFileExists(Path("a").c_str()));
  EXPECT_EQ(Read("a"), "hello world");
  Write("a", "new");  // create-always truncates
  EXPECT_EQ(Read("a"), "new");
}

TEST_F(FileTest, OpenExistingFailsForAMissingFileWithItsError) {
  QNHANDLE h = qnOSCreateFile(Path("none").c_str(), QN_GENERIC_READ, QN_FILE_SHARE_READ, nullptr,
                              QN_OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, QN_INVALID_HANDLE);
  EXPECT_EQ(qnOSGetLastError(), static_cast<unsigned>(ENOENT));
  EXPECT_FALSE(qnOSFileExists(Path("none").c_str()));
}

TEST_F(FileTest, ReadOnlyHandleRefusesWrites) {
  Write("a", "abc");
  QNHANDLE h =
      qnOSCreateFile(Path("a").c_str(), QN_GENERIC_READ, 0, nullptr, QN_OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, QN_INVALID_HANDLE);
  // Starts at a value the call would not produce, so the zero below proves that the failing write
  // set the count itself.
  unsigned done = 99;
  EXPECT_FALSE(qnOSWriteFile(h, "x", 1, &done, nullptr));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(qnOSGetLastError(), static_cast<unsigned>(EBADF));
  qnOSCloseFile(h);
}

TEST_F(FileTest, RewindAndTruncateReplaceTheContents) {
  Write("a", "a long old text");
  QNHANDLE h = qnOSCreateFile(Path("a").c_str(), QN_GENERIC_WRITE, QN_FILE_SHARE_READ, nullptr,
                              QN_OPEN_EXISTING, QN_FILE_FLAG_RANDOM_ACCESS, nullptr);
  ASSERT_NE(h, QN_INVALID_HANDLE);
  // The last argument picks the origin, 2 for the end and 0 for the start, and the result is the
  // new position: the old text is 15 bytes long.
  EXPECT_EQ(qnOSSetFilePointer(h, 0, nullptr, 2), 15u);  // end
  EXPECT_EQ(qnOSSetFilePointer(h, 0, nullptr, 0), 0u);   // start
  unsigned done = 0;
  EXPECT_TRUE(qnOSWriteFile(h, "short", 5, &done, nullptr));
  // Cuts the file at the current position, which is 5 after the write. Without this step the old
  // tail would remain and the file would read "shortg old text".
  EXPECT_TRUE(qnOSSetEndOfFile(h));
  // Preset to nonzero, so that the upper half of the size is seen to be written even for a small
  // file.
  unsigned high = 7;
  EXPECT_EQ(qnOSGetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(qnOSCloseFile(h));
  EXPECT_EQ(Read("a"), "short");
}

TEST_F(FileTest, RenameReplacesAndDeleteRemoves) {
  Write("from", "from");
  Write("to", "to");
  EXPECT_EQ(qnOSRenameFile(Path("from").c_str(), Path("to").c_str()), 0);
  EXPECT_FALSE(qnOSFileExists(Path("from").c_str()));
  EXPECT_EQ(Read("to"), "from");
  // The first rename took the source away, so the same call now has nothing to move and returns
  // nonzero.
  EXPECT_NE(qnOSRenameFile(Path("from").c_str(), Path("to").c_str()), 0);

  EXPECT_TRUE(qnOSDeleteFile(Path("to").c_str()));
  EXPECT_FALSE(qnOSFileExists(Path("to").c_str()));
  EXPECT_FALSE(qnOSDeleteFile(Path("to").c_str()));
  EXPECT_EQ(qnOSGetLastError(), static_cast<unsigned>(ENOENT));
}

TEST_F(FileTest, DirectoryIsNotAFile) { EXPECT_FALSE(qnOSFileExists(dir_.c_str())); }

TEST_F(FileTest, ModificationTimeIsZeroWhenMissingAndChangesOnEveryModification) {
  EXPECT_EQ(qnOSFileTimeModified(Path("a").c_str()), 0u);
  Write("a", "one");
  uint64_t first = qnOSFileTimeModified(Path("a").c_str());
  EXPECT_NE(first, 0u);
  EXPECT_EQ(qnOSFileTimeModified(Path("a").c_str()), first);  // stable while unchanged

  Write("a", "one two");  // within the same clock tick still differs by size
  uint64_t second = qnOSFileTimeModified(Path("a").c_str());
  EXPECT_NE(second, first);

  // UTIME_OMIT leaves the access time alone. The size stays at 7 bytes, so only the modification
  // time can change the result.
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};  // same size, new mtime
  ASSERT_EQ(utimensat(AT_FDCWD, Path("a").c_str(), times, 0), 0);
  EXPECT_NE(qnOSFileTimeModified(Path("a").c_str()), second);
}

// A replaced table receives every qnOS* call; restoring brings the default back.
TEST_F(FileTest, ReplacedTableReroutesEveryCall) {
  Write("a", "abcdef");
  {
    FileFaults faults;
    const FileOp all[] = {FileOp::FileTimeModified, FileOp::FileExists, FileOp::DeleteFile,
                          FileOp::RenameFile,       FileOp::CreateFile, FileOp::GetFileSize,
                          FileOp::ReadFile,         FileOp::WriteFile,  FileOp::SetFilePointer,
                          FileOp::SetEndOfFile,     FileOp::CloseFile};
    // Arms one failure for the first call of each operation; calls after that reach the real file
    // again.
    for (FileOp op : all) faults.FailNth(op, 1, EPERM);
    std::string a = Path("a");
    char buf[4];
    // Nonzero, so the zero after the refused read must come from the call.
    unsigned done = 5;
    EXPECT_EQ(qnOSFileTimeModified(a.c_str()), 0u);
    EXPECT_FALSE(qnOSFileExists(a.c_str()));
    EXPECT_FALSE(qnOSDeleteFile(a.c_str()));
    EXPECT_NE(qnOSRenameFile(a.c_str(), Path("b").c_str()), 0);
    EXPECT_EQ(qnOSCreateFile(a.c_str(), QN_GENERIC_READ, 0, nullptr, QN_OPEN_EXISTING, 0, nullptr),
              QN_INVALID_HANDLE);
    EXPECT_EQ(qnOSGetLastError(), static_cast<unsigned>(EPERM));
    // The calls below need a real handle. It is opened for both reading and writing, so that a
    // refused transfer comes from the armed fault and not from the access mode.
    QNHANDLE h = qnOSCreateFile(a.c_str(), QN_GENERIC_READ | QN_GENERIC_WRITE, 0, nullptr,
                                QN_OPEN_EXISTING, 0, nullptr);  // the second create succeeds
    ASSERT_NE(h, QN_INVALID_HANDLE);
    // All bits set is the failure result for both the size and the file pointer, where zero would
    // be a valid answer.
    EXPECT_EQ(qnOSGetFileSize(h, nullptr), 0xFFFFFFFFu);
    EXPECT_FALSE(qnOSReadFile(h, buf, 4, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(qnOSWriteFile(h, "zz", 2, &done, nullptr));
    EXPECT_EQ(qnOSSetFilePointer(h, 0, nullptr, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(qnOSSetEndOfFile(h));
    EXPECT_FALSE(qnOSCloseFile(h));  // closed all the same
    // Shows that no operation went around the replaced table.
    for (FileOp op : all) EXPECT_GE(faults.Calls(op), 1u);
    EXPECT_EQ(qnOSCurrentFileOps() == qnOSDefaultFileOps(), false);
  }
  EXPECT_EQ(qnOSCurrentFileOps(), qnOSDefaultFileOps());
  EXPECT_EQ(Read("a"), "abcdef");  // nothing reached the disk
}

TEST_F(FileTest, ShortTransfersMoveOnlyTheGivenBytes) {
  FileFaults faults;
  faults.ShortNth(FileOp::WriteFile, 1, 3);
  QNHANDLE h =
      qnOSCreateFile(Path("a").c_str(), QN_GENERIC_WRITE, 0, nullptr, QN_CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, QN_INVALID_HANDLE);
  unsigned done = 0;
  // A short write still returns true; only the count tells that 3 of the 6 bytes were written, so
  // a caller has to compare it with what it asked for.
  EXPECT_TRUE(qnOSWriteFile(h, "abcdef", 6, &done, nullptr));
  EXPECT_EQ(done, 3u);
  qnOSCloseFile(h);
  faults.ShortNth(FileOp::ReadFile, 2, 1);  // the first read is whole, the second short
  EXPECT_EQ(Read("a"), "abc");
  EXPECT_EQ(Read("a"), "a");
}

TEST(FileOps, SetReturnsThePreviousTableAndNullRestoresTheDefault) {
  // A copy behaves like the default but has its own address, so the pointers tell which table is
  // active. The setter keeps the pointer itself, so this local must be replaced before the
  // function returns.
  QNFileOps copy = *qnOSDefaultFileOps();
  EXPECT_EQ(qnOSSetFileOps(&copy), qnOSDefaultFileOps());
  EXPECT_EQ(qnOSCurrentFileOps(), &copy);
  EXPECT_EQ(qnOSSetFileOps(nullptr), &copy);
  EXPECT_EQ(qnOSCurrentFileOps(), qnOSDefaultFileOps());
}

}  // namespace
