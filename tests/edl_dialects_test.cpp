// Lists as other editing systems write them (tests/data/edl): each is read
// into a space and checked event by event, written back with no edit and
// with a real one, and read again. Every list written passes the strict
// list check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "edl_list_check.h"
#include "support/error_capture.h"
#include "support/read_file.h"
#include "tcspace.h"

namespace fs = std::filesystem;

namespace {

// TCS_TEST_DATA_DIR has to be a string literal, as the compiler joins it with the one after it.
std::string fixture(const std::string& name) { return TCS_TEST_DATA_DIR "/edl/" + name; }

using tcstest::readFile;

void writeFile(const fs::path& p, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is on disk before a test
  // reads the file. Binary mode keeps line ends as given, which the line-end test depends on.
  std::ofstream(p, std::ios::binary) << text;
}

constexpr unsigned kHour = 108000;  // one hour at 30 fps

// One event of the walk, with what its clip kept of the list.
struct Event {
  // Record times are in frames and recOut is the first frame after the event. The masks hold one
  // bit per channel: audio 0xC is bits 2 and 3, channels 3 and 4.
  unsigned recIn, recOut, srcIn, video, audio;
  std::string reel, name;
  bool operator==(const Event& o) const {
    return recIn == o.recIn && recOut == o.recOut && srcIn == o.srcIn && video == o.video &&
           audio == o.audio && reel == o.reel && name == o.name;
  }
};

// gtest prints events through this when a comparison fails; without it the message would show raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{" << e.recIn << "-" << e.recOut << " src " << e.srcIn << " V=" << e.video
            << " A=" << e.audio << " '" << e.reel << "' '" << e.name << "'}";
}

// Each test gets an empty space and a directory of its own. The helpers share space_, and some
// close and reopen it, so a clip pointer taken before such a call must not be used after it.
class EdlDialects : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("tcs_edl_dialects_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    tcsClose(space_);
    fs::remove_all(dir_);
  }

  // Reads a list into the space; returns the result and keeps the reports.
  unsigned read(const std::string& path, unsigned fps = 30) {
    // Zeroed first, so that every option not set here has the value 0.
    EDLOPTIONS o;
    std::memset(&o, 0, sizeof o);
    o.format = TCS_EDL_FORMAT_CMX3600;
    o.frameRate = fps;
    ErrorCapture errors;
    const unsigned r = tcsReadEdl(space_, path.c_str(), &o);
    // Replaces the reports of the read before, so notes() and reports_ speak of the latest read
    // alone.
    reports_ = errors.Lines();
    return r;
  }

  // Writes the space as a list and returns its text, checked.
  std::string write(const char* title, EDLOPTIONS o = {}) {
    // The options come by value, so the defaults filled in here do not reach the caller's record.
    // A frame rate the caller set is kept, and a title too long for its field is cut by snprintf.
    o.format = TCS_EDL_FORMAT_CMX3600;
    if (!o.frameRate) o.frameRate = 30;
    std::snprintf(o.title, sizeof o.title, "%s", title);
    const fs::path out = dir_ / "out.edl";
    EXPECT_EQ(tcsWriteEdl(space_, out.c_str(), nullptr, &o), 0u);
    const std::string text = readFile(out);
    // The check gets the same reel width and frame rate as the writer, since the columns and the
    // frame numbers depend on them. A finding fails the test without ending it, and the text is
    // still returned.
    for (const std::string& f : tcstest::checkEdlList(text, o.reelWidth, o.frameRate))
      ADD_FAILURE() << f << "\n" << text;
    return text;
  }

  // Writes, reads the written list into a fresh space and writes again.
  std::string writeReadWrite(const char* title, std::string* first = nullptr) {
    // The first text goes out through `first` and the second is returned. If the two are equal,
    // whatever the writer puts in a list also survives the reader. The space read from the written
    // list stays in space_ for what the test does next.
    const std::string once = write(title);
    if (first) *first = once;
    const fs::path again = dir_ / "again.edl";
    writeFile(again, once);
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    EXPECT_EQ(read(again), 0u);
    return write(title);
  }

  // Collects the walk in its own order, which the tests compare too. Each turn makes two calls:
  // one on a copy of the cursor, which delivers the event, and one on the cursor itself, which
  // moves the walk on. The loop ends when the cursor's position is all ones.
  std::vector<Event> events() const {
    std::vector<Event> out;
    TCSMODE cursor;
    std::memset(&cursor, 0, sizeof cursor);
    cursor.outPoint = 0xFFFFFFFFu;
    CClip clip;
    do {
      TCSMODE step = cursor;
      // The end is the position plus the length between the in and out points. That length counts
      // record frames: the 47.6 fps event of speed_m2.edl gives 30 here, not its 48 source frames.
      // A clip without a reel gives an empty string.
      if (tcsFindNextClip(space_, &step, true, &clip) != TCS_NOT_FOUND)
        out.push_back({step.position, step.position + step.outPoint - step.inPoint, step.inPoint,
                       step.videoMask, step.audioMask, clip.reel ? clip.reel : "", step.text});
      if (tcsFindNextClip(space_, &cursor, false, nullptr) != TCS_NOT_FOUND) {
        // The range is set again before the next turn, as the call has written to the cursor.
        cursor.inPoint = 0;
        cursor.outPoint = 1;
      }
    } while (cursor.position != 0xFFFFFFFFu);
    return out;
  }

  // The space's clip that plays at `tc` on `slot`.
  CClip* clipAt(unsigned tc, unsigned slot = 0) {
    // Starts as null, so tests check the result before they rely on a clip being there. The clip
    // belongs to the space and goes when the space is closed.
    CClip* c = nullptr;
    tcsFindClip(space_, TCS_RESULT_START, tc, &c, slot);
    return c;
  }

  unsigned notes() const {
    unsigned n = 0;
    // Counts reports, not matches: a line adds one at most.
    for (const std::string& r : reports_) n += r.find(": note: ") != std::string::npos;
    return n;
  }

  void erase(unsigned in, unsigned out, unsigned video, unsigned audio = 0) {
    // Erases from `in` up to but not including `out`, and what follows keeps its place: erasing
    // 100 to 110 leaves pieces that end at 100 and start at 110. A failed assertion here leaves
    // this helper, not the test that called it.
    ASSERT_EQ(space_->ModifyRange(in, out, video, audio, TCS_EDIT_ERASE), 0u);
  }

  fs::path dir_;
  CTimeCodeSpace* space_ = nullptr;
  std::vector<std::string> reports_;
};

