// The platform services the library runs on: critical sections, the
// millisecond clock, the channel-mask iterator, memory, files and paths, the
// doubly linked list, error output and the EDL writer. See README.md here.
// Core code includes only this header for operating-system services.
#ifndef TCSPACE_PLATFORM_H
#define TCSPACE_PLATFORM_H

#include <cstddef>
#include <cstdint>

#include "tcspace.h"

// ---- Critical sections ------------------------------------------------------

void qnOSInitializeCriticalSection(QN_CRITICAL_SECTION* cs);
void qnOSEnterCriticalSection(QN_CRITICAL_SECTION* cs);
void qnOSLeaveCriticalSection(QN_CRITICAL_SECTION* cs);
// Takes the critical section only when no other thread holds it; nonzero
// when taken (then leave it as after Enter).
int qnOSTryEnterCriticalSection(QN_CRITICAL_SECTION* cs);
// Nonzero when this thread holds the critical section.
int qnOSCriticalSectionHeldHere(QN_CRITICAL_SECTION* cs);
void qnOSDeleteCriticalSection(QN_CRITICAL_SECTION* cs);

// Holds a critical section for one scope; every return and exception leaves.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(QN_CRITICAL_SECTION* cs) : cs_(cs) { qnOSEnterCriticalSection(cs_); }
  ~CriticalSectionLock() { qnOSLeaveCriticalSection(cs_); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  QN_CRITICAL_SECTION* cs_;
};

// ---- Clock and channel masks ------------------------------------------------

// Milliseconds from an arbitrary origin, rising steadily; wraps at 2^32.
unsigned vsyncGetCurMs();
// Returns the lowest set bit of `mask` (0-31) and stores `mask` without it in
// *state; -1 when no bit is set. `reserved` is always 0.
int findChannel(unsigned mask, unsigned* state, unsigned reserved);
// Sleeps at least `us` microseconds.
void qnOSSleepMicroseconds(unsigned us);

// ---- Memory -----------------------------------------------------------------

void qnOSZeroMemory(void* p, size_t n);
void qnOSCopyMemory(void* dst, const void* src, size_t n);
void* QNAlloc(size_t n);  // null when out of memory
void QNFree(void* p);
// The allocator behind QNAlloc (malloc by default; QNFree is always free),
// replaceable so that tests can make it fail. Null restores malloc; returns
// the allocator it replaced (null for malloc).
typedef void* (*QNAllocator)(size_t n);
QNAllocator qnOSSetAllocator(QNAllocator allocator);

// ---- Files and paths ---------------------------------------------------------

typedef intptr_t QNHANDLE;
#define QN_INVALID_HANDLE ((QNHANDLE)-1)
#define QN_GENERIC_WRITE 0x40000000u
#define QN_GENERIC_READ 0x80000000u
#define QN_FILE_SHARE_READ 1u
#define QN_CREATE_ALWAYS 2u
#define QN_OPEN_EXISTING 3u
#define QN_FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define QN_MAX_PATH 4096

// The file calls, as one replaceable table so that tests can make any call
// fail on demand or observe it. Every qnOS* file function below calls
// through the current table.
struct QNFileOps {
  uint64_t (*fileTimeModified)(const char* path);
  int (*fileExists)(const char* path);
  int (*deleteFile)(const char* path);  // nonzero on success
  // Renames `from` to `to`, replacing `to` atomically where it exists.
  // 0 on success (as the C library's rename).
  int (*renameFile)(const char* from, const char* to);
  using CreateFile = QNHANDLE(const char* path, unsigned access, unsigned share, void* security,
                              unsigned disposition, unsigned flags, void* templ);
  CreateFile* createFile;
  unsigned (*getFileSize)(QNHANDLE h, unsigned* high);
  // nonzero on success; *done receives the bytes moved.
  int (*readFile)(QNHANDLE h, void* buffer, unsigned n, unsigned* done, void* overlapped);
  int (*writeFile)(QNHANDLE h, const void* buffer, unsigned n, unsigned* done, void* overlapped);
  unsigned (*setFilePointer)(QNHANDLE h, long distance, long* high, unsigned method);
  int (*setEndOfFile)(QNHANDLE h);
  int (*closeFile)(QNHANDLE h);
  unsigned (*getLastError)();
};

