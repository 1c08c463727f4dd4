// The walk over a space's clips in timeline order, one clip start per step,
// with a mode record as the whole cursor.
//
// Between steps the record's masks name the channels already returned at
// `position` (the done sets); a step takes the earliest clip start at or
// after `position` on any other channel, as long as it lies before the end
// of the clip returned last. When none does, a second pass forgets the done
// channels and searches again from the frame after `position`.
//
// A step holds the space's lock throughout, so other threads' edits fall
// between steps, never inside one. Its channel searches find entries without
// copying them; only the entry the last successful search found is copied
// into the space's current clip, once, when the step ends, which leaves the
// current clip as a copy after each search would have left it.
//
// Every walk ends: a slot whose search cannot move past the frame the pass
// scans from (an entry starting after the last frame, which the searches see
// at TCS_TC_MAX, or an end that wraps past 2^32) offers no candidate, and a
// second pass never starts past frame 0xFFFFFFFF.
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "api/api_internal.h"
#include "api/walk_in_order.h"
#include "api/walk_rule.h"
#include "lookup/lookup_internal.h"

namespace {

constexpr unsigned kDefaultSearch = TCS_FIND_NEXT | TCS_RESULT_START;
constexpr unsigned kNone = 0xFFFFFFFFu;

// Called with the space's lock held.
bool hasEntries(const CTimeCodeSpace* space, unsigned slot) {
  const CTCLookup* lookup = space->lookups[slot];
  return lookup && !lookup->entries.empty();
}

bool inMasks(unsigned video, unsigned audio, unsigned slot) {
  return slot < kAudioSlotBase ? (video >> slot) & 1u : (audio >> (slot - kAudioSlotBase)) & 1u;
}

void addToMasks(TCSMODE* mode, unsigned slot) {
  if (slot < kAudioSlotBase)
    mode->videoMask |= 1u << slot;
  else
    mode->audioMask |= 1u << (slot - kAudioSlotBase);
}

void clearMasks(TCSMODE* mode) {
  mode->videoMask = 0;
  mode->audioMask = 0;
  mode->thirdMask = 0;
}

// What one channel search found: the result and the entry, not copied.
struct EntryFound {
  unsigned result = TCS_NOT_FOUND;
  const CPlayClip* entry = nullptr;
  const CClip* clip() const { return entry ? entry->clip : nullptr; }
};

struct Choice {
  unsigned frame = kNone;
  unsigned slot = kNone;
  bool made() const { return slot != kNone; }
};

class WalkStep {
 public:
  WalkStep(CTimeCodeSpace* space, TCSMODE* mode)
      : space_(space),
        mode_(mode),
        flags_((mode->modeFlags & TCS_MODE_HAS_SEARCH) && mode->subCode ? mode->subCode
                                                                        : kDefaultSearch),
        doneVideo_(mode->videoMask),
        doneAudio_(mode->audioMask),
        scan_(mode->position),
        limit_(mode->inPoint < mode->outPoint ? mode->position - mode->inPoint + mode->outPoint
                                              : kNone),
        positionMode_((mode->modeFlags & TCS_MODE_HAS_POSITION) &&
                      !(mode->modeFlags & (TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT))) {}

  // One step; the current clip receives the entry the last hit found.
  unsigned Run(bool resetMasks, CClip* out) {
    const unsigned r = step(resetMasks, out);
    if (lastHit_) space_->curClip = *lastHit_;
    return r;
  }

 private:
  EntryFound searchOnce(unsigned slot, unsigned frame);
  EntryFound search(unsigned slot, unsigned frame);
  unsigned step(bool resetMasks, CClip* out);
  bool done(unsigned slot) const { return inMasks(doneVideo_, doneAudio_, slot); }
  bool beganBefore(const EntryFound& found) const {
    return found.result < scan_ || (found.clip() && found.clip()->start < scan_);
  }
  Choice pass();
  void consider(Choice& best, unsigned slot);
  bool startSecondPass();
  void describe(const CClip& w);
  unsigned end();

