// Lists and .otio files as other systems write them, read whole: each small
// list is read, edited where the case says, written as an EDL and as an
// .otio file, and read back from both; the .otio files in the forms
// OpenTimelineIO's readers make (tests/data/otio/peer_*.otio) are read into
// the clips the lists they came from describe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/clip_markers.h"
#include "otio_fixtures.h"
#include "support/error_capture.h"

using namespace otiotest;

namespace {

constexpr unsigned kHour24 = 86400;  // 01:00:00:00 at 24 fps

std::string fixture(const std::string& name) {
  return std::string(TCS_TEST_DATA_DIR) + "/otio/" + name;
}

EDLOPTIONS edlOptions(unsigned fps) {
  EDLOPTIONS o{};
  o.format = TCS_EDL_FORMAT_CMX3600;
  o.frameRate = fps;
  std::snprintf(o.title, sizeof o.title, "LIST");
  return o;
}

TCSOTIOOPTIONS otioOptions(unsigned rate) {
  TCSOTIOOPTIONS o{};
  o.rate = rate;
  o.flags = TCS_OTIO_START_AT_FIRST;
  return o;
}

// The clip a slot shows at a frame, or null.
const CClip* clipAt(CTimeCodeSpace* space, unsigned slot, unsigned frame) {
  CTCLookup* lookup = space->lookups[slot];
  if (!lookup) return nullptr;
  auto it = lookup->find(frame);
  return it == lookup->entries.end() ? nullptr : it->clip;
}

class Interchange : public ::testing::Test {
 protected:
  void TearDown() override {
    for (CTimeCodeSpace* s : spaces_) tcsClose(s);
  }
  CTimeCodeSpace* fresh() {
    spaces_.push_back(tcsOpen(nullptr, nullptr, nullptr));
    return spaces_.back();
  }

  // Reads an EDL text into a fresh space, keeping the notes.
  CTimeCodeSpace* readEdlText(const std::string& text, unsigned fps = 30) {
    dir_.Write("in.edl", text);
    CTimeCodeSpace* s = fresh();
    const EDLOPTIONS o = edlOptions(fps);
    ErrorCapture errors;
    EXPECT_EQ(tcsReadEdl(s, (dir_ / "in.edl").c_str(), &o), 0u);
    notes_ = errors.Lines();
    return s;
  }
  std::string edlOf(CTimeCodeSpace* s, unsigned fps = 30) {
    const EDLOPTIONS o = edlOptions(fps);
    const std::string path = dir_ / "out.edl";
    EXPECT_EQ(tcsWriteEdl(s, path.c_str(), nullptr, &o), 0u);
    return readFile(path);
  }
  // Writes the space as .otio and reads it into a fresh space.
  CTimeCodeSpace* throughOtio(CTimeCodeSpace* s, unsigned rate = TCS_OTIO_RATE_30) {
    const TCSOTIOOPTIONS o = otioOptions(rate);
    const std::string path = dir_ / "out.otio";
    EXPECT_EQ(tcsWriteOtio(s, path.c_str(), &o), 0u);
    CTimeCodeSpace* back = fresh();
    ErrorCapture errors;
    EXPECT_EQ(tcsReadOtio(back, path.c_str(), &o), 0u);
    EXPECT_EQ(errors.Count(), 0u) << errors.Lines()[0];
    return back;
  }
  CTimeCodeSpace* readOtioFile(const std::string& path, unsigned rate) {
    CTimeCodeSpace* s = fresh();
    const TCSOTIOOPTIONS o = otioOptions(rate);
    ErrorCapture errors;
    EXPECT_EQ(tcsReadOtio(s, path.c_str(), &o), 0u);
    notes_ = errors.Lines();
    return s;
  }
  void erase(CTimeCodeSpace* s, unsigned in, unsigned out, unsigned video, unsigned audio = 0) {
    ASSERT_EQ(s->ModifyRange(in, out, video, audio, TCS_EDIT_ERASE), 0u);
  }

