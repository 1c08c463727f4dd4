/* tcspace: the editing layer (extension). Include <tcspace.h> rather than
 * this file.
 *
 * The verbs an editor knows (lift, extract, gap, overwrite, splice, trims,
 * roll, slip, slide, move), each checked before it is kept, with a report of
 * what it changed and an undo history.
 *
 * Rules of the editing layer
 *
 *  1. One edit is one TCSEDIT record given to tcsEdit. Fill the record with
 *     tcsInitEdit first, then set the verb and its arguments. The record is
 *     only read; the texts it points at are copied.
 *  2. Channels. Edits work on the channels of the clip walk: V1-V4 (video
 *     bits 0-3) and A1-A16 (audio bits 0-15). Without TCS_EDITF_CHANNELS the
 *     layer chooses them as an editor would:
 *       - a verb that names a clip (trim-in, trim-out, roll, slip, slide,
 *         move) works on the clip under AT on the first walk channel that has
 *         one (V1 first, then V2 ... A16) and on every channel of that clip's
 *         own event: the channels that the walk describes with it (same
 *         start, length, source points, name and reel);
 *       - overwrite and splice lay the new clip on V1, A1 and A2;
 *       - lift works on every walk channel;
 *       - the edits that move later material (extract, gap, splice, and trims
 *         with TCS_EDITF_RIPPLE) move it on every walk channel that holds
 *         material after the edit point, so that sync holds. Extract and gap
 *         remove or open the stretch on those channels; splice and the ripple
 *         trims open a gap there, splitting a clip that spans the point, or
 *         take the stretch out of them.
 *     With TCS_EDITF_CHANNELS the edit works on and moves exactly the named
 *     channels. When that leaves part of an event behind (some of the
 *     channels the walk describes together end up showing their material at
 *     a different sync), the report carries a note "A1,A2 of #12 'Name' lose
 *     sync with V1 by 150 frames"; with TCS_EDITF_STRICT such an edit is
 *     refused instead.
 *  3. Checks. An edit that would remove material it does not name, leave two
 *     clips of a channel overlapping, show source frames before 0, push
 *     material past TCS_TC_MAX or change nothing is refused: the result is
 *     TCSERR_EDIT_REFUSED and the timeline is left exactly as it was. Clips
 *     are followed by identity (the space's own clip records), not by reel or
 *     name: a trim that would lay over a neighbour of the same reel is
 *     refused like any other, and a clip that only moved is reported as
 *     moved.
 *  4. Reports. Give tcsEdit (and tcsEditUndo, tcsEditRedo) a
 *     TCSEDITREPORT** to receive the report of the call, also of a refused
 *     or failed one; free it with tcsFreeEditReport. Its changes are read
 *     through tcsEditReportChange as TCSEDITCHANGE records (one per channel
 *     and clip, in channel order), its notes through tcsEditReportNote and
 *     the text of a refusal through tcsEditReportMessage. The report is the
 *     caller's and stays valid whatever happens to the space.
 *  5. Failures. A refusal (TCSERR_EDIT_REFUSED) and a bad argument
 *     (TCSERR_BAD_PARAMETER) are reported once through the error output as
 *     "TCSpace: refused: TEXT" and "TCSpace: TEXT"; TCSERR_INVALID_HANDLE
 *     (null space or record) as "TCSpace(0x...)". Either way nothing
 *     changed.
 *  6. Locking. Each verb, undo and redo holds the space's lock from its
 *     first look at the timeline to its last change: other threads see the
 *     edit not at all or whole. Add and delete notifications run as for the
 *     calls the verb is made of; a dry run and a refused edit make and then
 *     take back their changes with the notifications switched off, and leave
 *     the space's change stamp as it was.
 *  7. History. Every edit kept by tcsEdit (not a dry run, not a refused one)
 *     is recorded in the space's history: tcsEditUndo restores exactly the
 *     timeline before it (every channel's entries and clip records, names
 *     and list texts included; a clip brought back is a new record with the
 *     old contents, appended to the clip list), tcsEditRedo the one after.
 *     The history holds only what each edit changed, so undo and redo cost
 *     the size of the change, not of the timeline. Its limit is 100 edits
 *     unless tcsSetEditHistoryLimit says otherwise; the oldest edits are
 *     dropped beyond it. A new edit drops what could be redone.
 *     Any change made to the space by another call (tcsSetMode, tcsAddClip,
 *     tcsReadEdl, tcsReadOtio, _tcsAddEdlLine, the class methods that go
 *     through the space, any thread) ENDS the history: the next call of the
 *     editing layer finds it empty. Searches, walks and exports change
 *     nothing and leave it. Edits made directly on a CTCLookup (bypassing
 *     the space) are not seen: do not mix them with the history.
 */
