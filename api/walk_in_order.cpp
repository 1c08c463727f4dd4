// The walk through each slot's entries in order (walk_in_order.h). It reads
// only the space's public members, so the tcs tool builds this file too and
// walks by the library's own rule.
#include "api/walk_in_order.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "api/walk_rule.h"

namespace {

// Whether a slot's entries are plain (see walk_in_order.h).
bool plainSlot(const CTCLookup& lookup) {
  const CTCLookup::EntrySet& entries = lookup.entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const CClip* clip = it->clip;
    const uint64_t end = uint64_t{it->start} + it->length;
    if (!clip || it->length == 0 || end > 0xFFFFFFFFu || it->start > TCS_TC_MAX ||
        clip->start != it->start || clip->length != it->length)
      return false;
    const auto next = std::next(it);
    if (next != entries.end() && next->start < end) return false;
  }
  return true;
}

}  // namespace

InOrderWalk::InOrderWalk(CTimeCodeSpace* space) : space_(space) {
  for (unsigned k = 0; k < kSlots; ++k) {
    const CTCLookup* lookup = space->lookups[kWalkSlots[k]];
    if (!lookup || lookup->entries.empty()) continue;
    if (!plainSlot(*lookup)) {
      plain_ = false;
      return;
    }
    used_[k] = true;
    at_[k] = lookup->entries.begin();
    end_[k] = lookup->entries.end();
  }
}

bool InOrderWalk::Next(WalkEvent& event) {
  if (!pending_) {
    // The next frame at which some slot's entry starts, and those slots.
    bool found = false;
    for (unsigned k = 0; k < kSlots; ++k) {
      if (!used_[k] || at_[k] == end_[k]) continue;
      const unsigned start = at_[k]->start;
      if (!found || start < frame_) {
        frame_ = start;
        pending_ = 0;
        found = true;
      }
      if (start == frame_) pending_ |= 1u << k;
    }
    if (!found) return false;
    doneVideo_ = doneAudio_ = 0;
  }
  // The first slot still to come at this frame, with every later slot whose
  // clip matches it.
  unsigned first = 0;
  while (!(pending_ >> first & 1u)) ++first;
  const CClip& w = *at_[first]->clip;
  event = {};
  event.clip = &w;
  event.position = w.start;
  event.inPoint = w.srcIn;
  event.outPoint = w.srcIn + w.length;
  for (unsigned k = first; k < kSlots; ++k) {
    if (!(pending_ >> k & 1u) || (k != first && !describedTogether(*at_[k]->clip, w))) continue;
    pending_ &= ~(1u << k);
    ++at_[k];
    const unsigned slot = kWalkSlots[k];
    if (slot < kAudioSlotBase) {
      event.videoMask |= 1u << slot;
    } else {
      event.audioMask |= 1u << (slot - kAudioSlotBase);
    }
  }
  doneVideo_ |= event.videoMask;
  doneAudio_ |= event.audioMask;
  any_ = true;
  return true;
}

TCSMODE InOrderWalk::EndingStep() const {
  // The stepped walk ends with a step from the last event's frame with every
  // channel returned there marked done.
  TCSMODE cursor;
  std::memset(&cursor, 0, sizeof cursor);
  cursor.command = TCS_CMD_GET;
  cursor.queryCode = TCS_QUERY_NEXT;
  cursor.outPoint = 0xFFFFFFFFu;
  if (any_) {
    cursor.modeFlags = TCS_MODE_FOUND_FLAGS;
    cursor.position = frame_;
    cursor.inPoint = 0;
    cursor.outPoint = 1;
    cursor.videoMask = doneVideo_;
    cursor.audioMask = doneAudio_;
  }
  return cursor;
}