TEST_F(EdlDialects, SpeedChangesAndFreezesKeepTheirRecordLengthAndSpeed) {
  ASSERT_EQ(read(fixture("speed_m2.edl")), 0u);
  EXPECT_EQ(notes(), 0u);
  // The record ranges join without gaps, 0 to 30, 30 to 47 and 47 to 77, although the first event
  // uses 48 source frames and the second holds a single one.
  const std::vector<Event> want = {
      {0, 30, kHour, 1, 0, "A001C003", "fast.mov"},
      {30, 47, 2 * kHour + 300, 1, 0, "A001C004", "freeze.mov"},
      {47, 77, 3 * kHour, 1, 0, "A001C005", "normal.mov"},
  };
  EXPECT_EQ(events(), want);
  const CClip* fast = clipAt(0);
  ASSERT_NE(fast, nullptr);
  // The speed is kept in tenths of a frame per second, 476 for 47.6, beside the rate of the list
  // it was read from.
  EXPECT_EQ(fast->edlSpeed, 476);
  EXPECT_EQ(fast->edlSpeedRate, 30u);
  // Source frames at the speed: 47.6 fps shows frame 23 at record frame 15.
  EXPECT_EQ(fast->SourceFrameAt(15), kHour + 23);
  // Record frame 40 lies ten frames into the freeze and still shows the freeze's first source
  // frame.
  EXPECT_EQ(clipAt(40)->SourceFrameAt(40), 2 * kHour + 300);  // the freeze
  EXPECT_EQ(clipAt(50)->SourceFrameAt(50), 3 * kHour + 3);

  std::string first;
  // gtest takes both arguments by reference, so `first` is compared after the call has filled it.
  // The other round trips below rely on this as well.
  EXPECT_EQ(writeReadWrite("SPEED", &first), first);
  EXPECT_EQ(first, readFile(fixture("speed_m2.edl")));
}

