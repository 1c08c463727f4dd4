// The writer's forms for what other readers need: wipe codes without a
// name, reel widths, one video track per list, and frames that two-digit
// hours cannot show. Every list written passes the strict list check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "edl_list_check.h"
#include "support/error_capture.h"
#include "support/read_file.h"
#include "tcspace.h"

namespace fs = std::filesystem;

namespace {

using tcstest::readFile;

// Drives tcsWriteEdl on small timelines built in memory and compares the list text with literal
// lines. SetUp opens an empty space and TearDown closes it, so a test that swaps the space must
// leave an open one in space_. A usual test adds clips with add, adjusts the struct from options,
// and calls write, which exports, runs the list check and returns the text. Exports that must be
// refused call tcsWriteEdl directly, because write expects success.
class EdlWriterForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name go into the file name, so tests running in parallel
    // processes do not overwrite each other's list.
    path_ = fs::temp_directory_path() /
            ("tcs_edl_forms_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".edl");
    space_ = tcsOpen(nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    tcsClose(space_);
    fs::remove(path_);
  }

  // The source out point is derived, so source and record spans have equal length: srcIn 0 and
  // length 30 give srcOut 30. A failed ASSERT in here leaves only this helper; the calling test
  // goes on.
  void add(unsigned slot, unsigned start, unsigned length, const char* reel, const char* name,
           unsigned srcIn = 0) {
    CClip c;
    c.start = start;
    c.length = length;
    c.srcIn = srcIn;
    c.srcOut = srcIn + length;
    c.SetReel(reel);
    c.SetName(name);
    ASSERT_EQ(tcsAddClip(space_, &c, slot), 0u);
  }

  EDLOPTIONS options(unsigned fps = 30) const {
    EDLOPTIONS o;
    // Zeroing matters beyond the fields set below: a reelWidth of 0 selects the default width, and
    // videoTrack stays 0 unless a test picks a track.
    std::memset(&o, 0, sizeof o);
    o.format = TCS_EDL_FORMAT_CMX3600;
    o.frameRate = fps;
    std::strcpy(o.title, "FORMS");
    return o;
  }

  // The list check gets the same reel width and frame rate as the writer, since the columns and
  // timecodes can only be judged with them. Each finding becomes a test failure with the full text
  // attached. EXPECT is used because ASSERT cannot appear in a function that returns a value.
  std::string write(const EDLOPTIONS& o) {
    EXPECT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, &o), 0u);
    const std::string text = readFile(path_);
    for (const std::string& f : tcstest::checkEdlList(text, o.reelWidth, o.frameRate))
      ADD_FAILURE() << f << "\n" << text;
    return text;
  }

  fs::path path_;
  CTimeCodeSpace* space_ = nullptr;
};

TEST_F(EdlWriterForms, AWipeIsWrittenByItsCodeWhateverItsName) {
  for (unsigned code : {1u, 10u, 100u, 999u}) {
    SCOPED_TRACE(code);
    // A fresh space per code keeps the two clips of the previous round out of the list, so B is
    // event 002 each time.
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    add(0, 0, 30, "A", nullptr);
    add(0, 30, 30, "B", nullptr);
    CClip* b = nullptr;
    // The lookup by record start 30 yields a pointer to the stored clip B, so the effect fields
    // set through it are what the export sees.
    ASSERT_NE(tcsFindClip(space_, TCS_RESULT_START, 30, &b, 0), TCS_NOT_FOUND);
    b->effectType = code;
    b->effectDuration = 12;
    b->effectName[0] = '\0';  // no entry in the name table
    char want[80];
    // Codes are padded to three digits, so 1 is expected as W001 and 999 as W999. The 012 after it
    // is the effect duration in frames.
    std::snprintf(want, sizeof want, "002  B        V     W%03u 012 ", code);
    EXPECT_NE(write(options()).find(want), std::string::npos);
  }
}

TEST_F(EdlWriterForms, ReelWidthsAndTheExactReel) {
  const std::string reel = "A001_C003_0612XY_001_SCENE_12_TAKE_4";  // 36 characters
  add(0, 0, 30, reel.c_str(), nullptr);
  // At 36 characters the reel is longer than 32, so width 0 has to settle on 128 and needs no
  // comment. Widths 8 and 32 cut the field, and the whole reel then moves to a TCS REEL comment.
  struct {
    unsigned width;
    size_t shown;
    bool comment;
  } cases[] = {{0, reel.size(), false},  // the default: the smallest width that holds it
               {8, 8, true},
               {32, 32, true},
               {128, reel.size(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EDLOPTIONS o = options();
    o.reelWidth = c.width;
    const std::string text = write(o);
    // The blank after the expected part proves where the field stops: at width 8 the list must
    // show "A001_C00 " and not a ninth character.
    EXPECT_NE(text.find("001  " + reel.substr(0, c.shown) + " "), std::string::npos) << text;
    EXPECT_EQ(text.find("* TCS REEL: " + reel + "\n") != std::string::npos, c.comment) << text;
  }
  EDLOPTIONS odd = options();
  // A width of 16 lies between accepted ones and is refused rather than rounded.
  odd.reelWidth = 16;
  EXPECT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, &odd), 0xFFFFFFFFu);
}

