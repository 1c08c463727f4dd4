// Reading .otio files from other tools: what OpenTimelineIO writes (Clip.1
// and Clip.2, nested compositions, centred transitions, markers, effects,
// other rates), and bad input, which is refused naming the item, reported
// once and changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/edl_reader.h"
#include "otio_fixtures.h"
#include "support/error_capture.h"

using namespace otiotest;

namespace {

// ---- Small .otio texts -----------------------------------------------------------

std::string num(double v) {
  // std::to_string gives six decimals, so the value is rounded to a millionth: 24 becomes
  // "24.000000" and 30000/1001 becomes "29.970030".
  std::string s = std::to_string(v);
  // Cuts the padding zeros, which leaves "24." for a whole number, and JSON allows no bare point
  // at the end. The next line puts one zero back: 24 gives "24.0", 10.5 gives "10.5".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s += '0';
  return s;
}

// The default rate is the one at24() reads at, so a test that names no rate can give its values as
// frames of the space.
std::string rt(double value, double rate = 24) {
  return R"({"OTIO_SCHEMA": "RationalTime.1", "rate": )" + num(rate) + R"(, "value": )" +
         num(value) + "}";
}

// Start and duration share one rate. A reader that checks the start first therefore names the
// start time when the rate itself is bad, as the rate_of_zero case expects.
std::string tr(double start, double duration, double rate = 24) {
  return R"({"OTIO_SCHEMA": "TimeRange.1", "start_time": )" + rt(start, rate) +
         R"(, "duration": )" + rt(duration, rate) + "}";
}

// The separator depends on the text gathered so far, so the first item must not be empty or the
// one after it would follow without a comma.
std::string join(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) s += (s.empty() ? "" : ", ") + i;
  return s;
}

// A Clip.2 (or, with `extra` naming "media_reference", a Clip.1).
std::string clip(const std::string& name, double start, double duration,
                 const std::string& extra = "", const std::string& schema = "Clip.2",
                 double rate = 24) {
  return R"({"OTIO_SCHEMA": ")" + schema + R"(", "name": ")" + name + R"(", "source_range": )" +
         tr(start, duration, rate) + (extra.empty() ? "" : ", ") + extra + "}";
}

// A clip's effects member holding one LinearTimeWarp.
std::string warp(double scalar) {
  // Returns a bare member, to be passed as the `extra` of clip() or joined behind other members.
  // The scalar goes through num(), so 0.333 arrives as 0.333 and 2 as 2.0.
  return R"("effects": [{"OTIO_SCHEMA": "LinearTimeWarp.1", "effect_name": "LinearTimeWarp", )"
         R"("time_scalar": )" +
         num(scalar) + "}]";
}

std::string gap(double duration, double rate = 24) {
  return R"({"OTIO_SCHEMA": "Gap.1", "source_range": )" + tr(0, duration, rate) + "}";
}

// The in offset counts frames before the cut and the out offset frames after it, both at rate 24.
// transition(6, 4) is 10 frames long and starts 6 frames ahead of the cut.
std::string transition(double in, double out, const std::string& type = "SMPTE_Dissolve") {
  return R"({"OTIO_SCHEMA": "Transition.1", "transition_type": ")" + type + R"(", "in_offset": )" +
         rt(in) + R"(, "out_offset": )" + rt(out) + "}";
}

std::string track(const std::string& name, const std::string& kind,
                  const std::vector<std::string>& children, const std::string& extra = "") {
  return R"({"OTIO_SCHEMA": "Track.1", "name": ")" + name + R"(", "kind": ")" + kind +
         R"(", "children": [)" + join(children) + "]" + (extra.empty() ? "" : ", ") + extra + "}";
}

// Serves both as the timeline's "tracks" and as a nested composition inside a track. `extra` can
// hold a source_range, which trims all the children together.
std::string stack(const std::vector<std::string>& children, const std::string& extra = "") {
  return R"({"OTIO_SCHEMA": "Stack.1", "children": [)" + join(children) + "]" +
         (extra.empty() ? "" : ", ") + extra + "}";
}

// Always writes a global_start_time, at rate 24, so the options' start frame plays no part in
// files made here. Tests that need a file without one, or a trimmed top stack, build the outer
// object by hand. The fixed name "t" is what the title check of tcsReadOtioEx expects.
std::string timeline(const std::vector<std::string>& tracks, double start = 0) {
  return R"({"OTIO_SCHEMA": "Timeline.1", "name": "t", "global_start_time": )" + rt(start) +
         R"(, "tracks": )" + stack(tracks) + "}";
}

TCSOTIOOPTIONS at24(unsigned flags = 0) {
  TCSOTIOOPTIONS o = options(TCS_OTIO_RATE_24);
  o.flags = flags;
  return o;
}

// Reads `text` as a file into a space that already holds one clip on V1.
struct ReadOutcome {
  // The value tcsReadOtio returned: 0 when the file was read, notes or not.
  unsigned result;
  // The lines captured during this one read, in order. Notes of a successful read and the refusal
  // of a failed one both end up here.
  std::vector<std::string> reports;
};

// Gives each test a scratch directory and a space with a clip at frame 5000 of slot 0. That clip
// is what a refused read must leave alone, and what the start frame test trips over when it
// writes.
class OtioRead : public ::testing::Test {
 protected:
  void SetUp() override {
    space = tcsOpen(nullptr, nullptr, nullptr);
    lay(space, {0, 5000, 10, 0, "before", "OLD"});
  }
  // Closes whatever `space` points to at the end. A test that swaps the space must close the old
  // one itself and store the new one in the member.
  void TearDown() override { tcsClose(space); }

  // Writes the same in.otio each time, so a second read in one test replaces the file of the
  // first. The capture lives only for this call, which keeps the reports of several reads apart.
  ReadOutcome read(const std::string& text, const TCSOTIOOPTIONS& o = at24()) {
    dir.Write("in.otio", text);
    ErrorCapture errors;
    unsigned r = tcsReadOtio(space, path().c_str(), &o);
    return {r, errors.Lines()};
  }
  std::string path() const { return dir / "in.otio"; }
  // The space as it was before the read: only the first clip.
  void expectUnchanged() {
    // A clip laid on another channel would show as a second lookup, one added to V1 as a second
    // entry in its lookup.
    unsigned lookups = 0;
    for (unsigned s = 0; s < TCS_MAX_CHANNELS; ++s) lookups += space->lookups[s] != nullptr;
    EXPECT_EQ(lookups, 1u);
    EXPECT_EQ(space->lookups[0]->entries.size(), 1u);
  }

  ScratchDir dir;
  CTimeCodeSpace* space = nullptr;
};

// ---- Bad input -------------------------------------------------------------------

struct BadCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // differ from case to case.
  const char* name;
  std::string text;
  const char* message;  // a part of the one report
  // Strict cases set this; with 0 an unknown schema, for example, costs a note and the read goes
  // on.
  unsigned flags = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCase. Failures then show the case name instead of the bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Balanced brackets, "[[[]]]" for a depth of 3: valid JSON, with no object at any level. At a
