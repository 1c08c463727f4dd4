// What an edit changed, kept by value: each touched channel's entries (and
// their clips) over the stretch the edit could reach, before and after it.
// The journal gathers them while a verb runs; a step keeps only what
// differs, so that undo and redo cost the size of the change.
//
// Why a window is enough: a lookup edit that starts at frame p never
// changes an entry that starts before the anchor of p (the last entry
// starting at or before p), and an overwrite or blank of p..q never changes
// or makes an entry starting after q. So the journal captures, before each
// call a verb makes on a channel, the entries starting from that anchor up
// to q (or to the channel's end for an edit that moves later material),
// widening the window as the verb goes; entries outside the window are
// untouched at every moment, so a widened part is captured as it was. That
// holds on a plain channel; one whose entries overlap, or end past 2^32,
// near the window is captured whole (only raw shifts, trims and ripple lays
// of the space make such channels; the verbs never leave one).
#ifndef TCSPACE_EDIT_JOURNAL_H
#define TCSPACE_EDIT_JOURNAL_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "space/space_internal.h"
#include "tcspace.h"

// Every field of a clip, with its texts (null kept apart from empty).
struct ClipRecord {
  unsigned start = 0, length = 0, effectType = 0, effectDuration = 0;
  std::string effectName;
  unsigned srcIn = 0, srcOut = 0, srcFirst = 0, srcLast = 0, videoMask = 0, audioMask = 0;
  std::optional<std::string> clipName, nameText, comment, reel;
  uint64_t id = 0;
  unsigned channel = 0;
  unsigned edlEvent = 0, edlLength = 0, edlSrcIn = 0, edlSrcOut = 0, edlSrcBase = 0;
  int edlSpeed = 0;
  unsigned edlSpeedRate = 0, edlSpeedTc = 0, edlKey = 0, edlKeyDuration = 0, edlKeySrcIn = 0;
  std::optional<std::string> edlKeyReel, edlKept;

  static ClipRecord of(const CClip& clip);
  // Makes `clip` hold this record (its list links are left alone).
  void fill(CClip& clip) const;
  bool operator==(const ClipRecord& o) const;
  // Equal except for where the clip starts.
  bool sameButStart(const ClipRecord& o) const;
};

// One lookup entry and its clip.
struct SavedEntry {
  unsigned start = 0, length = 0, effectType = 0, effectDuration = 0;
  std::string effectName;
  ClipRecord clip;
  const CClip* live = nullptr;  // the clip's address when captured (identity)

  static SavedEntry of(const CPlayClip& entry);
  bool operator==(const SavedEntry& o) const {
    return start == o.start && length == o.length && effectType == o.effectType &&
           effectDuration == o.effectDuration && effectName == o.effectName && clip == o.clip;
  }
  bool sameButStart(const SavedEntry& o) const {
    return length == o.length && effectType == o.effectType && effectDuration == o.effectDuration &&
           effectName == o.effectName && clip.sameButStart(o.clip);
  }
};

constexpr uint64_t kOpenEnd = UINT64_MAX;  // a window up to the channel's end

// A run of entries that an edit moved whole by one distance: those that
// started at `first` .. `last` (inclusive) before it start `delta` later.
struct ShiftRun {
  unsigned first = 0, last = 0;
  long long delta = 0;
  unsigned count = 0;
};

// What one edit changed on one channel.
struct ChannelStep {
  unsigned slot = 0;
  bool lookupWasNull = false;  // the edit made the channel's lookup
  unsigned from = 0;           // the window: entry starts from..to
  uint64_t to = 0;
  std::vector<SavedEntry> removed;  // entries only the timeline before has
  std::vector<SavedEntry> added;    // entries only the timeline after has
  std::vector<ShiftRun> moved;      // entries both have, at other starts
  size_t bytes() const;
};

// One step of the history: one edit.
struct HistoryStep {
  std::string edit;
  std::vector<ChannelStep> channels;
};

