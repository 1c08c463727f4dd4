// Standard names of transition codes, shared by the range's effect calls and
// the EDL code.
#ifndef TCSPACE_API_EFFECTS_H
#define TCSPACE_API_EFFECTS_H

// The standard name of a transition code; "" for a code without one.
const char* tcsEffectName(unsigned code);

#endif  // TCSPACE_API_EFFECTS_H
