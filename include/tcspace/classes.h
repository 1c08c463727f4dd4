// tcspace: the exported classes (C++ only). Include <tcspace.h> rather than
// this file.
#ifndef TCSPACE_CLASSES_H
#define TCSPACE_CLASSES_H

#ifndef __cplusplus
#error "tcspace/classes.h is C++ only"
#endif

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

#include "defs.h"

/// The editing layer's undo history of a space (defined by the layer).
struct TCSEditHistory;

/// A stretch of the timeline and the transition with which it begins.
/// The stretch covers `start` to `start + length - 1`; its end is
/// `start + length` (32-bit arithmetic). Copying copies all five fields.
class TCS_API CTCRange {
 public:
  unsigned start;           ///< first frame
  unsigned length;          ///< number of frames; TCS_TC_MAX = open-ended
  unsigned effectType;      ///< transition (wipe) code; 0 when none
  unsigned effectDuration;  ///< transition length in frames
  char effectName[4096];    ///< zero-terminated transition name

  /// The empty range: start, length and transition all zero.
  CTCRange();
  /// A range from a start and a length alone (no transition); the values
  /// are stored as given.
  CTCRange(unsigned start, unsigned length);
  CTCRange(const CTCRange& other);             ///< copies all five fields
  CTCRange& operator=(const CTCRange& other);  ///< copies all five fields
  virtual ~CTCRange();

  /// Sets the transition: stores `type`; `duration` 0xFFFFFFFF keeps the
  /// stored length (20 when that is 0 or 0xFFFFFFFF). A non-empty `newName`
  /// (unless `type` is 0xFFFFFFFF) becomes the name, cut at 4095 characters
  /// by writing a zero into the caller's string; otherwise the name is the
  /// standard name of `type`, or empty when the effective length is 0.
  void SetEffect(unsigned type, char* newName, unsigned duration);
  /// Delivers the transition; each pointer may be null. A name shorter than
  /// `len` is copied with its zero; a longer one is cut to exactly `len`
  /// bytes without a terminator.
  void GetEffect(unsigned* type, unsigned* duration, char* nameOut, long len) const;
};

/// The source part of a clip. The texts are owned by the CClip that
/// contains this part and are null or zero-terminated.
class TCS_API CClipSource {
 public:
  unsigned srcIn = 0;        ///< source frame shown at the range's first frame
  unsigned srcOut = 0;       ///< source end, exclusive: srcIn + length
  unsigned srcFirst = 0;     ///< source frame of the material's first frame
  unsigned srcLast = 0;      ///< source frame of the material's last frame
  unsigned videoMask = 0;    ///< bit k: plays on video channel k
  unsigned audioMask = 0;    ///< bit k: plays on audio channel k (slot 32 + k)
  char* clipName = nullptr;  ///< short clip name, at most 8 characters
  char* nameText = nullptr;  ///< the clip's name
  char* comment = nullptr;   ///< free comment
  char* reel = nullptr;      ///< reel name
};

/// One piece of source material placed on the timeline. `CTCRange` is its
/// range part, `CClipSource` its source part. A clip owns its texts.
/// A clip in a space's clip list (`space` not null) belongs to that space:
/// never delete it, and do not change its `id` or links; it stays valid until
/// it leaves the list.
class TCS_API CClip : public virtual CTCRange, public virtual CClipSource {
 public:
  uint64_t id = 0;                  ///< the caller's identifier of the source
  unsigned channel = 0;             ///< slot 0-95 on which the copy was laid
  CTimeCodeSpace* space = nullptr;  ///< the listing space; null when unlisted
  CClip* next = nullptr;            ///< next clip of the space's list
  CClip* prev = nullptr;            ///< previous clip of the space's list

