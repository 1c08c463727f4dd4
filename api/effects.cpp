// Transition effects of a range: code, length and name.
#include "api/effects.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "tcspace.h"

namespace {

// Resolves transition codes to standard names and moves a range's effect code, duration and name
// in and out of its own fields. SetEffect stores the caller's name when one is given and otherwise
// falls back on the table through tcsEffectName; GetEffect copies the stored values out. No lock
// is taken here.
struct EffectName {
  unsigned code;
  const char* name;
};

// Sorted by code. 1-246 are the SMPTE wipe numbers; 500-503 are the
// inverted forms of 0-3. The spellings are the system's own.
constexpr EffectName kEffectNames[] = {
    {0, "Disolve"},
    {1, "Horizontal"},
    {2, "Vertical"},
    {3, "Upper left"},
    {4, "Upper right"},
    {5, "Lower right"},
    {6, "Lower left"},
    {7, "Four corners"},
    {8, "Four squares"},
    {21, "Barn doors vertical"},
    {22, "Barn doors horizontal"},
    {23, "Top center"},
    {24, "Right center"},
    {25, "Bottom center"},
    {26, "Left center"},
    {42, "Diagonal NE to SW"},
    {43, "Triangles top/bottom"},
    {44, "Triangles left/right"},
    {45, "Diagonal stripe SW to NE"},
    {46, "Diagonal stripe NW to SE"},
    {47, "Cross"},
    {48, "Diamond Box"},
    {61, "Wedge top"},
    {62, "Wedge right"},
    {63, "Wedge bottom"},
    {64, "Wedge left"},
    {65, "V"},
    {66, "V right"},
    {67, "V inverted"},
    {68, "V left"},
    {101, "Box"},
    {102, "Diamond"},
    {128, "4-point star"},
    {130, "Heart"},
    {201, "Radial 12 o'clock"},
    {202, "Radial 3 o'clock"},
    {203, "Radial 6 o'clock"},
    {204, "Radial 9 o'clock"},
    {241, "Radial top-left corner"},
    {242, "Radial bottom-left corner"},
    {243, "Radial bottom-right corner"},
    {244, "Radial top-right corner"},
    {245, "Radial top-left, bottom-right"},
    {246, "Radial bottom-left, top-right"},
    {500, "Disolve Inverted"},
    {501, "Horizontal Inverted"},
    {502, "Vertical Inverted"},
    {503, "Upper left Inverted"},
};

constexpr unsigned kKeepDuration = 0xFFFFFFFFu;
constexpr unsigned kNoEffect = 0xFFFFFFFFu;
constexpr unsigned kDefaultDuration = 20;
constexpr size_t kMaxName = sizeof(CTCRange::effectName) - 1;  // 4095

}  // namespace

const char* tcsEffectName(unsigned code) {
  // The binary search needs the table in ascending code order. For a gap such as code 9 it stops
  // at the entry for 21, and the equality test then yields the empty name.
  auto it = std::lower_bound(std::begin(kEffectNames), std::end(kEffectNames), code,
                             [](const EffectName& e, unsigned c) { return e.code < c; });
  return (it != std::end(kEffectNames) && it->code == code) ? it->name : "";
}

void CTCRange::SetEffect(unsigned type, char* newName, unsigned duration) {
  effectType = type;

  unsigned effective = duration;
  if (duration == kKeepDuration) {
    // Keeping the duration still replaces a stored 0 or all-ones value with 20, so on this path
    // the effective length is never zero.
    if (effectDuration == 0 || effectDuration == kKeepDuration) effectDuration = kDefaultDuration;
    effective = effectDuration;
  } else {
    effectDuration = duration;
  }

  if (newName != nullptr && type != kNoEffect && newName[0] != '\0') {
    // The caller's string is cut too, so that it matches what is stored.
    size_t n = strnlen(newName, kMaxName + 1);
    // A 5000-character name is cut at index 4095 in the caller's own buffer, which must therefore
    // be writable.
    if (n > kMaxName) {
      newName[kMaxName] = '\0';
      n = kMaxName;
    }
    std::memcpy(effectName, newName, n + 1);
    return;
  }

  // Zero length clears the name even for a listed code: type 1 with duration 0 stores an empty
  // string, not "Horizontal".
  const char* name = effective == 0 ? "" : tcsEffectName(type);
  std::strcpy(effectName, name);
}

void CTCRange::GetEffect(unsigned* type, unsigned* duration, char* nameOut, long len) const {
  if (type != nullptr) *type = effectType;
  if (duration != nullptr) *duration = effectDuration;
  if (nameOut == nullptr) return;

  size_t cap = len > 0 ? static_cast<size_t>(len) : 0;
  size_t n = strnlen(effectName, sizeof(effectName));
  // The terminator needs a byte of its own: "Horizontal" has 10 characters, so it takes a len of
  // at least 11. A len of zero or less copies nothing.
  if (n < cap)
    std::memcpy(nameOut, effectName, n + 1);
  else
    std::memcpy(nameOut, effectName, cap);
}