#ifndef TCSPACE_EDIT_H
#define TCSPACE_EDIT_H

#include "defs.h"

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#else
#include <stddef.h>
#include <stdint.h>
#endif

/* ---- Verbs, flags and results ---------------------------------------------- */

#define TCS_VERB_LIFT 1      /**< lift IN OUT: remove IN..OUT, leave a gap */
#define TCS_VERB_EXTRACT 2   /**< extract IN OUT: remove IN..OUT, close the gap */
#define TCS_VERB_GAP 3       /**< gap IN OUT: open OUT-IN frames of gap at IN */
#define TCS_VERB_OVERWRITE 4 /**< overwrite AT REEL SRCIN SRCOUT: lay new material */
#define TCS_VERB_SPLICE 5    /**< splice AT REEL SRCIN SRCOUT: insert it */
#define TCS_VERB_TRIM_IN 6   /**< trim-in AT NEWIN: move the head of the clip */
#define TCS_VERB_TRIM_OUT 7  /**< trim-out AT NEWOUT: move its tail (exclusive) */
#define TCS_VERB_ROLL 8      /**< roll AT NEWCUT: move a cut between touching clips */
#define TCS_VERB_SLIP 9      /**< slip AT FRAMES: show other source frames in place */
#define TCS_VERB_SLIDE 10    /**< slide AT FRAMES: move the clip, neighbours follow */
#define TCS_VERB_MOVE 11     /**< move AT NEWSTART: move the clip */

#define TCS_EDITF_CHANNELS 0x1u  /**< videoMask/audioMask name the channels */
#define TCS_EDITF_RIPPLE 0x2u    /**< trims: later material follows the edge */
#define TCS_EDITF_OVERWRITE 0x4u /**< move: lay the clip over what is there */
#define TCS_EDITF_DRY_RUN 0x8u   /**< report what would change, change nothing */
#define TCS_EDITF_STRICT 0x10u   /**< refuse an edit that would carry a note */

/** The edit was refused: it would not do what it says (the report's message
 *  says why). Nothing changed. (Extension.) */
#define TCSERR_EDIT_REFUSED 0xa808f021u

#define TCS_EDIT_RECORD_SIZE 128u /**< sizeof(TCSEDIT) */

/** One edit. Frames are record frames of the timeline (0 to TCS_TC_MAX),
 *  ends exclusive.
 *    lift, extract, gap:  at = IN, to = OUT
 *    overwrite, splice:   at = AT, reel, srcIn, srcOut (exclusive), name
 *    trim-in:             at = a frame inside the clip, to = NEWIN
 *    trim-out:            at = a frame inside the clip, to = NEWOUT
 *    roll:                at = the first frame after the cut or the last
 *                         before it, to = NEWCUT
 *    slip, slide:         at = a frame inside the clip, frames = FRAMES
 *    move:                at = a frame inside the clip, to = NEWSTART
 *  `fps` and `dropFrame` only choose how the report's texts write frames:
 *  as timecode at that rate (24, 25, 30 ...), or as frame numbers when fps
 *  is 0. */
