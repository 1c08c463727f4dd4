// Round trips through .otio files: a space on every slot written and read
// back shows the same clips at every frame of every slot; the sample
// programme goes .edl -> space -> .otio -> space -> .edl event for event,
// and clips with a speed come back with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "files/edl_reader.h"
#include "otio_fixtures.h"
#include "support/error_capture.h"

using namespace otiotest;

namespace {

constexpr unsigned kFrames = 700;

// Every slot holds clips: back to back with transitions, after gaps, with
// and without each text; wipes, this library's own codes and a transition
// that plays as a cut (a code without a name).
std::vector<ClipSpec> everyChannel() {
  static const char* const kNames[] = {"Harbour at dawn", nullptr, "/media/a.mov", "Gulls"};
  static const char* const kReels[] = {"HBR_001", nullptr, "TAPE 7", "LONGREELNAME12"};
  static const char* const kComments[] = {nullptr, "one line", "two\nlines", nullptr};
  static const char* const kShort[] = {"HBR1", nullptr, nullptr, "G"};
  static const unsigned kEffects[][2] = {{0, 0}, {0, 30}, {21, 12}, {503, 8}, {9, 5}, {202, 25}};
  std::vector<ClipSpec> clips;
  uint64_t id = 1;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    unsigned at = slot % 7;  // some slots start with a gap, some at frame 0
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned i = (slot + k) % 4;
      const unsigned* effect = kEffects[(slot + 2 * k) % 6];
      const unsigned length = 40 + 17 * ((slot + k) % 5);
      clips.push_back({slot, at, length, 1000 * k + slot, kNames[i], kReels[i], kComments[i],
                       kShort[i], effect[0], effect[1], id++});
      at += length + ((slot + k) % 3 == 0 ? 0 : 11 * k);  // back to back, or a gap
    }
  }
  return clips;
}

void expectSameFrames(CTimeCodeSpace* got, CTimeCodeSpace* want, unsigned frames) {
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
    for (unsigned f = 0; f < frames; ++f)
      ASSERT_EQ(playsAt(got, slot, f), playsAt(want, slot, f)) << "slot " << slot << " frame " << f;
}

TEST(OtioRoundTrip, EveryChannelPlaysTheSameAtEveryFrame) {
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  for (const ClipSpec& c : everyChannel()) lay(space, c);
  const std::string path = dir / "all.otio";
  const TCSOTIOOPTIONS o = options(TCS_OTIO_RATE_25);
  ASSERT_EQ(tcsWriteOtio(space, path.c_str(), &o), 0u);

  CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
  ErrorCapture errors;
  ASSERT_EQ(tcsReadOtio(back, path.c_str(), &o), 0u);
  EXPECT_EQ(errors.Count(), 0u) << (errors.Count() ? errors.Lines()[0] : "");
  expectSameFrames(back, space, kFrames);
  tcsClose(back);
  tcsClose(space);
}

TEST(OtioRoundTrip, OptionsChooseTheChannelsWritten) {
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  for (const ClipSpec& c : everyChannel()) lay(space, c);
  TCSOTIOOPTIONS o = options();
  o.videoMask = 0x2;   // V2
  o.audioMask = 0x1;   // A1
  o.thirdMask = 0x10;  // slot 68
  const std::string path = dir / "some.otio";
  ASSERT_EQ(tcsWriteOtio(space, path.c_str(), &o), 0u);
  CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadOtio(back, path.c_str(), &o), 0u);
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const bool chosen = slot == 1 || slot == 32 || slot == 68;
    EXPECT_EQ(back->lookups[slot] != nullptr, chosen) << "slot " << slot;
    for (unsigned f = 0; chosen && f < kFrames; ++f)
      ASSERT_EQ(playsAt(back, slot, f), playsAt(space, slot, f)) << slot << " " << f;
  }
  tcsClose(back);
  tcsClose(space);
}