  // What an EDL read from another system said beyond the fields above, kept
  // so that writing the clip back loses nothing. All zero (and null) for a
  // clip that came from no list. Copied by SetClip, reset by ClearClip.
  unsigned edlEvent = 0;  ///< event number the list gave; 0 when none
  /// Record length the list gave the event; 0 when the clip's own source
  /// points are what the list said (the usual case). Set for a speed change
  /// and for source points that do not span the record length.
  unsigned edlLength = 0;
  unsigned edlSrcIn = 0;      ///< source in the list gave (with edlLength)
  unsigned edlSrcOut = 0;     ///< source out the list gave (with edlLength)
  unsigned edlSrcBase = 0;    ///< srcIn at which edlSrcIn and edlSrcOut hold
  int edlSpeed = 0;           ///< "M2" speed in tenths of a frame per second
  unsigned edlSpeedRate = 0;  ///< frame rate the speed counts in; 0: no "M2"
  unsigned edlSpeedTc = 0;    ///< source frame of the "M2" line
  /// Key over this clip, which is the background: 'K' (key in), 'O' ("KO",
  /// key out) or 0 for none.
  unsigned edlKey = 0;
  unsigned edlKeyDuration = 0;  ///< length of the key's fade
  unsigned edlKeySrcIn = 0;     ///< the foreground's source in
  char* edlKeyReel = nullptr;   ///< the foreground's reel (owned; null: none)
  /// Lines the list gave with the event and that no field holds (comments
  /// such as "* LOC:" or "*ASC_SOP", "SPLIT:" lines), in order, each ending
  /// in '\n' (owned; null: none). Written back unchanged with the event.
  char* edlKept = nullptr;
  /// Markers on the clip (an EDL's "LOC:" lines, an .otio file's markers),
  /// one per line, each ending in '\n': the source frame marked (decimal;
  /// shown at start + frame - srcIn), a tab, the colour (OpenTimelineIO's
  /// names such as RED, YELLOW; may be empty), a tab and the text (owned;
  /// null: none). Copied with the clip: a piece of a cut clip shows and
  /// writes only the markers whose frames it still plays.
  char* markers = nullptr;

  /// The empty clip.
  CClip();
  /// A copy as SetClip makes it (not listed: space, next, prev null).
  CClip(const CClip& other);
  /// Makes this clip a copy as SetClip does (space, next, prev kept).
  CClip& operator=(const CClip& other);
  virtual ~CClip();

  /// Resets to the empty clip (texts freed; space, next, prev kept).
  void ClearClip();
  /// Makes this clip a copy of `from`: id, channel, the whole range part and
  /// the whole source part, texts copied. space, next and prev are kept.
  void SetClip(const CClip* from);
  /// Fills the source part from a line record: source points, masks and the
  /// four texts (null pointers give null texts). srcFirst becomes 0 and
  /// srcLast the last source frame the record names.
  void SetClip(const QCLIP* record);
  void SetReel(const char* text);      ///< stores a copy (null clears)
  void SetComment(const char* text);   ///< stores a copy (null clears)
  void SetName(const char* text);      ///< stores a copy as nameText
  void SetClipName(const char* text);  ///< stores a copy as clipName
  /// Copies `text` (null gives the empty text) into `dst`: at most `max`
  /// characters and a terminating zero, so `dst` needs `max + 1` bytes.
  void GetString(char* dst, const char* text, unsigned long max) const;

  /// Stores a copy of `text` as edlKept (null clears).
  void SetEdlKept(const char* text);
  /// Stores a copy of `text` as markers (null clears).
  void SetMarkers(const char* text);
  /// Stores a copy of `text` as edlKeyReel (null clears).
  void SetEdlKeyReel(const char* text);
  /// The source points an EDL event line gives this clip now, and the
  /// source frame of its "M2" line. A clip without edlLength gives its own
  /// srcIn and srcIn + length. Otherwise the list's points as read while
  /// the clip keeps its record length and head; after a cut or trim they
  /// follow the frames the head has lost (srcIn - edlSrcBase), at the speed.
  void GetListSource(unsigned* in, unsigned* out, unsigned* speedTc) const;
  /// The source frame shown at timeline frame `tc` (from `start`), at the
  /// clip's speed: a freeze shows one frame, 2x every other frame.
  unsigned SourceFrameAt(unsigned tc) const;
};

