// tcsSetMode: the record checks in their order, the command table and the
// failures of the edit commands, each reported exactly once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/error_capture.h"
#include "support/mode_record.h"
#include "tcspace.h"

namespace {

// Used in two roles below: as a frame that means none, and as the result for a null space or an
// unknown query.
constexpr unsigned kNone = 0xFFFFFFFFu;
const std::string kBadParameterReport = "TCSpace(0xA8087013)";

// GoogleTest builds a new fixture for each test, so an edit in one test cannot reach the clip that
// another one checks.
class DispatchCommand : public ::testing::Test {
 protected:
  DispatchCommand() {
    // This clip ends with the constructor. The tests therefore keep the pointer AddClip returned,
    // which is the one that lookups in the space give back.
    CClip clip;
    clip.start = 100;
    clip.length = 100;
    clip.srcIn = 10;
    clip.srcOut = 110;
    clip.videoMask = 1;
    laid_ = space_->AddClip(0, &clip, 0);
  }

  // The clip laid at frames 100-199 of slot 0 is still there whole.
  bool clipIntact() {
    // Asks in the middle of the clip: a cut head would change the start, a cut tail the length,
    // and a replacement the pointer. The lookup has to stand first, as it fills out before the
    // other two conditions read it.
    CPlayClip out;
    return space_->FindPlayClip(TCS_RESULT_START, 150, out, 0) == 100 && out.clip == laid_ &&
           out.length == 100;
  }

  std::unique_ptr<CTimeCodeSpace> space_ = std::make_unique<CTimeCodeSpace>();
  CClip* laid_ = nullptr;
};

TEST_F(DispatchCommand, NullRecordIsReportedAsInvalidHandle) {
  ErrorCapture errors;
  EXPECT_EQ(tcsSetMode(space_.get(), nullptr), TCSERR_INVALID_HANDLE);
  // With both arguments null the record is checked first: the result is the invalid handle error
  // with a report, not the silent kNone that a null space gives for a real record.
  EXPECT_EQ(tcsSetMode(nullptr, nullptr), TCSERR_INVALID_HANDLE);
  EXPECT_EQ(errors.Lines(),
            (std::vector<std::string>{"TCSpace(0xA8080004)", "TCSpace(0xA8080004)"}));
}

TEST_F(DispatchCommand, NullSpaceEndsPositionSilentlyEvenBeforeTheMagicCheck) {
  ErrorCapture errors;
  // The second round has a bad magic and must end the same way, which places the null space check
  // before the magic check.
  for (unsigned magic : {TCS_MODE_MAGIC, 0u}) {
    TCSMODE mode = defaultRecord();
    mode.magic = magic;
    mode.command = TCS_CMD_ERASE;
    mode.position = 500;
    // Built from a copy of the record, so the byte comparison allows a change in position and
    // nowhere else.
    TCSMODE expected = mode;
    expected.position = kNone;
    EXPECT_EQ(tcsSetMode(nullptr, &mode), kNone);
    EXPECT_TRUE(sameBytes(mode, expected));
  }
  EXPECT_EQ(errors.Count(), 0u);
}

TEST_F(DispatchCommand, WrongMagicIsRefusedBeforeAnyCommand) {
  for (unsigned command : {0u, 7u, 8u, 11u, 14u, 15u, 22u}) {
    SCOPED_TRACE(command);
    ErrorCapture errors;
    TCSMODE mode = defaultRecord();
    // One flipped bit is enough to be refused.
    mode.magic = TCS_MODE_MAGIC ^ 1;
    mode.command = command;
    // Size 0 and the whole-timeline flag would leave traces if the command ran: preparation would
    // turn the size into 56, and an erase would blank the laid clip.
    mode.size = 0;
    mode.modeFlags = TCS_MODE_WHOLE;
    const TCSMODE before = mode;
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), TCSERR_BAD_MODE_RECORD);
    EXPECT_TRUE(sameBytes(mode, before));
    EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA8087004)"});
    EXPECT_TRUE(clipIntact());
  }
}