// A shift can leave clips of a slot overlapping; each is written as far as
// it plays, so the file plays the same.
TEST(OtioRoundTrip, OverlappingClipsAreWrittenAsTheyPlay) {
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  lay(space, {0, 0, 100, 0, "long", "R1"});
  lay(space, {0, 100, 50, 500, "moved", "R2", nullptr, nullptr, 0, 10});
  lay(space, {0, 200, 30, 900, "last", "R3"});
  ASSERT_EQ(space->TrimRange(100, 60, 0, 0x1, 0, 1), 0u);  // [60, 110) over "long"
  ASSERT_EQ(space->lookups[0]->entries.begin()->length, 100u);
  const std::string path = dir / "overlap.otio";
  const TCSOTIOOPTIONS o = options(TCS_OTIO_RATE_23_976);
  ASSERT_EQ(tcsWriteOtio(space, path.c_str(), &o), 0u);
  CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadOtio(back, path.c_str(), &o), 0u);
  expectSameFrames(back, space, 300);
  EXPECT_EQ(playsAt(back, 0, 59).substr(0, 20), "src 59 name long ree");
  EXPECT_EQ(playsAt(back, 0, 60).substr(0, 21), "src 500 name moved re");
  tcsClose(back);
  tcsClose(space);
}

// JSON strings are UTF-8: other bytes come back as U+FFFD, UTF-8 as it was.
TEST(OtioRoundTrip, TextsThatAreNotUtf8GetReplacementCharacters) {
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  lay(space, {0, 0, 10, 0, "caf\xE9 \xC3\xA9t\xC3", "R\xFF", "\xE2\x82\xAC ok \xED\xA0\x80"});
  const std::string path = dir / "texts.otio";
  ASSERT_EQ(tcsWriteOtio(space, path.c_str(), nullptr), 0u);
  CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadOtio(back, path.c_str(), nullptr), 0u);
  const CClip& c = *back->lookups[0]->entries.begin()->clip;
  const std::string bad = "\xEF\xBF\xBD";
  EXPECT_EQ(std::string(c.nameText), "caf" + bad + " \xC3\xA9t" + bad);
  EXPECT_EQ(std::string(c.reel), "R" + bad);
  EXPECT_EQ(std::string(c.comment), "\xE2\x82\xAC ok " + bad + bad + bad);
  tcsClose(back);
  tcsClose(space);
}

// The tracks start at the earliest clip: each track's source_range starts at
// minus that frame (as OpenTimelineIO's EDL reader gives a list's record
// start), global_start_time is 0, and the clips land where they were.
TEST(OtioRoundTrip, StartAtTheFirstClipKeepsTheFrames) {
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  lay(space, {0, 108000, 50, 10, "a", "R1"});
  lay(space, {33, 108020, 50, 10, "b", "R2"});
  TCSOTIOOPTIONS o = options();
  o.flags = TCS_OTIO_START_AT_FIRST;
  const std::string path = dir / "hour.otio";
  ASSERT_EQ(tcsWriteOtio(space, path.c_str(), &o), 0u);
  const std::string text = readFile(path);
  // The start appears once per track, as its offset: no gap leads them.
  const size_t first = text.find("\"value\": -108000.0");
  ASSERT_NE(first, std::string::npos);
  const size_t second = text.find("\"value\": -108000.0", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.find("\"value\": -108000.0", second + 1), std::string::npos);
  EXPECT_EQ(text.find("108000.0"), first + 10);
  EXPECT_NE(text.find("\"global_start_time\": {\n        \"OTIO_SCHEMA\": \"RationalTime.1\",\n"
                      "        \"rate\": 30.0,\n        \"value\": 0.0"),
            std::string::npos)
      << text;
  CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadOtio(back, path.c_str(), &o), 0u);
  for (unsigned f = 107990; f < 108100; ++f) {
    ASSERT_EQ(playsAt(back, 0, f), playsAt(space, 0, f)) << f;
    ASSERT_EQ(playsAt(back, 33, f), playsAt(space, 33, f)) << f;
  }
  tcsClose(back);
  tcsClose(space);
}

std::vector<EdlEvent> eventsOf(const std::string& text) {
  std::vector<EdlEvent> events;
  EdlParseError err;
  EXPECT_TRUE(tcsParseCmx3600(text, 30, false, events, err)) << err.line << ": " << err.message;
  return events;
}

