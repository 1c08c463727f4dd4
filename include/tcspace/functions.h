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
 *  tied to `path` (may be null). Returns null only when an allocation failed
 *  (reported as TCSERR_OUT_OF_MEMORY; nothing is registered). A `path` of 4096 bytes
 *  or more opens the space untied and reports TCSERR_INVALID_PARAM once.
 *  `ignored` is not read. Close every open with tcsClose. */
TCS_API CTimeCodeSpace* tcsOpen(CTimeCodeSpace* space, const void* ignored, const char* path);

/** Drops one reference; the last one empties (one delete notification per
 *  clip) and destroys the space. 0, or TCSERR_INVALID_HANDLE (reported) for
 *  a pointer no entry holds while some space is open. Called from inside one
 *  of the space's own notifications, the last close unregisters the handle
 *  at once but empties and destroys the space only when the outermost call
 *  into it (on this thread) returns. */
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
 *  TCS_NOT_FOUND and leaves *out untouched. While other threads may edit
 *  the space, *out can be freed as soon as this returns: use only the
 *  result, or tcsFindClipCopy. Allocates nothing; safe on a playout
 *  thread. */
TCS_API unsigned tcsFindClip(CTimeCodeSpace* space, unsigned searchFlags, unsigned tc, CClip** out,
                             unsigned channel);

/** Searches exactly as tcsFindClip does (same flags, retry, result and
 *  current clip) and, under the same hold of the space's lock, copies the
 *  whole clip record found into the caller's `out` (every field, texts
 *  included, as CClip::SetClip; `out`'s own list links are left alone). On
 *  TCS_NOT_FOUND `out` is untouched. The copy is the caller's: it stays
 *  valid whatever other threads do to the space, which makes this the
 *  search to use while other threads edit, export or load the same space.
 *  TCS_NOT_FOUND for a null space (reported as for tcsFindClip);
 *  TCSERR_INVALID_PARAM (reported) for a null `out`; TCSERR_OUT_OF_MEMORY
 *  when copying a text failed (`out` is then as it was). The copy
 *  allocates only for the clip's texts. (Extension.) */
TCS_API unsigned tcsFindClipCopy(CTimeCodeSpace* space, unsigned searchFlags, unsigned tc,
                                 CClip* out, unsigned channel);

/** A new empty clip record that the caller owns, for C hosts (C++ hosts may
 *  construct CClip themselves); null when out of memory (reported). Free it
 *  with tcsClipFree. (Extension.) */
TCS_API CClip* tcsClipNew(void);
/** Frees a clip made by tcsClipNew (null is ignored). Never pass a clip of a
 *  space (the CClip* of tcsFindClip). (Extension.) */
TCS_API void tcsClipFree(CClip* clip);
/** Fills `info` with a view of `clip` (see TCSCLIPINFO). 0, or
 *  TCSERR_INVALID_PARAM (reported) when either is null. Reads the clip
 *  without any lock: use it on clips the caller owns. (Extension.) */
TCS_API unsigned tcsClipGetInfo(const CClip* clip, TCSCLIPINFO* info);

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

/** One step of a walk over video slots 0-3 and audio slots 32-47 in
 *  timeline order, with `mode` as the whole cursor (magic, size and command
 *  are not read). Returns the start of the clip event returned, or
 *  TCS_NOT_FOUND when the walk has ended (position, inPoint and outPoint are
 *  then 0xFFFFFFFF and the masks 0).
 *
 *  A step returns the earliest clip start at or after `position` on a
 *  channel not yet returned at that frame, and describes it: position = its
 *  start, inPoint/outPoint = its source in and in + length, text = its name,
 *  the masks = every channel where the same clip (equal length, source
 *  points and name, and equal reels where both clips have one) starts
 *  there, modeFlags gains TCS_MODE_FOUND_FLAGS.
 *  With `resetMasks` false the masks keep the channels returned before at
 *  that frame (the cursor's done sets); with true they name only this
 *  event's channels. A whole walk starts with position 0, inPoint 0,
 *  outPoint 0xFFFFFFFF and masks 0. `out`, when not null, receives a copy of
 *  the clip (the caller's clip; the caller keeps it).
 *
 *  Note: stepped exactly so, the walk can pass over a clip of a channel that
 *  stays in the done set while a longer clip elsewhere sets the step's limit
 *  (e.g. slot 0 [0,10) and [10,20), slot 1 [5,50), slot 2 [15,30): the clip
 *  at 10 is never returned). To visit every clip once, set the cursor's
 *  inPoint to 0 and outPoint to 1 after each step, as tcsWriteEdl does; the
 *  next step then returns the other clips at the same frame first and else
 *  the earliest later start on any channel.
 *
 *  Every walk ends. A clip that the searches cannot move past (one starting
 *  after TCS_TC_MAX, which they see at TCS_TC_MAX, or one whose end wraps
 *  past 2^32) is returned once, and its channel then offers nothing more; a
 *  step that would have to search past frame 0xFFFFFFFF ends the walk.
 *
 *  After a step the space's current clip holds a copy of the entry that the
 *  step's last successful channel search found, as if every search had
 *  copied its entry (the step copies that one entry only); a search that
 *  finds nothing clears tcsClipActive. A step holds the space's lock
 *  throughout, so edits by other threads fall between steps. Neither `space`
 *  nor `mode` is checked for null. */