TEST_F(EdlDialects, ACutSpeedChangeWritesTheSourceItsHeadLost) {
  ASSERT_EQ(read(fixture("speed_m2.edl")), 0u);
  erase(0, 10, 1);  // ten record frames off the head of the 47.6 fps event
  // The source out stays at 01:00:01:18, frame 48 of the source, and the in moves to frame 16, so
  // 32 frames remain. The M2 line has to name the new source in as well.
  const std::string text = write("SPEED");
  // 10 record frames at 47.6 fps are 16 source frames; 20 left of 30 keep
  // two thirds of the 48 source frames.
  EXPECT_NE(
      text.find("001  A001C003 V     C        01:00:00:16 01:00:01:18 00:00:00:10 00:00:01:00\n"
                "M2   A001C003       047.6                01:00:00:16\n"),
      std::string::npos)
      << text;
}

TEST_F(EdlDialects, SourceInEqualToSourceOutIsTheRecordRange) {
  ASSERT_EQ(read(fixture("source_equal.edl")), 0u);
  // The source times give no length here, so it comes from the record side: four seconds are 120
  // frames and six are 180. The two events from the same frame come in channel order.
  const std::vector<Event> want = {
      {kHour, kHour + 120, 0, 0, 1, "", "room tone.wav"},
      {kHour, kHour + 180, 0, 0, 2, "", "music.wav"},
      {kHour + 120, kHour + 180, 0, 0, 1, "", "door.wav"},
  };
  EXPECT_EQ(events(), want);
  std::string first;
  EXPECT_EQ(writeReadWrite("SOUND", &first), first);
  // Written back as read, the walk's order aside.
  for (const char* line :
       {"AX       A     C        00:00:00:00 00:00:00:00 01:00:00:00 01:00:04:00\n",
        "AX       A2    C        00:00:00:00 00:00:00:00 01:00:00:00 01:00:06:00\n",
        "AX       A     C        00:00:00:00 00:00:00:00 01:00:04:00 01:00:06:00\n"})
    EXPECT_NE(first.find(line), std::string::npos) << line << first;
}

TEST_F(EdlDialects, ChannelsBeyondTheStandardFieldsKeepTheirSlots) {
  ASSERT_EQ(read(fixture("channels_wide.edl")), 0u);
  // An assertion that ends the test, as the next lines index the two reports.
  ASSERT_EQ(notes(), 2u);
  EXPECT_NE(reports_[0].find("channels_wide.edl:7: note: channel 'NONE'"), std::string::npos);
  EXPECT_NE(reports_[1].find("channels_wide.edl:12: note: channel 'V9'"), std::string::npos);
  // Audio bit n stands for channel n + 1: 0x10 is channel 5, 0x8000 is channel 16 and 0xC0 is
  // channels 7 and 8. Video 2 is the second picture slot. A source in of 18000 is ten minutes at
  // 30 fps.
  const std::vector<Event> want = {
      {kHour, kHour + 300, 2 * kHour, 1, 0xC, "PIC", ""},  // V with AUD 3 4
      {kHour, kHour + 150, 0, 2, 0, "GFX", ""},
      {kHour, kHour + 300, 0, 0, 0x10, "NARR", ""},
      {kHour, kHour + 300, 18000, 0, 0x8000, "MUSIC", ""},
      {kHour + 300, kHour + 360, 3 * kHour, 1, 2, "SYNC", ""},
      {kHour + 300, kHour + 360, 4 * kHour, 0, 0xC0, "STEMS", ""},
  };
  EXPECT_EQ(events(), want);
  std::string first;
  EXPECT_EQ(writeReadWrite("CHANNELS", &first), first);
  // The search includes the TCS prefix, so the list's own title, CHANNELS, does not match it.
  EXPECT_EQ(first.find("TCS CHANNELS"), std::string::npos) << first;
  EXPECT_EQ(first, readFile(fixture("channels_wide.golden.edl")));
}

TEST_F(EdlDialects, ClipNamesInEveryFormAreTrimmed) {
  ASSERT_EQ(read(fixture("clip_names.edl")), 0u);
  EXPECT_EQ(notes(), 0u);
  std::vector<std::string> names;
  // Names are compared whole, so a blank left at either end would fail the test.
  for (const Event& e : events()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"interview_a.mov", "b roll.mov", "c.mov"}));
  std::string first;
  EXPECT_EQ(writeReadWrite("NAMES", &first), first);
  EXPECT_NE(first.find("* FROM CLIP NAME: interview_a.mov\n"), std::string::npos) << first;
}

