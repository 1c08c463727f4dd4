// File calls: the POSIX table, the current table and the qnOS* wrappers that
// call through it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace {

// errno of the last failed call of this thread.
thread_local unsigned lastError = 0;

// Must come directly after the failing call, before anything else can change errno; handing back
// `result` lets an error path be one return expression.
template <typename T>
T failed(T result) {
  lastError = static_cast<unsigned>(errno);
  return result;
}

int fdOf(QNHANDLE h) { return static_cast<int>(h); }

uint64_t posixFileTimeModified(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return failed<uint64_t>(0);
  // Mixing in size and inode catches a rewrite within one timestamp tick
  // and a replacement by rename.
  uint64_t value = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                   static_cast<uint64_t>(st.st_mtim.tv_nsec);
  // Multiplication binds tighter than ^, so the old value is multiplied first and the size then
  // mixed in. The product wraps modulo 2^64, so results can be compared for equality but not
  // ordered by time.
  value = value * 1099511628211u ^ static_cast<uint64_t>(st.st_size);
  value = value * 1099511628211u ^ static_cast<uint64_t>(st.st_ino);
  return value ? value : 1;  // 0 stays the value of a missing file
}

int posixFileExists(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return failed(0);
  return S_ISDIR(st.st_mode) ? 0 : 1;
}

int posixDeleteFile(const char* path) { return path && unlink(path) == 0 ? 1 : failed(0); }

int posixRenameFile(const char* from, const char* to) {
  if (!from || !to) {
    errno = EINVAL;
    return failed(-1);
  }
  // Zero is success here, the reverse of posixDeleteFile and the other calls that return 1.
  return std::rename(from, to) == 0 ? 0 : failed(-1);
}

int openFlags(unsigned access, unsigned disposition, bool* ok) {
  int flags = O_CLOEXEC;
  bool rd = access & QN_GENERIC_READ, wr = access & QN_GENERIC_WRITE;
  // The access modes are alternatives rather than bits to combine, so one is picked; with neither
  // bit set the file opens for reading.
  flags |= rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  *ok = true;
  switch (disposition) {
    case 1: flags |= O_CREAT | O_EXCL; break;  // create new only
    case QN_CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case QN_OPEN_EXISTING: break;
    case 4: flags |= O_CREAT; break;  // open or create
    case 5: flags |= O_TRUNC; break;  // truncate existing
    default: *ok = false;
  }
  return flags;
}

// Share mode, security, flags and template are ignored. Read and write access with disposition 2
// becomes O_CLOEXEC | O_RDWR | O_CREAT | O_TRUNC.
QNHANDLE posixCreateFile(const char* path, unsigned access, unsigned, void*, unsigned disposition,
                         unsigned, void*) {
  bool ok;
  int flags = openFlags(access, disposition, &ok);
  if (!path || !ok) {
    errno = EINVAL;
    return failed(QN_INVALID_HANDLE);
  }
  int fd = open(path, flags, 0666);
  return fd < 0 ? failed(QN_INVALID_HANDLE) : static_cast<QNHANDLE>(fd);
}

unsigned posixGetFileSize(QNHANDLE h, unsigned* high) {
  struct stat st;
  if (fstat(fdOf(h), &st) != 0) return failed(0xFFFFFFFFu);
  uint64_t size = static_cast<uint64_t>(st.st_size);
  // A file of 5 GiB (0x140000000 bytes) gives *high 1 and returns 0x40000000.
  if (high) *high = static_cast<unsigned>(size >> 32);
  return static_cast<unsigned>(size);
}

// Reads until `n` bytes or the end of the file.
int posixReadFile(QNHANDLE h, void* buffer, unsigned n, unsigned* done, void*) {
  unsigned total = 0;
  while (total < n) {
    ssize_t got = read(fdOf(h), static_cast<char*>(buffer) + total, n - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (done) *done = total;
      return failed(0);
    }
    // End of file is a success: asking for 100 bytes with 30 left returns 1 and *done 30, so
    // callers must compare *done with `n`.
    if (got == 0) break;
    total += static_cast<unsigned>(got);
  }
  if (done) *done = total;
  return 1;
}

int posixWriteFile(QNHANDLE h, const void* buffer, unsigned n, unsigned* done, void*) {
  unsigned total = 0;
  while (total < n) {
    ssize_t put = write(fdOf(h), static_cast<const char*>(buffer) + total, n - total);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (done) *done = total;
      // A write that returns 0 sets no errno, so one is supplied; retrying instead could loop
      // forever.
      if (put == 0) errno = EIO;
      return failed(0);
    }
    total += static_cast<unsigned>(put);
  }
  if (done) *done = total;
  return 1;
}