TCS_API unsigned tcsFindNextClip(CTimeCodeSpace* space, TCSMODE* mode, bool resetMasks, CClip* out);

/** Runs the command of a mode record (fill it with tcsInitMode first).
 *  Checks, in order: a null `mode` gives TCSERR_INVALID_HANDLE (reported); a
 *  null `space` sets position to 0xFFFFFFFF and returns 0xFFFFFFFF; a record
 *  without TCS_MODE_MAGIC gives TCSERR_BAD_MODE_RECORD (reported).
 *
 *  Edits (TCS_CMD_INSERT, _ERASE, _DELETE, _TRIM) read a work copy of the
 *  first `size` bytes (0 means 56, written back; fields beyond `size` read
 *  as 0) and need TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT
 *  (the stretch is inPoint to outPoint, exclusive, on the channels of the
 *  masks; TCS_EDIT_RIPPLE in modeFlags moves later material). Special forms:
 *  command 7 with TCS_MODE_HAS_TEXT, a position, in or out bit and a name
 *  at text[9] inserts a clip (short name and comment at text[0], source
 *  inPoint-outPoint, placed at position or, with TCS_MODE_ALT_POSITION, at
 *  queryCode) through the add notification;
 *  command 8 with TCS_MODE_WHOLE erases every channel; command 10 shifts the
 *  clip starting at position to inPoint (TCS_MODE_HAS_POSITION), trims it
 *  to the source points inPoint/outPoint (in/out bits), or with
 *  TCS_EDIT_RIPPLE opens a gap from position to inPoint. Missing fields give
 *  TCSERR_BAD_PARAMETER (reported); otherwise 0, also when the space refuses
 *  the stretch (which it reports as TCSERR_BAD_RANGE).
 *
 *  Gets (TCS_CMD_GET, TCS_CMD_QUERY) and sets (TCS_CMD_SET) by queryCode:
 *  TCS_QUERY_NEXT / _NEXT_RESET step a walk (tcsFindNextClip; a get returns
 *  0xFFFFFFFF at the end, a set TCS_NOT_FOUND); TCS_QUERY_ATTRIBUTE reads or
 *  writes the subCode attribute (TCS_ATTR_*) of the clip at position on
 *  video channel 1, returning position (and setting position to 1) or
 *  TCS_NOT_FOUND; TCS_QUERY_CHANGE_TIME returns the last change time
 *  (inPoint = 1 when the associated file changed) or sets it to position;
 *  TCS_QUERY_BACKUP returns the number of backups or restores generation
 *  position (text receives the path). Any other query code returns
 *  0xFFFFFFFF. Texts read from the record never reach past its 4112-byte
 *  text area. Commands 0-2, 5, 6, 12, 13, 17-19 and 21 do nothing.
 *  No lock of its own: the operations it calls lock the space; attribute
 *  gets and sets read and change the clip under the space's lock. */
TCS_API unsigned tcsSetMode(CTimeCodeSpace* space, TCSMODE* mode);

/** Fills the default record: magic, size 4188, command 22 (no-op), masks and
 *  frames 0xFFFFFFFF, subCode 0x7FFFFFFF, text zero. (Extension.) */
TCS_API void tcsInitMode(TCSMODE* mode);

/* ---- Backups -------------------------------------------------------------- */

/** Number of backup generations of the associated file: backups
 *  "BASE.000.EXT", "BASE.001.EXT", ... beside it ("BASE.000" without an
 *  extension), counted from 000 up to the first number missing; 0 when the
 *  associated file does not exist. Takes no lock. */