  ScratchDir dir_;
  std::vector<CTimeCodeSpace*> spaces_;
  std::vector<std::string> notes_;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ---- Lists of other systems, through both formats -----------------------

// A list the reader takes, edited or not, writes the same EDL directly and
// after a trip through .otio, and the EDL says what the case expects.
struct ListCase {
  const char* what;
  std::string list;
  void (*edit)(CTimeCodeSpace*);
  std::vector<std::string> written;  // lines the EDL holds
  std::vector<std::string> absent;   // texts it must not hold
  size_t notes;
};

TEST_F(Interchange, ListsOfOtherSystemsComeBackThroughBothFormats) {
  const std::string head = "TITLE: LIST\nFCM: NON-DROP FRAME\n\n";
  const std::string longReel = "A_0113C007_250602_103141_h1D4P";
  const ListCase cases[] = {
      {"long reels keep their whole names in a wider field",
       head + "001  " + longReel +
           " V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n" +
           "002  A_0113C007_250602_103141_h1D4Q V  C  00:00:01:00 00:00:02:00 00:00:01:00 "
           "00:00:02:00\n",
       nullptr,
       {"001  " + longReel + "   V     C        00:00:00:00",
        "002  A_0113C007_250602_103141_h1D4Q   V     C        00:00:01:00"},
       {"* TCS REEL:"},
       0},
      {"one bad event among good ones",
       head + "001  A  V  C  00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n" +
           "002  B  V  C  00:00:05:00 00:00:04:00 00:00:01:00 00:00:02:00\n" +
           "003  C  V  C  00:00:00:00 00:00:01:00 00:00:02:00 00:00:03:00\n",
       nullptr,
       {"001  A        V     C ", "003  C        V     C "},
       {"B  "},
       1},
      {"a list ending in named black",
       head + "001  A  V  C  00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n" +
           "002  BL V  C  00:00:00:00 00:00:02:00 00:00:01:00 00:00:03:00\n" +
           "* FROM CLIP NAME: END BLACK\n",
       nullptr,
       {"002  BL       V     C        00:00:00:00 00:00:02:00 00:00:01:00 00:00:03:00\n"
        "* FROM CLIP NAME: END BLACK\n"},
       {"* TCS REEL:"},
       0},
      {"a fade from black on video beside a cut on audio",
       head + "001  BL  V  C  00:00:00:00 00:00:00:00 00:00:00:00 00:00:00:00\n" +
           "001  4B  V  D 006 00:00:10:00 00:00:12:00 00:00:00:00 00:00:02:00\n" +
           "* FROM CLIP NAME: 4B.mov\n" +
           "002  4B  AA C  00:00:10:00 00:00:12:00 00:00:00:00 00:00:02:00\n" +
           "* FROM CLIP NAME: 4B.mov\n",
       nullptr,
       {"001  BL       V     C        00:00:00:00 00:00:00:00 00:00:00:00 00:00:00:00\n"
        "001  4B       V     D    006 00:00:10:00 00:00:12:00 00:00:00:00 00:00:02:00\n"
        "* TO CLIP NAME: 4B.mov\n",
        "002  4B       AA    C        00:00:10:00 00:00:12:00 00:00:00:00 00:00:02:00\n"},
       {"AA/V"},
       0},
      {"a speed on one channel only",
       head + "001  R  V  C  00:00:10:00 00:00:12:00 00:00:00:00 00:00:01:00\n" +
           "M2   R       060.0                00:00:10:00\n" +
           "002  R  A  C  00:00:10:00 00:00:11:00 00:00:00:00 00:00:01:00\n",
       nullptr,
       {"001  R        V     C ", "M2   R              060.0", "002  R        A     C "},
       {"AA/V", "B     C"},
       0},
      {"markers stay with the piece that holds their frames",
       head + "001  A  V  C  00:00:00:00 00:00:10:00 00:00:00:00 00:00:10:00\n" +
           "LOC: 00:00:01:00 YELLOW DD509_0010\n" + "* LOC: 00:00:05:00 RED     gone\n" +
           "* LOC: 00:00:08:00 BLUE    second piece\n",
       [](CTimeCodeSpace* s) { ASSERT_EQ(s->ModifyRange(120, 180, 1, 0, TCS_EDIT_ERASE), 0u); },
       {"001  A        V     C        00:00:00:00 00:00:04:00 00:00:00:00 00:00:04:00\n"
        "* LOC: 00:00:01:00 YELLOW  DD509_0010\n",
        "002  A        V     C        00:00:06:00 00:00:10:00 00:00:06:00 00:00:10:00\n"
        "* LOC: 00:00:08:00 BLUE    second piece\n"},
       {"gone"},
       0},
      {"colour decisions and other kept comments",
       head + "001  A  V  C  00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n" +
           "*ASC_SOP (1.0000 1.0000 1.0000)(0.0000 0.0122 0.0305)(1.0000 1.0000 1.0000)\n" +
           "*ASC_SAT 0.9000\n" + "FROM FILE: /media/a.mov\n",
       nullptr,
       {"*ASC_SOP (1.0000 1.0000 1.0000)(0.0000 0.0122 0.0305)(1.0000 1.0000 1.0000)\n"
        "*ASC_SAT 0.9000\nFROM FILE: /media/a.mov\n"},
       {},
       0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTimeCodeSpace* space = readEdlText(c.list);
    EXPECT_EQ(notes_.size(), c.notes) << (notes_.empty() ? "" : notes_[0]);
    if (c.edit) c.edit(space);
    const std::string edl = edlOf(space);
    for (const std::string& line : c.written) EXPECT_TRUE(has(edl, line)) << line << "\n" << edl;
    for (const std::string& text : c.absent) EXPECT_FALSE(has(edl, text)) << text << "\n" << edl;
    // The same list again from the EDL written and through an .otio file.
    EXPECT_EQ(edlOf(readEdlText(edl)), edl);
    EXPECT_EQ(edlOf(throughOtio(space)), edl);
  }
}

// ---- .otio files in the forms of OpenTimelineIO's readers ----------------

// A list's record start as a negative track start whose duration is the
// content's own: the clips lie from the record start on.
TEST_F(Interchange, ANegativeTrackStartPlacesTheClipsFromTheRecordStart) {
  CTimeCodeSpace* s = readOtioFile(fixture("peer_negative_start.otio"), TCS_OTIO_RATE_24);
  EXPECT_TRUE(notes_.empty()) << notes_[0];
  const CClip* a = clipAt(s, 0, kHour24);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->start, kHour24);
  EXPECT_EQ(a->length, 48u);
  EXPECT_EQ(a->srcIn, kHour24 + 240);
  EXPECT_STREQ(a->nameText, "a.mov");
  EXPECT_STREQ(a->reel, "A001");
  const CClip* sound = clipAt(s, 32, kHour24 + 24);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->start, kHour24 + 24);
  const CClip* b = clipAt(s, 0, kHour24 + 72);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->srcIn, 2 * kHour24);
  const std::string edl = edlOf(s, 24);
  EXPECT_TRUE(has(edl,
                  "001  A001     V     C        01:00:10:00 01:00:12:00 01:00:00:00 "
                  "01:00:02:00\n"))
      << edl;
  EXPECT_TRUE(has(edl,
                  "003  B002     V     C        02:00:00:00 02:00:01:00 01:00:03:00 "
                  "01:00:04:00\n"))
      << edl;
  // This library's .otio gives the start the same way, and reads back so.
  const std::string path = dir_ / "again.otio";
  const TCSOTIOOPTIONS o = otioOptions(TCS_OTIO_RATE_24);
  ASSERT_EQ(tcsWriteOtio(s, path.c_str(), &o), 0u);
  EXPECT_TRUE(has(readFile(path), "\"value\": -86400.0"));
  EXPECT_EQ(edlOf(readOtioFile(path, TCS_OTIO_RATE_24), 24), edl);
}