TEST_F(EdlDialects, LineEndsOfEveryKindReadTheSame) {
  const std::string lf = readFile(fixture("clip_names.edl"));
  ASSERT_EQ(read(fixture("clip_names.edl")), 0u);
  const std::vector<Event> want = events();
  // Guards the comparisons below: with no events read, each variant would match an empty list and
  // prove nothing.
  ASSERT_EQ(want.size(), 3u);
  std::string crlf, cr, mixed;
  int i = 0;
  for (char c : lf) {
    if (c != '\n') {
      crlf += c, cr += c, mixed += c;
      continue;
    }
    crlf += "\r\n";
    cr += '\r';
    // The ends go round as CR, CRLF, LF. In this order a lone CR is never followed directly by a
    // lone LF, so an empty line between two ends cannot make them look like one CRLF.
    mixed += ++i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n";
  }
  for (const std::string& text : {crlf, cr, mixed}) {
    // A fresh space for each variant, so that events() shows what this read brought in and nothing
    // from the read before.
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    writeFile(dir_ / "ends.edl", text);
    ASSERT_EQ(read(dir_ / "ends.edl"), 0u);
    EXPECT_EQ(events(), want);
  }
}

TEST_F(EdlDialects, CommentLinesStayWithTheirClipThroughEdits) {
  ASSERT_EQ(read(fixture("kept_comments.edl")), 0u);
  EXPECT_EQ(notes(), 0u);
  std::string first;
  EXPECT_EQ(writeReadWrite("KEPT", &first), first);
  EXPECT_EQ(first, readFile(fixture("kept_comments.edl")));

  // Split the first clip: both pieces keep its lines, and its marker stays
  // with the piece that holds its frame. Remove the second: its lines go
  // with it.
  erase(100, 110, 1);
  erase(300, 450, 1, 1);
  const std::string text = write("KEPT");
  const std::string name = "* FROM CLIP NAME: a.mov\n";
  const std::string marker = "* LOC: 00:00:01:00 RED     check focus\n";
  const std::string kept =
      "* SOURCE FILE: /media/day1/a.mov\n"
      "*ASC_SOP (1.0 1.0 1.0)(0.0 0.0 0.0)(1.0 1.0 1.0)\n"
      "*ASC_SAT 1.0\n";
  // The whole text is compared, so a line left over from the removed second clip would fail here
  // too.
  EXPECT_EQ(text,
            "TITLE: KEPT\nFCM: NON-DROP FRAME\n\n"
            "001  A001     V     C        01:00:00:00 01:00:03:10 00:00:00:00 00:00:03:10\n" +
                name + marker + kept +
                "002  A001     V     C        01:00:03:20 01:00:10:00 00:00:03:20 00:00:10:00\n" +
                name + kept);

  // A marker in the frames an erase removes goes with them.
  erase(20, 40, 1);
  EXPECT_EQ(write("KEPT").find("* LOC:"), std::string::npos);
}

TEST_F(EdlDialects, KeysAndFadesToAndFromBlackComeBack) {
  ASSERT_EQ(read(fixture("keys_fades.edl")), 0u);
  EXPECT_EQ(notes(), 0u) << (reports_.empty() ? "" : reports_[0]);
  // The keyed event starts at kHour + 150, so this frame lies ten frames into it. The background
  // is the clip in the space, and the foreground's reel and the key's duration are kept as fields
  // of that clip.
  const CClip* bg = clipAt(kHour + 160);
  ASSERT_NE(bg, nullptr);
  EXPECT_STREQ(bg->reel, "BG");
  EXPECT_EQ(bg->edlKey, unsigned{'K'});
  EXPECT_STREQ(bg->edlKeyReel, "TITLE");
  EXPECT_EQ(bg->edlKeyDuration, 10u);
  // The fade to black is an event on reel BL, and the fade's 30 frames are kept on that incoming
  // clip.
  const CClip* black = clipAt(kHour + 460);
  ASSERT_NE(black, nullptr);
  EXPECT_STREQ(black->reel, "BL");
  EXPECT_EQ(black->effectDuration, 30u);
  std::string first;
  EXPECT_EQ(writeReadWrite("KEYS", &first), first);
  EXPECT_EQ(first, readFile(fixture("keys_fades.edl")));
}