TCS_API unsigned tcsGetNumberOfBackUpsAvailable(CTimeCodeSpace* space);
/** Restores backup generation `generation` (1 = file 000, the newest) over
 *  the associated file: the newer generations are deleted and the older ones
 *  renumbered from 000 in order. `outPath` (4096 bytes, may be null)
 *  receives the restored backup's path. Returns 0xFFFFFFFF, also after a
 *  successful restore (success shows in `outPath`); for a generation of 0 or
 *  above the count, or without an associated file, nothing is touched. When
 *  a newer generation cannot be deleted, the platform's error code is
 *  returned, "Can not delete file PATH" reported, and the restore goes on.
 *  When the associated file can be neither replaced nor overwritten, nothing
 *  is touched, `outPath` is not written and the error code is returned
 *  ("Can not replace file PATH" reported). No backup is ever lost to a
 *  failed copy or rename. Takes no lock. */
TCS_API unsigned tcsSetBackUpRestore(CTimeCodeSpace* space, unsigned generation, char* outPath);
/** Replaces the contents of the existing file `to` by those of the existing
 *  file `from` (the file keeps its name and ends exactly as long as `from`).
 *  Nothing happens when either file cannot be opened or `from` is empty.
 *  Reports nothing. */
TCS_API void CopyFileContents(char* to, char* from);

/* ---- EDL ------------------------------------------------------------------ */

/** Writes the timeline as an EDL through the EDL writer (CMX 3600 by
 *  default): one line per clip event of the walk of tcsFindNextClip, so only
 *  video slots 0-3 and audio slots 32-47 are written. `options` may be null
 *  (CMX 3600, 30 fps non-drop, optionWord 0); `ignored` is not read.
 *  Every export ends: a clip that the walk cannot move past (see
 *  tcsFindNextClip) is written once.
 *  Every frame the list would show of a walked clip (record and source
 *  points, the list's source points, the key's source points, the "M2"
 *  line's frame) must lie below 100 hours at the list's rate, as it is: the
 *  first clip with one that does not refuses the export before anything is
 *  written, with TCSERR_BAD_RANGE (reported, naming the clip). Texts longer
 *  than the line record's buffers reach the writer whole through
 *  EDLLINE.longTexts, and the default writer writes them whole.
 *
 *  Locking: without TCS_EDL_SNAPSHOT each walk step holds the space's lock
 *  only for itself, so edits by other threads may fall between two lines
 *  and the list need not match any one state of the timeline. With
 *  TCS_EDL_SNAPSHOT in options->optionWord the space is frozen from the
 *  first walk step to the last line written, so the list is one state of
 *  the timeline: edits on other threads (placements, mode-record edits,
 *  reads into the space, tcsSetCurClip, tcsClose) wait until the export is
 *  done, while searches and walks on other threads go on without waiting
 *  for it; the export itself holds the lock only for its last step.
 *  Before the first line every clip is checked with the space frozen the
 *  same way (edits on other threads wait for the check, searches do not):
 *  a clip whose frames need three-digit hours at the list's rate refuses
 *  the export with TCSERR_BAD_RANGE (reported once, naming the clip and its
 *  record in) before anything is written.
 *  The file at `path` is replaced only by a complete EDL: on any failure the
 *  old file stays as it was and no temporary file remains.
 *  options->reelWidth 0 lays the reel field out 8, 32 or 128 columns wide,
 *  the smallest that holds every reel of the walked clips (the options
 *  record edlOpen receives says 0 for 8); a reel longer than the field is
 *  cut in it and given whole in a "* TCS REEL:" comment. Each clip's markers are written as "*
 * LOC:" lines at their record timecodes, those of frames the clip no longer plays left out. 0 after
 * the export; 0xFFFFFFFF when the writer cannot open `path` or a line or the close fails (not
 * reported); TCSERR_INVALID_HANDLE (reported) for a null space, touching no file. */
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
 *  below it; 0 for all, 0xFFFFFFFF for none: after a line of slot 0), and
 *  is (TCS_NOT_FOUND, 0) after the end record; a call that finds the cursor
 *  there starts over. The cursor frame never passes the frame of the last
 *  line, so lines at the far end of the 32-bit range end too. The cursor is
 *  read and written under the space's lock.
 *  The space's current clip receives the reported clip; tcsClipActive is
 *  left as it was. `ignored` is not read. 0, or TCSERR_INVALID_PARAM
 *  (reported) for a null space or line. */