// depth of 100000 a parser that recursed once per bracket could run out of stack.
std::string deepArray(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each text is meant to break one rule, since the test wants exactly one report. Messages count
// items from 1 and count gaps and transitions too, so a clip behind a gap is item 2.
const std::vector<BadCase>& badCases() {
  // Some of the sums behind the cases: a start of -10 and a gap of 4 put the clip at -6. An in
  // offset of 10 on a source starting at 4 would need source frame -6. Speed 0.333 at 24 is 7.992,
  // rounded to 8.0, and 500 times 24 is 12000. 4294967000 plus 100 frames at speed 4 gives
  // 4294967400, past 4294967295. Five frames at rate 1e300 come to no frame at rate 24.
  static const std::vector<BadCase> cases = {
      {"not_json", R"({"OTIO_SCHEMA": "Timeline.1", )", "not JSON"},
      {"json_list", "[1, 2]", "not an OpenTimelineIO timeline"},
      {"a_clip_alone", clip("x", 0, 10), "not an OpenTimelineIO timeline (schema Clip)"},
      {"no_tracks", R"({"OTIO_SCHEMA": "Timeline.1"})", "timeline: has no tracks"},
      {"negative_duration", timeline({track("V1", "Video", {gap(5), clip("x", 0, -3)})}),
       "V1 item 2: negative duration"},
      {"fractional_duration", timeline({track("V1", "Video", {clip("x", 0, 10.5)})}),
       "V1 item 1 duration: is not a whole frame"},
      {"fractional_long_duration", timeline({track("V1", "Video", {clip("x", 0, 1000000.5)})}),
       "V1 item 1 duration: is not a whole frame"},
      {"fractional_start", timeline({track("V1", "Video", {clip("x", 0.25, 10)})}),
       "V1 item 1 start time: is not a whole frame"},
      {"rate_of_zero", timeline({track("V1", "Video", {clip("x", 0, 10, "", "Clip.2", 0)})}),
       "V1 item 1 start time: has a rate of 0"},
      {"longer_than_the_space", timeline({track("A2", "Audio", {gap(10), clip("x", 0, 10692000)})}),
       "A2 item 2: timeline longer than the space"},
      {"endless_gaps", timeline({track("V1", "Video", std::vector<std::string>(8, gap(9e14)))}),
       "V1 item 6: timeline longer than the space"},
      {"before_frame_0", timeline({track("V1", "Video", {gap(4), clip("x", 0, 10)})}, -10),
       "V1 item 2: starts before frame 0 (at -6)"},
      {"negative_source", timeline({track("V1", "Video", {clip("x", -1, 10)})}),
       "V1 item 1: negative source start"},
      {"unknown_version", timeline({track("V1", "Video", {clip("x", 0, 10, "", "Clip.9")})}),
       "V1 item 1: schema version 'Clip.9' is not supported"},
      {"unknown_timeline_version", R"({"OTIO_SCHEMA": "Timeline.7", "tracks": {}})",
       "schema version 'Timeline.7' is not supported"},
      {"overlap_after_flattening",
       timeline({track("V2", "Video", {clip("a", 0, 30)}),
                 track("V2", "Video", {gap(20), clip("b", 0, 30)})}),
       "V2 item 2: overlaps V2 item 1 on channel V2 at frame 20"},
      {"overlap_inside_a_nested_stack",
       timeline({track("V1", "Video",
                       {stack({track("", "Video", {clip("a", 0, 30)}),
                               track("", "Video", {gap(10), clip("b", 0, 5)})})})}),
       "overlaps V1 item 1 layer 1 item 1 on channel V1 at frame 10"},
      {"clip_without_range", timeline({track("V1", "Video", {R"({"OTIO_SCHEMA": "Clip.2"})"})}),
       "V1 item 1: clip without a source range"},
      {"in_offset_before_the_source",
       timeline({track("V1", "Video", {clip("a", 0, 30), transition(10, 5), clip("b", 4, 30)})}),
       "V1 item 2: in offset reaches before the incoming clip's source"},
      {"deep_json", deepArray(100000), "not an OpenTimelineIO timeline (no JSON object)"},
      {"strict_unknown_schema",
       timeline({track("V1", "Video", {R"({"OTIO_SCHEMA": "Flash.1"})", clip("a", 0, 5)})}),
       "V1 item 1: 'Flash' skipped", TCS_OTIO_STRICT},
      {"strict_speed_effect_of_a_track",
       timeline({track("V1", "Video", {clip("a", 0, 5)},
                       R"("effects": [{"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": 2.0}])")}),
       "V1: LinearTimeWarp speed effect ignored", TCS_OTIO_STRICT},
      {"strict_rounded_speed", timeline({track("V1", "Video", {clip("a", 0, 5, warp(0.333))})}),
       "V1 item 1: speed rounded to 8.0 frames per second", TCS_OTIO_STRICT},
      {"speed_out_of_range", timeline({track("V1", "Video", {clip("a", 0, 5, warp(500))})}),
       "V1 item 1: speed of 12000.000000 frames per second is out of range"},
      {"time_scalar_not_a_number",
       timeline({track(
           "V1", "Video",
           {clip("a", 0, 5,
                 R"("effects": [{"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": "fast"}])")})}),
       "V1 item 1: time_scalar of the LinearTimeWarp is not a number"},
      {"nul_in_a_name", timeline({track("V1", "Video", {clip("a\\u0000b", 0, 5)})}),
       "V1 item 1: NUL character in the name"},
      {"nul_in_a_reel",
       timeline({track("V1", "Video",
                       {clip("a", 0, 5, R"("metadata": {"cmx_3600": {"reel": "R\u0000"}})")})}),
       "V1 item 1: NUL character in the reel"},
      {"nul_in_a_comment",
       timeline({track(
           "V1", "Video",
           {clip("a", 0, 5, R"("metadata": {"cmx_3600": {"comments": ["x", "\u0000"]}})")})}),
       "V1 item 1: NUL character in the comment"},
      {"strict_clip_of_no_frames", timeline({track("V1", "Video", {clip("a", 0, 0)})}),
       "V1 item 1: clip of no frames skipped", TCS_OTIO_STRICT},
      {"strict_clip_rounded_to_no_frames",
       timeline({track("V1", "Video", {clip("a", 0, 5, "", "Clip.2", 1e300)})}),
       "V1 item 1: clip of no frames skipped", TCS_OTIO_STRICT},
      {"speed_past_the_last_source_frame",
       timeline({track("V1", "Video", {clip("a", 4294967000.0, 100, warp(4))})}),
       "V1 item 1: speed plays past source frame 4294967295"},
  };
  return cases;
}

// OtioRead is already a Test, so only the parameter interface is added; TestWithParam would bring
// in the Test base a second time.
class OtioBadInput : public OtioRead, public ::testing::WithParamInterface<BadCase> {};

TEST_P(OtioBadInput, IsRefusedNamingTheItemAndChangesNothing) {
  const BadCase& c = GetParam();
  ReadOutcome r = read(c.text, at24(c.flags));
  EXPECT_EQ(r.result, TCSERR_BAD_PARAMETER);
  // Stops the test when the count is wrong, because the checks below index the first report. It
  // also shows that a refusal is reported once, not once per level of the nested file.
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_NE(r.reports[0].find("TCSpace: " + path() + ": "), std::string::npos) << r.reports[0];
  EXPECT_NE(r.reports[0].find(c.message), std::string::npos) << r.reports[0];
  expectUnchanged();
}

// ValuesIn copies the cases, and the function-local static builds them on the first call, so the
// list is complete whenever the suite is registered.
INSTANTIATE_TEST_SUITE_P(Files, OtioBadInput, ::testing::ValuesIn(badCases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Files that cannot be read -----------------------------------------------------

TEST_F(OtioRead, FilesThatAreNotRegularOrTooLargeAreRefused) {
  // One capture spans all four reads, so its lines stand in the order of the calls below. A call
  // added in between shifts the indexes used at the end.
  ErrorCapture errors;
  const TCSOTIOOPTIONS o = at24();
  EXPECT_EQ(tcsReadOtio(space, dir.path().c_str(), &o), TCSERR_BAD_PARAMETER);
  const std::string fifo = dir / "pipe.otio";
  // The pipe has no writer, and a plain blocking open for reading would wait for one. That the
  // call comes back at all is part of what is tested.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(tcsReadOtio(space, fifo.c_str(), &o), TCSERR_BAD_PARAMETER);
  const std::string big = dir / "big.otio";
  int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // One byte over the limit is the smallest size that must be refused. The length is set without
  // writing data, so the test does not have to produce a gigabyte.
  ASSERT_EQ(ftruncate(fd, off_t{TCS_READ_LIMIT_BYTES} + 1), 0);  // sparse: no disk used
  close(fd);
  EXPECT_EQ(tcsReadOtio(space, big.c_str(), &o), TCSERR_BAD_PARAMETER);
  // A file that cannot be opened gives the system's own error number, unlike the refusals above,
  // which share TCSERR_BAD_PARAMETER.
  EXPECT_EQ(tcsReadOtio(space, (dir / "missing.otio").c_str(), &o), unsigned{ENOENT});
  const std::vector<std::string> lines = errors.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("not a regular file"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("larger than 1073741824 bytes"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("cannot open the file"), std::string::npos) << lines[3];
  expectUnchanged();
}

// Makes six bad calls under one capture and then matches the reports by position. A bad handle or
// path is reported by its code alone, a bad option with words saying what is wrong.
TEST_F(OtioRead, NullSpacePathAndBadOptionsAreRefused) {
  ErrorCapture errors;
  EXPECT_EQ(tcsReadOtio(nullptr, "x.otio", nullptr), TCSERR_INVALID_HANDLE);
  EXPECT_EQ(tcsWriteOtio(nullptr, "x.otio", nullptr), TCSERR_INVALID_HANDLE);
  EXPECT_EQ(tcsReadOtio(space, nullptr, nullptr), TCSERR_BAD_PARAMETER);
  EXPECT_EQ(tcsWriteOtio(space, "", nullptr), TCSERR_BAD_PARAMETER);
  TCSOTIOOPTIONS o = options(99);
  EXPECT_EQ(tcsWriteOtio(space, (dir / "a.otio").c_str(), &o), TCSERR_BAD_PARAMETER);
  o = options(TCS_OTIO_RATE_CUSTOM);
  // Only the denominator is set here; the report checked below calls the result a frame rate of 0.
  o.rateDenominator = 5;
  EXPECT_EQ(tcsReadOtio(space, (dir / "a.otio").c_str(), &o), TCSERR_BAD_PARAMETER);
  const std::vector<std::string> lines = errors.Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "TCSpace(0xA8080004)");
  EXPECT_EQ(lines[2], "TCSpace(0xA8087013)");
  EXPECT_NE(lines[4].find("unknown frame rate code 99"), std::string::npos) << lines[4];
  EXPECT_NE(lines[5].find("frame rate of 0"), std::string::npos) << lines[5];
  // The refused writes must not leave an empty or partial file behind, so the options have to be
  // checked before the output is created.
  EXPECT_TRUE(dir.Files().empty());
  expectUnchanged();
}

// Uses the fixture's clip at frame 5000. With a start frame of 6000 it would lie 1000 frames
// before the file's start, and the write is refused as a whole instead of leaving the clip out.
TEST_F(OtioRead, WritingAClipBeforeTheStartFrameIsRefusedAndWritesNothing) {
  ErrorCapture errors;
  TCSOTIOOPTIONS o = at24();
  o.startFrame = 6000;
  EXPECT_EQ(tcsWriteOtio(space, (dir / "a.otio").c_str(), &o), TCSERR_BAD_PARAMETER);
  ASSERT_EQ(errors.Count(), 1u);
  EXPECT_NE(errors.Lines()[0].find("V1: clip at frame 5000 lies before the start frame 6000"),
            std::string::npos)
      << errors.Lines()[0];
  EXPECT_TRUE(dir.Files().empty());
}

// ---- What other tools write ------------------------------------------------------

// What OpenTimelineIO's EDL reader makes of a CMX 3600 list: a track "V"
// and audio tracks, the record start as global_start_time, Clip.1 with a
// media reference, the reel and comments in cmx_3600 metadata.
TEST_F(OtioRead, TimelineAsOpenTimelineIOsEdlReaderMakesIt) {
  const std::string cmx =
      R"("metadata": {"cmx_3600": {"reel": "HBR_001", "comments": ["keep it", "short"]}})";
  const std::string ref =
      R"("media_reference": {"OTIO_SCHEMA": "MissingReference.1", "metadata": {}})";
  // 86400 is one hour at 24 frames a second. Harbour fills 86400 to 86447 and Boats follows at
  // 86448; the gap of 10 puts Amb at 86410. The track named plain "V" lands on slot 0, the same as
  // V1.
  const std::string text =
      timeline({track("V", "Video",
                      {clip("Harbour", 100, 48, cmx + ", " + ref, "Clip.1"), transition(0, 12),
                       clip("Boats", 200, 24, ref, "Clip.1")}),
                track("A1", "Audio", {gap(10), clip("Amb", 0, 20, ref, "Clip.1")})},
               86400);
  ReadOutcome r = read(text);
  ASSERT_EQ(r.result, 0u);
  // The message after << is evaluated only when the check fails, which means there is a first
  // report to index.
  EXPECT_TRUE(r.reports.empty()) << r.reports[0];
  // The two comments of the metadata come back as one text joined by a line break, and the clip
  // has no effect since no transition leads into it.
  EXPECT_EQ(playsAt(space, 0, 86400),
            "src 100 name Harbour reel HBR_001 comment keep it\nshort short <null> masks 1/0 id 1 "
            "effect 0/0/");
  // The transition has no in offset, so the incoming clip keeps its place at the cut and its
  // source start of 200. The 12 frames of the out offset become the effect's length.
  EXPECT_EQ(playsAt(space, 0, 86448),
            "src 200 name Boats reel <null> comment <null> short <null> masks 1/0 id 2 effect "
            "0/12/Disolve");
  // Slot 32 is the first audio channel, A1. The next check looks one frame earlier, where the gap
  // must still be empty.
  EXPECT_EQ(playsAt(space, 32, 86410).substr(0, 13), "src 0 name Am");
  EXPECT_EQ(playsAt(space, 32, 86409), "-");
}

// One event on V, A1 and A2 in OpenTimelineIO is one clip per track; the
// EDL written from the space joins them into one AA/V event again.
TEST_F(OtioRead, SameClipOnSeveralTracksIsOneEdlEvent) {
  const std::string cmx = R"("metadata": {"cmx_3600": {"reel": "CAM_A01"}})";
  // The three clips agree in name, reel, source and record times, which is what lets the EDL
  // writer join them into one event.
  ReadOutcome r = read(timeline({track("V", "Video", {clip("Tom", 100, 48, cmx)}),
                                 track("A1", "Audio", {clip("Tom", 100, 48, cmx)}),
                                 track("A2", "Audio", {clip("Tom", 100, 48, cmx)})},
                                86400));
  ASSERT_EQ(r.result, 0u);
  // The new space holds nothing but what the second read lays, so the single event expected below
  // can come only from the file. It goes into the member because TearDown closes that one.
  tcsClose(space);
  space = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadOtio(space, path().c_str(), nullptr), 0u);  // read at 30: 24 fps rescaled
  const std::string edl = dir / "out.edl";
  ASSERT_EQ(tcsWriteEdl(space, edl.c_str(), nullptr, nullptr), 0u);
  std::vector<EdlEvent> events;
  EdlParseError err;
  // Parses at 30, the rate the null options read the file at; the frame numbers below depend on
  // the two being the same.
  ASSERT_TRUE(tcsParseCmx3600(readFile(edl), 30, false, events, err)) << err.message;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].videoMask, 1u);
  // One bit for each audio channel: 1 for A1 plus 2 for A2 makes 3.
  EXPECT_EQ(events[0].audioMask, 3u);
  // Times go from 24 to 30 by a factor of 5/4: record in 86400 becomes 108000, the 48 frames
  // become 60 and so end at 108060, and source in 100 becomes 125.
  EXPECT_EQ(events[0].recIn, 108000u);
  EXPECT_EQ(events[0].recOut, 108060u);
  EXPECT_EQ(events[0].srcIn, 125u);
  EXPECT_EQ(events[0].reel, "CAM_A01");
  EXPECT_EQ(events[0].nameText, "Tom");
  EXPECT_NE(readFile(edl).find("001  CAM_A01  AA/V  C "), std::string::npos) << readFile(edl);
}

