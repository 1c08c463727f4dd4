#include "tcspace.h"

CTCRange::CTCRange() : CTCRange(0, 0) {}

CTCRange::CTCRange(unsigned s, unsigned l)
    : start(s), length(l), effectType(0), effectDuration(0), effectName{} {}

CTCRange::~CTCRange() = default;