typedef struct TCSEDIT {
  uint32_t size;         /**< TCS_EDIT_RECORD_SIZE (tcsInitEdit sets it) */
  uint32_t verb;         /**< TCS_VERB_* */
  uint32_t flags;        /**< TCS_EDITF_* */
  uint32_t videoMask;    /**< with TCS_EDITF_CHANNELS: bit k names V(k+1), k < 4 */
  uint32_t audioMask;    /**< with TCS_EDITF_CHANNELS: bit k names A(k+1), k < 16 */
  uint32_t at;           /**< IN or AT */
  uint32_t to;           /**< OUT, NEWIN, NEWOUT, NEWCUT or NEWSTART */
  int32_t frames;        /**< FRAMES of slip and slide (may be negative) */
  uint32_t srcIn;        /**< overwrite, splice: first source frame */
  uint32_t srcOut;       /**< overwrite, splice: source end (exclusive) */
  uint32_t fps;          /**< frames per second of the texts; 0: frame numbers */
  uint32_t dropFrame;    /**< nonzero: drop-frame timecode in the texts */
  const char* reel;      /**< overwrite, splice: the reel (required) */
  const char* name;      /**< overwrite, splice: the clip's name (may be null) */
  uint32_t reserved[16]; /**< zero */
} TCSEDIT;

/* Layout (LP64): the fields at fixed offsets, 128 bytes in all. */
TCS_STATIC_ASSERT(sizeof(void*) != 8 || sizeof(TCSEDIT) == TCS_EDIT_RECORD_SIZE, "TCSEDIT size");
TCS_STATIC_ASSERT(offsetof(TCSEDIT, verb) == 4 && offsetof(TCSEDIT, at) == 20 &&
                      offsetof(TCSEDIT, frames) == 28 && offsetof(TCSEDIT, dropFrame) == 44 &&
                      offsetof(TCSEDIT, reel) == 48,
                  "TCSEDIT field offsets");

/** The report of one call of the editing layer (opaque). */
typedef struct TCSEDITREPORT TCSEDITREPORT;

/* What happened to one clip on one channel (TCSEDITCHANGE.kind). */
#define TCS_CHANGE_SPLIT 1    /**< now shown as two or more pieces */
#define TCS_CHANGE_CUT 2      /**< shorter, the rest in sync */
#define TCS_CHANGE_EXTENDED 3 /**< longer, the rest in sync */
#define TCS_CHANGE_TRIMMED 4  /**< its head moved against its source */
#define TCS_CHANGE_SLIPPED 5  /**< same place, other source frames */
#define TCS_CHANGE_MOVED 6    /**< same material, other place */
#define TCS_CHANGE_REMOVED 7  /**< no longer on the channel */
#define TCS_CHANGE_ADDED 8    /**< new on the channel */

/** A stretch of one channel showing one clip: record frames start..end
 *  (end exclusive), source frame srcIn at start. */
typedef struct TCSEDITPIECE {
  uint32_t start;
  uint32_t end;
  uint32_t srcIn;
  uint32_t reserved;
} TCSEDITPIECE;

/** One change of a report. Every pointer is owned by the report. */
typedef struct TCSEDITCHANGE {
  uint32_t kind;           /**< TCS_CHANGE_* */
  uint32_t channel;        /**< the library's slot: 0-3 video, 32-47 audio */
  const char* kindName;    /**< "split", "cut", ... "added" */
  const char* channelName; /**< "V1" ... "A16" */
  uint32_t event;          /**< the list's event number of the clip; 0: none */
  uint32_t reserved;
  uint64_t id;          /**< the clip's id (CClip::id) */
  const char* name;     /**< the clip's name ("" when none) */
  const char* reel;     /**< the clip's reel ("" when none) */
  int64_t frames;       /**< moved: record frames; slipped: source frames */
  uint32_t beforeCount; /**< pieces before the edit (0 for added) */
  uint32_t afterCount;  /**< pieces after it (0 for removed) */
  const TCSEDITPIECE* before;
  const TCSEDITPIECE* after;
} TCSEDITCHANGE;

TCS_STATIC_ASSERT(sizeof(TCSEDITPIECE) == 16, "TCSEDITPIECE size");
TCS_STATIC_ASSERT(sizeof(void*) != 8 ||
                      (sizeof(TCSEDITCHANGE) == 88 && offsetof(TCSEDITCHANGE, id) == 32 &&
                       offsetof(TCSEDITCHANGE, frames) == 56 &&
                       offsetof(TCSEDITCHANGE, before) == 72),
                  "TCSEDITCHANGE layout");

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Edits ------------------------------------------------------------------ */

/** Fills the empty edit record: size TCS_EDIT_RECORD_SIZE, everything else
 *  zero (no verb). (Extension.) */
