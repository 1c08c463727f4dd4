// Backup generations of the associated file, and the whole-file copy.
//
// Backup k of "/clips/show.lst" is "/clips/show.00k.lst" (at least three
// digits); of an associated file without an extension, "/clips/show.00k".
// Every file access goes through the platform's file table.
#include "files/backup.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "space/call_scope.h"
#include "tcspace.h"

namespace {

constexpr unsigned kNoResult = 0xFFFFFFFFu;  // the restore's ordinary result
constexpr unsigned kBadFilePointer = 0xFFFFFFFFu;

bool fitsPath(const char* path) { return path && strnlen(path, QN_MAX_PATH) < QN_MAX_PATH; }

// ---- Names ---------------------------------------------------------------------

struct BackupNames {
  char base[QN_MAX_PATH];  // drive, directory and name
  char ext[QN_MAX_PATH];   // extension without its dot; empty for none
  char file[QN_MAX_PATH];  // the associated file
};

bool fitted(int written) { return written >= 0 && written < QN_MAX_PATH; }

// `ext` may come with or without its leading dot.
bool setNames(BackupNames& names, const char* base, const char* ext, const char* path) {
  const char* bare = ext && ext[0] == '.' ? ext + 1 : (ext ? ext : "");
  if (!fitted(std::snprintf(names.base, sizeof names.base, "%s", base)) ||
      !fitted(std::snprintf(names.ext, sizeof names.ext, "%s", bare)))
    return false;
  if (names.ext[0] == '\0') {
    // Without an extension the associated file is the path itself ("base."
    // would name another file).
    return fitted(std::snprintf(names.file, sizeof names.file, "%s", path ? path : base));
  }
  return fitted(std::snprintf(names.file, sizeof names.file, "%s.%s", names.base, names.ext));
}

bool makeNames(const char* path, BackupNames& names) {
  if (!fitsPath(path)) return false;
  char drive[QN_MAX_PATH] = "", dir[QN_MAX_PATH] = "", name[QN_MAX_PATH] = "",
       ext[QN_MAX_PATH] = "", base[QN_MAX_PATH] = "";
  qnOSSplitPath(path, drive, dir, name, ext);
  qnOSMakePath(base, drive, dir, name, nullptr);
  return setNames(names, base, ext, path);
}

// False when the name does not fit in QN_MAX_PATH bytes.
bool backupName(const BackupNames& names, unsigned k, char* out) {
  const int written = names.ext[0] != '\0'
                          ? std::snprintf(out, QN_MAX_PATH, "%s.%03u.%s", names.base, k, names.ext)
                          : std::snprintf(out, QN_MAX_PATH, "%s.%03u", names.base, k);
  return fitted(written);
}

unsigned countBackups(const BackupNames& names) {
  char name[QN_MAX_PATH];
  unsigned k = 0;
  while (k < kNoResult && backupName(names, k, name) && qnOSFileExists(name)) ++k;
  return k;
}

// ---- Whole-file copy -------------------------------------------------------

class FileHandle {
 public:
  FileHandle(const char* path, unsigned access)
      : h_(qnOSCreateFile(path, access, QN_FILE_SHARE_READ, nullptr, QN_OPEN_EXISTING,
                          QN_FILE_FLAG_RANDOM_ACCESS, nullptr)) {}
  ~FileHandle() { close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool isOpen() const { return h_ != QN_INVALID_HANDLE; }
  QNHANDLE get() const { return h_; }
  // True when the handle closed cleanly (or was never open).
  bool close() {
    if (!isOpen()) return true;
    const bool ok = qnOSCloseFile(h_) != 0;
    h_ = QN_INVALID_HANDLE;
    return ok;
  }

 private:
  QNHANDLE h_;
};

class Buffer {
 public:
  Buffer() = default;
  ~Buffer() {
    if (data_) QNFree(data_);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  bool allocate(unsigned size) {
    size_ = size;
    if (size == 0) return true;
    data_ = static_cast<char*>(QNAlloc(size));
    return data_ != nullptr;
  }
  char* data() const { return data_; }
  unsigned size() const { return size_; }

 private:
  char* data_ = nullptr;
  unsigned size_ = 0;
};

// Reads the whole file behind `h` (below 4 GiB) into `buffer`. Short reads
// go on; an error or a read that moves nothing before the end fails.
bool readAll(QNHANDLE h, Buffer& buffer) {
  unsigned high = 0;
  const unsigned size = qnOSGetFileSize(h, &high);
  if (high != 0 || size == kBadFilePointer || !buffer.allocate(size)) return false;
  unsigned got = 0;
  while (got < size) {
    unsigned done = 0;
    if (!qnOSReadFile(h, buffer.data() + got, size - got, &done, nullptr) || done == 0)
      return false;
    got += done < size - got ? done : size - got;
  }
  return true;
}

// Makes the file behind `h` hold exactly `buffer`. `touched` turns true once
// the file may have changed.
bool writeAll(QNHANDLE h, const Buffer& buffer, bool& touched) {
  touched = false;
  if (qnOSSetFilePointer(h, 0, nullptr, 0) == kBadFilePointer) return false;
  touched = true;
  unsigned put = 0;
  while (put < buffer.size()) {
    unsigned done = 0;
    const unsigned left = buffer.size() - put;
    if (!qnOSWriteFile(h, buffer.data() + put, left, &done, nullptr) || done == 0) return false;
    put += done < left ? done : left;
  }
  return qnOSSetEndOfFile(h) != 0;
}

enum class CopyOutcome { Copied, Untouched, Damaged };

CopyOutcome copyContents(const char* to, const char* from, bool emptySourceLeavesDestination) {
  if (!fitsPath(to) || !fitsPath(from)) return CopyOutcome::Untouched;
  FileHandle dst(to, QN_GENERIC_WRITE);
  if (!dst.isOpen()) return CopyOutcome::Untouched;
  FileHandle src(from, QN_GENERIC_READ);
  if (!src.isOpen()) return CopyOutcome::Untouched;
  Buffer buffer;
  if (!readAll(src.get(), buffer)) return CopyOutcome::Untouched;
  src.close();
  if (buffer.size() == 0 && emptySourceLeavesDestination) return CopyOutcome::Untouched;
  bool touched = false;
  const bool written = writeAll(dst.get(), buffer, touched);
  const bool closed = dst.close();
  if (written && closed) return CopyOutcome::Copied;
  return touched ? CopyOutcome::Damaged : CopyOutcome::Untouched;
}

bool readWholeFile(const char* path, Buffer& buffer) {
  FileHandle file(path, QN_GENERIC_READ);
  return file.isOpen() && readAll(file.get(), buffer);
}

bool writeWholeFile(const char* path, const Buffer& buffer) {
  FileHandle file(path, QN_GENERIC_WRITE);
  bool touched = false;
  return file.isOpen() && writeAll(file.get(), buffer, touched) && file.close();
}

// ---- Restore steps ---------------------------------------------------------

enum class Replace { Renamed, Copied, Failed };

// Puts the contents of `backup` in place of `file`. The atomic rename keeps
// either the old or the new file at every moment. Where the rename fails the
// contents are copied over `file` in place; the old bytes are held in memory
// first and written back should that copy break off midway. On Failed the
// backup is untouched and *error holds the platform's error code.
Replace replaceWithBackup(const char* file, const char* backup, unsigned* error) {
  if (qnOSRenameFile(backup, file) == 0) return Replace::Renamed;
  Buffer old;
  if (!readWholeFile(file, old)) {
    *error = qnOSGetLastError();
    return Replace::Failed;
  }
  const CopyOutcome outcome = copyContents(file, backup, false);
  if (outcome == CopyOutcome::Copied) return Replace::Copied;
  *error = qnOSGetLastError();
  if (outcome == CopyOutcome::Damaged) writeWholeFile(file, old);
  return Replace::Failed;
}

void deleteOrReport(const char* path, unsigned& result) {
  if (qnOSDeleteFile(path)) return;
  result = qnOSGetLastError();
  ErrOut("Can not delete file %s", path);
}

// Deletes `path` when it is there. The delete is tried first: an existence
// check that fails must not leave behind a file meant to go.
void deleteIfPresent(const char* path, unsigned& result) {
  if (qnOSDeleteFile(path) || !qnOSFileExists(path)) return;
  result = qnOSGetLastError();
  ErrOut("Can not delete file %s", path);
}

// Makes an empty file at `path`; false (and no file) when it cannot.
bool createEmpty(const char* path) {
  const QNHANDLE h = qnOSCreateFile(path, QN_GENERIC_WRITE, QN_FILE_SHARE_READ, nullptr,
                                    QN_CREATE_ALWAYS, 0, nullptr);
  if (h == QN_INVALID_HANDLE) return false;
  if (qnOSCloseFile(h)) return true;
  qnOSDeleteFile(path);
  return false;
}

// Moves backup `from` to the name `to`. False when its contents could not
// reach `to`; `from` is then left as it was.
bool moveBackup(const char* from, const char* to, unsigned& result) {
  if (qnOSRenameFile(from, to) == 0) return true;
  // Every generation below the count existed when it was counted: a source
  // that is missing now (or whose check fails) stops the moves, so that the
  // next move cannot land on a backup that never moved away.
  if (!qnOSFileExists(from)) return false;
  // Where the rename fails the contents are copied, into a new file when
  // `to` is free, so that no gap opens in the numbering.
  const bool made = !qnOSFileExists(to);
  if (made && !createEmpty(to)) return false;
  if (!copyFileContentsChecked(to, from)) {
    if (made) qnOSDeleteFile(to);
    return false;
  }
  // The contents are at `to` now; a copy left behind at `from` only
  // duplicates them.
  deleteOrReport(from, result);
  return true;
}

}  // namespace

unsigned backupCount(const char* path) {
  if (!fitsPath(path) || !qnOSFileExists(path)) return 0;
  BackupNames names;
  return makeNames(path, names) ? countBackups(names) : 0;
}

// The order keeps every byte somewhere at each step, whichever step fails:
//  1. The restored backup replaces the associated file (atomic rename, else
//     an in-place copy that is undone on failure). Should that fail, nothing
//     else has been touched and the restore ends with the error.
//  2. A backup copied in step 1 is deleted; its contents are already in the
//     associated file.
//  3. The lower generations are deleted (their loss is the restore's intent).
//  4. The higher generations k = g .. n-1 move to k - g in rising order. Each
//     target is free, a deleted generation's leftover or a duplicate, never a
//     backup still waiting to move; the moves stop at the first one that
//     fails, so the rest stay under their old numbers.
unsigned backupRestore(const char* path, unsigned generation, char* outPath) {
  if (generation == 0) return kNoResult;
  if (!fitsPath(path) || !qnOSFileExists(path)) return kNoResult;
  BackupNames names;
  if (!makeNames(path, names)) return kNoResult;
  const unsigned count = countBackups(names);
  char restored[QN_MAX_PATH];
  if (generation > count || !backupName(names, generation - 1, restored)) return kNoResult;

  unsigned error = 0;
  const Replace replaced = replaceWithBackup(names.file, restored, &error);
  if (replaced == Replace::Failed) {
    ErrOut("Can not replace file %s", names.file);
    return error;
  }
  unsigned result = kNoResult;
  if (replaced == Replace::Copied) deleteOrReport(restored, result);
  if (outPath) std::memcpy(outPath, restored, std::strlen(restored) + 1);

  char name[QN_MAX_PATH];
  for (unsigned k = 0; k + 1 < generation; ++k) {
    if (backupName(names, k, name)) deleteIfPresent(name, result);
  }
  char target[QN_MAX_PATH];
  for (unsigned k = generation; k < count; ++k) {
    if (!backupName(names, k, name) || !backupName(names, k - generation, target)) break;
    if (!moveBackup(name, target, result)) break;
  }
  return result;
}

bool backupFileName(const char* base, const char* ext, unsigned k, char* out) {
  BackupNames names;
  return base && out && setNames(names, base, ext, nullptr) && backupName(names, k, out);
}

bool copyFileContentsChecked(const char* to, const char* from) {
  return copyContents(to, from, false) == CopyOutcome::Copied;
}

extern "C" unsigned tcsGetNumberOfBackUpsAvailable(CTimeCodeSpace* space) {
  return CallBoundary<unsigned>("tcsGetNumberOfBackUpsAvailable", space, 0u, 0u, [&]() -> unsigned {
    return space ? backupCount(space->fileName) : 0;
  });
}

extern "C" unsigned tcsSetBackUpRestore(CTimeCodeSpace* space, unsigned generation, char* outPath) {
  return CallBoundary<unsigned>("tcsSetBackUpRestore", space, kNoResult, kNoResult, [&] {
    return space ? backupRestore(space->fileName, generation, outPath) : kNoResult;
  });
}

extern "C" void CopyFileContents(char* to, char* from) {
  CallBoundary<int>("CopyFileContents", nullptr, 0, 0, [&] {
    copyContents(to, from, true);
    return 0;
  });
}