/// One entry of a channel lookup: a range and the clip that plays there.
class TCS_API CPlayClip : public CTCRange {
 public:
  CClip* clip;  ///< the clip shown (owned by the space); null when empty

  CPlayClip();
  CPlayClip(const CPlayClip&) = default;             ///< copies the range and clip
  CPlayClip& operator=(const CPlayClip&) = default;  ///< copies the range and clip
  ~CPlayClip() override;

  /// Copies the range part of `clip` (start, length, transition) and sets
  /// `clip`. `clip` must not be null.
  void Construct(CClip* clip);
};

/// Orders lookup entries by start (unsigned). Transparent: a search can
/// compare a plain frame without building an entry.
struct CPlayClipOrder {
  using is_transparent = void;  ///< allows searches by a plain frame
  /// Entry before entry.
  bool operator()(const CPlayClip& a, const CPlayClip& b) const { return a.start < b.start; }
  /// Entry before frame.
  bool operator()(const CPlayClip& a, unsigned b) const { return a.start < b; }
  /// Frame before entry.
  bool operator()(unsigned a, const CPlayClip& b) const { return a < b.start; }
};

/// One channel's ordered map of ranges.
///
/// Invariants:
///  1. `entries` is ordered by `start` (unsigned) and no two entries share a
///     start; entering a held start enters nothing.
///  2. Stretches may overlap: shifts, trims and ripple lays do not cut their
///     neighbours. Queries use the order by start alone: a frame shows the
///     last entry starting at or before it (its anchor) when that covers it.
///  3. Every entry names a clip of the owning space's clip list whose own
///     start and length equal the entry's.
/// Not locked itself: every call comes through the space with its lock held.
class TCS_API CTCLookup {
 public:
  /// The ordered set of entries.
  typedef std::set<CPlayClip, CPlayClipOrder> EntrySet;

  EntrySet entries;       ///< the ranges, ordered by start
  CTimeCodeSpace* space;  ///< the owning space (not owned)

  /// An empty lookup owned by `space` (may be null for a standalone lookup).
  explicit CTCLookup(CTimeCodeSpace* space);
  CTCLookup(const CTCLookup&) = delete;
  CTCLookup& operator=(const CTCLookup&) = delete;
  /// Hands the clip of each remaining entry, in start order, to the space
  /// for deletion (pausing 1 ms after each), then destroys the entries.
  virtual ~CTCLookup();

  // Queries: logarithmic, allocate nothing. "None" is entries.end().
  EntrySet::const_iterator find(unsigned tc) const;    ///< anchor entry if it covers tc
  EntrySet::const_iterator findle(unsigned tc) const;  ///< anchor entry
  EntrySet::const_iterator findge(unsigned tc) const;  ///< following entry
  /// Frame of `tc` within the clip's material, or TCS_NOT_FOUND. Fills `out`
  /// with the covering entry even when the result is TCS_NOT_FOUND.
  unsigned Translate(unsigned tc, CPlayClip& out) const;
  /// Searches by `searchFlags` (TCS_FIND_*, TCS_RESULT_*); on success copies
  /// the entry into `out` and returns the selected value, else
  /// TCS_NOT_FOUND with `out` untouched.
  unsigned FindPlayClip(unsigned searchFlags, unsigned tc, CPlayClip& out) const;
  /// Removes the last entry starting at or before entry.start; returns
  /// &entry, or null when there is none. No notification.
  CPlayClip* RemoveClip(CPlayClip& entry);
  void dbgDumpTree() const;  ///< does nothing

  // Primitives of every edit.
  void InsertPlayClip(const CPlayClip& entry);  ///< unique insert by start
  void ErasePlayClip(unsigned start);           ///< erase by exact start

