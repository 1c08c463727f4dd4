// Trim and shift: change one range, addressed by its exact start, in place.
// Neither blanks anything nor moves other ranges. A range is never moved
// onto a start that another range holds (it would vanish from the lookup
// while its clip stays listed): such an edit leaves it as it was.
#include <algorithm>
#include <cstdint>

#include "lookup/lookup_internal.h"
#include "lookup/range_rule.h"

namespace {

// The range that starts exactly at `start`; end() when none does. The search
// key is limited to the last frame, so a start past it is found only as the
// first range of a lookup whose ranges all start past the last frame.
CTCLookup::EntrySet::iterator rangeStartingAt(CTCLookup::EntrySet& entries, unsigned start) {
  if (start <= TCS_TC_MAX) return entries.find(start);
  const auto first = entries.begin();
  return first != entries.end() && first->start == start ? first : entries.end();
}

bool heldByAnother(const CTCLookup::EntrySet& entries, unsigned from, unsigned to) {
  return to != from && entries.find(to) != entries.end();
}

}  // namespace

void CTCLookup::TrimRange(unsigned start, unsigned newIn, unsigned newOut, int shift) {
  if (shift)
    ShiftRange(start, newIn);
  else
    TrimRange(start, newIn, newOut);
}

void CTCLookup::ShiftRange(unsigned start, unsigned newStart) {
  auto r = rangeStartingAt(entries, start);
  if (r == entries.end()) return;
  const unsigned d = std::min(newStart, TCS_TC_MAX);
  if (heldByAnother(entries, start, d)) return;
  auto node = entries.extract(r);
  node.value().start = d;
  if (CClip* clip = node.value().clip) clip->start = d;
  reenter(entries, std::move(node));
}

void CTCLookup::TrimRange(unsigned start, unsigned newIn, unsigned newOut) {
  auto r = rangeStartingAt(entries, start);
  if (r == entries.end()) return;
  CClip* const clip = r->clip;
  const uint64_t oldIn = clip ? clip->srcIn : 0;
  // The start moves by as much as the in-point; it may not fall before 0.
  const uint64_t movedStart = uint64_t{start} + newIn;
  if (movedStart < oldIn) return;
  const unsigned d = static_cast<unsigned>(std::min<uint64_t>(movedStart - oldIn, TCS_TC_MAX));
  if (heldByAnother(entries, start, d)) return;
  const unsigned n = rangeBetween(newIn, newOut).length;

  auto node = entries.extract(r);
  node.value().start = d;
  node.value().length = n;
  if (clip) {
    clip->start = d;
    clip->length = n;
    clip->srcIn = newIn;
    clip->srcOut = newOut;
  }
  reenter(entries, std::move(node));
}
