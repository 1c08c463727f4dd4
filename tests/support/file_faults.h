// Wraps the current file table so that a test can make a chosen call fail,
// or make a read or write move fewer bytes, and can count calls.
//
//   FileFaults faults;                          // installs the wrapper
//   faults.FailNth(FileOp::WriteFile, 2);       // the 2nd write from now fails
//   faults.ShortNth(FileOp::ReadFile, 1, 10);   // the next read moves <= 10 bytes
//   ... call the code under test ...
//   EXPECT_EQ(faults.Calls(FileOp::DeleteFile), 1u);
//
// A failed call does nothing and returns its failure value (null time,
// 0, -1 for rename, the invalid handle, 0xFFFFFFFF for size and pointer);
// qnOSGetLastError then gives the chosen error. A failed close still closes
// the file, so nothing leaks. A short read or write moves at most the given
// bytes and reports success, as a real short transfer does.
// The destructor restores the table it replaced. One instance at a time.
#ifndef TCS_TEST_SUPPORT_FILE_FAULTS_H
#define TCS_TEST_SUPPORT_FILE_FAULTS_H

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/platform.h"

enum class FileOp {
  FileTimeModified,
  FileExists,
  DeleteFile,
  RenameFile,
  CreateFile,
  GetFileSize,
  ReadFile,
  WriteFile,
  SetFilePointer,
  SetEndOfFile,
  CloseFile,
};

class FileFaults {
 public:
  FileFaults();
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  // The n-th call (1 = the next) of `op` from now fails with `error`.
  void FailNth(FileOp op, unsigned n, unsigned error = EIO);
  // Every call of `op` from the n-th on fails with `error`.
  void FailFrom(FileOp op, unsigned n, unsigned error = EIO);
  // The n-th read or write from now moves at most `bytes` bytes.
  void ShortNth(FileOp op, unsigned n, unsigned bytes);
  // Calls of `op` made since this wrapper was installed.
  unsigned Calls(FileOp op) const;
  // Drops every planned fault (the counts stay).
  void Clear();

  // Used by the wrapper table; not for tests.
  struct Decision {
    bool fail = false;
    unsigned error = 0;
    bool shortMove = false;
    unsigned bytes = 0;
  };
  Decision Next(FileOp op);
  const QNFileOps* inner() const { return inner_; }

 private:
  struct Plan {
    unsigned at;  // call number (counted from installation)
    bool fromOn;  // fail this call and every later one
    bool shortMove;
    unsigned value;  // error code, or byte limit of a short move
  };

  mutable std::mutex mutex_;
  const QNFileOps* inner_;
  std::map<FileOp, unsigned> calls_;
  std::multimap<FileOp, Plan> plans_;
};

#endif  // TCS_TEST_SUPPORT_FILE_FAULTS_H
