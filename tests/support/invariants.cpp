/*
 * Checks a space from both sides, first its clip list and then the lookups that refer to it. The
 * first pass verifies the links and collects the clip addresses in a sorted vector; the second
 * looks up each entry's clip there and compares slot and range. The shown clips are collected as
 * well, so that one clip with two entries is found at the end. The first fault ends the check and
 * is returned as text.
 */
#include "support/invariants.h"

#include <algorithm>
#include <sstream>

namespace {

std::string clipText(const CClip* c) {
  std::ostringstream out;
  out << "clip id " << c->id << " (" << c->start << "," << c->length << ") channel " << c->channel;
  return out.str();
}

// The fuzz targets run these checks after every call: sorted vectors and
// binary searches keep them to a few allocations.
bool holds(const std::vector<const CClip*>& sorted, const CClip* c) {
  return std::binary_search(sorted.begin(), sorted.end(), c);
}

}  // namespace

std::string checkSpaceInvariants(const CTimeCodeSpace& space) {
  std::vector<const CClip*> listed;
  const CClip* prev = nullptr;
  for (const CClip* c = space.clipHead; c; prev = c, c = c->next) {
    if (c->prev != prev) return "broken prev link at " + clipText(c);
    if (c->space != &space) return "listed clip names another space: " + clipText(c);
    if (c->channel >= TCS_MAX_CHANNELS) return "listed clip without a slot: " + clipText(c);
    listed.push_back(c);
    // A loop to any later clip breaks its prev link (checked above); only
    // a loop back to the head can keep every link consistent.
    if (c->next == space.clipHead) return "clip list has a cycle at " + clipText(c);
  }
  // For an empty list `prev` is still null, so clipTail has to be null too.
  if (space.clipTail != prev) return "clipTail is not the last listed clip";
  std::sort(listed.begin(), listed.end());
  if (std::adjacent_find(listed.begin(), listed.end()) != listed.end())
    return "clip list has a cycle at " +
           clipText(*std::adjacent_find(listed.begin(), listed.end()));

  std::vector<const CClip*> shown;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const CTCLookup* lookup = space.lookups[slot];
    if (!lookup) continue;
    if (lookup->space != &space) return "lookup " + std::to_string(slot) + " names another space";
    bool first = true;
    unsigned lastStart = 0;
    for (const CPlayClip& e : lookup->entries) {
      auto where = [&] {
        return "slot " + std::to_string(slot) + " entry at " + std::to_string(e.start);
      };
      // Equal starts are a fault as well. The `first` flag is needed because an entry may start at
      // 0, the initial value of lastStart.
      if (!first && e.start <= lastStart) return where() + ": starts out of order";
      first = false;
      lastStart = e.start;
      if (!e.clip) return where() + ": no clip";
      // Compares the address alone, before the clip's fields are read, so an entry left pointing
      // at a deleted clip is reported without being dereferenced.
      if (!holds(listed, e.clip)) return where() + ": clip not listed";
      if (e.clip->channel != slot) return where() + ": " + clipText(e.clip) + " of another slot";
      if (e.clip->start != e.start || e.clip->length != e.length)
        return where() + " (length " + std::to_string(e.length) + "): " + clipText(e.clip) +
               " has another range";
      shown.push_back(e.clip);
    }
  }
  // Sorting brings equal addresses together, so comparing neighbours is enough to find a clip
  // shown twice.
  std::sort(shown.begin(), shown.end());
  const auto twice = std::adjacent_find(shown.begin(), shown.end());
  if (twice != shown.end()) return clipText(*twice) + " is shown by two entries";
  return "";
}

std::vector<const CClip*> unshownClips(const CTimeCodeSpace& space) {
  std::vector<const CClip*> shown;
  for (const CTCLookup* lookup : space.lookups)
    if (lookup)
      for (const CPlayClip& e : lookup->entries) shown.push_back(e.clip);
  std::sort(shown.begin(), shown.end());
  std::vector<const CClip*> out;
  // Walks the list rather than the sorted vector, which keeps the result in list order.
  for (const CClip* c = space.clipHead; c; c = c->next)
    if (!holds(shown, c)) out.push_back(c);
  return out;
}
