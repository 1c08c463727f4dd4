/* tcspace: the C interface. Include <tcspace.h> rather than this file. */
#ifndef TCSPACE_FUNCTIONS_H
#define TCSPACE_FUNCTIONS_H

#include "defs.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Registry and clip calls ---------------------------------------------- */

/** The registry of open spaces (exported list head; all zero when empty).
 *  Not locked: hosts serialise tcsOpen and tcsClose. */
extern TCS_API QNLIST dlTCS;

/** Opens a space. An open `space` gains one reference and is returned
 *  (`path` unused); otherwise (null or unregistered) a new space is made,
 *  tied to `path` (may be null). Never returns null. A `path` of 4096 bytes
 *  or more opens the space untied and reports TCSERR_INVALID_PARAM once.
 *  `ignored` is not read. Close every open with tcsClose. */
TCS_API CTimeCodeSpace* tcsOpen(CTimeCodeSpace* space, const void* ignored, const char* path);

/** Drops one reference; the last one empties (one delete notification per
 *  clip) and destroys the space. 0, or TCSERR_INVALID_HANDLE (reported) for
 *  a pointer no entry holds while some space is open. */
TCS_API unsigned tcsClose(CTimeCodeSpace* space);

/** Normalises `clip` in place (negative or over-long lengths, an invalid
 *  srcFirst/srcLast pair), then lays a copy on `channel` (96+ means slot 0)
 *  by overwrite. 0, TCSERR_INVALID_HANDLE or TCSERR_ADD_REFUSED (reported).
 *  The caller keeps `clip`. */
TCS_API unsigned tcsAddClip(CTimeCodeSpace* space, CClip* clip, unsigned channel);

/** Searches `channel` (96+ means slot 0) at `tc` with `searchFlags`
 *  (TCS_FIND_*, TCS_RESULT_*); with TCS_FIND_NEAREST a miss is retried at
 *  frame 0. Returns the selected value and stores the space's own clip in
 *  *out (valid until that clip leaves the space; do not delete it), or
 *  TCS_NOT_FOUND and null. Sets the current clip. A null space returns
 *  TCS_NOT_FOUND and leaves *out untouched. */
TCS_API unsigned tcsFindClip(CTimeCodeSpace* space, unsigned searchFlags, unsigned tc, CClip** out,
                             unsigned channel);

/** 1 when the last search left a current clip, else 0 (also for null). */
TCS_API unsigned tcsClipActive(CTimeCodeSpace* space);

/** Copies the current clip into the caller's `clip`. 0,
 *  TCSERR_INVALID_PARAM or TCSERR_NO_CURRENT_CLIP. Reads the current clip
 *  without the lock: racy against searches on other threads. */
TCS_API unsigned tcsGetCurClip(CTimeCodeSpace* space, CClip* clip);

/** Replaces the current clip's entry by a lay of `clip` on the same channel.
 *  The old copy stays listed. 0, TCSERR_INVALID_PARAM,
 *  TCSERR_NO_CURRENT_CLIP, TCSERR_BAD_PARAMETER or TCSERR_ADD_REFUSED (the
 *  old clip is then laid on again). */
TCS_API unsigned tcsSetCurClip(CTimeCodeSpace* space, CClip* clip);

/** The source frame at `tc` of `channel` (frame within the material), with
 *  a TCS_FIND_NEAREST fallback search at `tc`. Stores the clip in *out (or
 *  null). Leaves the current clip alone. TCSERR_INVALID_HANDLE for null. */
TCS_API unsigned tcsTranslate(CTimeCodeSpace* space, unsigned searchFlags, unsigned tc, CClip** out,
                              unsigned channel);

/** Sets (or with a null callback clears) the delete notification. 0, or
 *  CLSERR_INVALID_HANDLE (reported) for a null space. */
TCS_API unsigned tcsSetDelCallback(CTimeCodeSpace* space, void* userData, TCSClipCallback callback);
/** Sets (or clears) the add notification; see tcsSetDelCallback. */
TCS_API unsigned tcsSetAddCallback(CTimeCodeSpace* space, void* userData, TCSClipCallback callback);
/** Does nothing; returns 0. */
TCS_API unsigned tcsSetChangeCallback(void);

/* ---- Walk and command record ---------------------------------------------- */

/** One step of a walk over video slots 0-3 and audio slots 32-47, with
 *  `mode` as the cursor. Returns the start of the clip event returned (and
 *  describes it in `mode`), or TCS_NOT_FOUND at the end. `out`, when not
 *  null, receives a copy of the clip. Neither `space` nor `mode` is checked. */
TCS_API unsigned tcsFindNextClip(CTimeCodeSpace* space, TCSMODE* mode, bool resetMasks, CClip* out);

/** Runs the command of a mode record: edits over masks, attribute gets and
 *  sets, walk steps, change time, backups. */
TCS_API unsigned tcsSetMode(CTimeCodeSpace* space, TCSMODE* mode);

/** Fills the default record: magic, size 4188, command 22 (no-op), masks and
 *  frames 0xFFFFFFFF, subCode 0x7FFFFFFF, text zero. (Extension.) */
TCS_API void tcsInitMode(TCSMODE* mode);

/* ---- Backups -------------------------------------------------------------- */

/** Number of consecutive backup generations of the associated file. */
TCS_API unsigned tcsGetNumberOfBackUpsAvailable(CTimeCodeSpace* space);
/** Restores a backup generation (1 = newest) over the associated file;
 *  `outPath` (4096 bytes) receives the restored backup's path. */
TCS_API unsigned tcsSetBackUpRestore(CTimeCodeSpace* space, unsigned generation, char* outPath);
/** Replaces the contents of the existing file `to` by those of `from`. */
TCS_API void CopyFileContents(char* to, char* from);

/* ---- EDL ------------------------------------------------------------------ */

/** Writes the timeline as an EDL (`options` may be null). */
TCS_API unsigned tcsWriteEdl(CTimeCodeSpace* space, const char* path, void* ignored,
                             const EDLOPTIONS* options);
/** Lays one line record on every channel it names. */
TCS_API unsigned _tcsAddEdlLine(CTimeCodeSpace* space, const QCLIP* line, uint64_t id);
/** Reports one clip of the timeline as a line record. */
TCS_API unsigned _tcsGetEdlLine(CTimeCodeSpace* space, QCLIP* line, void* ignored, int restart);
/** Reads a CMX 3600 EDL and lays its events (extension). */
TCS_API unsigned tcsReadEdl(CTimeCodeSpace* space, const char* path, const EDLOPTIONS* options);

/* ---- Error output ---------------------------------------------------------- */

/** Routes every error report to `handler` (null restores stderr). Process
 *  wide; safe to call from any thread. (Extension.) */
TCS_API void tcsSetErrorHandler(TCSErrorHandler handler, void* userData);

#ifdef __cplusplus
}
#endif

#endif /* TCSPACE_FUNCTIONS_H */