// The reference is the programme's EDL written straight from the space it
// was read into (where one event overwrites part of another, the space
// keeps what plays, so that EDL differs from the file it came from).
TEST(OtioRoundTrip, SampleProgrammeThroughOtioGivesTheSameEdl) {
  ScratchDir dir;
  const std::string programme = std::string(TCS_SOURCE_DIR) + "/examples/programme.edl";
  CTimeCodeSpace* fromEdl = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadEdl(fromEdl, programme.c_str(), nullptr), 0u);
  const std::string direct = dir / "direct.edl";
  ASSERT_EQ(tcsWriteEdl(fromEdl, direct.c_str(), nullptr, nullptr), 0u);
  TCSOTIOOPTIONS o = options(TCS_OTIO_RATE_30);
  o.flags = TCS_OTIO_START_AT_FIRST;
  const std::string otio = dir / "programme.otio";
  ASSERT_EQ(tcsWriteOtio(fromEdl, otio.c_str(), &o), 0u);

  CTimeCodeSpace* fromOtio = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadOtio(fromOtio, otio.c_str(), &o), 0u);
  const std::string again = dir / "again.edl";
  ASSERT_EQ(tcsWriteEdl(fromOtio, again.c_str(), nullptr, nullptr), 0u);

  const std::vector<EdlEvent> want = eventsOf(readFile(direct));
  const std::vector<EdlEvent> got = eventsOf(readFile(again));
  EXPECT_EQ(want.size(), 23u);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_TRUE(got[i].sameAs(want[i])) << "event " << i + 1 << " (line " << want[i].line << ")";
  EXPECT_EQ(readFile(again), readFile(direct));
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
    for (unsigned f = 107990; f < 108000 + 30 * 110; ++f)
      ASSERT_EQ(playsAt(fromOtio, slot, f), playsAt(fromEdl, slot, f)) << slot << " " << f;
  tcsClose(fromOtio);
  tcsClose(fromEdl);
}

// The EDL that `space` writes to `path` at 30 fps, titled `title`.
std::string edlOfSpace(CTimeCodeSpace* space, const std::string& path, const char* title) {
  EDLOPTIONS o{};
  o.format = TCS_EDL_FORMAT_CMX3600;
  o.frameRate = 30;
  std::snprintf(o.title, sizeof o.title, "%s", title);
  EXPECT_EQ(tcsWriteEdl(space, path.c_str(), nullptr, &o), 0u);
  return readFile(path);
}

// What a slot shows at a frame at its clip's speed, with the clip's speed,
// its list's source points and its event number.
std::string speedAt(CTimeCodeSpace* space, unsigned slot, unsigned frame) {
  CTCLookup* lookup = space->lookups[slot];
  auto it = lookup ? lookup->find(frame) : std::set<CPlayClip>::const_iterator{};
  if (!lookup || it == lookup->entries.end() || !it->clip) return "-";
  const CClip& c = *it->clip;
  unsigned in = 0, out = 0, speedTc = 0;
  c.GetListSource(&in, &out, &speedTc);
  return "shows " + std::to_string(c.SourceFrameAt(frame)) + " speed " +
         std::to_string(c.edlSpeed) + "/" + std::to_string(c.edlSpeedRate) + " list " +
         std::to_string(in) + "-" + std::to_string(out) + " at " + std::to_string(speedTc) +
         " event " + std::to_string(c.edlEvent);
}

class OtioSpeedRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string list = std::string(TCS_TEST_DATA_DIR) + "/edl/speed_m2.edl";
    ASSERT_EQ(tcsReadEdl(space, list.c_str(), nullptr), 0u);
  }
  void TearDown() override {
    tcsClose(back);
    tcsClose(space);
  }
  // Writes the space as .otio and reads it into `back`; returns the text.
  std::string roundTrip() {
    const TCSOTIOOPTIONS o = options(TCS_OTIO_RATE_30);
    const std::string path = dir / "speed.otio";
    EXPECT_EQ(tcsWriteOtio(space, path.c_str(), &o), 0u);
    ErrorCapture errors;
    EXPECT_EQ(tcsReadOtio(back, path.c_str(), &o), 0u);
    EXPECT_EQ(errors.Count(), 0u) << (errors.Count() ? errors.Lines()[0] : "");
    return readFile(path);
  }
  std::string edlOf(CTimeCodeSpace* s) { return edlOfSpace(s, dir / "out.edl", "SPEED"); }
  void expectSameSpeeds(unsigned frames) {
    for (unsigned f = 0; f < frames; ++f)
      ASSERT_EQ(speedAt(back, 0, f), speedAt(space, 0, f)) << "frame " << f;
  }

  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
};

