// Refused and failed calls release the space's lock: after each one another
// thread takes the lock at once (a try-lock, so a lock left held fails the
// test instead of hanging it), no file it opened stays open, and the call
// gives its documented result.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/error_capture.h"
#include "support/invariants.h"
#include "support/lock_probe.h"
#include "support/recording_space.h"

namespace {

// A nonzero return from an add notification refuses the clip. It reads none of its arguments,
// which is why the cases can install it with a null user pointer.
int refuseAll(void*, CTimeCodeSpace*, CClip*) { return 1; }

// One row of the table. `call` runs on a new space in which the test has laid clip 1 at frames 100
// to 150 of slot 0 and clip 2 at 0 to 400 of slot 32, and its return value must equal `expected`.
struct Refusal {
  const char* name;
  std::function<unsigned(CTimeCodeSpace*)> call;
  unsigned expected;
  bool listUnchanged = true;  // false: the refusal lays the old clip again
};

// googletest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// The command and flags are set after tcsInitMode, so that the initialisation cannot overwrite
// them.
TCSMODE editRecord(unsigned command, unsigned flags) {
  TCSMODE m;
  tcsInitMode(&m);
  m.command = command;
  m.modeFlags = flags;
  return m;
}

// Plain concatenation: it relies on TempDir() ending in a separator. The names are fixed, so a
// case that creates a file needs a name no other case uses.
std::string tempPath(const char* name) { return ::testing::TempDir() + name; }

// The iterator's own descriptor is in the count too. It adds the same to each call, so only the
// difference between two counts means something.
size_t openDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

const Refusal kRefusals[] = {
    {"reversed range",
     [](CTimeCodeSpace* s) { return s->ModifyRange(200, 100, 1, 0, TCS_EDIT_ERASE); },
     TCSERR_BAD_RANGE},
    {"empty range",
     [](CTimeCodeSpace* s) { return s->ModifyRange(100, 100, 1, 1, TCS_EDIT_INSERT); },
     TCSERR_BAD_RANGE},
    {"over-long range",
     [](CTimeCodeSpace* s) { return s->ModifyRange(0, TCS_TC_MAX + 2, 1, 0, TCS_EDIT_DELETE); },
     TCSERR_BAD_RANGE},
    {"file insert without add notification",
     [](CTimeCodeSpace* s) {
       // The test installs an accepting notification before each call, so this case has to take it
       // away first.
       tcsSetAddCallback(s, nullptr, nullptr);
       CClip c = makeClip(9, 10, 10);
       c.videoMask = 1;
       return s->InsertFile(0, &c);
     },
     TCSERR_NO_ADD_CALLBACK},
    {"refused lay",
     [](CTimeCodeSpace* s) {
       // Installed only now, after the test's own two clips were accepted.
       tcsSetAddCallback(s, nullptr, refuseAll);
       CClip c = makeClip(9, 10, 10);
       return tcsAddClip(s, &c, 0);
     },
     TCSERR_ADD_REFUSED},
    {"refused replacement of the current clip",
     [](CTimeCodeSpace* s) {
       // Frame 120 lies inside clip 1, so the search finds it and the pointer can be followed. The
       // edit is made on a copy, and refusals start only after the search.
       CClip* found = nullptr;
       tcsFindClip(s, TCS_RESULT_START, 120, &found, 0);
       CClip c = *found;
       c.start = 130;
       tcsSetAddCallback(s, nullptr, refuseAll);
       return tcsSetCurClip(s, &c);
     },
     TCSERR_ADD_REFUSED, false},
    {"replacement on another channel",
     [](CTimeCodeSpace* s) {
       CClip* found = nullptr;
       tcsFindClip(s, TCS_RESULT_START, 120, &found, 0);
       CClip c = *found;
       c.channel = 5;
       return tcsSetCurClip(s, &c);
     },
     TCSERR_BAD_PARAMETER},
    {"record without magic",
     [](CTimeCodeSpace* s) {
       TCSMODE m = editRecord(TCS_CMD_ERASE, 0);
       m.magic = 0;
       return tcsSetMode(s, &m);
     },
     TCSERR_BAD_MODE_RECORD},
    {"erase record without fields",
     [](CTimeCodeSpace* s) {
       // With no flags set the record announces neither masks nor an in or out point, so the erase
       // has nothing to work on.
       TCSMODE m = editRecord(TCS_CMD_ERASE, 0);
       return tcsSetMode(s, &m);
     },
     TCSERR_BAD_PARAMETER},
    {"refused range in a record",
     [](CTimeCodeSpace* s) {
       // All the fields are announced here, but in point 300 is after out point 100. The call
       // still returns 0, so the unchanged list is what shows that the range was refused.
       TCSMODE m =
           editRecord(TCS_CMD_DELETE, TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT);
       m.inPoint = 300;
       m.outPoint = 100;
       m.videoMask = 1;
       m.audioMask = 0;
       return tcsSetMode(s, &m);
     },
     0u},
    {"line with refused channels",
     [](CTimeCodeSpace* s) {
       // Mask 3 names two video channels and both adds are refused. The line itself still returns
       // 0, so again the list comparison carries the check.
       tcsSetAddCallback(s, nullptr, refuseAll);
       QCLIP line{};
       line.srcOut = 20;
       line.recIn = 50;
       line.videoMask = 3;
       return _tcsAddEdlLine(s, &line, 1);
     },
     0u},
    {"EDL read of a missing file",
     [](CTimeCodeSpace* s) {
       // The result is inverted: any nonzero error becomes the expected 0, and an unexpected
       // success becomes 1. Other cases that do not pin an error code do the same.
       return tcsReadEdl(s, tempPath("no-such-list.edl").c_str(), nullptr) == 0 ? 1u : 0u;
     },
     0u},
    {"EDL read of a bad file",
     [](CTimeCodeSpace* s) {
       const std::string path = tempPath("bad-list.edl");
       // The temporary stream is destroyed at the end of this statement, which flushes and closes
       // the file before it is read.
       std::ofstream(path) << "TITLE: bad\n001  R1  V  C  99:99:99:99 xx\n";
       const unsigned r = tcsReadEdl(s, path.c_str(), nullptr);
       std::filesystem::remove(path);
       return r;
     },
     TCSERR_BAD_PARAMETER},
    {"EDL export to a directory that does not exist",
     [](CTimeCodeSpace* s) {
       return tcsWriteEdl(s, tempPath("no-such-dir/out.edl").c_str(), nullptr, nullptr);
     },
     0xFFFFFFFFu},
    {"EDL read of a directory",
     [](CTimeCodeSpace* s) {
       return tcsReadEdl(s, ::testing::TempDir().c_str(), nullptr) == 0 ? 1u : 0u;
     },
     0u},
    {"EDL export past two-digit hours",
     [](CTimeCodeSpace* s) {
       EDLOPTIONS o{};
       o.format = TCS_EDL_FORMAT_CMX3600;
       o.frameRate = 1;  // 100 hours are 360000 frames: clip b's source out is past them
       // Frame 0 on slot 32 is clip b. Its new source range, 360000 to 360400, keeps the clip's
       // length of 400 frames.
       CClip* found = nullptr;
       tcsFindClip(s, TCS_RESULT_START, 0, &found, 32);
       found->srcIn = 360000;
       found->srcOut = 360400;
       return tcsWriteEdl(s, tempPath("late.edl").c_str(), nullptr, &o);
     },
     TCSERR_BAD_RANGE},
    {".otio read of a missing file",
     [](CTimeCodeSpace* s) {
       return tcsReadOtio(s, tempPath("no-such-list.otio").c_str(), nullptr) == 0 ? 1u : 0u;
     },
     0u},
    {".otio read of a directory",
     [](CTimeCodeSpace* s) {
       return tcsReadOtio(s, ::testing::TempDir().c_str(), nullptr) == 0 ? 1u : 0u;
     },
     0u},
    {".otio read of a file that is not JSON",
     [](CTimeCodeSpace* s) {
       const std::string path = tempPath("bad-list.otio");
       std::ofstream(path) << "{\"OTIO_SCHEMA\": ";
       const unsigned r = tcsReadOtio(s, path.c_str(), nullptr);
       std::filesystem::remove(path);
       return r;
     },
     TCSERR_BAD_PARAMETER},
    {".otio read of a bad item",
     [](CTimeCodeSpace* s) {
       const std::string path = tempPath("bad-item.otio");
       // Well-formed JSON, unlike the case before, so the refusal has to come from the clip, which
       // gives no source range.
       std::ofstream(path) << R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA":
           "Stack.1", "children": [{"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video",
           "children": [{"OTIO_SCHEMA": "Clip.2", "name": "no range"}]}]}})";
       const unsigned r = tcsReadOtio(s, path.c_str(), nullptr);
       std::filesystem::remove(path);
       return r;
     },
     TCSERR_BAD_PARAMETER},
    {".otio read with bad options",
     [](CTimeCodeSpace* s) {
       TCSOTIOOPTIONS o{};
       o.rate = 99;
       return tcsReadOtio(s, tempPath("any.otio").c_str(), &o);
     },
     TCSERR_BAD_PARAMETER},
    {".otio write to a directory that does not exist",
     [](CTimeCodeSpace* s) {
       return tcsWriteOtio(s, tempPath("no-such-dir/out.otio").c_str(), nullptr) == 0 ? 1u : 0u;
     },
     0u},
    {".otio write of a clip before the start frame",
     [](CTimeCodeSpace* s) {
       TCSOTIOOPTIONS o{};
       o.startFrame = 50;  // clip b starts at 0
       return tcsWriteOtio(s, tempPath("early.otio").c_str(), &o) == 0 ? 1u : 0u;
     },
     0u},
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// The checks are EXPECTs, so a failing case still runs the remaining ones and reaches the close at
// the end.
TEST_P(RefusalTest, LeavesTheLockFreeAndTheSpaceSound) {
  const Refusal& r = GetParam();
  ErrorCapture errors;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  // Returning 0 accepts both clips below; a case that needs refusals or no notification replaces
  // this one itself.
  tcsSetAddCallback(space, nullptr, [](void*, CTimeCodeSpace*, CClip*) { return 0; });
  CClip a = makeClip(1, 100, 50), b = makeClip(2, 0, 400);
  tcsAddClip(space, &a, 0);
  tcsAddClip(space, &b, 32);
  const std::string before = listOf(*space);

  // Counted after the space is open and just before the call, so a difference can only come from
  // the call.
  const size_t descriptors = openDescriptors();
  EXPECT_EQ(r.call(space), r.expected);
  EXPECT_TRUE(lockFreeForAnotherThread(space)) << "the lock is still held";
  EXPECT_EQ(openDescriptors(), descriptors) << "a file was left open";
  EXPECT_EQ(checkSpaceInvariants(*space), "");
  if (r.listUnchanged) {
    EXPECT_EQ(listOf(*space), before) << "a refused call changed the space";
  }
  // Some cases leave refuseAll installed; it is removed before the space closes.
  tcsSetAddCallback(space, nullptr, nullptr);
  tcsClose(space);
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           // googletest allows only letters, digits and underscores here, so
                           // ".otio read of a bad item" becomes "_otio_read_of_a_bad_item". Names
                           // must stay unique after this, so two cases may not differ in
                           // punctuation alone.
                           std::string name;
                           // The cast to unsigned char is needed because isalnum is undefined for
                           // negative char values.
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