TEST_F(EdlDialects, ACutKeyMovesItsForegroundWithTheBackground) {
  ASSERT_EQ(read(fixture("keys_fades.edl")), 0u);
  // Both source ins move by these 30 frames, the background to 00:01:01:00 and the title to
  // 00:02:01:00, so the two pictures stay in step. The key's duration of 010 does not change.
  erase(kHour + 150, kHour + 180, 1);  // one second off the keyed event's head
  const std::string text = write("KEYS");
  EXPECT_NE(
      text.find("002  BG       V     KB       00:01:01:00 00:01:05:00 01:00:06:00 01:00:10:00\n"
                "002  TITLE    V     K    010 00:02:01:00 00:02:05:00 01:00:06:00 01:00:10:00\n"),
      std::string::npos)
      << text;
}

TEST_F(EdlDialects, AKeyForegroundReelLongerThanItsFieldComesBack) {
  // The 13 characters of the foreground's reel push the fields after it out of the standard
  // columns, and the read has to find them all the same.
  writeFile(dir_ / "key.edl",
            "TITLE: KEY\nFCM: NON-DROP FRAME\n\n"
            "001  BG       V     KB       00:00:00:00 00:00:02:00 00:00:00:00 00:00:02:00\n"
            "001  TITLE_CARD_01 V K    000 00:00:10:00 00:00:12:00 00:00:00:00 00:00:02:00\n");
  ASSERT_EQ(read(dir_ / "key.edl"), 0u);
  // By default the reel field holds the foreground's reel whole.
  EXPECT_NE(write("KEY").find("001  TITLE_CARD_01                    V     K    000 "),
            std::string::npos);
  // The standard 8 columns cut it, and the comment gives it whole.
  EDLOPTIONS eight{};
  eight.reelWidth = 8;
  const std::string first = write("KEY", eight);
  tcsClose(space_);
  space_ = tcsOpen(nullptr, nullptr, nullptr);
  // Reads the file the write above left in the directory, so this has to come before the next
  // write, which replaces it.
  ASSERT_EQ(tcsReadEdl(space_, (dir_ / "out.edl").c_str(), nullptr), 0u);
  EXPECT_EQ(write("KEY", eight), first);
  EXPECT_NE(first.find("001  TITLE_CA V     K    000 00:00:10:00 00:00:12:00 00:00:00:00 "
                       "00:00:02:00\n* TCS KEY REEL: TITLE_CARD_01\n"),
            std::string::npos)
      << first;
  // The clip has the whole reel again, not the eight characters TITLE_CA that stand in the event
  // line.
  EXPECT_STREQ(clipAt(0)->edlKeyReel, "TITLE_CARD_01");
}

TEST_F(EdlDialects, FrameNumbersFcmSpellingsAndLongDurations) {
  ASSERT_EQ(read(fixture("frames_fcm.edl")), 0u);
  const std::vector<Event> want = {{0, 100, 0, 1, 0, "R1", ""}, {100, 1600, 0, 1, 0, "R2", ""}};
  EXPECT_EQ(events(), want);
  // The duration field has three digits, so 1200 frames are written as 999 with the full number in
  // a comment. The round trip below holds only if the reader takes the number from that comment.
  EXPECT_EQ(clipAt(200)->effectDuration, 1200u);
  std::string first;
  EXPECT_EQ(writeReadWrite("FRAMES", &first), first);
  EXPECT_NE(
      first.find("002  R2       V     D    999 00:00:00:00 00:00:50:00 00:00:03:10 00:00:53:10\n"
                 "* TCS EFFECT: TYPE=0 DURATION=1200\n"),
      std::string::npos)
      << first;
}

TEST_F(EdlDialects, DropFrameAtSixtyFramesPerSecond) {
  writeFile(dir_ / "df60.edl",
            "TITLE: DF60\nFCM: DROP FRAME\n\n"
            "001  R        V     C        01:00:00;00 01:00:01;00 00:10:00;00 00:10:01;00\n");
  // The rate is passed in because read() takes 30 fps otherwise, and the same time codes would
  // give other frame numbers.
  ASSERT_EQ(read(dir_ / "df60.edl", 60), 0u);
  // 59.94 drop-frame: four frame numbers dropped in nine minutes of ten.
  const std::vector<Event> want = {{35964, 36024, 215784, 1, 0, "R", ""}};
  EXPECT_EQ(events(), want);
  EDLOPTIONS o{};
  o.frameRate = 60;
  // The counting is set through the options, so the written times have semicolons like those read.
  o.dropFrame = 1;
  EXPECT_EQ(write("DF60", o), readFile(dir_ / "df60.edl"));
}