// The cut is at frame 30 and the wipe reaches 6 frames back, so the incoming clip is laid at 24
// with source 100 - 6 = 94. The effect lasts 6 + 4 = 10 frames. The clip's end stays at 30 + 20 =
// 50, so frame 49 shows 94 + 25 = 119.
TEST_F(OtioRead, CentredTransitionStartsItsClipAtTheTransitionsStart) {
  ReadOutcome r = read(timeline({track(
      "V1", "Video", {clip("out", 0, 30), transition(6, 4, "SMPTE_Wipe"), clip("in", 100, 20)})}));
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(playsAt(space, 0, 23).substr(0, 19), "src 23 name out ree");
  EXPECT_EQ(playsAt(space, 0, 24),
            "src 94 name in reel <null> comment <null> short <null> "
            "masks 1/0 id 2 effect 1/10/Horizontal");
  EXPECT_EQ(playsAt(space, 0, 49).substr(0, 7), "src 119");
  EXPECT_EQ(playsAt(space, 0, 50), "-");
  // A missing pattern code costs only a note. The read succeeds and the clip carries wipe 1.
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0],
            "TCSpace: " + path() + ": note: V1 item 2: wipe without a pattern code read as wipe 1");
}

// Nested compositions lay onto the channel of the track holding them, cut
// to their source_range.
TEST_F(OtioRead, NestedCompositionsAreFlattenedOntoTheirTrack) {
  // The window of 10 frames from frame 5 leaves the last 5 frames of "a" and the first 5 of "b".
  const std::string inner =
      track("", "Video", {clip("a", 0, 10), clip("b", 50, 10)}, R"("source_range": )" + tr(5, 10));
  // A gap inside a nested stack takes up time like any other, so "c" starts 12 frames after the
  // stack does.
  const std::string nested = stack({track("", "Video", {gap(12), clip("c", 0, 3)})});
  ReadOutcome r = read(timeline({track("V3", "Video", {clip("x", 0, 4), inner, nested})}));
  ASSERT_EQ(r.result, 0u);
  // On V3, x fills frames 0 to 3, the trimmed track 4 to 13, the gap in the stack 14 to 25 and c
  // 26 to 28. The last entry checks that nothing follows.
  const char* want[] = {"x", "x", "x", "x", "a", "a", "a", "a", "a", "b", "b", "b", "b", "b", "-",
                        "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "c", "c", "c", "-"};
  for (unsigned f = 0; f < 30; ++f) {
    std::string plays = playsAt(space, 2, f);
    // Takes the single letter after " name ", so the clips of this test need names of one letter
    // that differ.
    std::string name = plays == "-" ? "-" : plays.substr(plays.find(" name ") + 6, 1);
    EXPECT_EQ(name, want[f]) << "frame " << f << ": " << plays;
  }
  // The trim must move the source too: "a" starts at its frame 5, not 0, while "b" starts at its
  // own beginning, 50.
  EXPECT_EQ(playsAt(space, 2, 4).substr(0, 6), "src 5 ");
  EXPECT_EQ(playsAt(space, 2, 9).substr(0, 7), "src 50 ");
}

TEST_F(OtioRead, OtherRatesAreRescaledToWholeFrames) {
  // Values at 48 halve at 24: source start 96 becomes 48 and the 48 frames become 24, so the clip
  // plays source 48 to 71.
  const std::string at48 = timeline({track("V1", "Video", {clip("x", 96, 48, "", "Clip.2", 48)})});
  ReadOutcome r = read(at48);
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(playsAt(space, 0, 0).substr(0, 7), "src 48 ");
  EXPECT_EQ(playsAt(space, 0, 23).substr(0, 7), "src 71 ");
  EXPECT_EQ(playsAt(space, 0, 24), "-");
  // 29.97 as some tools round it is 30000/1001: its values are frames.
  TCSOTIOOPTIONS ntsc = options(TCS_OTIO_RATE_29_97);
  // If 29.97 were rescaled exactly to 30000/1001, 1001 would fall just beside a whole frame. Read
  // as the same rate, the numbers stay, and frame 29 shows 1001 + 29 = 1030.
  ReadOutcome rounded =
      read(timeline({track("V2", "Video", {clip("y", 1001, 30, "", "Clip.2", 29.97)})}), ntsc);
  ASSERT_EQ(rounded.result, 0u);
  EXPECT_EQ(playsAt(space, 1, 29).substr(0, 9), "src 1030 ");
  EXPECT_EQ(playsAt(space, 1, 30), "-");
  // 97 at 48 is 48.5 frames at 24. A time between two frames is refused, not rounded, and the
  // report gives the value as the file wrote it.
  ReadOutcome odd = read(timeline({track("V1", "Video", {clip("x", 97, 48, "", "Clip.2", 48)})}));
  EXPECT_EQ(odd.result, TCSERR_BAD_PARAMETER);
  ASSERT_EQ(odd.reports.size(), 1u);
  EXPECT_NE(odd.reports[0].find("V1 item 1 start time: 97.000000 at rate 48.000000 is not a whole "
                                "frame at rate 24"),
            std::string::npos)
      << odd.reports[0];
}

// Markers become the clip's markers (a missing marked_range is OpenTimelineIO's
// default, frame 0); unknown schemas, effects and unnamed tracks are read
// with a note each, reported after the read.
TEST_F(OtioRead, MarkersUnknownSchemasAndEffectsAreKeptOrNoted) {
  const std::string markers =
      R"("markers": [{"OTIO_SCHEMA": "Marker.2", "name": "check", "comment": "focus"},
                     {"OTIO_SCHEMA": "Marker.1", "name": "sync"}],
         "effects": [{"OTIO_SCHEMA": "FreezeFrame.1"}, {"OTIO_SCHEMA": "VideoBlur.1"}])";
  // The unknown schema has a source_range of 7 frames, so its time is kept and "m" starts at frame
  // 7. "dialogue" names no channel and takes the first audio one.
  ReadOutcome r = read(timeline(
      {track("V1", "Video",
             {R"({"OTIO_SCHEMA": "Hologram.3", "source_range": )" + tr(0, 7) + "}",
              clip("m", 0, 5, R"("metadata": {"cmx_3600": {"comments": ["first"]}}, )" + markers)}),
       track("dialogue", "Audio", {clip("d", 0, 5)})}));
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(playsAt(space, 0, 7),
            "src 0 name m reel <null> comment first short <null> masks 1/0 id 1 effect 0/0/");
  // One line for each marker: the frame, an empty field, then the name with the comment after a
  // colon if there is one. Tabs separate the fields and a line break ends each line, the last
  // included.
  EXPECT_STREQ(space->lookups[0]->entries.begin()->clip->markers, "0\t\tcheck: focus\n0\t\tsync\n");
  EXPECT_EQ(playsAt(space, 32, 0).substr(0, 12), "src 0 name d");
  // The order is part of the check: the note on choosing a channel comes ahead of the notes on
  // items, although its track is the last in the file.
  const std::vector<std::string> want = {
      "dialogue: laid on channel A1",
      "V1 item 1: 'Hologram' skipped (7 frames left empty)",
      "V1 item 2: effect 'VideoBlur' ignored",
  };
  ASSERT_EQ(r.reports.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(r.reports[i], "TCSpace: " + path() + ": note: " + want[i]);
  // The FreezeFrame is the clip's speed.
  const CClip& m = *space->lookups[0]->entries.begin()->clip;
  // A rate above 0 with speed 0 means a freeze, while rate 0 means the clip has no speed at all.
  // Both fields are needed to tell the two apart.
  EXPECT_EQ(m.edlSpeedRate, 24u);
  EXPECT_EQ(m.edlSpeed, 0);
}