// The four outcomes of the command table. kNothing gives 0 and leaves the record alone; kPrepare
// gives 0 but fills in the size; kBadParameter fills in the size, then fails with one report;
// kUnknownQuery gives kNone without a report or a change.
enum class Kind { kNothing, kPrepare, kBadParameter, kUnknownQuery };

struct CommandCase {
  unsigned command;
  Kind kind;
};

// A default record with size 0 (flags 0, query code 0xFFFFFFFF): what each
// command does to the record and the result it gives.
const CommandCase kCommands[] = {
    {0, Kind::kNothing},          {1, Kind::kNothing},          {2, Kind::kNothing},
    {3, Kind::kPrepare},          {4, Kind::kPrepare},          {5, Kind::kNothing},
    {6, Kind::kNothing},          {7, Kind::kBadParameter},     {8, Kind::kBadParameter},
    {9, Kind::kBadParameter},     {10, Kind::kPrepare},         {11, Kind::kPrepare},
    {12, Kind::kNothing},         {13, Kind::kNothing},         {14, Kind::kUnknownQuery},
    {15, Kind::kUnknownQuery},    {16, Kind::kUnknownQuery},    {17, Kind::kNothing},
    {18, Kind::kNothing},         {19, Kind::kNothing},         {20, Kind::kPrepare},
    {21, Kind::kNothing},         {22, Kind::kPrepare},         {23, Kind::kPrepare},
    {24, Kind::kPrepare},         {25, Kind::kPrepare},         {31, Kind::kPrepare},
    {32, Kind::kPrepare},         {38, Kind::kPrepare},         {0x7FFFFFFF, Kind::kPrepare},
    {0x80000000, Kind::kPrepare}, {0xFFFFFFFF, Kind::kPrepare},
};

TEST_F(DispatchCommand, CommandTable) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.command);
    ErrorCapture errors;
    TCSMODE mode = defaultRecord();
    mode.command = c.command;
    // Preparation can be seen only with size 0, which it replaces by 56. A size that is already
    // set is kept, as the next test shows.
    mode.size = 0;
    const TCSMODE before = mode;
    TCSMODE expected = before;
    unsigned result = 0;
    switch (c.kind) {
      case Kind::kNothing: break;
      case Kind::kPrepare: expected.size = 56; break;
      case Kind::kBadParameter:
        // The size is filled in before the command looks at its fields, so the record has changed
        // even though the edit failed.
        expected.size = 56;
        result = TCSERR_BAD_PARAMETER;
        break;
      case Kind::kUnknownQuery: result = kNone; break;
    }
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), result);
    EXPECT_TRUE(sameBytes(mode, expected));
    EXPECT_EQ(errors.Count(), c.kind == Kind::kBadParameter ? 1u : 0u);
    EXPECT_TRUE(clipIntact());
  }
}

TEST_F(DispatchCommand, GivenSizeIsKeptByEditPreparation) {
  // Sizes far too small or too large come back untouched as well; they are not clamped in the
  // caller's record.
  for (unsigned size : {1u, 56u, 4188u, 100000u}) {
    TCSMODE mode = defaultRecord();
    mode.command = 11;
    mode.size = size;
    const TCSMODE before = mode;
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), 0u);
    EXPECT_TRUE(sameBytes(mode, before));
  }
}

struct FailureCase {
  const char* name;
  unsigned command;
  unsigned flags;
  unsigned inPoint;
  unsigned outPoint;
  const char* textAt85;  // the clip insert's second text, or null
};

// Every edit that fails on its own fields. The field bits are read from the
// work copy, which a size of 0 (taken as 56) covers.
const FailureCase kFailures[] = {
    {"insert without in", 7, TCS_MODE_HAS_MASKS | TCS_MODE_HAS_OUT, 100, 200, nullptr},
    {"insert without masks", 7, TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT, 100, 200, nullptr},
    {"insert with text but byte 85 zero", 7, TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION, 100, 200,
     nullptr},
    {"insert with text but no point bit", 7, TCS_MODE_HAS_TEXT | TCS_MODE_HAS_MASKS, 100, 200,
     "name"},
    {"erase without out", 8, TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_EDIT_RIPPLE, 100, 200,
     nullptr},
    {"delete without masks", 9, TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT | TCS_MODE_WHOLE, 100, 200,
     nullptr},
    {"delete without in", 9, TCS_MODE_HAS_MASKS | TCS_MODE_HAS_OUT, 100, 200, nullptr},
    {"trim with masks only", 10, TCS_MODE_HAS_MASKS | TCS_MODE_HAS_TEXT, 100, 200, nullptr},
};