  CTimeCodeSpace* space_;
  TCSMODE* mode_;
  unsigned flags_;
  unsigned doneVideo_;
  unsigned doneAudio_;
  unsigned scan_;
  unsigned limit_;
  bool positionMode_;
  const CPlayClip* lastHit_ = nullptr;
  // Per slot (video 0-31, audio 32-63): the entry its last hit found, and
  // the anchor of its last search, where its next search starts stepping.
  struct Hint {
    bool set = false;
    CTCLookup::EntrySet::const_iterator near;
  };
  std::array<const CPlayClip*, 2 * kAudioSlotBase> found_{};
  std::array<Hint, 2 * kAudioSlotBase> hints_{};
};

EntryFound WalkStep::searchOnce(unsigned slot, unsigned frame) {
  const CTCLookup* lookup = space_->lookups[slot];
  if (!lookup) return {};
  Hint& hint = hints_[slot];
  const EntrySearch s =
      searchEntries(*lookup, flags_, frame, hint.set ? hint.near : lookup->entries.end());
  if (s.anchor != lookup->entries.end()) hint = {true, s.anchor};
  // A result that reads as TCS_NOT_FOUND (the frame 0x80000001 itself, say)
  // is a miss, as tcsFindClip counts it.
  if (s.found == lookup->entries.end() || s.result == TCS_NOT_FOUND) return {};
  return {s.result, &*s.found};
}

EntryFound WalkStep::search(unsigned slot, unsigned frame) {
  // With the default search, a frame that is the start of a non-empty entry
  // found earlier in this step finds that entry again (starts are unique and
  // nothing changes while the step runs): the walk searches each chosen
  // clip's start twice more, and needs no tree walk for either.
  const CPlayClip* known = found_[slot];
  if (flags_ == kDefaultSearch && known && known->start == frame && frame <= TCS_TC_MAX &&
      known->length > 0) {
    lastHit_ = known;
    return {frame, known};
  }
  EntryFound found = searchOnce(slot, frame);
  if (!found.entry && (flags_ & TCS_FIND_NEAREST)) found = searchOnce(slot, 0);
  if (found.entry)
    lastHit_ = found_[slot] = found.entry;
  else
    space_->clipActive = 0;
  return found;
}

// One slot's part in a pass: its candidate start, if any, competes for the
// best choice.
void WalkStep::consider(Choice& best, unsigned slot) {
  EntryFound found = search(slot, scan_);
  if (found.result == TCS_NOT_FOUND) return;
  if (const CClip* c = found.clip()) {
    if (positionMode_) {
      // The clip at `position`: a later video slot overrides an earlier
      // choice, an audio slot only fills an empty one.
      if (mode_->position < found.result) return;
      if (mode_->position <= c->start + c->length && (slot < kAudioSlotBase || !best.made()))
        best = {found.result, slot};
      return;
    }
    // Judged by the clip's start as well as by the result: with search
    // flags whose result is not the start (the frame, the end), a clip that
    // began before the scan frame would otherwise be offered again and again.
    if (beganBefore(found)) {
      // The clip began before the scan frame: look past its end.
      found = search(slot, c->start + c->length);
      if (found.result == TCS_NOT_FOUND) return;
      // Still before it: the search cannot get past this clip (it starts
      // after the last frame, or its end wraps), so the slot has nothing
      // the walk could move on to.
      if (beganBefore(found)) return;
    }
  }
  if (done(slot)) return;
  if (found.result < best.frame || (found.result == best.frame && !best.made()))
    best = {found.result, slot};
}

Choice WalkStep::pass() {
  Choice best;
  for (unsigned slot : kWalkSlots)
    if (hasEntries(space_, slot)) consider(best, slot);
  return best;
}

// False when the scan frame cannot move on: the walk has ended.
bool WalkStep::startSecondPass() {
  if (mode_->position == kNone || scan_ == kNone) return false;
  clearMasks(mode_);
  ++mode_->position;
  ++scan_;
  doneVideo_ = 0;
  doneAudio_ = 0;
  limit_ = kNone;
  return true;
}

// Enters every slot on which the same clip starts at `position` (equal
// length, source points, name and reel), and describes the clip in the
// record.
void WalkStep::describe(const CClip& w) {
  for (unsigned slot : kWalkSlots) {
    if (!hasEntries(space_, slot)) continue;
    const EntryFound found = search(slot, mode_->position);
    const CClip* c = found.clip();
    if (found.result == TCS_NOT_FOUND || !c || done(slot) || found.result != mode_->position)
      continue;
    if (!describedTogether(*c, w)) continue;
    mode_->modeFlags |= TCS_MODE_FOUND_FLAGS;
    addToMasks(mode_, slot);
    mode_->position = w.start;
    mode_->inPoint = w.srcIn;
    mode_->outPoint = w.srcIn + w.length;
    w.GetString(mode_->text, w.nameText, 4096);
  }
}

unsigned WalkStep::end() {
  mode_->position = kNone;
  mode_->inPoint = kNone;
  mode_->outPoint = kNone;
  clearMasks(mode_);
  return TCS_NOT_FOUND;
}

unsigned WalkStep::step(bool resetMasks, CClip* out) {
  Choice best = pass();
  while (!best.made() || best.frame >= limit_) {
    if (doneVideo_ == 0 && doneAudio_ == 0) return end();
    if (!startSecondPass()) return end();
    best = pass();
  }

  const EntryFound found = search(best.slot, best.frame);
  // An entry without a clip has nothing to describe; the walk ends there.
  if (found.result == TCS_NOT_FOUND || !found.clip()) return end();
  // The search at the chosen frame found a clip before the scan frame (the
  // chosen one starts after the last frame, where searches see an earlier
  // clip): the cursor cannot move on, so the walk has ended. In position
  // mode the chosen clip covers `position` and starts before it by design.
  if (!positionMode_ && beganBefore(found)) return end();
  const CClip& w = *found.clip();

  mode_->position = found.result;
  if (out) out->SetClip(&w);
  if (resetMasks) clearMasks(mode_);
  addToMasks(mode_, best.slot);
  describe(w);
  return mode_->position;
}

}  // namespace

extern "C" TCS_API unsigned tcsFindNextClip(CTimeCodeSpace* space, TCSMODE* mode, bool resetMasks,
                                            CClip* out) {
  // The step reads the clips its searches found (ends, source points,
  // names, the copy into `out`); an edit on another thread could destroy
  // them between two searches, so the whole step holds the lock.
  return CallBoundary("tcsFindNextClip", space, [&] {
    CriticalSectionLock guard(&space->lock);
    return WalkStep(space, mode).Run(resetMasks, out);
  });
}

// The walk through each slot's entries in order ends with the stepped
// walk's ending step.
void InOrderWalk::Finish() {
  TCSMODE cursor = EndingStep();
  WalkStep(space_, &cursor).Run(false, nullptr);
}