TCS_API void tcsInitEdit(TCSEDIT* edit);

/** Makes the edit of `edit` on `space` (rules 1-7 above). With
 *  TCS_EDITF_DRY_RUN nothing is kept and the report says what would change.
 *  `report` may be null; otherwise *report receives a new report (also on a
 *  refusal or a bad argument; null only for TCSERR_INVALID_HANDLE or when
 *  it could not be made). Results: 0; TCSERR_EDIT_REFUSED;
 *  TCSERR_BAD_PARAMETER (unknown verb, wrong size, arguments out of order,
 *  channels outside the walk, flags that do not go with the verb);
 *  TCSERR_INVALID_HANDLE (null space or record); TCSERR_ADD_REFUSED when the
 *  add notification refused a clip the edit lays (nothing kept);
 *  TCSERR_OUT_OF_MEMORY. (Extension.) */
TCS_API unsigned tcsEdit(CTimeCodeSpace* space, const TCSEDIT* edit, TCSEDITREPORT** report);

/** Takes back the last edit kept by tcsEdit: the timeline is exactly as
 *  before it. 0; TCS_NOT_FOUND (no failure, not reported) when there is
 *  nothing to undo; TCSERR_INVALID_HANDLE; TCSERR_ADD_REFUSED when the add
 *  notification refused a clip being brought back (nothing changed, the
 *  history kept). `report` as for tcsEdit: its changes are those of the
 *  undo. (Extension.) */
TCS_API unsigned tcsEditUndo(CTimeCodeSpace* space, TCSEDITREPORT** report);

/** Makes the last undone edit again: the timeline is exactly as after it.
 *  Results as tcsEditUndo. (Extension.) */
TCS_API unsigned tcsEditRedo(CTimeCodeSpace* space, TCSEDITREPORT** report);

/** Sets how many edits the history keeps (0: none; the history is emptied),
 *  dropping the oldest beyond it. 0 or TCSERR_INVALID_HANDLE. (Extension.) */
TCS_API unsigned tcsSetEditHistoryLimit(CTimeCodeSpace* space, unsigned limit);

/** The edits that tcsEditUndo and tcsEditRedo can take back and make again
 *  now (either pointer may be null). A change by another call since the
 *  last edit counts as the end of the history: both are then 0. 0 or
 *  TCSERR_INVALID_HANDLE. (Extension.) */
TCS_API unsigned tcsGetEditHistory(CTimeCodeSpace* space, unsigned* undoCount, unsigned* redoCount);

/** Empties the history. 0 or TCSERR_INVALID_HANDLE. (Extension.) */
TCS_API unsigned tcsClearEditHistory(CTimeCodeSpace* space);

/* ---- Reports ---------------------------------------------------------------- */

/** The result code of the call that made the report. (Extension.) */
TCS_API unsigned tcsEditReportResult(const TCSEDITREPORT* report);
/** The edit as text ("trim-out 01:00:30:00 01:00:38:00 --ripple", "undo
 *  ..."); never null. (Extension.) */
TCS_API const char* tcsEditReportEdit(const TCSEDITREPORT* report);
/** Why the call was refused or failed; "" when it succeeded. (Extension.) */
TCS_API const char* tcsEditReportMessage(const TCSEDITREPORT* report);
/** Nonzero when the report is of a dry run. (Extension.) */
TCS_API unsigned tcsEditReportDryRun(const TCSEDITREPORT* report);
/** The number of changes. (Extension.) */
TCS_API unsigned tcsEditReportChangeCount(const TCSEDITREPORT* report);
/** Change `index` (0-based), or null past the last. Valid while the report
 *  is. (Extension.) */
TCS_API const TCSEDITCHANGE* tcsEditReportChange(const TCSEDITREPORT* report, unsigned index);
/** The number of notes (lanes that lose sync, for instance). (Extension.) */
TCS_API unsigned tcsEditReportNoteCount(const TCSEDITREPORT* report);
/** Note `index` as one line of text, or null past the last. (Extension.) */
TCS_API const char* tcsEditReportNote(const TCSEDITREPORT* report, unsigned index);
/** Frees a report (null is ignored). (Extension.) */
TCS_API void tcsFreeEditReport(TCSEDITREPORT* report);

