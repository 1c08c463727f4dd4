// The clip calls of the C interface: placing clips, searching channels,
// the current clip, translation and the notification setters.
//
// The current clip (curClip, clipActive) is shared by every caller of a
// space: searches replace it, and the current-clip calls read it without the
// lock.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "api/api_internal.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"

namespace {

constexpr unsigned kFirstNegativeLength = TCS_TC_MAX + 1;
constexpr unsigned kOpenLength = 0xFFFFFFFFu;

unsigned fail(unsigned code) {
  ReportError(code);
  return code;
}

// A length from 10692001 to 0xFFFFFFFE is a negative length: its magnitude
// is taken, and the range is cut to end by frame 10692001 unless it is the
// open-ended length.
void normaliseRange(CClip* clip) {
  if (clip->length < kFirstNegativeLength || clip->length == kOpenLength) return;
  const unsigned magnitude = 0u - clip->length;
  clip->start = std::min(clip->start, TCS_TC_MAX);
  const bool fits = clip->start + magnitude <= TCS_TC_MAX || magnitude == TCS_TC_MAX;
  clip->length = fits ? magnitude : kFirstNegativeLength - clip->start;
}

// A material span longer than the timeline resets the material's last frame.
void normaliseSource(CClip* clip) {
  if (clip->srcLast - clip->srcFirst + 1 > kFirstNegativeLength)
    clip->srcLast = clip->srcFirst + clip->srcIn - clip->srcOut;
}

// The checks a replacement for the current clip must pass.
bool validReplacement(const CClip* clip, const CClip* current) {
  const uint64_t end = uint64_t{clip->start} + clip->length;
  return end <= 0xFFFFFFFFu && clip->srcIn <= clip->srcOut && clip->channel == current->channel;
}

// The current clip's record, or null when the space holds none.
CClip* currentClip(CTimeCodeSpace* space) {
  if (space->clipActive != 1) return nullptr;
  return space->curClip.clip;
}

// An entry taken off its lookup, with its node.
struct TakenEntry {
  unsigned slot = 0;
  CTCLookup::EntrySet::node_type node;
};

// Takes the current clip's entry off its channel as CTimeCodeSpace::RemoveClip
// does (the entry starting at or before the current clip's start), keeping
// the node.
TakenEntry takeCurrentEntry(CTimeCodeSpace* space) {
  TakenEntry taken;
  const CClip* current = space->curClip.clip;
  taken.slot = current ? current->channel : 0;
  if (taken.slot >= TCS_MAX_CHANNELS || !space->lookups[taken.slot]) return taken;
  space->StampChange();
  CriticalSectionLock guard(&space->lock);
  auto& entries = space->lookups[taken.slot]->entries;
  const auto after = entries.upper_bound(space->curClip.start);
  if (after != entries.begin()) taken.node = entries.extract(std::prev(after));
  return taken;
}

// Enters a taken entry again (moving its node allocates nothing).
void putBack(CTimeCodeSpace* space, TakenEntry& taken) {
  if (taken.node.empty()) return;
  CriticalSectionLock guard(&space->lock);
  space->lookups[taken.slot]->entries.insert(std::move(taken.node));
}

}  // namespace

extern "C" TCS_API unsigned tcsAddClip(CTimeCodeSpace* space, CClip* clip, unsigned channel) {
  return CallBoundary("tcsAddClip", space, [&]() -> unsigned {
    if (!space) return fail(TCSERR_INVALID_HANDLE);
    normaliseRange(clip);
    normaliseSource(clip);
    if (!space->AddClip(0, clip, channel)) return fail(TCSERR_ADD_REFUSED);
    return 0;
  });
}

extern "C" TCS_API unsigned tcsFindClip(CTimeCodeSpace* space, unsigned searchFlags, unsigned tc,
                                        CClip** out, unsigned channel) {
  return CallBoundary("tcsFindClip", space, [&]() -> unsigned {
    if (!space) {
      ErrMsgOut(TCSERR_INVALID_HANDLE, "TCSpace", 0, 0, 0, 0);
      return TCS_NOT_FOUND;
    }
    const SlotSearch found = searchCurrentClip(space, channelSlot(channel), searchFlags, tc);
    if (found.result == TCS_NOT_FOUND) {
      *out = nullptr;
      return TCS_NOT_FOUND;
    }
    *out = found.clip;
    space->clipActive = 1;
    return found.result;
  });
}

void copyFoundClip(const CPlayClip& found, CClip& copy) {
  if (found.clip) {
    copy.SetClip(found.clip);
    return;
  }
  CClip empty;
  static_cast<CTCRange&>(empty) = static_cast<const CTCRange&>(found);
  copy.SetClip(&empty);
}

extern "C" TCS_API unsigned tcsFindClipCopy(CTimeCodeSpace* space, unsigned searchFlags,
                                            unsigned tc, CClip* out, unsigned channel) {
  return CallBoundary("tcsFindClipCopy", space, [&]() -> unsigned {
    if (!space) {
      ErrMsgOut(TCSERR_INVALID_HANDLE, "TCSpace", 0, 0, 0, 0);
      return TCS_NOT_FOUND;
    }
    if (!out) return fail(TCSERR_INVALID_PARAM);
    const SlotSearch found = searchCurrentClip(space, channelSlot(channel), searchFlags, tc, out);
    if (found.result == TCS_NOT_FOUND) return TCS_NOT_FOUND;
    space->clipActive = 1;
    return found.result;
  });
}