TEST_F(EdlWriterForms, AReelLongerThanTheLineRecordHoldsIsWrittenWhole) {
  const std::string reel = "SHOW_EP03_" + std::string(90, 'R');  // 100 characters
  add(0, 0, 30, reel.c_str(), "long");
  for (unsigned width : {8u, 128u}) {
    SCOPED_TRACE(width);
    EDLOPTIONS o = options();
    o.reelWidth = width;
    const std::string text = write(o);
    // Taking at most width characters and then padding covers both cases. Width 8 gives "SHOW_EP0"
    // with no padding, and width 128 gives all 100 characters plus 28 blanks.
    std::string field = reel.substr(0, width);
    field.resize(width, ' ');
    EXPECT_NE(text.find("001  " + field + " V "), std::string::npos) << text;
    EXPECT_EQ(text.find("* TCS REEL: " + reel + "\n") != std::string::npos, width == 8) << text;
    // Reading into a second space shows that the reel survives either way: at width 8 the field
    // alone is too short and the comment carries the rest, at width 128 the field holds it all.
    CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
    ASSERT_EQ(tcsReadEdl(back, path_.c_str(), &o), 0u);
    CClip* c = nullptr;
    ASSERT_NE(tcsFindClip(back, TCS_RESULT_START, 0, &c, 0), TCS_NOT_FOUND);
    EXPECT_EQ(std::string(c->reel), reel);
    tcsClose(back);
  }
}

TEST_F(EdlWriterForms, OneVideoTrackIsWrittenAsVWithTheAudio) {
  add(0, 0, 30, "PIC", "pic");
  add(1, 0, 30, "GFX", "gfx");
  // Slots 0 and 1 are video tracks, slot 32 is the first audio track.
  add(32, 0, 30, "SND", "snd");
  EDLOPTIONS o = options();
  // Track numbers here start at 1, so 2 selects slot 1 with the GFX clip. The audio clip is still
  // listed, the clip of track 1 is not.
  o.videoTrack = 2;
  const std::string text = write(o);
  EXPECT_NE(text.find("GFX      V     C "), std::string::npos) << text;
  EXPECT_NE(text.find("SND      A     C "), std::string::npos) << text;
  EXPECT_EQ(text.find("PIC"), std::string::npos) << text;
  // The chosen track is written as plain V; its own number must not show up in the channel field.
  EXPECT_EQ(text.find("V2"), std::string::npos) << text;
  o.videoTrack = 5;  // no such track
  EXPECT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, &o), 0xFFFFFFFFu);
}

TEST_F(EdlWriterForms, AFramePastTwoDigitHoursRefusesTheExport) {
  // At 25 fps, 100 hours are 9000000 frames; the clip ends after that.
  add(0, 8999990, 20, "R", "late clip");
  // An existing list is put in place first, so the last check of the refusal can show that its
  // contents survive.
  std::ofstream(path_) << "old list\n";
  ErrorCapture errors;
  const EDLOPTIONS at25 = options(25);
  EXPECT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, &at25), TCSERR_BAD_RANGE);
  // This must be an ASSERT, because the failure messages below index the first captured line.
  ASSERT_EQ(errors.Count(), 1u);
  EXPECT_TRUE(errors.Contains("clip 'late clip' at record 99:59:59:15")) << errors.Lines()[0];
  EXPECT_TRUE(errors.Contains("TCSpace(0xA808F013)")) << errors.Lines()[0];
  EXPECT_EQ(readFile(path_), "old list\n");
  // At 30 fps the same clip fits.
  EXPECT_NE(write(options(30)).find("83:19:59:20 83:20:00:10"), std::string::npos);
}

// A clip of the longest length ends past the timeline's last frame; the
// list shows where it ends (no frame is written as another).
TEST_F(EdlWriterForms, ALongestClipEndsWhereItEnds) {
  // TCS_TC_MAX frames are 99 hours at 30 fps, so a start of 100 (00:00:03:10) puts the end at
  // 99:00:03:10. At 25 fps the same end lies beyond 9000000 frames and the export is refused.
  add(0, 100, TCS_TC_MAX, "R", "open");
  EXPECT_NE(write(options(30)).find("00:00:03:10 99:00:03:10\n"), std::string::npos);
  ErrorCapture errors;
  const EDLOPTIONS at25 = options(25);
  EXPECT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, &at25), TCSERR_BAD_RANGE);
  EXPECT_EQ(errors.Count(), 1u);
}