#ifdef __cplusplus
}  // extern "C"

/* ---- C++: the same calls with the report as values ------------------------ */

/// One piece of a change, as TCSEDITPIECE.
struct CEditPiece {
  unsigned start = 0, end = 0, srcIn = 0;
};

/// One change, as TCSEDITCHANGE with owned texts.
struct CEditChange {
  unsigned kind = 0;
  std::string kindName;     ///< "split", "cut", ... "added"
  unsigned channel = 0;     ///< slot 0-3, 32-47
  std::string channelName;  ///< "V1" ... "A16"
  unsigned event = 0;
  uint64_t id = 0;
  std::string name, reel;
  long long frames = 0;
  std::vector<CEditPiece> before, after;
};

/// What one call of the editing layer did.
struct CEditResult {
  unsigned result = 0;  ///< 0, TCS_NOT_FOUND (nothing to undo), TCSERR_*
  std::string edit;     ///< the edit as text
  std::string message;  ///< why it was refused or failed; empty on success
  bool dryRun = false;
  std::vector<CEditChange> changes;
  std::vector<std::string> notes;
};

/// The editing layer for one space, in C++ terms. Holds no state of its
/// own: the history belongs to the space. Never throws from the calls
/// (std::bad_alloc aside, while copying a report).
class CSpaceEditor {
 public:
  explicit CSpaceEditor(CTimeCodeSpace* space) : space_(space) {}

  CEditResult Edit(const TCSEDIT& edit) const {
    TCSEDITREPORT* report = nullptr;
    const unsigned r = tcsEdit(space_, &edit, &report);
    return Take(r, report);
  }
  CEditResult Undo() const {
    TCSEDITREPORT* report = nullptr;
    const unsigned r = tcsEditUndo(space_, &report);
    return Take(r, report);
  }
  CEditResult Redo() const {
    TCSEDITREPORT* report = nullptr;
    const unsigned r = tcsEditRedo(space_, &report);
    return Take(r, report);
  }
  void SetHistoryLimit(unsigned limit) const { tcsSetEditHistoryLimit(space_, limit); }
  unsigned UndoCount() const {
    unsigned n = 0;
    tcsGetEditHistory(space_, &n, nullptr);
    return n;
  }
  unsigned RedoCount() const {
    unsigned n = 0;
    tcsGetEditHistory(space_, nullptr, &n);
    return n;
  }
  void ClearHistory() const { tcsClearEditHistory(space_); }

  /// A report as values (the report itself is left to its owner).
  static CEditResult Read(unsigned result, const TCSEDITREPORT* report) {
    CEditResult out;
    out.result = result;
    if (!report) return out;
    out.edit = tcsEditReportEdit(report);
    out.message = tcsEditReportMessage(report);
    out.dryRun = tcsEditReportDryRun(report) != 0;
    const unsigned count = tcsEditReportChangeCount(report);
    out.changes.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      const TCSEDITCHANGE* c = tcsEditReportChange(report, i);
      CEditChange change;
      change.kind = c->kind;
      change.kindName = c->kindName;
      change.channel = c->channel;
      change.channelName = c->channelName;
      change.event = c->event;
      change.id = c->id;
      change.name = c->name;
      change.reel = c->reel;
      change.frames = c->frames;
      for (uint32_t k = 0; k < c->beforeCount; ++k)
        change.before.push_back({c->before[k].start, c->before[k].end, c->before[k].srcIn});
      for (uint32_t k = 0; k < c->afterCount; ++k)
        change.after.push_back({c->after[k].start, c->after[k].end, c->after[k].srcIn});
      out.changes.push_back(std::move(change));
    }
    for (unsigned i = 0, n = tcsEditReportNoteCount(report); i < n; ++i)
      out.notes.emplace_back(tcsEditReportNote(report, i));
    return out;
  }

 private:
  static CEditResult Take(unsigned result, TCSEDITREPORT* report) {
    struct Free {
      TCSEDITREPORT* r;
      ~Free() { tcsFreeEditReport(r); }
    } owner{report};
    return Read(result, report);
  }

  CTimeCodeSpace* space_;
};

#endif /* __cplusplus */

#endif /* TCSPACE_EDIT_H */
