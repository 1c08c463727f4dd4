// Backup generations of a space's associated file: counting, restoring, and
// the whole-file copy the restore falls back on. The C functions in
// functions.h are thin wrappers over these, taking the space's fileName.
#ifndef TCSPACE_FILES_BACKUP_H
#define TCSPACE_FILES_BACKUP_H

// Number of consecutive backups "base.000.ext", "base.001.ext", ... of the
// file at `path`; 0 when that file does not exist or the path is too long.
unsigned backupCount(const char* path);

// Restores generation `generation` (1 = backup 000) over the file at `path`,
// deletes the lower generations and renumbers the higher ones from 000.
// Returns 0xFFFFFFFF, or the platform's error code of the last failed
// delete; on a restore `outPath` (4096 bytes, may be null) receives the
// restored backup's former path. When the file can be neither replaced nor
// overwritten, no backup is touched, `outPath` is not written and the
// platform's last error code is returned.
unsigned backupRestore(const char* path, unsigned generation, char* outPath);

// Writes into `out` (QN_MAX_PATH bytes) the name of backup `k` from the
// base (drive, directory, name) and the extension, which may come with or
// without its leading dot, or be empty or null for none. False when the name
// does not fit.
bool backupFileName(const char* base, const char* ext, unsigned k, char* out);

// Makes the existing file `to` hold exactly the bytes of the existing file
// `from` (an empty `from` empties `to`). True when it does; on false `to`
// may be partly overwritten.
bool copyFileContentsChecked(const char* to, const char* from);

#endif  // TCSPACE_FILES_BACKUP_H