// A clip's time effects are its speed, as an EDL's "M2" line gives it: at
// the reader's whole rate, the list's source points from the source in for
// the frames the speed plays, the "M2" frame at the source in.
struct SpeedCase {
  // The value of the "effects" member, a JSON array; the test adds the key.
  const char* effects;
  // Tenths of a frame per second at the reader's rate: a scalar of 2.0 at 24 is 48.0, stored as
  // 480, and a negative number plays backwards.
  int tenths;  // the speed; 0 with rate 0: none
  // srcOut is the list's source out, one past the last frame: the source in of 100 plus 10 frames
  // times the speed without its sign. Speed 2 gives 120, 0.5 gives 105, and -1 gives 110 as normal
  // speed does. A freeze still spans one frame and gives 101.
  unsigned rate, srcOut;
  // 100 plus 3 times the speed: 106 at speed 2, 97 at speed -1, and 101.5 cut down to 101 at speed
  // 0.5.
  unsigned shownAt3;  // the source frame shown 3 frames into the clip
};

TEST_F(OtioRead, TimeEffectsOfAClipAreItsSpeed) {
  // 2.0 times 1.5 is 3, so 720 with source out 130. When the product is 1, as with 2.0 times 0.5,
  // the clip has no speed and the rate stays 0, the same as if there were no effects.
  const SpeedCase cases[] = {
      {R"([{"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": 2.0}])", 480, 24, 120, 106},
      {R"([{"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": 0.5}])", 120, 24, 105, 101},
      {R"([{"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": -1.0}])", -240, 24, 110, 97},
      {R"([{"OTIO_SCHEMA": "FreezeFrame.1", "time_scalar": 0.0}])", 0, 24, 101, 100},
      // Several multiply; a LinearTimeWarp without time_scalar plays at 1.
      {R"([{"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": 2.0},
           {"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": 1.5}])",
       720, 24, 130, 109},
      {R"([{"OTIO_SCHEMA": "LinearTimeWarp.1"}])", 0, 0, 110, 103},
      {R"([{"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": 2.0},
           {"OTIO_SCHEMA": "LinearTimeWarp.1", "time_scalar": 0.5}])",
       0, 0, 110, 103},
  };
  for (const SpeedCase& k : cases) {
    SCOPED_TRACE(k.effects);
    ReadOutcome r = read(timeline({track(
        "V3", "Video", {gap(50), clip("s", 100, 10, std::string("\"effects\": ") + k.effects)})}));
    ASSERT_EQ(r.result, 0u);
    EXPECT_TRUE(r.reports.empty()) << r.reports[0];
    const CClip& c = *space->lookups[2]->entries.begin()->clip;
    EXPECT_EQ(c.edlSpeedRate, k.rate);
    EXPECT_EQ(c.edlSpeed, k.tenths);
    // SourceFrameAt takes a frame of the timeline, not of the clip. The gap puts the clip at 50,
    // so 53 is 3 frames in.
    EXPECT_EQ(c.SourceFrameAt(53), k.shownAt3);
    unsigned in = 0, out = 0, speedTc = 0;
    c.GetListSource(&in, &out, &speedTc);
    EXPECT_EQ(in, 100u);
    EXPECT_EQ(out, k.srcOut);
    EXPECT_EQ(speedTc, 100u);
    // The EDL length is filled in only together with a speed; 0 marks a clip without one.
    EXPECT_EQ(c.edlLength, k.rate ? 10u : 0u);
  }
}