TEST_F(EdlWriterForms, TextsAreWrittenWithoutTrailingBlanks) {
  add(0, 0, 30, "R", "take 1   ");
  CClip* c = nullptr;
  tcsFindClip(space_, TCS_RESULT_START, 0, &c, 0);
  // The comment ends in a blank, a tab and a blank, so trimming has to cover tabs as well as
  // blanks.
  c->SetComment("check sync \t ");
  const std::string text = write(options());
  EXPECT_NE(text.find("* FROM CLIP NAME: take 1\n* COMMENT: check sync\n"), std::string::npos)
      << text;
}

}  // namespace

// Every frame kind the writer shows, one at a time at the first frame that
// needs three digits of hours (refused, before anything is written) and at
// the frame before it (written), at every rate whose 100 hours lie below
// and above the timeline's last frame.
TEST_F(EdlWriterForms, EveryFrameKindMustFitTwoDigitHours) {
  struct Rate {
    unsigned fps;
    bool drop;
    // Drop-frame limits are lower because timecodes are skipped: at 30 fps an hour has 107892
    // frames, not 108000, which makes 10789200 for 100 hours.
    unsigned limit;    // the first frame of 100 hours
    const char* last;  // the timecode of the frame before it
  };
  const Rate rates[] = {
      {24, false, 8640000, "99:59:59:23"},  {25, false, 9000000, "99:59:59:24"},
      {30, true, 10789200, "99:59:59;29"},  {30, false, 10800000, "99:59:59:29"},
      {50, false, 18000000, "99:59:59:49"}, {60, true, 21578400, "99:59:59;59"},
      {60, false, 21600000, "99:59:59:59"},
  };
  // The values index the names array below, so both must keep the same order.
  enum Kind { RecordOut, SourceOut, ListSourceOut, KeySourceOut, SpeedEntry };
  const char* const names[] = {"record out", "source out", "list source out", "key source out",
                               "M2 entry"};
  for (const Rate& r : rates) {
    for (Kind kind : {RecordOut, SourceOut, ListSourceOut, KeySourceOut, SpeedEntry}) {
      // The frame before the limit must be written and the limit itself refused. At 25 fps these
      // are 8999999 and 9000000.
      for (unsigned end : {r.limit - 1, r.limit}) {
        SCOPED_TRACE(std::to_string(r.fps) + (r.drop ? " drop " : " ") + names[kind] + " " +
                     std::to_string(end));
        tcsClose(space_);
        space_ = tcsOpen(nullptr, nullptr, nullptr);
        CClip c;
        // Only the frame kind under test is brought near the limit; the others stay at low values
        // such as 1000 and 2000, so a refusal can have just one cause.
        c.start = kind == RecordOut ? end - 10 : 1000;
        c.length = 10;
        c.srcIn = kind == SourceOut ? end - 10 : 2000;
        c.srcOut = c.srcIn + c.length;
        c.SetName("edge");
        c.SetReel("R");
        if (kind == ListSourceOut || kind == SpeedEntry) {
          c.edlLength = c.length;
          c.edlSrcBase = c.srcIn;
          // For the speed case the list source stays low, at 3000 to 3020. It then spans 20 frames
          // for 10 record frames, which fits the doubled speed set below.
          c.edlSrcIn = kind == ListSourceOut ? end - 20 : 3000;
          c.edlSrcOut = kind == ListSourceOut ? end : 3020;
        }
        if (kind == SpeedEntry) {
          // The speed is counted in tenths of a frame per second: at 25 fps this gives 500, or
          // 50.0, twice the list rate.
          c.edlSpeed = static_cast<int>(r.fps) * 20;
          c.edlSpeedRate = r.fps;
          c.edlSpeedTc = end;
        }
        if (kind == KeySourceOut) {
          c.edlKey = 'K';
          // The clip has only a key source in point. Its out point follows from the length of 10,
          // so an in point of end - 10 makes it land on end.
          c.edlKeySrcIn = end - 10;
          c.SetEdlKeyReel("KEY");
        }
        ASSERT_EQ(tcsAddClip(space_, &c, 0), 0u);
        EDLOPTIONS o = options(r.fps);
        o.dropFrame = r.drop;
        // Below the limit the export must succeed and show the last two-digit timecode, such as
        // 99:59:59:24 at 25 fps. The refusal checks after this block are skipped.
        if (end < r.limit) {
          EXPECT_NE(write(o).find(r.last), std::string::npos);
          continue;
        }
        std::ofstream(path_) << "old list\n";
        ErrorCapture errors;
        EXPECT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, &o), TCSERR_BAD_RANGE);
        EXPECT_EQ(errors.Count(), 1u);
        // The message locates the clip by its record position, whichever of the five frames was
        // too large.
        EXPECT_TRUE(errors.Contains("clip 'edge' at record")) << errors.Lines()[0];
        EXPECT_EQ(readFile(path_), "old list\n");
      }
    }
  }
}