// The source_range of a clip with a speed starts at the M2 entry frame.
TEST_F(Interchange, SpeedEffectsPlayFromTheSourceRangeStart) {
  CTimeCodeSpace* s = readOtioFile(fixture("peer_speed.otio"), TCS_OTIO_RATE_24);
  EXPECT_TRUE(notes_.empty()) << notes_[0];
  const CClip* fast = clipAt(s, 0, kHour24);
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->edlSpeed, 480);
  EXPECT_EQ(fast->SourceFrameAt(kHour24 + 5), kHour24 + 110);
  const CClip* still = clipAt(s, 0, kHour24 + 30);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->edlSpeed, 0);
  EXPECT_EQ(still->SourceFrameAt(kHour24 + 30), kHour24 + 500);
  const std::string edl = edlOf(s, 24);
  EXPECT_TRUE(has(edl, "M2   FAST           048.0                01:00:04:04\n")) << edl;
  EXPECT_TRUE(has(edl, "M2   STILL          000.0                01:00:20:20\n")) << edl;
}

// An M2 entry that differs from the event's source in: the .otio clip
// starts at the entry, so OpenTimelineIO plays the frames this library
// plays, and the list comes back the same.
TEST_F(Interchange, AnM2EntryOtherThanTheSourceInIsTheClipsStart) {
  CTimeCodeSpace* s = readEdlText(
      "TITLE: ENTRY\n"
      "001  R  V  C  00:00:10:00 00:00:12:00 00:00:00:00 00:00:01:00\n"
      "M2   R       060.0                00:00:11:00\n");
  const CClip* c = clipAt(s, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->SourceFrameAt(3), 330u + 6);
  const std::string path = dir_ / "entry.otio";
  const TCSOTIOOPTIONS o = otioOptions(TCS_OTIO_RATE_30);
  ASSERT_EQ(tcsWriteOtio(s, path.c_str(), &o), 0u);
  const std::string text = readFile(path);
  EXPECT_TRUE(has(text, "\"value\": 330.0")) << text;
  EXPECT_FALSE(has(text, "\"value\": 300.0")) << text;
  CTimeCodeSpace* back = readOtioFile(path, TCS_OTIO_RATE_30);
  EXPECT_EQ(edlOf(back), edlOf(s));
  EXPECT_EQ(clipAt(back, 0, 0)->SourceFrameAt(3), 336u);
}