// This library's own EDL fields come back exact while the effect says
// their speed at the reader's rate; a speed changed by another tool, or
// counted at another rate, is taken from the effect.
TEST_F(OtioRead, OwnSpeedFieldsAreKeptOnlyWhileTheEffectAgrees) {
  // The source points 5, 25 and 7 are far from the 100 and up that the reader would work out from
  // the clip. Each result thus shows whether the fields were kept or derived. The text ends in a
  // comma so that an effects member must follow.
  auto own = [](int speed, unsigned rate) {
    return R"("metadata": {"tcspace": {"edl_length": 10, "edl_src_base": 100, "edl_src_in": 5,
           "edl_src_out": 25, "edl_speed": )" +
           std::to_string(speed) + R"(, "edl_speed_rate": )" + std::to_string(rate) +
           R"(, "edl_speed_tc": 7}}, )";
  };
  struct Case {
    std::string extra;
    int tenths;
    unsigned in, out, speedTc;
  };
  // The stored fields win only if speed and rate both match the effect. 600 at 30 is twice normal
  // speed just as 480 at 24 is, yet the read at 24 drops it and derives 480 with out 100 + 2 * 10
  // = 120. At speed 3 the out is 130, and with the effects emptied 110.
  const Case cases[] = {
      {own(480, 24) + warp(2), 480, 5, 25, 7},
      {own(480, 24) + warp(3), 720, 100, 130, 100},           // another tool changed the speed
      {own(600, 30) + warp(2), 480, 100, 120, 100},           // written at 30 fps
      {own(480, 24) + R"("effects": [])", 0, 100, 110, 100},  // the speed was taken away
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.extra);
    ReadOutcome r = read(timeline({track("V1", "Video", {clip("s", 100, 10, k.extra)})}));
    ASSERT_EQ(r.result, 0u);
    const CClip& c = *space->lookups[0]->entries.begin()->clip;
    EXPECT_EQ(c.edlSpeed, k.tenths);
    EXPECT_EQ(c.edlSpeedRate, k.tenths ? 24u : 0u);
    unsigned in = 0, out = 0, speedTc = 0;
    c.GetListSource(&in, &out, &speedTc);
    EXPECT_EQ(in, k.in);
    EXPECT_EQ(out, k.out);
    EXPECT_EQ(speedTc, k.speedTc);
  }
}