// Texts of any length reach the list whole and read back whole, through an
// EDL and through an .otio file: a name, reel, short name, comment and key
// reel longer than the line record's buffers, 100 kept lines and a kept
// line of 5,000 characters.
TEST_F(EdlWriterForms, LongTextsAndManyKeptLinesAreWrittenWhole) {
  // The running size in the text makes each piece different, so a lost, repeated or swapped part
  // would show in the comparison.
  std::string name = "N";
  while (name.size() < 10000) name += " take " + std::to_string(name.size());
  // With 300 characters the reel exceeds even the widest field of 128, so the field alone cannot
  // return it at either width.
  const std::string reel = "REEL_" + std::string(295, 'r');
  const std::string shortName = "SHORT_NAME_OF_FORTY_CHARACTERS_123456789";
  std::string comment;
  // Sixty lines of 100 characters are joined by line breaks, with none at the end: 6059
  // characters. The letter changes from line to line, so lines out of order would be noticed.
  for (int i = 0; i < 60; ++i) comment += (i ? "\n" : "") + std::string(100, 'a' + i % 26);
  std::string kept;
  // (LOC lines would be read back as markers: kept lines of another kind.)
  for (int i = 0; i < 100; ++i) kept += "* NOTE: marker " + std::to_string(i) + "\n";
  // The last kept line is 5002 characters long with its "* ". Like the others it ends in a line
  // break, which must also come back.
  kept += "* " + std::string(5000, 'k') + "\n";
  const std::string keyReel = "KEY_" + std::string(200, 'y');
  CClip c;
  c.start = 0;
  c.length = 30;
  c.srcIn = 100;
  c.srcOut = 130;
  c.SetName(name.c_str());
  c.SetReel(reel.c_str());
  c.SetClipName(shortName.c_str());
  c.SetComment(comment.c_str());
  c.SetEdlKept(kept.c_str());
  c.edlKey = 'K';
  c.edlKeySrcIn = 500;
  c.SetEdlKeyReel(keyReel.c_str());
  ASSERT_EQ(tcsAddClip(space_, &c, 0), 0u);

  // Null texts are compared as empty strings, so a text lost on the way is reported as a
  // difference instead of crashing the test.
  auto expectWhole = [&](CTimeCodeSpace* back, const char* via) {
    SCOPED_TRACE(via);
    CClip* r = nullptr;
    ASSERT_NE(tcsFindClip(back, TCS_RESULT_START, 0, &r, 0), TCS_NOT_FOUND);
    EXPECT_EQ(std::string(r->nameText ? r->nameText : ""), name);
    EXPECT_EQ(std::string(r->reel ? r->reel : ""), reel);
    EXPECT_EQ(std::string(r->clipName ? r->clipName : ""), shortName);
    EXPECT_EQ(std::string(r->comment ? r->comment : ""), comment);
    EXPECT_EQ(std::string(r->edlKept ? r->edlKept : ""), kept);
    EXPECT_EQ(std::string(r->edlKeyReel ? r->edlKeyReel : ""), keyReel);
  };
  for (unsigned width : {8u, 128u}) {
    EDLOPTIONS o = options();
    o.reelWidth = width;
    ErrorCapture errors;
    const std::string text = write(o);
    // Long texts must not be reported as errors either, since nothing is lost.
    EXPECT_EQ(errors.Count(), 0u);
    EXPECT_NE(text.find("* FROM CLIP NAME: " + name + "\n"), std::string::npos);
    EXPECT_NE(text.find("* " + std::string(5000, 'k') + "\n"), std::string::npos);
    CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
    ASSERT_EQ(tcsReadEdl(back, path_.c_str(), &o), 0u);
    expectWhole(back, width == 8 ? "EDL, 8 columns" : "EDL, 128 columns");
    tcsClose(back);
  }
  const std::string otio = path_.string() + ".otio";
  ASSERT_EQ(tcsWriteOtio(space_, otio.c_str(), nullptr), 0u);
  CTimeCodeSpace* back = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadOtio(back, otio.c_str(), nullptr), 0u);
  expectWhole(back, ".otio");
  tcsClose(back);
  // TearDown removes only path_, so this second file is deleted here.
  fs::remove(otio);
}
