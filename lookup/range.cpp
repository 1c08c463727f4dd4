// CTCRange: construction. The transition operations live in api/effects.cpp.
#include "tcspace.h"

CTCRange::CTCRange() : start(0), length(0), effectType(0), effectDuration(0), effectName{} {}

CTCRange::CTCRange(unsigned s, unsigned l)
    : start(s), length(l), effectType(0), effectDuration(0), effectName{} {}

CTCRange::~CTCRange() = default;
