#include <cstring>

#include "tcspace.h"

CTCRange::CTCRange() : CTCRange(0, 0) {}

CTCRange::CTCRange(unsigned s, unsigned l)
    : start(s), length(l), effectType(0), effectDuration(0), effectName{} {}

// The name is copied as one block. A member-wise copy of the array compiles
// to a loop of single bytes wherever the compiler cannot rule out overlap
// (a copy from a CClip, whose range part is a virtual base), and every
// search, walk step and placement copies a range.
CTCRange::CTCRange(const CTCRange& other)
    : start(other.start),
      length(other.length),
      effectType(other.effectType),
      effectDuration(other.effectDuration) {
  std::memcpy(effectName, other.effectName, sizeof effectName);
}

CTCRange& CTCRange::operator=(const CTCRange& other) {
  if (this == &other) return *this;
  start = other.start;
  length = other.length;
  effectType = other.effectType;
  effectDuration = other.effectDuration;
  std::memcpy(effectName, other.effectName, sizeof effectName);
  return *this;
}

CTCRange::~CTCRange() = default;