// Markers at the record timecodes of their LOC lines, as OpenTimelineIO's
// EDL reader gives them, are read at those record frames.
TEST_F(Interchange, MarkersAtRecordTimesAreReadAtTheirFrames) {
  CTimeCodeSpace* s = readOtioFile(fixture("peer_markers.otio"), TCS_OTIO_RATE_24);
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_TRUE(has(notes_[0], "read as a record frame")) << notes_[0];
  const CClip* a = clipAt(s, 0, kHour24);
  ASSERT_NE(a, nullptr);
  const std::vector<ClipMarker> markers = shownClipMarkers(*a);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].frame, kHour24 + 240 + 12);
  EXPECT_EQ(markers[0].colour, "YELLOW");
  EXPECT_EQ(markers[0].text, "DD509_0010");
  const std::string edl = edlOf(s, 24);
  EXPECT_TRUE(has(edl,
                  "* LOC: 01:00:00:12 YELLOW  DD509_0010\n"
                  "* LOC: 01:00:01:06 RED     ANIM FIX NEEDED\n"))
      << edl;
  // Written as Marker.2 in the clip's source time, they read back as such.
  const std::string path = dir_ / "markers.otio";
  const TCSOTIOOPTIONS o = otioOptions(TCS_OTIO_RATE_24);
  ASSERT_EQ(tcsWriteOtio(s, path.c_str(), &o), 0u);
  const std::string text = readFile(path);
  EXPECT_TRUE(has(text, "\"OTIO_SCHEMA\": \"Marker.2\"")) << text;
  EXPECT_TRUE(has(text, "\"color\": \"YELLOW\"")) << text;
  CTimeCodeSpace* back = readOtioFile(path, TCS_OTIO_RATE_24);
  EXPECT_TRUE(notes_.empty()) << notes_[0];
  EXPECT_EQ(edlOf(back, 24), edl);
}

// metadata.cdl as OpenTimelineIO's EDL reader makes it becomes ASC lines.
TEST_F(Interchange, CdlMetadataBecomesAscLinesAndBack) {
  CTimeCodeSpace* s = readOtioFile(fixture("peer_cdl.otio"), TCS_OTIO_RATE_24);
  EXPECT_TRUE(notes_.empty()) << notes_[0];
  const std::string edl = edlOf(s, 24);
  EXPECT_TRUE(has(edl,
                  "*ASC_SOP (0.1000 0.2000 0.3000)(1.0000 0.0122 0.0305)(1.0000 0.0000 "
                  "1.0000)\n*ASC_SAT 0.9000\n"))
      << edl;
  const std::string path = dir_ / "cdl.otio";
  const TCSOTIOOPTIONS o = otioOptions(TCS_OTIO_RATE_24);
  ASSERT_EQ(tcsWriteOtio(s, path.c_str(), &o), 0u);
  const std::string text = readFile(path);
  EXPECT_TRUE(has(text, "\"cdl\": {\n")) << text;
  EXPECT_TRUE(has(text, "\"asc_sat\": 0.9")) << text;
  EXPECT_EQ(edlOf(readOtioFile(path, TCS_OTIO_RATE_24), 24), edl);
}

}  // namespace
