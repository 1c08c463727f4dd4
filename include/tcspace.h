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
 *  2. Clips handed out. The `CClip*` that tcsFindClip and tcsTranslate store
 *     is the space's own copy, not the caller's: do not delete or keep it
 *     beyond the clip's life; it stays valid until that clip leaves the
 *     space's clip list (an overwrite, erase or delete that covers it, or
 *     tcsClose). Clips a host constructs are the host's.
 *  3. Locking. Each space has one re-entrant lock. Searches hold it for the
 *     one lookup call; every edit and placement holds it from before its
 *     first change to after its last, so other threads see an edit over many
 *     channels not at all or whole. Add and delete notifications run with the
 *     lock held, on the caller's thread; they may call back into the same
 *     space but must not wait for another thread that needs it. A
 *     notification may even close its space (tcsClose) or empty it
 *     (CTimeCodeSpace::Destroy): the call returns as usual, the space stays
 *     usable until the outermost call into it on that thread returns, and it
 *     is emptied (and, when closed, destroyed) then. After that a closed
 *     handle is as after any tcsClose.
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