TEST_F(EdlDialects, AFileWithoutEventsOrHeaderIsNoList) {
  EXPECT_EQ(read(fixture("not_an_edl.txt")), TCSERR_BAD_PARAMETER);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("not_an_edl.txt: no EDL events"), std::string::npos) << reports_[0];
  // A header alone makes a list, if an empty one. This read also replaces the report of the failed
  // one, so no reports are left to see.
  EXPECT_EQ(read(fixture("title_only.edl")), 0u);
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(events().empty());
}

TEST_F(EdlDialects, NotesAreReportedWithFileAndLineAndTheReadSucceeds) {
  writeFile(dir_ / "notes.edl",
            "TITLE: NOTES\n"
            "* a comment before any event\n"
            "001  R        V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"
            "GARBAGE LINE\n"
            "002  BL       V     C        00:00:00:00 00:00:01:00 00:00:01:00 00:00:02:00\n");
  ASSERT_EQ(read(dir_ / "notes.edl"), 0u);
  const std::string path = (dir_ / "notes.edl").string();
  EXPECT_EQ(reports_, (std::vector<std::string>{
                          "TCSpace: " + path + ":2: note: comment before the first event not kept",
                          "TCSpace: " + path + ":4: note: line not understood, skipped",
                      }));
  EXPECT_EQ(events().size(), 2u) << "black is an event of its own";
}

TEST_F(EdlDialects, EventNumbersOfTheListAreKeptWhileTheyRise) {
  writeFile(dir_ / "numbers.edl",
            "TITLE: NUMBERS\nFCM: NON-DROP FRAME\n\n"
            "005  R        V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"
            "012  R        V     C        00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n");
  ASSERT_EQ(read(dir_ / "numbers.edl"), 0u);
  EXPECT_EQ(clipAt(0)->edlEvent, 5u);
  EXPECT_EQ(clipAt(30)->edlEvent, 12u);
  // Frames 0 to 10 keep number 5, and the piece from 20 to 30 takes 6, which is still below the 12
  // that follows.
  erase(10, 20, 1);  // splits event 5: its tail takes the next number
  const std::string text = write("NUMBERS");
  // The newline in front ties the number to the start of a line, so digits inside a time code
  // cannot match.
  EXPECT_NE(text.find("\n005  R "), std::string::npos) << text;
  EXPECT_NE(text.find("\n006  R "), std::string::npos) << text;
  EXPECT_NE(text.find("\n012  R "), std::string::npos) << text;
}

// A real edit on every list: a stretch erased across all channels. The list
// written afterwards reads back as the same events and passes the check.
TEST_F(EdlDialects, AnEditedListReadsBackAsWritten) {
  // Several stretches run across a cut or into an effect: 5 to 40 takes the tail of the 47.6 fps
  // event and the head of the freeze, and 90 to 120 takes the first 20 frames of a 1200-frame
  // transition.
  struct {
    const char* file;
    unsigned in, out;  // the stretch erased
  } cases[] = {
      {"speed_m2.edl", 5, 40},
      {"source_equal.edl", kHour + 100, kHour + 130},
      {"channels_wide.edl", kHour + 60, kHour + 320},
      {"clip_names.edl", 50, 70},
      {"kept_comments.edl", 290, 310},
      {"keys_fades.edl", kHour + 100, kHour + 200},
      {"frames_fcm.edl", 90, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    ASSERT_EQ(read(fixture(c.file)), 0u);
    const size_t before = events().size();
    // The masks cover four video and sixteen audio channels.
    erase(c.in, c.out, 0xF, 0xFFFF);
    const std::vector<Event> edited = events();
    // An erase that emptied the space would make the comparisons below pass without showing
    // anything.
    EXPECT_NE(edited.size(), 0u);
    const std::string once = write("EDITED");
    writeFile(dir_ / "edited.edl", once);
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    ASSERT_EQ(read(dir_ / "edited.edl"), 0u);
    EXPECT_EQ(notes(), 0u) << (reports_.empty() ? "" : reports_[0]);
    EXPECT_EQ(events(), edited) << "before the edit: " << before << " events";
    EXPECT_EQ(write("EDITED"), once);
  }
}

TEST_F(EdlDialects, PictureAndSoundRollsWithEqualTimesStayTwoEvents) {
  ASSERT_EQ(read(fixture("sync_sound.edl")), 0u);
  // Both events have the same record and source times and differ in reel and channels, so equal
  // times alone must not join them into one. The two sound channels do share an event, mask 3.
  const std::vector<Event> want = {{kHour, kHour + 150, 14 * kHour, 1, 0, "PIC01", ""},
                                   {kHour, kHour + 150, 14 * kHour, 0, 3, "SND01", ""}};
  EXPECT_EQ(events(), want);
  std::string first;
  EXPECT_EQ(writeReadWrite("SYNC", &first), first);
  EXPECT_EQ(first, readFile(fixture("sync_sound.edl")));
}

}  // namespace

