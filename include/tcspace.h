/* tcspace — time code spaces for video disk recorders and playout servers.
 *
 * One include gives a host every public name of the library.
 *
 * Rules of the interface
 *
 *  1. Handles. A space is a `CTimeCodeSpace*` from tcsOpen; pass it back to
 *     every call and give it to tcsClose once per tcsOpen. The C functions
 *     check a handle only for null (tcsClose also against the registry): any
 *     other pointer is taken to be an open space.
 *  2. Pointers handed out, how long they stay valid, and what other threads
 *     may do meanwhile.
 *     - tcsFindClip and tcsTranslate store the space's own `CClip*`, not a
 *       copy: do not delete it. It stays valid only until that clip leaves
 *       the space's clip list (an overwrite, erase, delete or trim that
 *       covers it, a read into the space, tcsClose), and while another
 *       thread may edit the space it can be freed or changed at any moment
 *       after the call returns: read it only on the thread that makes all
 *       the space's edits, or use tcsFindClipCopy, which copies the whole
 *       record into a clip of the caller's under the lock. The result value
 *       of every search is always safe.
 *     - The same holds for `curClip`, the `clip` of a `CPlayClip` that
 *       CTimeCodeSpace::FindPlayClip or Translate fills, and for reading
 *       `lookups[k]->entries` or the clip list directly: do it only while
 *       no other thread edits, loads or empties the space.
 *     - tcsFindNextClip, tcsGetCurClip and tcsFindClipCopy copy into the
 *       caller's clip, which is the caller's from then on; the texts of a
 *       TCSCLIPINFO point into such a clip and live as long as it does.
 *     - A space handle stays valid until its last tcsClose.
 *     Clips a host constructs (or makes with tcsClipNew) are the host's.
 *     A playout thread that must answer within a frame calls
 *     tcsFindClipCopy or tcsFindClip (using only the result value): both
 *     wait only for the hold of the lock that is under way and for those of
 *     threads that came before (the lock serves waiters in order), and no
 *     call holds a space's lock for long (see 3).
 *  3. Locking. Each space has one re-entrant lock, fair between threads:
 *     waiting threads are served in the order they came. Searches hold it
 *     for the one lookup call; every edit and placement holds it from
 *     before its first change to after its last, so other threads see an
 *     edit over many channels not at all or whole. A ripple edit over
 *     channel masks (CTimeCodeSpace::ModifyRange with TCS_EDIT_RIPPLE, as
 *     tcsSetMode makes it) first reads what it will move without the lock,
 *     while edits on other threads wait for it and searches go on, and then
 *     holds the lock only to blank and to write the moves. Long work on a
 *     whole timeline (exports, reads) takes and releases the lock in short
 *     steps, so a search waits at most one step. Add and delete
 *     notifications run with the lock held, on the caller's thread; they may
 *     call back into the same space but must not wait for another thread
 *     that needs it. A notification may even close its space (tcsClose) or
 *     empty it (CTimeCodeSpace::Destroy): the call returns as usual, the
 *     space stays usable until the outermost call into it on that thread
 *     returns, and it is emptied (and, when closed, destroyed) then. After
 *     that a closed handle is as after any tcsClose.
 *     Not locked: the registry (serialise tcsOpen and tcsClose yourself), the
 *     current clip of a space (shared by all callers, read without the lock
 *     by tcsGetCurClip, tcsSetCurClip and tcsClipActive), the change stamp
 *     (atomic words, last writer wins), and the notification setters.
 *  4. Results. The C functions return unsigned 32-bit results: 0 or a value
 *     on success, TCS_NOT_FOUND when a search finds nothing (no failure),
 *     TCSERR_* codes on failure.
 *  5. Reports. Each failure is reported exactly once, as one line, through
 *     the error output (stderr, or the handler of tcsSetErrorHandler), in the
 *     form "TCSpace(0x...)" with its code, then returned.
 *  6. Allocation failures raise std::bad_alloc out of the C++ calls with every
 *     lock released. No exception ever leaves a C function: an allocation
 *     failure inside one is reported once as TCSERR_OUT_OF_MEMORY and that
 *     code returned (tcsOpen returns null; tcsSetBackUpRestore its failure
 *     value 0xFFFFFFFF, tcsGetNumberOfBackUpsAvailable 0; the functions
 *     without a result do nothing more), any other exception is reported as
 *     "TCSpace: FUNCTION failed: TEXT" and TCSERR_BAD_PARAMETER returned. The
 *     space is left sound: every frame of every channel shows what it
 *     showed before the call or what the call would have left there, except
 *     after a failed RebuildLookup, which may leave clips unlaid. A failure
 *     inside a C function that the library calls itself (tcsReadEdl laying
 *     lines) is reported once, by the outermost one.
 *
 * The editing layer (tcsEdit, undo and redo; tcspace/edit.h) has rules of
 * its own, listed at the top of that file.
 *
 * C hosts see the functions, records, constants and the callback type, with
 * CTimeCodeSpace and CClip as opaque types; the classes are C++ only.
 */
#ifndef TCSPACE_H
#define TCSPACE_H

#include "tcspace/defs.h"
#ifdef __cplusplus
#include "tcspace/classes.h"
#endif
#include "tcspace/edit.h"
#include "tcspace/functions.h"

#endif /* TCSPACE_H */
