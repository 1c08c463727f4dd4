// Helpers shared by the space's own files and the C interface.
#ifndef TCSPACE_SPACE_INTERNAL_H
#define TCSPACE_SPACE_INTERNAL_H

#include "platform/platform.h"
#include "tcspace.h"

// The slot of a channel number: 96 or more means slot 0.
unsigned channelSlot(unsigned channel);

// Calls visit(k) for each set bit k of `mask`, in the order the channel-mask
// iterator yields them.
template <typename Visit>
void forEachChannel(unsigned mask, Visit&& visit) {
  unsigned state = mask;
  for (int k = findChannel(state, &state, 0); k != -1; k = findChannel(state, &state, 0))
    visit(static_cast<unsigned>(k));
}

// Lays `copy`, a clip listed on the lookup's space, by overwrite, as
// CTCLookup::AddClip(copy, 0) does, except that the entry's node is made
// before anything is blanked: when that allocation fails, no frame changes.
void layByOverwrite(CTCLookup& lookup, CClip* copy);

// First slot of the audio channels.
constexpr unsigned kAudioSlotBase = 32;

// Tells the rebuilds of `space` running on this thread that `clip` is being
// deleted, so that they never lay it afterwards. The space's lock is held
// throughout a rebuild, so every deletion it can miss happens on its thread.
void noteClipDeleted(const CTimeCodeSpace* space, const CClip* clip);

#endif  // TCSPACE_SPACE_INTERNAL_H