  // Edits. The caller holds the space's lock and passes normalised ranges.

  /// Makes the stretch empty: covered ranges are removed (their clips
  /// deleted by the space), partly covered ones cut, a surrounding one split
  /// (the tail gets a new clip from the space; a refused tail stays empty).
  void BlankRange(const CTCRange& range);
  /// Lays `clip` (the space's own copy): by overwrite, or with
  /// TCS_EDIT_RIPPLE by moving later ranges out of the way first.
  void AddClip(CClip* clip, unsigned flags);
  /// Moves every range starting at or after range.start by length + 1.
  void InsertRange(const CTCRange& range);
  /// Blanks the stretch and moves later ranges `length` frames earlier.
  void DeleteRange(const CTCRange& range);
  /// Blank, insert or delete the stretch between two frames (either order)
  /// by the TCS_EDIT_* kind bits and TCS_EDIT_RIPPLE.
  void ModifyRange(unsigned inTc, unsigned outTc, unsigned flags);
  /// ShiftRange(start, newIn) when `shift` is nonzero, else a trim.
  void TrimRange(unsigned start, unsigned newIn, unsigned newOut, int shift);
  /// Re-cuts the range starting exactly at `start` to the source points
  /// `newIn`/`newOut`; its start moves as far as the in-point. Refused when
  /// the start would fall before 0 or onto another range's start.
  void TrimRange(unsigned start, unsigned newIn, unsigned newOut);
  /// Moves the range starting exactly at `start` to `newStart` (at most
  /// TCS_TC_MAX). Refused onto another range's start.
  void ShiftRange(unsigned start, unsigned newStart);
};

/// One timeline: the clip list, 96 channel lookups, the lock, notifications,
/// the associated file and the change stamp.
///
/// The lock guards the clip list, the lookups and `curClip`. It does not
/// guard `clipActive` (atomic), the change stamp fields (atomic, last writer
/// wins), the notification pairs (set them before using the space from
/// several threads) or `fileName`.
class TCS_API CTimeCodeSpace {
 public:
  CClip* clipHead = nullptr;                  ///< first listed clip
  CClip* clipTail = nullptr;                  ///< last listed clip
  CTCLookup* lookups[TCS_MAX_CHANNELS] = {};  ///< null until first use
  std::atomic<unsigned char> clipActive{0};   ///< curClip holds a find
  CPlayClip curClip;                          ///< result of the C searches
  unsigned edlCursorTc = 0;                   ///< EDL line reader frame
  unsigned edlCursorChannel = 0;              ///< EDL line reader first slot
  TCSClipCallback delCallback = nullptr;      ///< delete notification
  void* delUserData = nullptr;                ///< its user value
  TCSClipCallback addCallback = nullptr;      ///< add notification
  void* addUserData = nullptr;                ///< its user value
  TCSClipCallback changeCallback = nullptr;   ///< change notification
  void* changeUserData = nullptr;             ///< its user value
  QN_CRITICAL_SECTION lock;                   ///< re-entrant
  char fileName[4096] = {};                   ///< associated file
  std::atomic<uint64_t> fileTime{0};          ///< its stamped mtime
  std::atomic<unsigned> lastChangeMs{0};      ///< clock at last change
  std::atomic<unsigned> lastCheckMs{0};       ///< clock at last check

  CTimeCodeSpace();
  CTimeCodeSpace(const CTimeCodeSpace&) = delete;
  CTimeCodeSpace& operator=(const CTimeCodeSpace&) = delete;
  virtual ~CTimeCodeSpace();