// A clip cut by the window of the track holding it keeps the speed from
// its own source in: the list's points follow the frames cut away.
TEST_F(OtioRead, SpeedOfAClipCutByItsTrackFollowsTheCut) {
  // The track's window drops the first 5 of the clip's 20 frames and keeps 15.
  ReadOutcome r = read(timeline(
      {track("V1", "Video", {clip("s", 100, 20, warp(2))}, R"("source_range": )" + tr(5, 15))}));
  ASSERT_EQ(r.result, 0u);
  const CClip& c = *space->lookups[0]->entries.begin()->clip;
  EXPECT_EQ(c.start, 0u);
  // srcIn moves by the 5 frames cut away, as at normal speed. SourceFrameAt and the list's points
  // count those 5 frames at the clip's speed, hence 110.
  EXPECT_EQ(c.srcIn, 105u);
  EXPECT_EQ(c.length, 15u);
  EXPECT_EQ(c.SourceFrameAt(0), 110u);  // 5 frames in at twice the speed
  unsigned in = 0, out = 0, speedTc = 0;
  c.GetListSource(&in, &out, &speedTc);
  EXPECT_EQ(in, 110u);
  // 15 frames at twice the speed use 30 source frames, from 110 to 140.
  EXPECT_EQ(out, 140u);
  EXPECT_EQ(speedTc, 110u);
}

// Black from a generator is empty time, as the EDL reader skips black.
TEST_F(OtioRead, GeneratedClipsAreEmptyTime) {
  const std::string black =
      R"("media_references": {"DEFAULT_MEDIA": {"OTIO_SCHEMA": "GeneratorReference.1",
         "generator_kind": "black"}}, "active_media_reference_key": "DEFAULT_MEDIA")";
  // The generated clip still takes its 10 frames, so x starts at 10 and not at 0.
  ReadOutcome r =
      read(timeline({track("V1", "Video", {clip("BL", 0, 10, black), clip("x", 3, 5)})}));
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(playsAt(space, 0, 9), "-");
  EXPECT_EQ(playsAt(space, 0, 10).substr(0, 12), "src 3 name x");
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0],
            "TCSpace: " + path() + ": note: V1 item 1: generated clip 'black' read as empty time");
}

// What is switched off plays nothing but keeps its time; a trimmed stack
// of tracks shows its window from the timeline's start.
TEST_F(OtioRead, DisabledItemsAreEmptyTimeAndStackTrimsApply) {
  // An item that is switched off and one cut by a window must both leave the frames of their
  // neighbours where they were.
  const std::string off = R"("enabled": false)";
  // Built by hand because timeline() passes no source_range to its stack. The window shows frames
  // 5 to 24 of the stack, so everything moves 5 frames earlier: b, at 10 to 19 in the stack, plays
  // at 5 to 14.
  const std::string text =
      R"({"OTIO_SCHEMA": "Timeline.1", "global_start_time": )" + rt(0) + R"(, "tracks": )" +
      stack({track("V1", "Video", {clip("a", 0, 10, off), clip("b", 0, 10)}),
             track("V2", "Video", {clip("c", 0, 30)}, off),
             track("V3", "Video", {track("", "Video", {clip("d", 0, 4)}, off), clip("e", 0, 4)})},
            R"("source_range": )" + tr(5, 20)) +
      "}";
  ReadOutcome r = read(text);
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(playsAt(space, 0, 4), "-");
  EXPECT_EQ(playsAt(space, 0, 5).substr(0, 12), "src 0 name b");  // frame 10 of the stack
  EXPECT_EQ(playsAt(space, 0, 14).substr(0, 12), "src 9 name b");
  EXPECT_EQ(playsAt(space, 0, 15), "-");
  // No lookup is made for a channel on which nothing is laid, even though the file has a track for
  // it.
  EXPECT_EQ(space->lookups[1], nullptr);
  // e plays frames 4-7 of the stack: from 5 on it is in the window.
  EXPECT_EQ(playsAt(space, 2, 0).substr(0, 12), "src 1 name e");
  // The disabled inner track holds frames 0 to 3, which puts e at 4 to 7. The window drops its
  // first frame, so source 1 to 3 play at frames 0 to 2.
  EXPECT_EQ(playsAt(space, 2, 2).substr(0, 12), "src 3 name e");
  EXPECT_EQ(playsAt(space, 2, 3), "-");
  const std::vector<std::string> want = {
      "V1 item 1: disabled clip read as empty time",
      "V2: disabled track read as empty time",
      "V3 item 1: disabled track read as empty time",
  };
  ASSERT_EQ(r.reports.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(r.reports[i], "TCSpace: " + path() + ": note: " + want[i]);
}

// Without global_start_time the tracks start at the options' start frame.
TEST_F(OtioRead, StartFrameOfTheOptionsServesFilesWithoutAStart) {
  TCSOTIOOPTIONS o = at24();
  o.startFrame = 1000;
  // timeline() would write a global_start_time, so the object is put together here without one.
  // The gap of 2 after the start frame 1000 puts x at 1002.
  ReadOutcome r = read(R"({"OTIO_SCHEMA": "Timeline.1", "tracks": )" +
                           stack({track("V4", "Video", {gap(2), clip("x", 7, 3)})}) + "}",
                       o);
  ASSERT_EQ(r.result, 0u);
  EXPECT_EQ(playsAt(space, 3, 1001), "-");
  EXPECT_EQ(playsAt(space, 3, 1002).substr(0, 12), "src 7 name x");
  EXPECT_EQ(playsAt(space, 3, 1005), "-");
}

TEST_F(OtioRead, ManyNotesAreReportedUpToAHundred) {
  // These objects have no source_range, so they take no time, and the clip behind them still
  // starts at frame 0.
  std::vector<std::string> items(150, R"({"OTIO_SCHEMA": "Sticker.1"})");
  items.push_back(clip("x", 0, 5));
  ReadOutcome r = read(timeline({track("V1", "Video", items)}));
  ASSERT_EQ(r.result, 0u);
  // 100 notes are passed on, and one line more stands for the 50 that are left over.
  ASSERT_EQ(r.reports.size(), 101u);
  EXPECT_EQ(r.reports[99], "TCSpace: " + path() + ": note: V1 item 100: 'Sticker' skipped");
  EXPECT_EQ(r.reports[100], "TCSpace: " + path() + ": note: 50 more notes not shown");
  EXPECT_EQ(playsAt(space, 0, 0).substr(0, 12), "src 0 name x");
}

}  // namespace

