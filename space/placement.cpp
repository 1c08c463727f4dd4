// Placing a clip on a space: list a copy, make the channel's lookup on first
// use, and lay the copy by overwrite.
#include <memory>

#include "platform/platform.h"
#include "space/space_internal.h"

CClip* CTimeCodeSpace::AddClip(unsigned, CClip* clip, unsigned channel) {
  const unsigned slot = channelSlot(channel);
  StampChange();
  CriticalSectionLock guard(&lock);
  CClip* copy = __AddClipToList(0, clip, slot);
  if (!copy) return nullptr;
  if (!lookups[slot]) lookups[slot] = new CTCLookup(this);
  lookups[slot]->AddClip(copy, 0);
  return copy;
}
