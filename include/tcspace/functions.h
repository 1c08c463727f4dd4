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

/** Writes the timeline as an EDL through the EDL writer (CMX 3600 by
 *  default): one line per clip event of the walk of tcsFindNextClip, so only
 *  video slots 0-3 and audio slots 32-47 are written. `options` may be null
 *  (CMX 3600, 30 fps non-drop, optionWord 0); `ignored` is not read.
 *  The file at `path` is replaced only by a complete EDL: on any failure the
 *  old file stays as it was and no temporary file remains.
 *  0 after the export; 0xFFFFFFFF when the writer cannot open `path` or a
 *  line or the close fails (not reported); TCSERR_INVALID_HANDLE (reported)
 *  for a null space, touching no file. */
TCS_API unsigned tcsWriteEdl(CTimeCodeSpace* space, const char* path, void* ignored,
                             const EDLOPTIONS* options);
/** Lays one line record, by overwrite, on every video channel of videoMask,
 *  then on every audio channel of audioMask (slot 32 + k, as a copy with
 *  videoMask 0); thirdMask is not used. The clip starts at recIn (at most
 *  TCS_TC_MAX), is srcOut - srcIn long (a reversed pair gives that
 *  distance), gets the four texts, `id`, and the transition of effectType
 *  and effectDuration with its standard name. Returns 0, also when the add
 *  notification refuses a channel (reported once per refused channel);
 *  TCSERR_INVALID_PARAM (reported) for a null space or line. */
TCS_API unsigned _tcsAddEdlLine(CTimeCodeSpace* space, const QCLIP* line, uint64_t id);
/** Reports one clip of the timeline as a line record, or the end record.
 *  The record is zeroed except clipName and nameText, which the caller
 *  points at buffers of at least 10 and 4097 bytes (or null): srcIn, srcOut,
 *  recIn, recOut, the short name (up to 9 characters), the name (up to 4096)
 *  and one bit of videoMask, audioMask or thirdMask naming the clip's slot.
 *
 *  Order: successive calls report every entry of slots 0-95 exactly once,
 *  by start frame ascending and, at one start frame, by slot descending
 *  (a clip on slot 40 before one on slot 3), then one end record (all masks
 *  0, frames 0, empty names); the call after the end record starts over, as
 *  does any call with `restart` nonzero. The cursor lives in the space
 *  (edlCursorTc, edlCursorChannel): it stands after the line reported last,
 *  edlCursorChannel bounding the slots still to come at edlCursorTc (those
 *  below it; 0 for all), and is TCS_NOT_FOUND after the end record.
 *  The space's current clip receives the reported clip; tcsClipActive is
 *  left as it was. `ignored` is not read. 0, or TCSERR_INVALID_PARAM
 *  (reported) for a null space or line. */
TCS_API unsigned _tcsGetEdlLine(CTimeCodeSpace* space, QCLIP* line, void* ignored, int restart);
/** Reads a CMX 3600 EDL (as tcsWriteEdl writes it, or another tool's) and
 *  lays each event with _tcsAddEdlLine, with id = event index + 1. `options`
 *  may be null; its frameRate (0 = 30) and dropFrame set the timecode mode,
 *  which an FCM line of the file overrides. The whole file is read and
 *  parsed first: a file that cannot be read or parsed changes nothing.
 *  Results: 0; TCSERR_INVALID_HANDLE for a null space; TCSERR_BAD_PARAMETER
 *  for a null or empty path, an unknown options format or a file with an
 *  error; for a file that cannot be opened or read, the platform's last
 *  error code (errno). Each failure is reported once: "TCSpace(0x...)" for
 *  a null space or path, else "TCSpace: PATH:LINE: message" for an error on
 *  a line of the file and "TCSpace: PATH: message" otherwise. (Extension.) */
TCS_API unsigned tcsReadEdl(CTimeCodeSpace* space, const char* path, const EDLOPTIONS* options);

/* ---- Error output ---------------------------------------------------------- */

/** Routes every error report to `handler` (null restores stderr). Process
 *  wide; safe to call from any thread. (Extension.) */
TCS_API void tcsSetErrorHandler(TCSErrorHandler handler, void* userData);

#ifdef __cplusplus
}
#endif

#endif /* TCSPACE_FUNCTIONS_H */