TCS_API unsigned _tcsGetEdlLine(CTimeCodeSpace* space, QCLIP* line, void* ignored, int restart);
/** Reads a CMX 3600 EDL (as tcsWriteEdl writes it, or another tool's) and
 *  lays each event as _tcsAddEdlLine does, with id = event index + 1; what
 *  the list says beyond the line record (speed, key, kept comment lines,
 *  its event number) goes into the clips' edl* fields. `options`
 *  may be null; its frameRate (0 = 30) and dropFrame set the timecode mode,
 *  which an FCM line of the file overrides. The whole file is read and
 *  parsed first: a file that cannot be read or parsed changes nothing.
 *  An event line that cannot be read (a bad timecode, an out point before
 *  its in point, an unknown transition) is skipped with its comments and
 *  reported as a note naming the line and why; with TCS_EDL_STRICT in
 *  options->optionWord it is an error instead. A list none of whose event
 *  lines can be read is an error either way (its first bad line). Black
 *  ("BL") events are clips of reel "BL"; "LOC:" lines become the clips'
 *  markers (CClip::markers).
 *  Results: 0; TCSERR_INVALID_HANDLE for a null space; TCSERR_BAD_PARAMETER
 *  for a null or empty path, an unknown options format or a file with an
 *  error; for a file that cannot be opened or read, the platform's last
 *  error code (errno). Each failure is reported once: "TCSpace(0x...)" for
 *  a null space or path, else "TCSpace: PATH:LINE: message" for an error on
 *  a line of the file and "TCSpace: PATH: message" otherwise; a file with no
 *  event and neither a TITLE: nor an FCM: line is "no EDL events". A path
 *  that names no regular file (a device such as /dev/zero, a pipe) or a
 *  file of more than TCS_READ_LIMIT_BYTES is refused before it is read, with
 *  TCSERR_BAD_PARAMETER and "TCSpace: PATH: not a regular file" or
 *  "TCSpace: PATH: larger than 1073741824 bytes". Every line the reader
 *  skips and every event it changes or drops is reported as a warning
 *  "TCSpace: PATH:LINE: note: text", and the result stays 0. (Extension.) */
TCS_API unsigned tcsReadEdl(CTimeCodeSpace* space, const char* path, const EDLOPTIONS* options);
/** tcsReadEdl that also fills `info` (when not null) with what the list
 *  says of itself: its title (the last TITLE: line), the rate it was read
 *  at (the options' frameRate, 0 = 30) and whether its timecode counts
 *  drop-frame (the last FCM: line, else the options' dropFrame; only at 30
 *  and 60 fps). `info` is zeroed first and filled only when the result is
 *  0. (Extension.) */
TCS_API unsigned tcsReadEdlEx(CTimeCodeSpace* space, const char* path, const EDLOPTIONS* options,
                              TCSLISTINFO* info);

/* ---- OpenTimelineIO ------------------------------------------------------- */

/** Writes the whole space as one OpenTimelineIO timeline (.otio, JSON):
 *  a Timeline.1 holding a Stack.1 with one Track.1 per slot that holds
 *  clips, in slot order, named V1-V32 (kind Video, slots 0-31), A1-A32
 *  (kind Audio, slots 32-63) and S64-S95 (kind Video, slots 64-95); the
 *  options' masks choose the slots (all 0: every slot). Each clip is a
 *  Clip.2 (source_range = source in and length, name = its name, the reel
 *  and comment lines under metadata "cmx_3600" as "reel" and "comments"),
 *  empty time a Gap.1, a clip's named transition a Transition.1 before it
 *  (in_offset 0, out_offset = its length), a clip's speed (CClip::edlSpeed)
 *  a LinearTimeWarp.1 effect (FreezeFrame.1 for speed 0) with the clip's
 *  source_range starting at its "M2" entry frame, its markers Marker.2
 *  objects, its "*ASC_SOP"/"*ASC_SAT" lines also metadata "cdl". Times are
 *  whole frames at the options' rate; the tracks start at startFrame (with
 *  TCS_OTIO_START_AT_FIRST at the earliest clip written), given as each
 *  track's source_range starting at minus that frame, as OpenTimelineIO's
 *  EDL reader gives a list's record start, with global_start_time 0. Where clips of a
 *  slot overlap, each is written as far as it plays (up to the next start).
 *  Bytes of a text that are not UTF-8 are written as U+FFFD (JSON strings
 *  are UTF-8). The file is one state of the timeline: the space is frozen
 *  while it is read and written (edits on other threads wait; searches and
 *  walks do not, and the lock is not held). The text is streamed into a
 *  temporary file beside `path` as it is made, flushed and renamed over
 *  `path`, so `path` is replaced only by a complete file; on any failure
 *  the old file stays as it was and no temporary file remains.
 *  Results: 0; TCSERR_INVALID_HANDLE for a null space; TCSERR_BAD_PARAMETER
 *  for a null or empty path, bad options or a clip before the start frame;
 *  TCSERR_OUT_OF_MEMORY when an allocation failed; for a file that cannot
 *  be written, the platform's error code (errno). Each failure is reported
 *  once ("TCSpace(0x...)" for a null space or path or a failed allocation,
 *  else "TCSpace: PATH: message"). (Extension.) */
