// Pieces shared by the C interface's own files.
#ifndef TCSPACE_API_INTERNAL_H
#define TCSPACE_API_INTERNAL_H

#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/space_internal.h"
#include "tcspace.h"

// One entry of the registry dlTCS: the list node first, so a node pointer is
// the entry's address. The entry owns its space.
struct TcsRegistryEntry {
  QNLISTNODE node;
  int refCount;
  CTimeCodeSpace* space;
};

inline TcsRegistryEntry* registryEntryOf(QNLISTNODE* node) {
  return reinterpret_cast<TcsRegistryEntry*>(node);
}

// What one search of a slot into the space's current clip gave: the search
// result and the clip of the entry found (null when nothing was found).
struct SlotSearch {
  unsigned result;
  CClip* clip;
};

// Copies the record of a found entry into a clip of the caller's: the whole
// clip, or for an entry without one an empty clip with the entry's range.
void copyFoundClip(const CPlayClip& found, CClip& copy);

// Searches `slot` at `tc` into space->curClip, holding the lock only around
// the lookup call (the clip found is read under the same hold). With
// TCS_FIND_NEAREST a miss is searched once more at frame 0. A final miss
// clears clipActive; a hit leaves it to the caller. With `copy` not null,
// the record of the entry found is copied into it under the same hold.
inline SlotSearch searchCurrentClip(CTimeCodeSpace* space, unsigned slot, unsigned flags,
                                    unsigned tc, CClip* copy = nullptr) {
  auto once = [&](unsigned frame) -> SlotSearch {
    CriticalSectionLock guard(&space->lock);
    const CTCLookup* lookup = space->lookups[slot];
    if (!lookup) return {TCS_NOT_FOUND, nullptr};
    const unsigned r = lookup->FindPlayClip(flags, frame, space->curClip);
    if (r == TCS_NOT_FOUND) return {r, nullptr};
    if (copy) copyFoundClip(space->curClip, *copy);
    return {r, space->curClip.clip};
  };
  SlotSearch found = once(tc);
  if (found.result == TCS_NOT_FOUND && (flags & TCS_FIND_NEAREST)) found = once(0);
  if (found.result == TCS_NOT_FOUND) space->clipActive = 0;
  return found;
}

#endif  // TCSPACE_API_INTERNAL_H
