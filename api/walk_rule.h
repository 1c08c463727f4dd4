// Which slots a clip walk visits and which clips one walk event describes
// together: shared by the stepped walk (tcsFindNextClip) and the walk
// through each slot's entries in order.
#ifndef TCSPACE_API_WALK_RULE_H
#define TCSPACE_API_WALK_RULE_H

#include <array>

#include "space/space_internal.h"
#include "tcspace.h"

// Video slots 0-3, then audio slots 32-47: the only slots a walk visits.
constexpr std::array<unsigned, 20> kWalkSlots = {0,  1,  2,  3,  32, 33, 34, 35, 36, 37,
                                                 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};

// Texts are equal when either is missing, else compared byte for byte.
inline bool sameName(const char* a, const char* b) {
  if (!a || !b) return true;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Reels are equal unless both clips have one (a non-empty text) and the two
// differ: a picture roll and a sound roll of one shot are two events.
inline bool sameReel(const char* a, const char* b) {
  if (!a || !*a || !b || !*b) return true;
  return sameName(a, b);
}

// The same transition into the clip: code, length and name.
inline bool sameTransition(const CClip& c, const CClip& w) {
  return c.effectType == w.effectType && c.effectDuration == w.effectDuration &&
         sameName(c.effectName, w.effectName);
}

// The same speed ("M2"): speed, its rate and its entry frame.
inline bool sameSpeed(const CClip& c, const CClip& w) {
  return c.edlSpeedRate == w.edlSpeedRate &&
         (c.edlSpeedRate == 0 || (c.edlSpeed == w.edlSpeed && c.edlSpeedTc == w.edlSpeedTc));
}

// Whether a walk event of `w` also names the slot showing `c`, a clip that
// starts where `w` does: same length, source points, name and reel, and the
// same transition and speed, since one event line carries one of each (a
// fade on the picture must not become a fade on the sound beside it).
inline bool describedTogether(const CClip& c, const CClip& w) {
  return c.length == w.length && c.srcIn == w.srcIn && c.srcOut == w.srcOut &&
         sameName(c.nameText, w.nameText) && sameReel(c.reel, w.reel) && sameTransition(c, w) &&
         sameSpeed(c, w);
}

#endif  // TCSPACE_API_WALK_RULE_H