TCS_API unsigned tcsWriteOtio(CTimeCodeSpace* space, const char* path,
                              const TCSOTIOOPTIONS* options);
/** Reads an OpenTimelineIO timeline (.otio, JSON) and lays every clip of
 *  its tracks on the slot its track names (by the metadata tcsWriteOtio
 *  writes, else by the name V1-V32, A1-A32, S64-S95, "V" for V1, else the
 *  next free slot of the track's kind), by overwrite, at the timeline's
 *  global_start_time (without one, the options' startFrame) plus its place
 *  in the track; a track's source_range starting before 0 places its
 *  content from minus that start (OpenTimelineIO's EDL reader gives a
 *  list's record start so). Nested Stacks and Tracks
 *  are flattened onto the channel of the track holding them; a Transition
 *  becomes the transition at the start of the clip after it; markers are
 *  the clip's markers (CClip::markers), metadata "cdl" its "*ASC_SOP" and
 *  "*ASC_SAT" kept lines; a clip's LinearTimeWarp and FreezeFrame
 *  effects are its speed (CClip::edlSpeed, as an EDL's "M2" line). Unknown
 *  schemas are skipped and other effects ignored, each with a note
 *  ("TCSpace: PATH: note: ...", reported after a successful read, at most
 *  100 one by one; with TCS_OTIO_STRICT a note is
 *  an error). Clip ids come from the metadata tcsWriteOtio writes, else
 *  they count the clips from 1. Times at
 *  another rate than the options' are rescaled when that gives whole
 *  frames. The whole file is read and checked first: a file with an error
 *  changes nothing.
 *  Results: 0 (also when the add notification refuses a clip, reported as
 *  for tcsAddClip); TCSERR_INVALID_HANDLE for a null space;
 *  TCSERR_BAD_PARAMETER for a null or empty path, bad options, a file that
 *  is not a regular file, is larger than TCS_READ_LIMIT_BYTES, is not JSON
 *  or not a timeline, a schema version it does not know, a negative or
 *  fractional time, a rate of 0, two items overlapping on one channel or a
 *  timeline reaching past TCS_TC_MAX, each reported once naming the item
 *  ("TCSpace: PATH: V1 item 3: negative duration"); TCSERR_OUT_OF_MEMORY
 *  when an allocation failed; for a file that cannot be opened or read, the
 *  platform's error code (errno). (Extension.) */
TCS_API unsigned tcsReadOtio(CTimeCodeSpace* space, const char* path,
                             const TCSOTIOOPTIONS* options);
/** tcsReadOtio that also fills `info` (when not null) with what the file
 *  says of itself: the timeline's name, the drop-frame flag of the
 *  metadata tcsWriteOtio writes (else that of the options' rate), and the
 *  rate its times were read at: with TCS_OTIO_FILE_RATE in the options'
 *  flags, the rate of the file's first time (a preset within a rounding,
 *  else a whole rate; a file with another rate is refused), which every
 *  other time is rescaled to; else the options' rate. `info` is zeroed
 *  first and filled only when the result is 0. (Extension.) */
TCS_API unsigned tcsReadOtioEx(CTimeCodeSpace* space, const char* path,
                               const TCSOTIOOPTIONS* options, TCSLISTINFO* info);

/* ---- Error output ---------------------------------------------------------- */

/** Routes every error report to `handler` (null restores stderr). Process
 *  wide; safe to call from any thread. (Extension.) */
TCS_API void tcsSetErrorHandler(TCSErrorHandler handler, void* userData);

#ifdef __cplusplus
}
#endif

#endif /* TCSPACE_FUNCTIONS_H */
