// Frame arithmetic shared by the lookups and the space: the range rule
// (start limited to the last frame, length cut so the range ends by frame
// 10692001 unless it is open-ended) and the tests on one range.
#ifndef TCSPACE_LOOKUP_RANGE_RULE_H
#define TCSPACE_LOOKUP_RANGE_RULE_H

#include <algorithm>

#include "tcspace.h"

// One past the last frame: no normalised range ends after it.
constexpr unsigned kTimelineEnd = TCS_TC_MAX + 1;

// The range made from a start and a length by the range rule.
inline CTCRange normalisedRange(unsigned start, unsigned length) {
  const unsigned s = std::min(start, TCS_TC_MAX);
  if (length != TCS_TC_MAX && s + length >= kTimelineEnd) length = kTimelineEnd - s;
  return CTCRange(s, length);
}

// The normalised range between two frames given in either order.
inline CTCRange rangeBetween(unsigned x, unsigned y) {
  return x <= y ? normalisedRange(x, y - x) : normalisedRange(y, x - y);
}

// Whether `range` covers frame `f` (32-bit: a frame before start wraps).
inline bool covers(const CTCRange& range, unsigned f) { return f - range.start < range.length; }

// Whether `range` ends after frame `f`.
inline bool endsAfter(const CTCRange& range, unsigned f) { return range.start + range.length > f; }

#endif  // TCSPACE_LOOKUP_RANGE_RULE_H
