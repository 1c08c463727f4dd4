// Placing a clip on a space: list a copy, make the channel's lookup on first
// use, and lay the copy by overwrite.
#include <memory>

#include "lookup/range_rule.h"
#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "space/space_internal.h"

void layByOverwrite(CTCLookup& lookup, CClip* copy) {
  // The entry is built in its own node: one copy of the range, no more.
  CTCLookup::EntrySet scratch;
  auto node = scratch.extract(scratch.emplace().first);
  node.value().Construct(copy);
  lookup.BlankRange(normalisedRange(copy->start, copy->length));
  // A start still held keeps its entry, and the node goes with `node`.
  lookup.entries.insert(std::move(node));
}

CClip* CTimeCodeSpace::AddClip(unsigned, CClip* clip, unsigned channel) {
  const unsigned slot = channelSlot(channel);
  SpaceCall call(this);
  SpaceEdit edit(this);
  StampChange();
  CriticalSectionLock guard(&lock);
  CClip* copy = __AddClipToList(0, clip, slot);
  if (!copy) return nullptr;
  try {
    if (!lookups[slot]) lookups[slot] = new CTCLookup(this);
    layByOverwrite(*lookups[slot], copy);
  } catch (...) {
    // A placement that fails lists nothing: the copy goes again (announced).
    __DelClipFromList(copy);
    throw;
  }
  return copy;
}