// The POSIX implementation of the table.
const QNFileOps* qnOSDefaultFileOps();
// Installs `ops` (null restores the default); returns the table it replaced.
const QNFileOps* qnOSSetFileOps(const QNFileOps* ops);
const QNFileOps* qnOSCurrentFileOps();

uint64_t qnOSFileTimeModified(const char* path);  // fixed value (0) for a missing file
int qnOSFileExists(const char* path);
int qnOSDeleteFile(const char* path);
int qnOSRenameFile(const char* from, const char* to);
unsigned qnOSGetLastError();
QNHANDLE qnOSCreateFile(const char* path, unsigned access, unsigned share, void* security,
                        unsigned disposition, unsigned flags, void* templ);
unsigned qnOSGetFileSize(QNHANDLE h, unsigned* high);
int qnOSReadFile(QNHANDLE h, void* buffer, unsigned n, unsigned* done, void* overlapped);
int qnOSWriteFile(QNHANDLE h, const void* buffer, unsigned n, unsigned* done, void* overlapped);
unsigned qnOSSetFilePointer(QNHANDLE h, long distance, long* high, unsigned method);
int qnOSSetEndOfFile(QNHANDLE h);
int qnOSCloseFile(QNHANDLE h);

// Splits `path` into drive (always empty on POSIX), directory (with its
// trailing '/'), name and extension (with its leading '.'). Each non-null
// buffer holds QN_MAX_PATH bytes and is never written past.
void qnOSSplitPath(const char* path, char* drive, char* dir, char* name, char* ext);
// Joins the parts (null for an absent part) into `out` (QN_MAX_PATH bytes),
// adding '/' after dir and '.' before ext when missing. Cut to fit.
void qnOSMakePath(char* out, const char* drive, const char* dir, const char* name, const char* ext);

// ---- Doubly linked list ----------------------------------------------------------

void d_ListInitNode(QNLISTNODE* node);
void d_ListAddTail(QNLIST* list, QNLISTNODE* node);
void d_ListRemove(QNLIST* list, QNLISTNODE* node);
QNLISTNODE* d_ListHead(QNLIST* list);
QNLISTNODE* d_ListNext(QNLISTNODE* node);

// ---- Error output ---------------------------------------------------------------

// Each call makes one report: a whole line, to stderr or to the handler that
// tcsSetErrorHandler installed.
void ErrOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrFmtOut(unsigned level, unsigned a, unsigned b, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void ErrMsgOut(unsigned code, const char* module, unsigned a, unsigned b, unsigned c, unsigned d);

// Reports a failure of an interface call in the library's one format.
inline void ReportError(unsigned code) {
  ErrOut("TCSpace(0x%lX)", static_cast<unsigned long>(code));
}

// ---- EDL writer ----------------------------------------------------------------

typedef void* EDLHANDLE;

// The EDL writer, as a replaceable table (tests record the lines).
struct EDLWriterOps {
  // Opens `path` for writing (access 0x40000000, disposition 2); null when
  // it cannot be opened.
  using Open = EDLHANDLE(const char* path, unsigned access, unsigned disposition,
                         const EDLOPTIONS* options);
  Open* open;
  // Writes the line as the next event; 0 on success. A null line abandons
  // the EDL: every later line fails and the close leaves the target as it
  // was.
  unsigned (*writeLine)(EDLHANDLE h, const EDLLINE* line);
  // Completes and closes the EDL; 0 when the whole file reached its path.
  unsigned (*close)(EDLHANDLE h);
};

const EDLWriterOps* edlDefaultWriterOps();                     // the CMX 3600 writer
const EDLWriterOps* edlSetWriterOps(const EDLWriterOps* ops);  // null: default

EDLHANDLE edlOpen(const char* path, unsigned access, unsigned disposition,
                  const EDLOPTIONS* options);
unsigned edlWriteLine(EDLHANDLE h, const EDLLINE* line);
unsigned edlClose(EDLHANDLE h);

#endif  // TCSPACE_PLATFORM_H