// "M2" lines become LinearTimeWarp and FreezeFrame effects and come back as
// the same lines, with the same source points.
TEST_F(OtioSpeedRoundTrip, ListWithM2LinesComesBackLineForLine) {
  const std::string text = roundTrip();
  EXPECT_NE(text.find("\"OTIO_SCHEMA\": \"LinearTimeWarp.1\""), std::string::npos);
  EXPECT_NE(text.find("\"time_scalar\": 1.5866666666666667"), std::string::npos);  // 47.6 / 30
  EXPECT_NE(text.find("\"OTIO_SCHEMA\": \"FreezeFrame.1\""), std::string::npos);
  expectSameSpeeds(120);
  EXPECT_EQ(edlOf(back), edlOf(space));
  EXPECT_EQ(edlOf(back), readFile(std::string(TCS_TEST_DATA_DIR) + "/edl/speed_m2.edl"));
}

// After a cut into a clip with a speed and a shift over another, each
// shows the same source frames at every frame after the round trip.
TEST_F(OtioSpeedRoundTrip, CutAndOverlappedSpeedClipsShowTheSameFrames) {
  ASSERT_EQ(space->ModifyRange(0, 5, 0x1, 0, TCS_EDIT_ERASE), 0u);  // the head of 47.6 fps
  ASSERT_EQ(space->TrimRange(77, 60, 0, 0x1, 0, 1), 0u);            // over the freeze
  ASSERT_NE(space->lookups[0]->find(5)->clip->srcIn, 108000u);
  roundTrip();
  expectSameSpeeds(120);
  EXPECT_EQ(edlOf(back), edlOf(space));
}

}  // namespace

// Each dialect list, read and written straight, gives the same EDL as read,
// written as .otio, read back and written: keys, fades, kept comment lines,
// speeds, clip names and wide channels all pass through the file.
class OtioDialectRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(OtioDialectRoundTrip, ListComesBackAsItsEdlWritesIt) {
  ScratchDir dir;
  const std::string list = std::string(TCS_TEST_DATA_DIR) + "/edl/" + GetParam();
  CTimeCodeSpace* fromEdl = tcsOpen(nullptr, nullptr, nullptr);
  CTimeCodeSpace* fromOtio = tcsOpen(nullptr, nullptr, nullptr);
  {
    ErrorCapture notes;  // the dialect lists' own notes
    ASSERT_EQ(tcsReadEdl(fromEdl, list.c_str(), nullptr), 0u);
  }
  const TCSOTIOOPTIONS o = options(TCS_OTIO_RATE_30);
  const std::string otio = dir / "list.otio";
  ASSERT_EQ(tcsWriteOtio(fromEdl, otio.c_str(), &o), 0u);
  ErrorCapture errors;
  ASSERT_EQ(tcsReadOtio(fromOtio, otio.c_str(), &o), 0u);
  EXPECT_EQ(errors.Count(), 0u) << (errors.Count() ? errors.Lines()[0] : "");
  EXPECT_EQ(edlOfSpace(fromOtio, dir / "again.edl", "DIALECT"),
            edlOfSpace(fromEdl, dir / "direct.edl", "DIALECT"));
  tcsClose(fromOtio);
  tcsClose(fromEdl);
}

INSTANTIATE_TEST_SUITE_P(DialectLists, OtioDialectRoundTrip,
                         ::testing::Values("keys_fades.edl", "kept_comments.edl", "speed_m2.edl",
                                           "clip_names.edl", "channels_wide.edl",
                                           "source_equal.edl", "sync_sound.edl", "frames_fcm.edl"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });
