// The events of a whole clip walk, stepped as tcsWriteEdl steps it (the
// cursor's limit set to the frame after each event), found by stepping
// through each walk slot's entries in order instead of searching from the
// root for every event.
//
// That gives the same events in the same order as tcsFindNextClip whenever
// every walk slot is plain: its entries are non-empty, do not overlap, end by
// 2^32, start by TCS_TC_MAX and show clips whose range equals the entry's.
// Then a slot's next clip at or after a frame is its first entry starting
// there, so the walk's events are, frame by frame upwards, the slots whose
// entry starts at that frame, in slot order, each event taking every later
// slot whose clip matches it. Edits by overwrite leave slots plain; shifts,
// trims and ripple lays can make them overlap, and callers then step with
// tcsFindNextClip.
//
// The caller holds the space's lock from construction to the last event (the
// tcs tool, whose space is its own, has no other thread to fear).
#ifndef TCSPACE_API_WALK_IN_ORDER_H
#define TCSPACE_API_WALK_IN_ORDER_H

#include <array>

#include "tcspace.h"

// One event: the fields a walk step sets in its record (masks reset to the
// event's channels) and the clip it returned, owned by the space.
struct WalkEvent {
  unsigned position = 0;
  unsigned inPoint = 0;
  unsigned outPoint = 0;
  unsigned videoMask = 0;
  unsigned audioMask = 0;
  const CClip* clip = nullptr;
};

class InOrderWalk {
 public:
  explicit InOrderWalk(CTimeCodeSpace* space);
  // False when a walk slot is not plain: step with tcsFindNextClip instead.
  bool plain() const { return plain_; }
  // The next event; false when the walk has ended.
  bool Next(WalkEvent& event);
  // The record of the stepped walk's last (ending) step after these events.
  TCSMODE EndingStep() const;
  // Runs that step: leaves the space's current clip and clipActive as the
  // stepped walk leaves them. In the library only (api/walk.cpp).
  void Finish();

 private:
  static constexpr unsigned kSlots = 20;
  CTimeCodeSpace* space_;
  bool plain_ = true;
  std::array<CTCLookup::EntrySet::const_iterator, kSlots> at_{};
  std::array<CTCLookup::EntrySet::const_iterator, kSlots> end_{};
  std::array<bool, kSlots> used_{};  // slot has a non-empty lookup
  unsigned frame_ = 0;               // frame of the current group
  unsigned pending_ = 0;             // slots (by index) at frame_ not yet returned
  unsigned doneVideo_ = 0, doneAudio_ = 0;
  bool any_ = false;  // an event was returned
};

#endif  // TCSPACE_API_WALK_IN_ORDER_H