  /// Removes every range and clip (one delete notification per clip).
  /// Called from inside a call into this space on the same thread (from a
  /// notification), it returns at once and the space is emptied when the
  /// outermost of those calls returns.
  void Destroy();
  /// Lists a copy of `clip` for `channel`; null when the add notification
  /// refuses. The first argument is not read.
  CClip* __AddClipToList(unsigned ignored, CClip* clip, unsigned channel);
  /// Unlinks and destroys a listed clip; returns the first clip left with
  /// the same id, else null. Ignores null and other spaces' clips.
  CClip* __DelClipFromList(CClip* clip);
  /// Removes the entry `clip` from the lookup of clip.clip's channel.
  CPlayClip* RemoveClip(CPlayClip& clip);
  /// CTCLookup::FindPlayClip on `channel` (96+ means slot 0) under the lock;
  /// TCS_NOT_FOUND when the slot has no lookup.
  unsigned FindPlayClip(unsigned flags, unsigned tc, CPlayClip& out, unsigned channel);
  /// CTCLookup::Translate on `channel` (96+ means slot 0) under the lock.
  unsigned Translate(unsigned tc, CPlayClip& out, unsigned channel);
  /// Empties every lookup; clips stay listed.
  void DestroyLookup();
  /// lastChangeMs after checking the associated file (at most every 10 s).
  unsigned GetLastChangeMs(unsigned* changed);
  /// Calls the add notification (0 when unset or when it throws).
  int AddClipCallback(CClip* clip);
  /// Calls the delete notification (0 when unset or when it throws).
  int DelClipCallback(CClip* clip);
  /// Calls the change notification (0 when unset or when it throws).
  int ChangeClipCallback(CClip* clip);

  /// Lists a copy of `clip` and lays it on `channel` (96+ means slot 0) by
  /// overwrite. Returns the copy, or null when refused.
  CClip* AddClip(unsigned ignored, CClip* clip, unsigned channel);
  /// Lays every listed clip again on emptied lookups.
  void RebuildLookup();

  // Edits over channel masks.
  /// Applies CTCLookup::ModifyRange to every named channel that has a
  /// lookup, under one hold of the lock. 0, or TCSERR_BAD_RANGE (reported;
  /// nothing changed) unless inTc < outTc and outTc - inTc < 10692001.
  /// Each channel ends as its own edit leaves it. A ripple edit blanks
  /// every channel first (video then audio, with their notifications) and
  /// then moves the later material of all of them together, so a
  /// notification sees the channels before its own blanked but not moved.
  /// Called by a thread that neither holds the lock nor is inside another
  /// edit of the space, a ripple edit first reads the entries it will move,
  /// with edits on other threads held off but without the lock, and then
  /// takes the lock to blank and move.
  unsigned ModifyRange(unsigned inTc, unsigned outTc, unsigned videoMask, unsigned audioMask,
                       unsigned flags);
  /// Shifts (`shift` nonzero: to `newIn`) or trims the range starting at
  /// `start` on every named channel. Always 0.
  unsigned TrimRange(unsigned start, unsigned newIn, unsigned newOut, unsigned videoMask,
                     unsigned audioMask, int shift);
  /// Clears the clip's stretch on the channels of its masks (with `flags`,
  /// e.g. a ripple insert) and lays one copy on each. 0, or
  /// TCSERR_NO_ADD_CALLBACK (reported) when no add notification is set.
  unsigned InsertFile(unsigned flags, CClip* clip);
  /// Blanks the clip's stretch on its own channel. Always 0.
  unsigned DeleteClip(CClip* clip, unsigned flags);

  /// Stamps the change: lastChangeMs and lastCheckMs to the clock, fileTime
  /// to the associated file's modification time.
  void StampChange();

 private:
  struct SourceIndex;
  /// The listed clips of each id, in list order: removing a clip finds the
  /// next clip of its source without walking the list.
  std::unique_ptr<SourceIndex> sources_;

  friend struct SpaceEditAccess;
  /// The editing layer's undo history (tcsEdit), made on its first use.
  std::unique_ptr<TCSEditHistory, void (*)(TCSEditHistory*)> editHistory_{nullptr, nullptr};
  /// Changes stamped by anything but the editing layer on this space: the
  /// layer ends its history when the count moved since its last edit.
  std::atomic<uint64_t> otherChanges_{0};