namespace {

// What tcsReadEdlEx hands back of a list's header: the last TITLE: and
// FCM: lines win; without an FCM: line the options' counting stands, and
// drop-frame holds only at 30 and 60 fps.
TEST_F(EdlDialects, ExHandsBackTheTitleTheRateAndTheCounting) {
  // optionsDrop is the counting the caller asks for and wantDrop what the read reports. The PAL
  // case shows that the two results are separate: its FCM: line sets the flag, yet at 25 fps the
  // counting stays 0.
  struct Case {
    const char* header;
    unsigned fps, optionsDrop;
    unsigned wantFlags, wantDrop;
    const char* wantTitle;
  } cases[] = {
      {"TITLE: FIRST\nTITLE:   LAST  \nFCM: DROP FRAME\n", 30, 0,
       TCS_LIST_HAS_TITLE | TCS_LIST_HAS_FCM, 1, "LAST"},
      {"FCM: DROP FRAME\nFCM: NON-DROP FRAME\n", 30, 1, TCS_LIST_HAS_FCM, 0, ""},
      {"TITLE: NO FCM\n", 30, 1, TCS_LIST_HAS_TITLE, 1, "NO FCM"},
      {"TITLE: PAL\nFCM: DROP FRAME\n", 25, 0, TCS_LIST_HAS_TITLE | TCS_LIST_HAS_FCM, 0, "PAL"},
      {"FCM: DROP FRAME\n", 60, 0, TCS_LIST_HAS_FCM, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const fs::path in = dir_ / "in.edl";
    writeFile(in, std::string(c.header) +
                      "\n001  AAA      V     C        00:00:00:00 00:00:01:00 "
                      "00:00:10:00 00:00:11:00\n");
    EDLOPTIONS o;
    std::memset(&o, 0, sizeof o);
    o.format = TCS_EDL_FORMAT_CMX3600;
    o.frameRate = c.fps;
    o.dropFrame = c.optionsDrop;
    TCSLISTINFO info;
    // Filled with a pattern, so a field the read does not write shows up as a wrong value instead
    // of a chance zero.
    std::memset(&info, 0xAB, sizeof info);
    ErrorCapture errors;
    ASSERT_EQ(tcsReadEdlEx(space_, in.c_str(), &o, &info), 0u);
    EXPECT_EQ(info.flags, c.wantFlags);
    EXPECT_EQ(info.frameRate, c.fps);
    EXPECT_EQ(info.dropFrame, c.wantDrop);
    EXPECT_EQ(info.otioRate, 0u);
    // The rate is also given as a fraction, here the whole rate over 1.
    EXPECT_EQ(info.rateNumerator, c.fps);
    EXPECT_EQ(info.rateDenominator, 1u);
    EXPECT_STREQ(info.title, c.wantTitle);
  }
  // A file it cannot read leaves the info zero.
  TCSLISTINFO info;
  std::memset(&info, 0xAB, sizeof info);
  ErrorCapture errors;
  EXPECT_NE(tcsReadEdlEx(space_, (dir_ / "missing.edl").c_str(), nullptr, &info), 0u);
  const TCSLISTINFO zero{};
  // Compares the whole record, so none of the 0xAB bytes may be left after the failed read.
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

}  // namespace