namespace {

// A material span longer than a timeline would be reset (wrapped) when its
// clip is laid; the clip's own frames stand for it, and a given available
// range that long is noted.
TEST_F(OtioRead, MaterialLongerThanATimelineKeepsTheClipsOwnFrames) {
  const std::string longMedia =
      R"("media_reference": {"OTIO_SCHEMA": "ExternalReference.1", "target_url": "m.mov",
         "available_range": )" +
      tr(0, 20000000) + "}";
  // "far" has no media range, so its material comes from the clip itself. Its source start lies
  // beyond any timeline's length, yet it gets no note; only the range given for "long" does.
  ReadOutcome r = read(timeline({track(
      "V1", "Video", {clip("far", 50000000, 10), clip("long", 100, 10, longMedia, "Clip.1")})}));
  ASSERT_EQ(r.result, 0u);
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0], "TCSpace: " + path() +
                              ": note: V1 item 2: media available range of 20000000 frames is "
                              "longer than a timeline holds; the clip's own frames kept");
  // Pairs of the timeline frame where a clip starts and the first source frame expected there.
  const std::pair<unsigned, unsigned> expected[] = {{0, 50000000}, {10, 100}};
  for (const auto& [at, first] : expected) {
    CClip* c = nullptr;
    // The assertion has to come before the fields are read, as `c` is set only when a clip is
    // found.
    ASSERT_NE(tcsFindClip(space, TCS_RESULT_START, at, &c, 0), TCS_NOT_FOUND);
    EXPECT_EQ(c->srcFirst, first);
    // srcLast is the last frame itself, not one past it, so 10 frames end at first + 9.
    EXPECT_EQ(c->srcLast, first + 9);
  }
  // Written again, the material is the clip's frames, not 4294967267.
  const std::string out = dir / "out.otio";
  ASSERT_EQ(tcsWriteOtio(space, out.c_str(), nullptr), 0u);
  // Looks for the leading digits that numbers just under 2 to the power of 32 share, so a negative
  // length stored as unsigned is caught whatever its exact value.
  EXPECT_EQ(readFile(out).find("4294967"), std::string::npos);
}

// The same for an EDL event that holds its last source frame (in and out
// equal) near the timeline's end: the material is the event's own frames.
TEST_F(OtioRead, AnEdlEventPastATimelinesLengthKeepsItsOwnFrames) {
  dir.Write("far.edl",
            "TITLE: FAR\nFCM: NON-DROP FRAME\n\n"
            "001  R        V     C        98:59:59:29 98:59:59:29 01:00:00:00 01:00:01:00\n");
  // Read without options, at 30: 01:00:00:00 is frame 108000, where the clip is looked up below.
  ASSERT_EQ(tcsReadEdl(space, (dir / "far.edl").c_str(), nullptr), 0u);
  CClip* c = nullptr;
  ASSERT_NE(tcsFindClip(space, TCS_RESULT_START, 108000, &c, 0), TCS_NOT_FOUND);
  // 98:59:59:29 is 356399 seconds times 30 plus 29, or 10691999. The record side lasts 30 frames,
  // so the material ends at 10691999 + 29 = 10692028.
  EXPECT_EQ(c->srcFirst, 10691999u);
  EXPECT_EQ(c->srcLast, 10692028u);
  const std::string out = dir / "out.otio";
  ASSERT_EQ(tcsWriteOtio(space, out.c_str(), nullptr), 0u);
  EXPECT_EQ(readFile(out).find("4294967"), std::string::npos);
}

}  // namespace

namespace {

// Tracks without a channel name take the next free channel of their kind,
// each its own: two unnamed video tracks are V1 and V2 (beside a named V3),
// two unnamed audio tracks A1 and A2, never merged onto one.
TEST_F(OtioRead, UnnamedTracksOfOneKindTakeAChannelEach) {
  // The named V3 stands between unnamed tracks: the first two take V1 and V2, and the one after it
  // must skip V3 and take V4. The source starts are 100 apart, so a clip on the wrong channel
  // shows a wrong number.
  ReadOutcome r = read(
      timeline({track("", "Video", {clip("a", 0, 5)}), track("", "Video", {clip("b", 100, 5)}),
                track("V3", "Video", {clip("c", 200, 5)}), track("", "Video", {clip("d", 300, 5)}),
                track("dialogue", "Audio", {clip("e", 400, 5)}),
                track("music", "Audio", {clip("f", 500, 5)})}));
  ASSERT_EQ(r.result, 0u);
  const struct {
    unsigned slot;
    unsigned src;
  } want[] = {{0, 0}, {1, 100}, {2, 200}, {3, 300}, {32, 400}, {33, 500}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.slot);
    // Compares only "src " and the number, so the length follows the digits: 5 characters for 0
    // and 7 for 100.
    EXPECT_EQ(playsAt(space, w.slot, 0).substr(0, 4 + std::to_string(w.src).size()),
              "src " + std::to_string(w.src));
  }
  EXPECT_EQ(playsAt(space, 0, 0).substr(0, 12), "src 0 name a");
  EXPECT_EQ(playsAt(space, 1, 0).substr(0, 14), "src 100 name b");
}

}  // namespace

namespace {

// A clip holds a transition's name in 4095 bytes: a longer name is
// shortened, before a character, with a note saying so.
TEST_F(OtioRead, ALongEffectNameIsShortenedWithANote) {
  // A cut at 4095 bytes would fall inside the first two-byte character, so the name has to end
  // before it, at 4094.
  const std::string name = std::string(4094, 'w') + "\u00e9\u00e9";  // 4098 bytes
  // Both offsets are 0, so the transition has no length and moves nothing: the incoming clip is
  // still found at the cut, frame 30. The effect's name comes from this library's own metadata.
  const std::string wipe =
      R"({"OTIO_SCHEMA": "Transition.1", "transition_type": "SMPTE_Dissolve", "in_offset": )" +
      rt(0) + R"(, "out_offset": )" + rt(0) + R"(, "metadata": {"tcspace": {"effect_name": ")" +
      name + R"("}}})";
  ReadOutcome r =
      read(timeline({track("V1", "Video", {clip("a", 0, 30), wipe, clip("b", 40, 30)})}));
  ASSERT_EQ(r.result, 0u);
  ASSERT_EQ(r.reports.size(), 1u);
  EXPECT_EQ(r.reports[0], "TCSpace: " + path() +
                              ": note: V1 item 2: effect name of 4098 bytes shortened to its "
                              "first 4094");
  CClip* b = nullptr;
  ASSERT_NE(tcsFindClip(space, TCS_RESULT_START, 30, &b, 0), TCS_NOT_FOUND);
  EXPECT_EQ(std::string(b->effectName), name.substr(0, 4094));
}

}  // namespace