extern "C" TCS_API CClip* tcsClipNew(void) {
  return CallBoundary<CClip*>("tcsClipNew", nullptr, nullptr, nullptr, [] { return new CClip; });
}

extern "C" TCS_API void tcsClipFree(CClip* clip) { delete clip; }

extern "C" TCS_API unsigned tcsClipGetInfo(const CClip* clip, TCSCLIPINFO* info) {
  return CallBoundary("tcsClipGetInfo", nullptr, [&]() -> unsigned {
    if (!clip || !info) return fail(TCSERR_INVALID_PARAM);
    *info = TCSCLIPINFO{};
    info->id = clip->id;
    info->channel = clip->channel;
    info->start = clip->start;
    info->length = clip->length;
    info->srcIn = clip->srcIn;
    info->srcOut = clip->srcOut;
    info->srcFirst = clip->srcFirst;
    info->srcLast = clip->srcLast;
    info->videoMask = clip->videoMask;
    info->audioMask = clip->audioMask;
    info->effectType = clip->effectType;
    info->effectDuration = clip->effectDuration;
    info->edlEvent = clip->edlEvent;
    info->clipName = clip->clipName;
    info->nameText = clip->nameText;
    info->comment = clip->comment;
    info->reel = clip->reel;
    info->effectName = clip->effectName;
    return 0;
  });
}

extern "C" TCS_API unsigned tcsClipActive(CTimeCodeSpace* space) {
  return CallBoundary<unsigned>("tcsClipActive", space, 0u, 0u,
                                [&]() -> unsigned { return space && space->clipActive ? 1 : 0; });
}

extern "C" TCS_API unsigned tcsGetCurClip(CTimeCodeSpace* space, CClip* clip) {
  return CallBoundary("tcsGetCurClip", space, [&]() -> unsigned {
    if (!space) return fail(TCSERR_INVALID_PARAM);
    const CClip* current = currentClip(space);
    if (!current) return fail(TCSERR_NO_CURRENT_CLIP);
    clip->SetClip(current);
    return 0;
  });
}

extern "C" TCS_API unsigned tcsSetCurClip(CTimeCodeSpace* space, CClip* clip) {
  return CallBoundary("tcsSetCurClip", space, [&]() -> unsigned {
    if (!space) return fail(TCSERR_INVALID_PARAM);
    // One edit from taking the old entry off to laying the new clip.
    SpaceEdit edit(space);
    CClip* old = currentClip(space);
    if (!old) return fail(TCSERR_NO_CURRENT_CLIP);
    if (!validReplacement(clip, old)) return fail(TCSERR_BAD_PARAMETER);

    // Only the old entry goes; the old copy stays listed, unannounced. Its
    // node is kept until the new clip is laid, so that a lay that fails
    // (an allocation) puts the old entry back as it was.
    TakenEntry taken = takeCurrentEntry(space);
    CClip* laid = nullptr;
    try {
      laid = space->AddClip(0, clip, clip->channel);
    } catch (...) {
      putBack(space, taken);
      throw;
    }
    if (laid) return 0;

    // Refused: the old clip is laid on again where it was, as a fresh copy.
    space->AddClip(0, old, old->channel);
    return fail(TCSERR_ADD_REFUSED);
  });
}

extern "C" TCS_API unsigned tcsTranslate(CTimeCodeSpace* space, unsigned searchFlags, unsigned tc,
                                         CClip** out, unsigned channel) {
  return CallBoundary("tcsTranslate", space, [&]() -> unsigned {
    if (!space) return fail(TCSERR_INVALID_HANDLE);
    const unsigned slot = channelSlot(channel);
    CPlayClip local;
    unsigned r = space->Translate(tc, local, slot);
    // The fallback searches at tc itself, not at frame 0.
    if (r == TCS_NOT_FOUND && (searchFlags & TCS_FIND_NEAREST))
      r = space->FindPlayClip(searchFlags, tc, local, slot);
    *out = r == TCS_NOT_FOUND ? nullptr : local.clip;
    return r;
  });
}

extern "C" TCS_API unsigned tcsSetDelCallback(CTimeCodeSpace* space, void* userData,
                                              TCSClipCallback callback) {
  return CallBoundary("tcsSetDelCallback", space, [&]() -> unsigned {
    if (!space) {
      ErrOut("clsSetDelCallback(0x%lX)", static_cast<unsigned long>(CLSERR_INVALID_HANDLE));
      return CLSERR_INVALID_HANDLE;
    }
    space->delCallback = callback;
    space->delUserData = userData;
    return 0;
  });
}

extern "C" TCS_API unsigned tcsSetAddCallback(CTimeCodeSpace* space, void* userData,
                                              TCSClipCallback callback) {
  return CallBoundary("tcsSetAddCallback", space, [&]() -> unsigned {
    if (!space) {
      ErrOut("clsSetAddCallback(0x%lX)", static_cast<unsigned long>(CLSERR_INVALID_HANDLE));
      return CLSERR_INVALID_HANDLE;
    }
    space->addCallback = callback;
    space->addUserData = userData;
    return 0;
  });
}

extern "C" TCS_API unsigned tcsSetChangeCallback(void) {
  return CallBoundary("tcsSetChangeCallback", nullptr, [] { return 0u; });
}