// `high`, when given, holds the upper 32 bits of the distance and receives
// those of the new position.
unsigned posixSetFilePointer(QNHANDLE h, long distance, long* high, unsigned method) {
  int whence = method == 1 ? SEEK_CUR : method == 2 ? SEEK_END : SEEK_SET;
  // The uint32_t cast keeps a negative low half from overwriting the upper bits: *high 1 with
  // distance -1 gives 0x1FFFFFFFF. Without `high` the sign counts, so -10 with method 2 lands ten
  // bytes before the end.
  int64_t offset = high ? static_cast<int64_t>((static_cast<uint64_t>(*high) << 32) |
                                               static_cast<uint32_t>(distance))
                        : static_cast<int64_t>(distance);
  off_t pos = lseek(fdOf(h), static_cast<off_t>(offset), whence);
  if (pos < 0) return failed(0xFFFFFFFFu);
  if (high) *high = static_cast<long>(static_cast<uint64_t>(pos) >> 32);
  return static_cast<unsigned>(pos);
}

int posixSetEndOfFile(QNHANDLE h) {
  // The current position becomes the file's length, cutting or extending it, so move the pointer
  // first.
  off_t pos = lseek(fdOf(h), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(fdOf(h), pos) != 0) return failed(0);
  return 1;
}

// Not retried on EINTR as reads and writes are: Linux has released the descriptor by then, and its
// number may already belong to another file.
int posixCloseFile(QNHANDLE h) { return close(fdOf(h)) == 0 ? 1 : failed(0); }

// Successful calls do not clear it, so ask only after a failure, on the same thread.
unsigned posixGetLastError() { return lastError; }

// Filled by position, so the order must follow the fields of QNFileOps; swapping two entries of
// the same type, such as posixFileExists and posixDeleteFile, would still compile.
constexpr QNFileOps kPosixOps = {
    posixFileTimeModified, posixFileExists,   posixDeleteFile, posixRenameFile,
    posixCreateFile,       posixGetFileSize,  posixReadFile,   posixWriteFile,
    posixSetFilePointer,   posixSetEndOfFile, posixCloseFile,  posixGetLastError,
};

// Never null, which lets ops() dereference it unchecked; qnOSSetFileOps keeps this by storing
// kPosixOps for null.
std::atomic<const QNFileOps*> currentOps{&kPosixOps};

const QNFileOps& ops() { return *currentOps.load(std::memory_order_acquire); }

}  // namespace

const QNFileOps* qnOSDefaultFileOps() { return &kPosixOps; }

const QNFileOps* qnOSSetFileOps(const QNFileOps* table) {
  return currentOps.exchange(table ? table : &kPosixOps, std::memory_order_acq_rel);
}

const QNFileOps* qnOSCurrentFileOps() { return &ops(); }

// Each wrapper uses the table current at that moment, so swap tables only while no file is open,
// or a handle reaches calls that did not make it.
uint64_t qnOSFileTimeModified(const char* path) { return ops().fileTimeModified(path); }
int qnOSFileExists(const char* path) { return ops().fileExists(path); }
int qnOSDeleteFile(const char* path) { return ops().deleteFile(path); }
int qnOSRenameFile(const char* from, const char* to) { return ops().renameFile(from, to); }
unsigned qnOSGetLastError() { return ops().getLastError(); }

QNHANDLE qnOSCreateFile(const char* path, unsigned access, unsigned share, void* security,
                        unsigned disposition, unsigned flags, void* templ) {
  return ops().createFile(path, access, share, security, disposition, flags, templ);
}

unsigned qnOSGetFileSize(QNHANDLE h, unsigned* high) { return ops().getFileSize(h, high); }

int qnOSReadFile(QNHANDLE h, void* buffer, unsigned n, unsigned* done, void* overlapped) {
  return ops().readFile(h, buffer, n, done, overlapped);
}

int qnOSWriteFile(QNHANDLE h, const void* buffer, unsigned n, unsigned* done, void* overlapped) {
  return ops().writeFile(h, buffer, n, done, overlapped);
}

unsigned qnOSSetFilePointer(QNHANDLE h, long distance, long* high, unsigned method) {
  return ops().setFilePointer(h, distance, high, method);
}

int qnOSSetEndOfFile(QNHANDLE h) { return ops().setEndOfFile(h); }
int qnOSCloseFile(QNHANDLE h) { return ops().closeFile(h); }
