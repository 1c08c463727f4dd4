#include "support/invariants.h"

#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

std::string clipText(const CClip* c) {
  std::ostringstream out;
  out << "clip id " << c->id << " (" << c->start << "," << c->length << ") channel " << c->channel;
  return out.str();
}

}  // namespace

std::string checkSpaceInvariants(const CTimeCodeSpace& space) {
  std::unordered_set<const CClip*> listed;
  const CClip* prev = nullptr;
  for (const CClip* c = space.clipHead; c; prev = c, c = c->next) {
    if (c->prev != prev) return "broken prev link at " + clipText(c);
    if (c->space != &space) return "listed clip names another space: " + clipText(c);
    if (c->channel >= TCS_MAX_CHANNELS) return "listed clip without a slot: " + clipText(c);
    if (!listed.insert(c).second) return "clip list has a cycle at " + clipText(c);
  }
  if (space.clipTail != prev) return "clipTail is not the last listed clip";

  std::unordered_map<const CClip*, unsigned> shownIn;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const CTCLookup* lookup = space.lookups[slot];
    if (!lookup) continue;
    if (lookup->space != &space) return "lookup " + std::to_string(slot) + " names another space";
    bool first = true;
    unsigned lastStart = 0;
    for (const CPlayClip& e : lookup->entries) {
      const std::string where =
          "slot " + std::to_string(slot) + " entry at " + std::to_string(e.start);
      if (!first && e.start <= lastStart) return where + ": starts out of order";
      first = false;
      lastStart = e.start;
      if (!e.clip) return where + ": no clip";
      if (!listed.count(e.clip)) return where + ": clip not listed";
      if (e.clip->channel != slot) return where + ": " + clipText(e.clip) + " of another slot";
      if (e.clip->start != e.start || e.clip->length != e.length)
        return where + " (length " + std::to_string(e.length) + "): " + clipText(e.clip) +
               " has another range";
      if (!shownIn.emplace(e.clip, slot).second)
        return where + ": " + clipText(e.clip) + " is shown by two entries";
    }
  }
  return "";
}

std::vector<const CClip*> unshownClips(const CTimeCodeSpace& space) {
  std::unordered_set<const CClip*> shown;
  for (const CTCLookup* lookup : space.lookups)
    if (lookup)
      for (const CPlayClip& e : lookup->entries) shown.insert(e.clip);
  std::vector<const CClip*> out;
  for (const CClip* c = space.clipHead; c; c = c->next)
    if (!shown.count(c)) out.push_back(c);
  return out;
}