// The clip insert's frame checks need the frames inside the copied size.
const FailureCase kClipInsertFailures[] = {
    {"clip insert with in none", 7, TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION, kNone, 200, "name"},
    {"clip insert with out none", 7, TCS_MODE_HAS_TEXT | TCS_MODE_HAS_IN, 100, kNone, "name"},
    {"clip insert with out none, out bit only", 7, TCS_MODE_HAS_TEXT | TCS_MODE_HAS_OUT, 100, kNone,
     "name"},
};

// Runs one failing edit and checks the result, the single report, the record and the clip list.
// The caller passes the size because it decides which fields the command gets to see.
void expectBadParameter(CTimeCodeSpace* space, const FailureCase& c, unsigned size) {
  ErrorCapture errors;
  CClip* before = space->clipHead;
  TCSMODE mode = defaultRecord();
  mode.command = c.command;
  mode.size = size;
  mode.modeFlags = c.flags;
  mode.videoMask = mode.audioMask = 1;
  // Position and points lie on the laid clip at 100-199, so an edit that wrongly went through
  // would damage it and clipIntact would tell.
  mode.position = 120;
  mode.inPoint = c.inPoint;
  mode.outPoint = c.outPoint;
  std::strcpy(mode.text, "comment");
  // The second text starts nine bytes into the text field. "comment" with its terminator takes
  // eight, so the two do not overlap.
  if (c.textAt85) std::strcpy(mode.text + 9, c.textAt85);
  TCSMODE expected = mode;
  expected.size = size == 0 ? 56 : size;
  EXPECT_EQ(tcsSetMode(space, &mode), TCSERR_BAD_PARAMETER);
  EXPECT_TRUE(sameBytes(mode, expected));
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{kBadParameterReport});
  EXPECT_EQ(space->clipHead, before);
  // Head and tail are compared with the same pointer because the fixture laid exactly one clip.
  EXPECT_EQ(space->clipTail, before);
}

TEST_F(DispatchCommand, FailedEditsReportBadParameterOnceAndChangeNothing) {
  // Without an add callback a clip insert ends with a different report and result 0, so one is set
  // to let the parameter checks decide.
  space_->addCallback = [](void*, CTimeCodeSpace*, CClip*) { return 0; };
  for (const FailureCase& c : kFailures) {
    // Size 0 hides the points and the text from the command, and 4188 shows them. These cases must
    // fail alike either way, since the flags and masks are covered by both.
    for (unsigned size : {0u, 4188u}) {
      SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(size));
      expectBadParameter(space_.get(), c, size);
      EXPECT_TRUE(clipIntact());
    }
  }
  for (const FailureCase& c : kClipInsertFailures) {
    SCOPED_TRACE(c.name);
    // Size 0 is left out here: the points would read as 0 and not as kNone, and the frame check
    // would not be tested.
    expectBadParameter(space_.get(), c, 4188);
    EXPECT_TRUE(clipIntact());
  }
}

TEST_F(DispatchCommand, RefusedStretchStillGivesZero) {
  // The space reports the stretch out of order itself; the command succeeds.
  ErrorCapture errors;
  TCSMODE mode = defaultRecord();
  mode.command = TCS_CMD_DELETE;
  mode.modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT;
  mode.videoMask = 1;
  mode.audioMask = 0;
  // The in point lies after the out point. A caller learns of the refusal only through the error
  // handler, because the result is 0 as for an edit that worked.
  mode.inPoint = 180;
  mode.outPoint = 120;
  EXPECT_EQ(tcsSetMode(space_.get(), &mode), 0u);
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA808F013)"});
  EXPECT_TRUE(clipIntact());
}

}  // namespace