// Gathers the windows of one verb on one space; the caller holds the lock
// throughout. Also watches deletions, so that a clip address reused by a new
// clip is not taken for the old clip.
class EditJournal : public ClipDeletionWatch {
 public:
  // `plainSlots`, when given, holds the slots known to be plain (no entry
  // overlaps the next or ends past 2^32); the journal adds those it finds.
  explicit EditJournal(CTimeCodeSpace& space, std::vector<bool>* plainSlots = nullptr)
      : ClipDeletionWatch(&space), space_(space), plainSlots_(plainSlots) {}

  // Before a change on `slot` that reaches entries from the anchor of `lo`
  // up to `hi` (inclusive; kOpenEnd for all later ones).
  void touch(unsigned slot, unsigned lo, uint64_t hi);
  // Captures exactly the entries starting in from..to (a step's window).
  void touchExactly(unsigned slot, unsigned from, uint64_t to);
  bool touched(unsigned slot) const { return windows_.count(slot) != 0; }

  struct Window {
    bool lookupWasNull = false;
    unsigned from = 0;
    uint64_t to = 0;
    std::vector<SavedEntry> before;                        // in start order
    mutable std::optional<std::vector<SavedEntry>> after;  // once the edit is done
  };
  const std::map<unsigned, Window>& windows() const { return windows_; }
  // The entries of `slot`'s window as they are now; kept from the first
  // call on, so call it only once the edit is done.
  const std::vector<SavedEntry>& now(unsigned slot) const;
  bool wasDeleted(const CClip* clip) const { return anyDeleted_ || deleted_.count(clip) != 0; }
  // A deletion could not be noted (an allocation failed): the call fails.
  bool lostTrack() const { return anyDeleted_; }

  // What differs, per touched channel (channels without a difference left
  // out).
  std::vector<ChannelStep> steps() const;
  // Puts every window back as it was before the first touch: every change
  // since is undone (the caller decides about notifications). When an
  // allocation fails it throws and the timeline is left as the edit left it.
  void rollBack();

  // A clip the verb laid (`copy`) continues `from` (a clip of the timeline
  // before, or one laid earlier by the verb).
  void noteOrigin(const CClip* copy, const CClip* from) {
    const auto known = origins_.find(from);
    origins_[copy] = known != origins_.end() ? known->second : from;
  }
  // The clip of the timeline before that `clip` continues; null for a
  // clip the verb did not lay.
  const CClip* originOf(const CClip* clip) const {
    const auto found = origins_.find(clip);
    return found != origins_.end() ? found->second : nullptr;
  }

  // Never throws: it runs inside the space's clip deletion. Without room to
  // note the clip, every clip counts as deleted (a change of any clip is then
  // reported as a removal and an addition, never as the wrong clip).
  void deleted(const CClip* clip) noexcept override {
    if (rolledBack_) return;  // the journal is of no more use
    origins_.erase(clip);
    try {
      deleted_.insert(clip);
    } catch (...) {
      anyDeleted_ = true;
    }
  }

 private:
  std::unordered_map<const CClip*, const CClip*> origins_;
  CTimeCodeSpace& space_;
  std::vector<bool>* plainSlots_;
  std::map<unsigned, Window> windows_;
  std::unordered_set<const CClip*> deleted_;
  bool anyDeleted_ = false;
  bool rolledBack_ = false;
};

// The entries of a lookup starting in from..to, in order.
std::vector<SavedEntry> entriesIn(const CTCLookup* lookup, unsigned from, uint64_t to);

// Applies `step` backwards (undo) or forwards (redo) to the space. All clips
// it brings back are listed first: when the add notification refuses one,
// those already listed are taken out again and false is returned with the
// timeline unchanged. Throws std::runtime_error when the timeline does not
// hold what the step expects (nothing is changed then either).
bool applyStep(CTimeCodeSpace& space, const HistoryStep& step, bool undo);

#endif  // TCSPACE_EDIT_JOURNAL_H
