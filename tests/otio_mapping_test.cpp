// The .otio mapping against golden files checked by hand against the
// format's documentation: a cut list with a gap, transitions (dissolve,
// wipe, one from nothing), an NTSC rate with a start frame. Each golden
// file is what tcsWriteOtio writes, and reading it lays the same clips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "otio_fixtures.h"
#include "support/error_capture.h"

using namespace otiotest;

namespace {

std::string golden(const std::string& name) {
  return readFile(std::string(TCS_TEST_DATA_DIR) + "/otio/" + name);
}

struct GoldenCase {
  const char* file;
  std::vector<ClipSpec> clips;
  TCSOTIOOPTIONS options;
};

TCSOTIOOPTIONS ntscFromHour() {
  TCSOTIOOPTIONS o = options(TCS_OTIO_RATE_29_97_DF);
  o.startFrame = 107892;  // 01:00:00;00 drop-frame
  std::snprintf(o.name, sizeof o.name, "%s", "NTSC reel");
  return o;
}

TCSOTIOOPTIONS at24() {
  TCSOTIOOPTIONS o = options(TCS_OTIO_RATE_24);
  std::snprintf(o.name, sizeof o.name, "%s", "cut list");
  return o;
}

const GoldenCase kGolden[] = {
    // V1: a clip, a gap of 10, a clip with a two-line comment; A1 one clip.
    {"cut_list.otio",
     {{0, 0, 48, 1000, "Harbour at dawn", "HBR_001", nullptr, nullptr, 0, 0, 1},
      {0, 58, 24, 2000, "Boats", "HBR_002", "keep\nthe pause", "BOATS", 0, 0, 2},
      {32, 0, 82, 0, "Ambience", "AMB", nullptr, nullptr, 0, 0, 3}},
     at24()},
    // V1: a dissolve of 30 after a clip, a wipe 1 of 15 after a gap; V2: a
    // fade from nothing at the track's start.
    {"transitions.otio",
     {{0, 0, 100, 0, "Outgoing", "A", nullptr, nullptr, 0, 0, 1},
      {0, 100, 60, 500, "Incoming", "B", nullptr, nullptr, 0, 30, 2},
      {0, 200, 40, 900, "/media/shots/wipe.mov", "C", nullptr, nullptr, 1, 15, 3},
      {1, 0, 50, 10, "Title", "GFX", nullptr, nullptr, 0, 12, 4}},
     options()},
    // 29.97 drop-frame from 01:00:00;00; a clip on slot 70 (third group).
    {"ntsc_start.otio",
     {{0, 107892, 300, 5000, "Opening", "R1", nullptr, nullptr, 0, 0, 1},
      {70, 107900, 10, 0, "Cue", nullptr, nullptr, nullptr, 0, 0, 2}},
     ntscFromHour()},
};

void PrintTo(const GoldenCase& g, std::ostream* os) { *os << g.file; }

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, WriterGivesTheGoldenFile) {
  const GoldenCase& g = GetParam();
  ScratchDir dir;
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  for (const ClipSpec& c : g.clips) lay(space, c);
  const std::string path = dir / g.file;
  ASSERT_EQ(tcsWriteOtio(space, path.c_str(), &g.options), 0u);
  // TCS_OTIO_UPDATE_GOLDEN=1 rewrites the golden files (check them by hand).
  if (std::getenv("TCS_OTIO_UPDATE_GOLDEN"))
    std::ofstream(std::string(TCS_TEST_DATA_DIR) + "/otio/" + g.file) << readFile(path);
  EXPECT_EQ(readFile(path), golden(g.file));
  tcsClose(space);
}

TEST_P(GoldenTest, ReadingTheGoldenFileLaysTheClips) {
  const GoldenCase& g = GetParam();
  CTimeCodeSpace* expected = tcsOpen(nullptr, nullptr, nullptr);
  for (const ClipSpec& c : g.clips) lay(expected, c);
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  ErrorCapture errors;
  const std::string path = std::string(TCS_TEST_DATA_DIR) + "/otio/" + g.file;
  ASSERT_EQ(tcsReadOtio(space, path.c_str(), &g.options), 0u);
  EXPECT_EQ(errors.Count(), 0u);
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
    for (unsigned f = 0; f < 108300; f += (f < 300 || f > 107800) ? 1 : 100)
      ASSERT_EQ(playsAt(space, slot, f), playsAt(expected, slot, f))
          << "slot " << slot << " frame " << f;
  tcsClose(space);
  tcsClose(expected);
}

INSTANTIATE_TEST_SUITE_P(Files, GoldenTest, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
