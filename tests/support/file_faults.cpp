/*
 * Puts a table of wrapper functions in front of the file table that was current at construction.
 * Each wrapper for a file operation asks the active FileFaults for a decision, which counts the
 * call and matches it against the planned faults, and then either returns the operation's failure
 * value or forwards to the real table. The wrappers are plain functions without a context
 * argument, so they find the instance through one global pointer, which must be set for as long as
 * the table is installed.
 */
#include "support/file_faults.h"

#include <atomic>
#include <cassert>

namespace {

std::atomic<FileFaults*> active{nullptr};

// An injected failure is what qnOSGetLastError reports until the next call
// goes through to the real table.
thread_local unsigned injectedError = 0;

FileFaults& self() { return *active.load(); }

// Decides the call; on an injected failure records its error.
FileFaults::Decision decide(FileOp op) {
  FileFaults::Decision d = self().Next(op);
  // A call that is let through resets the error to 0, so the real table's error shows again.
  injectedError = d.fail ? d.error : 0;
  return d;
}

const QNFileOps& real() { return *self().inner(); }

uint64_t wrapTime(const char* path) {
  return decide(FileOp::FileTimeModified).fail ? 0 : real().fileTimeModified(path);
}

int wrapExists(const char* path) {
  return decide(FileOp::FileExists).fail ? 0 : real().fileExists(path);
}

int wrapDelete(const char* path) {
  return decide(FileOp::DeleteFile).fail ? 0 : real().deleteFile(path);
}

int wrapRename(const char* from, const char* to) {
  return decide(FileOp::RenameFile).fail ? -1 : real().renameFile(from, to);
}

QNHANDLE wrapCreate(const char* path, unsigned access, unsigned share, void* security,
                    unsigned disposition, unsigned flags, void* templ) {
  if (decide(FileOp::CreateFile).fail) return QN_INVALID_HANDLE;
  return real().createFile(path, access, share, security, disposition, flags, templ);
}

unsigned wrapSize(QNHANDLE h, unsigned* high) {
  return decide(FileOp::GetFileSize).fail ? 0xFFFFFFFFu : real().getFileSize(h, high);
}

int wrapRead(QNHANDLE h, void* buffer, unsigned n, unsigned* done, void* overlapped) {
  FileFaults::Decision d = decide(FileOp::ReadFile);
  if (d.fail) {
    if (done) *done = 0;
    return 0;
  }
  // The limit can only lower the request: with a limit of 10, a read of 64 asks for 10 and a read
  // of 4 still asks for 4.
  return real().readFile(h, buffer, d.shortMove && d.bytes < n ? d.bytes : n, done, overlapped);
}

int wrapWrite(QNHANDLE h, const void* buffer, unsigned n, unsigned* done, void* overlapped) {
  FileFaults::Decision d = decide(FileOp::WriteFile);
  if (d.fail) {
    if (done) *done = 0;
    return 0;
  }
  return real().writeFile(h, buffer, d.shortMove && d.bytes < n ? d.bytes : n, done, overlapped);
}

unsigned wrapPointer(QNHANDLE h, long distance, long* high, unsigned method) {
  if (decide(FileOp::SetFilePointer).fail) return 0xFFFFFFFFu;
  return real().setFilePointer(h, distance, high, method);
}

int wrapEnd(QNHANDLE h) { return decide(FileOp::SetEndOfFile).fail ? 0 : real().setEndOfFile(h); }

int wrapClose(QNHANDLE h) {
  bool fail = decide(FileOp::CloseFile).fail;
  // Closes the real handle even when a failure was planned; only the reported result changes.
  int result = real().closeFile(h);
  return fail ? 0 : result;
}

// Does not go through decide(), so asking for the error is not counted and does not reset it.
unsigned wrapLastError() { return injectedError ? injectedError : real().getLastError(); }

const QNFileOps kWrapper = {wrapTime,    wrapExists, wrapDelete, wrapRename,
                            wrapCreate,  wrapSize,   wrapRead,   wrapWrite,
                            wrapPointer, wrapEnd,    wrapClose,  wrapLastError};

}  // namespace

FileFaults::FileFaults() : inner_(qnOSCurrentFileOps()) {
  // The exchange succeeds only while no other instance is active. It comes before the table is
  // installed, because a wrapper called earlier would dereference a null pointer.
  FileFaults* expected = nullptr;
  bool installed = active.compare_exchange_strong(expected, this);
  assert(installed && "one FileFaults at a time");
  (void)installed;
  qnOSSetFileOps(&kWrapper);
}

FileFaults::~FileFaults() {
  // The reverse order of the constructor: the wrappers must be out of use before the pointer they
  // read is cleared.
  qnOSSetFileOps(inner_);
  active.store(nullptr);
}

void FileFaults::FailNth(FileOp op, unsigned n, unsigned error) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Turns "n-th from now" into an absolute call number: after 3 writes, n = 2 plans the fault for
  // write 5.
  plans_.emplace(op, Plan{calls_[op] + n, false, false, error});
}

void FileFaults::FailFrom(FileOp op, unsigned n, unsigned error) {
  std::lock_guard<std::mutex> hold(mutex_);
  plans_.emplace(op, Plan{calls_[op] + n, true, false, error});
}

void FileFaults::ShortNth(FileOp op, unsigned n, unsigned bytes) {
  std::lock_guard<std::mutex> hold(mutex_);
  plans_.emplace(op, Plan{calls_[op] + n, false, true, bytes});
}

unsigned FileFaults::Calls(FileOp op) const {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

void FileFaults::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  plans_.clear();
}

FileFaults::Decision FileFaults::Next(FileOp op) {
  std::lock_guard<std::mutex> hold(mutex_);
  unsigned call = ++calls_[op];
  Decision d;
  auto [first, last] = plans_.equal_range(op);
  // Several plans can match one call. The last one planned sets the value, and a failure wins over
  // a short move because the wrappers test `fail` first.
  for (auto it = first; it != last; ++it) {
    const Plan& p = it->second;
    if (p.at == call || (p.fromOn && call >= p.at)) {
      if (p.shortMove) {
        d.shortMove = true;
        d.bytes = p.value;
      } else {
        d.fail = true;
        d.error = p.value;
      }
    }
  }
  return d;
}
