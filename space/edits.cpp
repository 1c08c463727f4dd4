// Timeline edits over channel masks: each named channel that holds a lookup
// gets the single-channel edit, all under the space's lock, so other callers
// see an edit over many channels either not at all or whole. The video mask
// is walked completely before the audio mask. A ripple edit blanks every
// named channel in that order and then moves their material side by side;
// made from outside the space's gate, it first reads what it will move
// without the lock, so that the lock is held only while it changes things.
#include <array>
#include <cstddef>
#include <memory>
#include <utility>

#include "lookup/lookup_internal.h"
#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "space/ripple_plans.h"
#include "space/space_internal.h"

namespace {

// Calls edit(lookup) for every channel of the two masks whose slot holds a
// lookup. Channels without one are skipped: these edits never make one.
template <typename Edit>
void forEachMaskedLookup(CTimeCodeSpace& space, unsigned videoMask, unsigned audioMask,
                         Edit&& edit) {
  forEachChannel(videoMask, [&](unsigned k) {
    if (CTCLookup* lookup = space.lookups[k]) edit(*lookup);
  });
  forEachChannel(audioMask, [&](unsigned k) {
    if (CTCLookup* lookup = space.lookups[kAudioSlotBase + k]) edit(*lookup);
  });
}

// One past the longest stretch an edit over masks accepts.
constexpr unsigned kStretchLimit = TCS_TC_MAX + 1;

struct NamedLookups {
  std::array<CTCLookup*, TCS_MAX_CHANNELS> lookups{};
  std::size_t count = 0;
};

NamedLookups namedLookups(CTimeCodeSpace& space, unsigned videoMask, unsigned audioMask) {
  NamedLookups named;
  forEachMaskedLookup(space, videoMask, audioMask,
                      [&](CTCLookup& lookup) { named.lookups[named.count++] = &lookup; });
  return named;
}

// A ripple edit made with its moves read first, with the space frozen and
// without its lock: searches go on while the entries are read, and the lock
// is held only while the edit blanks and writes the moves. False, with
// nothing changed, when the edit is to be made as any other: this thread is
// inside the space's gate already, so other edits may run beside it, or
// another thread froze the space too.
bool rippleWithPlan(CTimeCodeSpace& space, unsigned inTc, unsigned outTc, unsigned videoMask,
                    unsigned audioMask, unsigned flags) {
  SpaceGate gate(&space, SpaceGate::Kind::kFreeze);
  if (!gate.Entered()) return false;
  const NamedLookups named = namedLookups(space, videoMask, audioMask);
  std::unique_ptr<RipplePlan> plan = SpacePlans::Take(space);
  plan->Read(named.lookups.data(), named.count, inTc, outTc, flags);
  bool made = false;
  {
    CriticalSectionLock guard(&space.lock);
    if (gate.BecomeSoleEdit()) {
      modifyLookupsTogether(named.lookups.data(), named.count, inTc, outTc, flags, plan.get());
      space.StampChange();
      made = true;
    }
  }
  SpacePlans::Give(space, std::move(plan));
  return made;
}

}  // namespace

unsigned CTimeCodeSpace::ModifyRange(unsigned inTc, unsigned outTc, unsigned videoMask,
                                     unsigned audioMask, unsigned flags) {
  SpaceCall call(this);
  // Unlike a single lookup's edit, the ends must be given in order here.
  if (!(inTc < outTc && outTc - inTc < kStretchLimit)) {
    // Nothing was changed or stamped.
    ReportError(TCSERR_BAD_RANGE);
    return TCSERR_BAD_RANGE;
  }
  // The plan's freeze must not wait while this thread holds the lock: an
  // edit inside the gate may be waiting for that lock.
  if ((flags & TCS_EDIT_RIPPLE) && !qnOSCriticalSectionHeldHere(&lock) &&
      rippleWithPlan(*this, inTc, outTc, videoMask, audioMask, flags))
    return 0;
  SpaceEdit edit(this);
  CriticalSectionLock guard(&lock);
  const NamedLookups named = namedLookups(*this, videoMask, audioMask);
  modifyLookupsTogether(named.lookups.data(), named.count, inTc, outTc, flags);
  StampChange();
  return 0;
}

unsigned CTimeCodeSpace::TrimRange(unsigned start, unsigned newIn, unsigned newOut,
                                   unsigned videoMask, unsigned audioMask, int shift) {
  SpaceCall call(this);
  SpaceEdit edit(this);
  StampChange();
  CriticalSectionLock guard(&lock);
  forEachMaskedLookup(*this, videoMask, audioMask, [&](CTCLookup& lookup) {
    if (shift)
      lookup.ShiftRange(start, newIn);
    else
      lookup.TrimRange(start, newIn, newOut);
  });
  return 0;
}

unsigned CTimeCodeSpace::InsertFile(unsigned flags, CClip* clip) {
  if (!addCallback) {
    ReportError(TCSERR_NO_ADD_CALLBACK);
    return TCSERR_NO_ADD_CALLBACK;
  }
  if (!clip) return 0;
  SpaceCall call(this);
  SpaceEdit edit(this);
  StampChange();
  CriticalSectionLock guard(&lock);
  // A refused stretch (reported there) does not stop the insert: every named
  // channel still receives its copy.
  ModifyRange(clip->start, clip->start + clip->length, clip->videoMask, clip->audioMask, flags);
  // The masks are read before the first copy is laid: a notification may
  // change the caller's clip.
  const unsigned videoMask = clip->videoMask;
  const unsigned audioMask = clip->audioMask;
  forEachChannel(videoMask, [&](unsigned k) { AddClip(0, clip, k); });
  forEachChannel(audioMask, [&](unsigned k) { AddClip(0, clip, kAudioSlotBase + k); });
  return 0;
}

unsigned CTimeCodeSpace::DeleteClip(CClip* clip, unsigned flags) {
  if (!clip) return 0;
  SpaceCall call(this);
  SpaceEdit edit(this);
  StampChange();
  CriticalSectionLock guard(&lock);
  if (clip->channel < TCS_MAX_CHANNELS) {
    if (CTCLookup* lookup = lookups[clip->channel]) {
      // Ripple is never passed on: the clip's stretch is cleared in place.
      const unsigned kind = (flags & (TCS_EDIT_INSERT | TCS_EDIT_ERASE)) | TCS_EDIT_DELETE;
      // Read before the edit: blanking may delete `clip` itself.
      const unsigned start = clip->start;
      const unsigned end = clip->start + clip->length;
      lookup->ModifyRange(start, end, kind);
    }
  }
  return 0;
}