  friend class SpaceGate;
  struct Gate;
  /// Holds edits off while a snapshot export reads the space.
  std::unique_ptr<Gate> gate_;

  friend struct SpacePlans;
  struct PlanStore;
  /// The lists a ripple edit reads its moves into, kept for the next one.
  std::unique_ptr<PlanStore> plans_;
};

// Binary layout: field order and sizes of the exported classes (LP64).
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(sizeof(void*) != 8 || sizeof(CTCRange) == 4120, "CTCRange layout");
static_assert(sizeof(void*) != 8 || sizeof(CPlayClip) == 4128, "CPlayClip layout");
static_assert(offsetof(CTCRange, start) < offsetof(CTCRange, length) &&
                  offsetof(CTCRange, length) < offsetof(CTCRange, effectType) &&
                  offsetof(CTCRange, effectType) < offsetof(CTCRange, effectDuration) &&
                  offsetof(CTCRange, effectDuration) < offsetof(CTCRange, effectName),
              "CTCRange field order");
static_assert(offsetof(CClipSource, srcIn) == 0 && offsetof(CClipSource, srcOut) == 4 &&
                  offsetof(CClipSource, srcFirst) == 8 && offsetof(CClipSource, srcLast) == 12 &&
                  offsetof(CClipSource, videoMask) == 16 &&
                  offsetof(CClipSource, audioMask) == 20 && offsetof(CClipSource, clipName) == 24 &&
                  offsetof(CClipSource, nameText) == 32 && offsetof(CClipSource, comment) == 40 &&
                  offsetof(CClipSource, reel) == 48,
              "CClipSource layout");
static_assert(offsetof(CPlayClip, clip) == sizeof(CTCRange), "CPlayClip.clip follows its range");
static_assert(offsetof(CTCLookup, entries) < offsetof(CTCLookup, space), "CTCLookup field order");
static_assert(
    offsetof(CTimeCodeSpace, clipHead) < offsetof(CTimeCodeSpace, clipTail) &&
        offsetof(CTimeCodeSpace, clipTail) < offsetof(CTimeCodeSpace, lookups) &&
        offsetof(CTimeCodeSpace, lookups) < offsetof(CTimeCodeSpace, clipActive) &&
        offsetof(CTimeCodeSpace, clipActive) < offsetof(CTimeCodeSpace, curClip) &&
        offsetof(CTimeCodeSpace, curClip) < offsetof(CTimeCodeSpace, edlCursorTc) &&
        offsetof(CTimeCodeSpace, edlCursorTc) < offsetof(CTimeCodeSpace, edlCursorChannel) &&
        offsetof(CTimeCodeSpace, edlCursorChannel) < offsetof(CTimeCodeSpace, delCallback) &&
        offsetof(CTimeCodeSpace, delCallback) < offsetof(CTimeCodeSpace, addCallback) &&
        offsetof(CTimeCodeSpace, addCallback) < offsetof(CTimeCodeSpace, changeCallback) &&
        offsetof(CTimeCodeSpace, changeCallback) < offsetof(CTimeCodeSpace, lock) &&
        offsetof(CTimeCodeSpace, lock) < offsetof(CTimeCodeSpace, fileName) &&
        offsetof(CTimeCodeSpace, fileName) < offsetof(CTimeCodeSpace, fileTime) &&
        offsetof(CTimeCodeSpace, fileTime) < offsetof(CTimeCodeSpace, lastChangeMs) &&
        offsetof(CTimeCodeSpace, lastChangeMs) < offsetof(CTimeCodeSpace, lastCheckMs),
    "CTimeCodeSpace field order");
static_assert(sizeof(std::atomic<unsigned char>) == 1 && sizeof(std::atomic<uint64_t>) == 8 &&
                  sizeof(std::atomic<unsigned>) == 4,
              "atomic fields keep the sizes of their plain types");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif  // TCSPACE_CLASSES_H
