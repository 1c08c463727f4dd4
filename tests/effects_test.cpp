// Transition effects of a range and the standard effect names.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "api/effects.h"
#include "tcspace.h"

namespace {

// Checks how a range stores, returns and copies its transition effect, and which name belongs to
// which code. SetEffect resolves the name and length, GetEffect copies them out within the
// caller's limit, and tcsEffectName supplies the names used when the caller gives none. The
// expected names are a literal table here, so a change in the code's table shows up as a failure.
// The constant has two meanings: as a duration it asks SetEffect to keep the stored length, as a
// type it is the code for no effect.
constexpr unsigned kKeep = 0xFFFFFFFFu;

struct SetCase {
  const char* what;
  unsigned storedDuration;  // effectDuration before the call
  unsigned type;
  const char* name;  // nullptr: no name
  unsigned duration;
  unsigned wantDuration;
  const char* wantName;
};

TEST(EffectsSet, EdgeCases) {
  // A kept length of 0 or 0xFFFFFFFF is not usable and becomes 20, while a stored 15 stays. A
  // given length is taken as it is, even 0. The caller's name goes before the table's, except with
  // the no-effect code, which leaves the name empty.
  const SetCase cases[] = {
      {"kept length 0 becomes 20", 0, 1, nullptr, kKeep, 20, "Horizontal"},
      {"kept length 0xFFFFFFFF becomes 20", kKeep, 1, nullptr, kKeep, 20, "Horizontal"},
      {"kept length 15 stays", 15, 2, nullptr, kKeep, 15, "Vertical"},
      {"empty name, length 0", 7, 2, "", 0, 0, ""},
      {"caller's name kept with length 0", 7, 5, "My wipe", 0, 0, "My wipe"},
      {"no-effect code ignores the name", 0, kKeep, "Ignored", 30, 30, ""},
      {"code 9 has no name", 0, 9, nullptr, 10, 10, ""},
      {"code 41 has no name", 0, 41, nullptr, 10, 10, ""},
      {"code 504 has no name", 0, 504, nullptr, 10, 10, ""},
      {"code 0 is the dissolve", 0, 0, nullptr, 10, 10, "Disolve"},
      {"code 65", 0, 65, nullptr, 10, 10, "V"},
      {"caller's name wins over the table", 0, 65, "Custom", 10, 10, "Custom"},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTCRange r;
    // The old name is planted so that codes without a name must clear it, not merely leave the
    // field alone.
    std::strcpy(r.effectName, "stale");
    r.effectDuration = c.storedDuration;
    // SetEffect takes a writable name and may shorten it in place, so it gets a copy and not the
    // literal.
    std::string name = c.name ? c.name : "";
    r.SetEffect(c.type, c.name ? name.data() : nullptr, c.duration);
    EXPECT_EQ(r.effectType, c.type);
    EXPECT_EQ(r.effectDuration, c.wantDuration);
    EXPECT_STREQ(r.effectName, c.wantName);
  }
}

TEST(EffectsSet, LongNameIsCutInBothPlaces) {
  CTCRange r;
  std::string name(5000, 'x');
  // The marks sit on either side of the cut: y at index 4094 is the last character kept, z at 4095
  // is replaced by the terminator.
  name[4094] = 'y';
  name[4095] = 'z';
  r.SetEffect(3, name.data(), 10);
  EXPECT_EQ(std::strlen(r.effectName), 4095u);
  EXPECT_EQ(r.effectName[4094], 'y');
  EXPECT_EQ(std::strlen(name.c_str()), 4095u);  // the caller's string is cut at 4095
  EXPECT_EQ(name[4096], 'x');                   // and nothing beyond it changed
}

TEST(EffectsSet, NameOfExactly4095CharactersIsKeptWhole) {
  CTCRange r;
  // At 4095 characters the terminator falls where the string already has one, so nothing is lost.
  std::string name(4095, 'n');
  r.SetEffect(3, name.data(), 10);
  EXPECT_EQ(std::string(r.effectName), name);
}

TEST(EffectsGet, CopiesWithinTheCallersCapacity) {
  CTCRange r;
  char heart[] = "Heart";
  r.SetEffect(130, heart, 12);
  struct {
    long len;
    const char* want;  // bytes expected at the front of the buffer
    // The terminator is copied only if it fits: a limit of 5 gives "Heart" without one, 6 gives it
    // with one, and 0 writes nothing.
    size_t written;    // bytes written
  } cases[] = {{4, "Hear", 4}, {5, "Heart", 5}, {6, "Heart\0", 6}, {0, "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.len);
    char out[16];
    // The filler makes a write beyond the expected bytes visible, including a terminator added
    // past the limit.
    std::memset(out, '#', sizeof out);
    r.GetEffect(nullptr, nullptr, out, c.len);
    EXPECT_EQ(std::memcmp(out, c.want, c.written), 0);
    for (size_t i = c.written; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << i;
  }
}

TEST(EffectsGet, DeliversTypeAndDuration) {
  CTCRange r;
  r.SetEffect(202, nullptr, 25);
  unsigned type = 0, duration = 0;
  char name[64];
  r.GetEffect(&type, &duration, name, sizeof name);
  EXPECT_EQ(type, 202u);
  EXPECT_EQ(duration, 25u);
  EXPECT_STREQ(name, "Radial 3 o'clock");
}

TEST(EffectsGet, NullPointersChangeNothing) {
  CTCRange r;
  r.SetEffect(1, nullptr, 5);
  CTCRange before = r;
  r.GetEffect(nullptr, nullptr, nullptr, 100);
  // One comparison spans type, duration and name, so it relies on these three fields lying next to
  // each other in this order.
  EXPECT_EQ(std::memcmp(&before.effectType, &r.effectType,
                        sizeof r.effectType + sizeof r.effectDuration + sizeof r.effectName),
            0);
}

// A range with every byte of its name set, past the terminator too.
CTCRange filledRange() {
  CTCRange r(7, 9);
  r.effectType = 3;
  r.effectDuration = 11;
  for (size_t i = 0; i < sizeof r.effectName; ++i)
    r.effectName[i] = static_cast<char>('a' + i % 26);
  // The name reads as "abcde" while letters go on behind the terminator. A copy that stopped at
  // the terminator would differ from the source.
  r.effectName[5] = '\0';
  return r;
}

void expectSameRange(const CTCRange& got, const CTCRange& want) {
  EXPECT_EQ(got.start, want.start);
  EXPECT_EQ(got.length, want.length);
  EXPECT_EQ(got.effectType, want.effectType);
  EXPECT_EQ(got.effectDuration, want.effectDuration);
  // The whole array is compared, not just the text up to the terminator.
  EXPECT_EQ(std::memcmp(got.effectName, want.effectName, sizeof got.effectName), 0);
}

TEST(RangeCopy, CopiesAllFiveFieldsWholeFromARangeAClipAndAnEntry) {
  const CTCRange source = filledRange();
  CClip clip;
  static_cast<CTCRange&>(clip) = source;  // the range part is a virtual base
  CPlayClip entry;
  entry.Construct(&clip);

  CTCRange copied(source);
  expectSameRange(copied, source);
  CTCRange assigned;
  // Assigning a clip to a plain range takes over its range part alone.
  assigned = clip;
  expectSameRange(assigned, source);
  expectSameRange(entry, source);
  CPlayClip entryCopy(entry);
  expectSameRange(entryCopy, source);
  // A copied entry refers to the same clip and does not make one of its own.
  EXPECT_EQ(entryCopy.clip, &clip);
  CClip clipCopy(clip);
  expectSameRange(clipCopy, source);
}

TEST(RangeCopy, SelfAssignmentKeepsEveryField) {
  CTCRange r = filledRange();
  const CTCRange want = r;
  // Going through a reference makes both sides the same object, so a copy that cleared its target
  // first would lose the fields.
  CTCRange& alias = r;
  r = alias;
  expectSameRange(r, want);
}

// The names as the system spells them, written out independently of the code.
const std::map<unsigned, std::string> kExpectedNames = {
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

TEST(EffectNames, EveryTabledCodeHasItsName) {
  // The count guards the table itself: an entry dropped from it by mistake would otherwise just go
  // untested here.
  ASSERT_EQ(kExpectedNames.size(), 48u);
  for (const auto& [code, name] : kExpectedNames) EXPECT_EQ(tcsEffectName(code), name) << code;
}

TEST(EffectNames, EveryOtherCodeIsUnnamed) {
  // The scan runs past 503, the highest named code, and covers the gaps between the groups, such
  // as 9 to 20.
  for (unsigned code = 0; code <= 600; ++code)
    if (!kExpectedNames.count(code)) {
      EXPECT_STREQ(tcsEffectName(code), "") << code;
    }
  // Very large codes must give an empty name too, up to the no-effect code 0xFFFFFFFF.
  for (unsigned code : {1000u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu})
    EXPECT_STREQ(tcsEffectName(code), "") << code;
}

TEST(EffectNames, SetEffectUsesTheTable) {
  for (const auto& [code, name] : kExpectedNames) {
    CTCRange r;
    // With a null name SetEffect has to arrive at the same text as tcsEffectName for all 48 codes.
    r.SetEffect(code, nullptr, 1);
    EXPECT_EQ(r.effectName, name) << code;
  }
}

}  // namespace
