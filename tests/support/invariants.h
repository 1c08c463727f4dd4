// Structural checks of a space, shared by the unit, model and fuzz tests.
#ifndef TCS_TEST_SUPPORT_INVARIANTS_H
#define TCS_TEST_SUPPORT_INVARIANTS_H

#include <string>
#include <vector>

#include "tcspace.h"

// "" when the space is sound, else a description of the first fault:
//  - the clip list is doubly linked from clipHead to clipTail, every clip
//    names this space and a slot below 96;
//  - every lookup names this space; its entries are ordered with unique
//    starts;
//  - every entry names a listed clip of the entry's slot whose own start and
//    length equal the entry's;
//  - no clip is shown by two entries.
// Listed clips without an entry are allowed (a ripple onto a held start
// leaves them); unshownClips lists them.
std::string checkSpaceInvariants(const CTimeCodeSpace& space);

// The listed clips that no entry shows, in list order.
std::vector<const CClip*> unshownClips(const CTimeCodeSpace& space);

#endif  // TCS_TEST_SUPPORT_INVARIANTS_H