// ---- What the file says of itself (tcsReadOtioEx) -------------------------------

namespace {

struct InfoCase {
  const char* name;
  std::string text;
  unsigned rate;  // options' TCS_OTIO_RATE_*
  unsigned flags;
  // wantFlags says which facts the file itself supplied. The rate and drop values are filled in
  // even where their flag is missing.
  unsigned wantFlags, wantFrameRate, wantDrop, wantOtioRate;
  const char* wantTitle;
  unsigned wantFrameAt24;  // a frame that x covers when counted right
};

// Swaps the head of a text made by timeline() for one with metadata and the name "Reel One",
// keeping everything from global_start_time on. Any other text lacks that member in that place,
// and substr would throw.
std::string withMeta(const std::string& tl, const std::string& meta) {
  return R"({"OTIO_SCHEMA": "Timeline.1", "name": "Reel One", "metadata": )" + meta +
         tl.substr(tl.find(R"(, "global_start_time")"));
}

}  // namespace

TEST_F(OtioRead, ExHandsBackTheNameTheDropFlagAndTheRateItCountedAt) {
  // This string hides the at24() helper for the rest of the test.
  const std::string at24 = timeline({track("V1", "Video", {gap(10), clip("x", 0, 5)})});
  // Leaves out global_start_time, which timeline() would write at rate 24 beside the clip's 29.97.
  // With TCS_OTIO_FILE_RATE the rate comes from the file, so the file should hold one rate only.
  const std::string at2997 =
      R"({"OTIO_SCHEMA": "Timeline.1", "name": "df", "metadata": )"
      R"({"tcspace": {"drop_frame": true}}, "tracks": )" +
      stack({track("V1", "Video", {clip("x", 0, 5, "", "Clip.2", 30000.0 / 1001)})}) + "}";
  // The rate flag appears only when the file's rate was asked for, the drop flag only when the
  // file says drop_frame, be it true or false. At 48 the gap of 10 frames becomes 20, which shows
  // that the times were really rescaled.
  const InfoCase cases[] = {
      // The file's own rate with TCS_OTIO_FILE_RATE, whatever the options say.
      {"file rate", at24, TCS_OTIO_RATE_30, TCS_OTIO_FILE_RATE,
       TCS_LIST_HAS_TITLE | TCS_LIST_HAS_RATE, 24, 0, TCS_OTIO_RATE_24, "t", 10},
      // Without it the options' rate counts (24 fps times rescaled to 48).
      {"options' rate", at24, TCS_OTIO_RATE_CUSTOM, 0, TCS_LIST_HAS_TITLE, 48, 0,
       TCS_OTIO_RATE_CUSTOM, "t", 20},
      {"drop flag of ours", at2997, TCS_OTIO_RATE_30, TCS_OTIO_FILE_RATE,
       TCS_LIST_HAS_TITLE | TCS_LIST_HAS_FCM | TCS_LIST_HAS_RATE, 30, 1, TCS_OTIO_RATE_29_97_DF,
       "df", 0},
      {"metadata without a name", withMeta(at24, R"({"tcspace": {"drop_frame": false}})"),
       TCS_OTIO_RATE_24, 0, TCS_LIST_HAS_TITLE | TCS_LIST_HAS_FCM, 24, 0, TCS_OTIO_RATE_24,
       "Reel One", 10},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new space for each case, so the clip found below cannot be left over from the case before.
    tcsClose(space);
    space = tcsOpen(nullptr, nullptr, nullptr);
    dir.Write("in.otio", c.text);
    TCSOTIOOPTIONS o = options(c.rate);
    if (c.rate == TCS_OTIO_RATE_CUSTOM) o.rateNumerator = 48, o.rateDenominator = 1;
    o.flags = c.flags;
    TCSLISTINFO info;
    // Filled with a value that is not zero, so a field the call fails to write shows up in the
    // checks below, the reserved bytes included.
    std::memset(&info, 0xAB, sizeof info);
    ErrorCapture errors;
    ASSERT_EQ(tcsReadOtioEx(space, path().c_str(), &o, &info), 0u);
    EXPECT_TRUE(errors.Lines().empty());
    EXPECT_EQ(info.flags, c.wantFlags);
    // The whole number of frames counted in a second, so 29.97 drop-frame gives 30; otioRate tells
    // the exact rate.
    EXPECT_EQ(info.frameRate, c.wantFrameRate);
    EXPECT_EQ(info.dropFrame, c.wantDrop);
    EXPECT_EQ(info.otioRate, c.wantOtioRate);
    EXPECT_STREQ(info.title, c.wantTitle);
    EXPECT_EQ(playsAt(space, 0, c.wantFrameAt24).substr(0, 12), "src 0 name x");
    for (unsigned char b : info.reserved) EXPECT_EQ(b, 0);
  }
}

// The info is cleared even when the read fails, so a caller never sees old contents. The whole
// struct is compared, not just the named fields.
TEST_F(OtioRead, ExLeavesTheInfoZeroOnAFailedRead) {
  dir.Write("in.otio", "not json");
  TCSOTIOOPTIONS o = at24(TCS_OTIO_FILE_RATE);
  TCSLISTINFO info;
  std::memset(&info, 0xAB, sizeof info);
  ErrorCapture errors;
  EXPECT_EQ(tcsReadOtioEx(space, path().c_str(), &o, &info), TCSERR_BAD_PARAMETER);
  const TCSLISTINFO zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  // A rate no timecode counts in is refused naming the time.
  dir.Write("in.otio", R"({"OTIO_SCHEMA": "Timeline.1", "tracks": )" +
                           stack({track("V1", "Video", {clip("x", 0, 5, "", "Clip.2", 23.5)})}) +
                           "}");
  // A second capture, so that the count below covers this read alone and not the refusal before
  // it.
  ErrorCapture more;
  EXPECT_EQ(tcsReadOtioEx(space, path().c_str(), &o, &info), TCSERR_BAD_PARAMETER);
  ASSERT_EQ(more.Lines().size(), 1u);
  // TCS_OTIO_FILE_RATE makes the reader take its rate from the file, and 23.5 matches none it
  // knows. It is refused and not rounded to a neighbouring rate.
  EXPECT_NE(more.Lines()[0].find("V1 item 1 start time: has rate 23.5, which is no frame rate"),
            std::string::npos)
      << more.Lines()[0];
}
