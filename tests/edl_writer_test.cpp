// The EDL writer table and the CMX 3600 writer: output format, channel
// fields, transitions and the all-or-nothing file replacement.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/edl_fixtures.h"
#include "support/read_file.h"

namespace fs = std::filesystem;
using tcstest::EdlLineSpec;
using tcstest::makeEdlLine;

namespace {

using tcstest::readFile;

// Feeds single lines to edlOpen, edlWriteLine and edlClose and compares the finished file with
// literal text. Each test gets its own directory, which lets filesInDir show whether a temporary
// file was left behind. The write helper returns what edlClose reports, and writeText adds the
// check for success and reads the file back. Some tests replace the process-wide file operations
// or writer table; TearDown puts the defaults back.
class EdlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tcs_edl_writer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same id would spoil the file counts, so it
    // is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "out.edl").string();
  }
  void TearDown() override {
    // Both tables are global to the process. Resetting them here also covers a test that stopped
    // halfway, whose table would otherwise stay in force for the next one.
    qnOSSetFileOps(nullptr);
    edlSetWriterOps(nullptr);
    fs::remove_all(dir_);
  }

  // Writes the lines through the default writer; returns edlClose's result.
  unsigned write(const std::vector<EdlLineSpec>& specs, const EDLOPTIONS* options,
                 unsigned optionWord = 0) {
    EDLHANDLE h = edlOpen(path_.c_str(), QN_GENERIC_WRITE, QN_CREATE_ALWAYS, options);
    EXPECT_NE(h, nullptr);
    // A failed open returns a nonzero value, so callers that expect a failure and those that
    // expect 0 both read it correctly.
    if (!h) return 0xFFFFFFFFu;
    for (const EdlLineSpec& s : specs) {
      auto line = makeEdlLine(s);
      line->optionWord = optionWord;
      // The result of a single line is ignored on purpose of the interface: a failure while
      // writing is still reported by edlClose, whose result is returned.
      edlWriteLine(h, line.get());
    }
    return edlClose(h);
  }

  std::string writeText(const std::vector<EdlLineSpec>& specs, const EDLOPTIONS* options = nullptr,
                        unsigned optionWord = 0) {
    EXPECT_EQ(write(specs, options, optionWord), 0u);
    return readFile(path_);
  }

  size_t filesInDir() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
  std::string path_;
};

EDLOPTIONS options(unsigned fps, bool drop, const char* title) {
  // The struct starts zeroed and strncpy copies at most one byte less than the title holds, so the
  // title stays terminated even when it is cut.
  EDLOPTIONS o{};
  o.format = TCS_EDL_FORMAT_CMX3600;
  o.frameRate = fps;
  o.dropFrame = drop;
  std::strncpy(o.title, title, sizeof o.title - 1);
  return o;
}

// The events of tests/data/edl_golden_cmx3600.edl.
std::vector<EdlLineSpec> goldenLines() {
  // The first five numbers of a spec are record in, source in, length, video mask and audio mask,
  // followed by reel, clip name and comment. The optional rest is the transition letter, effect
  // code and duration. GoldenFileByteForByte changes entries 7 and 8 by index, so new events must
  // not shift them.
  return {
      {0, 3600, 150, 1, 0, "TAPE01", "Opening.mov", nullptr},
      {150, 900, 300, 1, 0, "TAPE02", "Interview", nullptr, 'W', 0, 30},
      {450, 0, 90, 1, 0, "TAPE03", nullptr, "Wipe in", 'W', 1, 15},
      {540, 60, 60, 1, 1, nullptr, "NoReel", "no reel here"},
      {0, 0, 600, 0, 3, "MUSIC", "Score", nullptr},
      {600, 10, 30, 5, 1, "CAM B 2", nullptr, nullptr},
      {1000, 100, 45, 1, 0, "LONGREELNAME01", nullptr, nullptr, 'W', 22, 20},
      {0, 0, 30, 0, 2, "FX", nullptr, nullptr},
      {2000, 0, 10, 1, 0, "R9", "Hidden", "Hidden too"},
      {0, 0, 30, 0, 0x10, "VO", nullptr, nullptr},
  };
}

TEST_F(EdlWriterTest, GoldenFileByteForByte) {
  EDLOPTIONS o = options(30, false, "GOLDEN");
  EDLHANDLE h = edlOpen(path_.c_str(), QN_GENERIC_WRITE, QN_CREATE_ALWAYS, &o);
  ASSERT_NE(h, nullptr);
  std::vector<EdlLineSpec> specs = goldenLines();
  for (size_t i = 0; i < specs.size(); ++i) {
    auto line = makeEdlLine(specs[i]);
    // These two settings have no place in a spec and are applied to the finished line: a short
    // name for the FX event and, for R9, flags that hold back its name and comment.
    if (i == 7) std::strcpy(line->clipNameBuf, "fx01");
    if (i == 8) line->optionWord = TCS_EDL_NO_CLIP_NAME | TCS_EDL_NO_COMMENT;
    EXPECT_EQ(edlWriteLine(h, line.get()), 0u);
  }
  ASSERT_EQ(edlClose(h), 0u);
  EXPECT_EQ(readFile(path_), readFile(TCS_TEST_DATA_DIR "/edl_golden_cmx3600.edl"));
  // The count is taken after the close, when the finished list has to be the sole entry in the
  // directory.
  EXPECT_EQ(filesInDir(), 1u);  // no temporary file left beside it
}

TEST_F(EdlWriterTest, NullOptionsGiveTheDefaultHeader) {
  EXPECT_EQ(writeText({}), "TITLE: TCSPACE\nFCM: NON-DROP FRAME\n\n");
  // A frame rate of 0 is accepted and gives the same header as null options.
  EDLOPTIONS o = options(0, false, "");
  EXPECT_EQ(writeText({}, &o), "TITLE: TCSPACE\nFCM: NON-DROP FRAME\n\n");
}

TEST_F(EdlWriterTest, FrameRatesAndDropFrame) {
  struct {
    unsigned fps;
    bool drop;
    const char* fcm;
    const char* event;
  } cases[] = {
      {30, true, "FCM: DROP FRAME",
       "001  R        V     C        00:01:00;02 00:10:00;00 00:00:00;00 00:08:59;28"},
      {25, false, "FCM: NON-DROP FRAME",
       "001  R        V     C        00:01:12:00 00:11:59:07 00:00:00:00 00:10:47:07"},
      {24, true, "FCM: NON-DROP FRAME",  // drop-frame only exists at 30
       "001  R        V     C        00:01:15:00 00:12:29:06 00:00:00:00 00:11:14:06"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    EDLOPTIONS o = options(c.fps, c.drop, "T");
    // The source out point 17982 is exactly ten minutes in 30 fps drop-frame: 18000 less two
    // numbers in nine of the ten minutes. Frame 1800 reads 00:01:00;02 because ;00 and ;01 are
    // skipped there. At 25 fps the same frames are 00:11:59:07 and 00:01:12:00.
    std::string text = writeText({{0, 1800, 17982 - 1800, 1, 0, "R", nullptr, nullptr}}, &o);
    EXPECT_EQ(text, std::string("TITLE: T\n") + c.fcm + "\n\n" + c.event + "\n");
  }
}

TEST_F(EdlWriterTest, ChannelFields) {
  // Audio bit n stands for channel n + 1, so 0x10 is A5 and 0x8000 is A16. Masks such as 5 or 0xC
  // name just their lowest channel and still get no comment. 0x10000 lies past A16: the field
  // falls back to V and the comment keeps the mask.
  struct {
    unsigned video, audio;
    const char* field;
    bool exactComment;  // a TCS CHANNELS comment is written
  } cases[] = {
      {1, 0, "V", false},        {0, 1, "A", false},         {0, 2, "A2", false},
      {0, 4, "A3", false},       {0, 8, "A4", false},        {0, 3, "AA", false},
      {1, 1, "B", false},        {1, 2, "A2/V", false},      {1, 3, "AA/V", false},
      {2, 0, "V2", false},       {3, 0, "V", false},         {0, 0x10, "A5", false},
      {0, 5, "A", false},        {1, 7, "AA/V", false},      {0, 0xC, "A3", false},
      {0, 0x8000, "A16", false}, {0x80000001, 0, "V", true}, {0, 0x10000, "V", true},
      {0, 0, "V", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.video << "/" << c.audio);
    std::string text = writeText({{0, 0, 10, c.video, c.audio, "R", nullptr, nullptr}});
    std::istringstream lines(text);
    std::string line;
    // The event is the fourth line, after the title, the FCM line and a blank one.
    for (int i = 0; i < 4; ++i) std::getline(lines, line);
    // The channel field starts at column 14, after three digits, two blanks, eight reel columns
    // and one blank. It is six columns wide, and comparing all of them also checks the padding.
    EXPECT_EQ(line.substr(14, 6), (std::string(c.field) + "      ").substr(0, 6));
    char want[96];
    std::snprintf(want, sizeof want, "* TCS CHANNELS: V=0x%08X A=0x%08X\n", c.video, c.audio);
    EXPECT_EQ(text.find(want) != std::string::npos, c.exactComment) << text;
  }
}

TEST_F(EdlWriterTest, ThirdMaskIsKeptInTheComment) {
  EDLHANDLE h = edlOpen(path_.c_str(), QN_GENERIC_WRITE, QN_CREATE_ALWAYS, nullptr);
  ASSERT_NE(h, nullptr);
  auto line = makeEdlLine({0, 0, 10, 1, 0, "R", nullptr, nullptr});
  // A video mask of 1 alone needs no comment, as the channel cases show. The third mask has no
  // column in the event line, so it forces the comment and adds the T= part.
  line->thirdMask = 0x40;
  edlWriteLine(h, line.get());
  ASSERT_EQ(edlClose(h), 0u);
  EXPECT_NE(readFile(path_).find("* TCS CHANNELS: V=0x00000001 A=0x00000000 T=0x00000040\n"),
            std::string::npos);
}

TEST_F(EdlWriterTest, TransitionWithoutAdjoiningOutgoingClipStartsFromBlack) {
  // The previous clip on V ends at 100, the wipe starts at 120: black.
  std::string text = writeText({{0, 0, 100, 1, 0, "A", nullptr, nullptr},
                                {120, 0, 30, 1, 0, "B", nullptr, nullptr, 'W', 2, 10}});
  // Both lines carry event number 002. The black one has no length and sits at the start of the
  // wipe, 120 / 30 = 4 seconds. The second brings in B for 30 frames, up to 00:00:05:00.
  EXPECT_NE(
      text.find("002  BL       V     C        00:00:00:00 00:00:00:00 00:00:04:00 00:00:04:00\n"
                "002  B        V     W002 010 00:00:00:00 00:00:01:00 00:00:04:00 00:00:05:00\n"),
      std::string::npos)
      << text;
}

TEST_F(EdlWriterTest, OutgoingClipMustBeTheSameOnEveryChannel) {
  // V carries A up to 100, A1 carries C up to 100: no single outgoing clip.
  std::string text = writeText({{0, 0, 100, 1, 0, "A", nullptr, nullptr},
                                {0, 0, 100, 0, 1, "C", nullptr, nullptr},
                                {100, 0, 30, 1, 1, "B", nullptr, nullptr, 'W', 0, 10}});
  // Both outgoing clips do end at 100, where the wipe begins, so the gap rule of the test above is
  // not what causes the black here. B in the channel field means V and A1 together.
  EXPECT_NE(text.find("003  BL       B     C "), std::string::npos) << text;
}

TEST_F(EdlWriterTest, EffectFieldsBeyondTheStandardFieldsGoIntoAComment) {
  // The code and the duration each have three digits. Code 1000 does not fit, so the event becomes
  // a dissolve, and duration 1500 is capped at 999; the comment then keeps the true values. A cut
  // has no room for a code, so code 9 with length 0 goes into the comment too.
  struct {
    char transition;
    unsigned type, duration;
    const char* field;    // transition and duration columns
    const char* comment;  // nullptr: none
  } cases[] = {
      {'W', 500, 20, "W500 020", nullptr},
      {'W', 1000, 20, "D    020", "* TCS EFFECT: TYPE=1000 DURATION=20\n"},
      {'W', 3, 1500, "W003 999", "* TCS EFFECT: TYPE=3 DURATION=1500\n"},
      {'C', 9, 10, "W009 010", nullptr},  // a wipe code with a length is a wipe, named or not
      {'C', 9, 0, "C       ", "* TCS EFFECT: TYPE=9 DURATION=0\n"},
      {'C', 0, 0, "C       ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::string text =
        writeText({{0, 0, 10, 1, 0, "R", nullptr, nullptr, c.transition, c.type, c.duration}});
    // The pattern ties the effect columns to the source timecodes right after them, so the blanks
    // of a cut are checked for their exact width.
    EXPECT_NE(text.find(std::string(" ") + c.field + " 00:00:00:00 00:00:00:10"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("* TCS EFFECT:") != std::string::npos, c.comment != nullptr) << text;
    if (c.comment) {
      EXPECT_NE(text.find(c.comment), std::string::npos) << text;
    }
  }
}

TEST_F(EdlWriterTest, ReservedAndUnsafeReelsAreKeptInAComment) {
  // The field no longer equals the reel once the ninth character of ABCDEFGHI is cut or a tab
  // becomes an underscore, so a comment keeps the exact reel. AX gets the comment although the
  // field shows it whole.
  struct {
    const char* reel;
    const char* field;
    bool comment;
  } cases[] = {{"AX", "AX      ", true},        {"BL", "BL      ", false},  // black reads back
               {"ABCDEFGH", "ABCDEFGH", false}, {"ABCDEFGHI", "ABCDEFGH", true},
               {"a\tb", "a_b     ", true},      {"", "AX      ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reel);
    std::string text = writeText({{0, 0, 10, 1, 0, c.reel, nullptr, nullptr}});
    EXPECT_NE(text.find(std::string("001  ") + c.field + " V"), std::string::npos) << text;
    EXPECT_EQ(text.find("* TCS REEL: ") != std::string::npos, c.comment) << text;
  }
}

// A line break in a name becomes a blank; a comment of several lines is
// one comment line each (the reader joins them again).
TEST_F(EdlWriterTest, ControlCharactersInTextsBecomeSpacesAndCommentLinesStayLines) {
  // The carriage return and line feed pair counts as one break and the tab becomes a blank. The
  // empty line is kept as a bare "* COMMENT:" without a trailing blank.
  std::string text = writeText({{0, 0, 10, 1, 0, "R", "two\nlines", "a\r\nb\tc\n\nd"}});
  EXPECT_NE(text.find("* FROM CLIP NAME: two lines\n* COMMENT: a\n* COMMENT: b c\n* COMMENT:\n"
                      "* COMMENT: d\n"),
            std::string::npos)
      << text;
}

TEST_F(EdlWriterTest, EventNumbersWrapAfter999) {
  // With 1001 events the numbers run to 999, then the 1000th is 001 and the 1001st is 002.
  std::vector<EdlLineSpec> specs(1001, EdlLineSpec{0, 0, 1, 1, 0, "R", nullptr, nullptr});
  for (unsigned i = 0; i < specs.size(); ++i) specs[i].recIn = i;
  std::string text = writeText(specs);
  EXPECT_NE(text.find("\n999  R "), std::string::npos);
  // The search starts at event 999, since the first event of the list would match as well.
  size_t wrapped = text.find("\n001  R ", text.find("\n999  R "));
  ASSERT_NE(wrapped, std::string::npos);
  EXPECT_NE(text.find("\n002  R ", wrapped), std::string::npos);
}

// Frames past the timeline's last frame are written as they are while two
// digits of hours show them (at 30 fps up to 99:59:59:29).
TEST_F(EdlWriterTest, OutPointsPastTheLastFrameAreWrittenAsTheyAre) {
  // TCS_TC_MAX is 99:00:00:00 at 30 fps. The source starts there and ends 30 frames later; the
  // record side starts ten frames earlier and crosses it, ending at 99:00:00:20.
  std::string text = writeText({{TCS_TC_MAX - 10, TCS_TC_MAX, 30, 1, 0, "R", nullptr, nullptr}});
  EXPECT_NE(text.find("99:00:00:00 99:00:01:00 98:59:59:20 99:00:00:20\n"), std::string::npos)
      << text;
}

// The writer itself refuses a line with any frame at 100 hours (here at
// 25 fps, 9000000 frames): the list is abandoned and the target not made.
TEST_F(EdlWriterTest, ALineWithAnyFrameAtOneHundredHoursAbandonsTheList) {
  const EDLOPTIONS at25 = options(25, false, "T");
  // Each entry moves one frame kind to the limit and sets the fields that bring it into play, so
  // the five checks are tested apart.
  const std::function<void(EDLLINE&)> kinds[] = {
      [](EDLLINE& l) { l.recOut = 9000000; },
      [](EDLLINE& l) { l.srcOut = 9000000; },
      [](EDLLINE& l) {
        l.hasListSource = 1;
        l.listSrcOut = 9000000;
      },
      [](EDLLINE& l) {
        l.keyKind = 'K';
        // The line stores no key out point. Ten frames before the limit, plus the line's length of
        // 10, makes the key source end at 9000000.
        l.keySrcIn = 9000000 - 10;
      },
      [](EDLLINE& l) {
        l.speedRate = 25;
        l.speedTenths = 500;
        l.speedTc = 9000000;
      },
  };
  for (size_t i = 0; i < std::size(kinds); ++i) {
    for (unsigned back : {1u, 0u}) {
      SCOPED_TRACE(std::to_string(i) + (back ? " one frame before" : " at the limit"));
      // The previous round may have written the file, which would hide that the present one made
      // none.
      fs::remove(path_);
      // The starting line ends at 8999990 on both sides, ten frames below the limit, so it would
      // be accepted unchanged.
      auto line = makeEdlLine({8999980, 8999980, 10, 1, 0, "R", nullptr, nullptr});
      kinds[i](*line);
      for (uint32_t* f :
           {&line->recOut, &line->srcOut, &line->listSrcOut, &line->keySrcIn, &line->speedTc})
        if (*f >= 9000000 - 10) *f -= back;
      EDLHANDLE h = edlOpen(path_.c_str(), QN_GENERIC_WRITE, QN_CREATE_ALWAYS, &at25);
      ASSERT_NE(h, nullptr);
      // The refusal shows at once on the line, and the close must repeat it. A caller that looks
      // only at edlClose therefore still learns that no list was made.
      EXPECT_EQ(edlWriteLine(h, line.get()) == 0, back == 1);
      EXPECT_EQ(edlClose(h) == 0, back == 1);
      EXPECT_EQ(fs::exists(path_), back == 1);
    }
  }
}

TEST_F(EdlWriterTest, OpenRejectsWhatItCannotWrite) {
  // The refused opens are an unknown format, a rate of 101, read access, a directory that does not
  // exist and a null path.
  EDLOPTIONS badFormat = options(30, false, "T");
  badFormat.format = 2;
  EDLOPTIONS badRate = options(101, false, "T");
  EXPECT_EQ(edlOpen(path_.c_str(), QN_GENERIC_WRITE, QN_CREATE_ALWAYS, &badFormat), nullptr);
  EXPECT_EQ(edlOpen(path_.c_str(), QN_GENERIC_WRITE, QN_CREATE_ALWAYS, &badRate), nullptr);
  EXPECT_EQ(edlOpen(path_.c_str(), QN_GENERIC_READ, QN_CREATE_ALWAYS, nullptr), nullptr);
  EXPECT_EQ(
      edlOpen((dir_ / "missing" / "x.edl").c_str(), QN_GENERIC_WRITE, QN_CREATE_ALWAYS, nullptr),
      nullptr);
  EXPECT_EQ(edlOpen(nullptr, QN_GENERIC_WRITE, QN_CREATE_ALWAYS, nullptr), nullptr);
  // A refused open must leave neither a target nor a temporary file behind.
  EXPECT_EQ(filesInDir(), 0u);
  // Null handles return an error code, so a caller that missed a failed open gets failures from
  // the later calls too.
  EXPECT_NE(edlWriteLine(nullptr, makeEdlLine().get()), 0u);
  EXPECT_NE(edlClose(nullptr), 0u);
}

// ---- Failure injection -------------------------------------------------------

struct Faults {
  // Calls are counted from 0, so -1 never matches and means that no write fails.
  int failWriteAt = -1;  // index of the write call that fails
  bool failRename = false;
  bool failClose = false;
  int writes = 0;
} faults;

// Starts from a copy of the default table, so operations not replaced here work as usual. Lambdas
// without captures convert to the function pointers the table needs.
QNFileOps faultyOps() {
  QNFileOps ops = *qnOSDefaultFileOps();
  ops.writeFile = [](QNHANDLE h, const void* b, unsigned n, unsigned* done, void* o) {
    if (faults.writes++ == faults.failWriteAt) {
      // The failing call reports half the bytes as written, like a disk that fills up midway.
      if (done) *done = n / 2;
      return 0;
    }
    return qnOSDefaultFileOps()->writeFile(h, b, n, done, o);
  };
  ops.renameFile = [](const char* from, const char* to) {
    return faults.failRename ? -1 : qnOSDefaultFileOps()->renameFile(from, to);
  };
  ops.closeFile = [](QNHANDLE h) {
    // The file is really closed before the failure is reported, so the handle does not leak. A
    // close signals failure with 0, while a rename does so with -1.
    int r = qnOSDefaultFileOps()->closeFile(h);
    return faults.failClose ? 0 : r;
  };
  return ops;
}

TEST_F(EdlWriterTest, AFailureLeavesTheOldFileUntouchedAndNoTemporary) {
  struct {
    const char* what;
    Faults f;
    // Three lines fit into a single flush. The later write needs 3000 lines, enough text for a
    // second write call to happen.
    size_t lines;
  } cases[] = {
      {"first write", {0, false, false, 0}, 3},
      {"a later write", {1, false, false, 0}, 3000},  // the text is flushed in parts
      {"rename", {-1, true, false, 0}, 3},
      {"close", {-1, false, true, 0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(path_, std::ios::binary) << "old contents"; }
    faults = c.f;
    // The table is installed by address, so it is static and outlives the calls made through it.
    static QNFileOps ops;
    ops = faultyOps();
    qnOSSetFileOps(&ops);
    std::vector<EdlLineSpec> specs(c.lines, EdlLineSpec{0, 0, 1, 1, 0, "R", "name", nullptr});
    // Whatever step fails, the caller learns of it from the result of write, which is that of
    // edlClose.
    EXPECT_NE(write(specs, nullptr), 0u);
    qnOSSetFileOps(nullptr);
    EXPECT_EQ(readFile(path_), "old contents");
    // One entry means the old file is there and the temporary one has been removed.
    EXPECT_EQ(filesInDir(), 1u);
  }
}

TEST_F(EdlWriterTest, ReplacesAnExistingFile) {
  { std::ofstream(path_, std::ios::binary) << "old contents"; }
  EXPECT_EQ(writeText({}), "TITLE: TCSPACE\nFCM: NON-DROP FRAME\n\n");
  EXPECT_EQ(filesInDir(), 1u);
}

// ---- Writer table --------------------------------------------------------------

struct Recorder {
  static inline std::vector<std::string> calls;
  static EDLHANDLE open(const char* path, unsigned, unsigned, const EDLOPTIONS*) {
    calls.push_back(std::string("open ") + path);
    return &calls;
  }
  static unsigned writeLine(EDLHANDLE, const EDLLINE* line) {
    calls.push_back("line " + std::to_string(line->recIn));
    return 0;
  }
  static unsigned close(EDLHANDLE) {
    calls.push_back("close");
    // The unusual result 7 shows that edlClose hands back what the installed function returned.
    return 7;
  }
};

TEST_F(EdlWriterTest, CallsGoThroughTheInstalledTable) {
  static const EDLWriterOps recorder = {Recorder::open, Recorder::writeLine, Recorder::close};
  Recorder::calls.clear();
  // Installing a table returns the one in force before, here the default.
  EXPECT_EQ(edlSetWriterOps(&recorder), edlDefaultWriterOps());
  EDLHANDLE h = edlOpen("x.edl", QN_GENERIC_WRITE, QN_CREATE_ALWAYS, nullptr);
  edlWriteLine(h, makeEdlLine({42, 0, 1, 1, 0, nullptr, nullptr, nullptr}).get());
  EXPECT_EQ(edlClose(h), 7u);
  // Comparing the whole log checks the order and also that no call was made twice.
  EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"open x.edl", "line 42", "close"}));

  // Null restores the default writer, and the recorder comes back as the previous table. The write
  // after it proves that real files are made again.
  EXPECT_EQ(edlSetWriterOps(nullptr), &recorder);
  EXPECT_EQ(writeText({}), "TITLE: TCSPACE\nFCM: NON-DROP FRAME\n\n");  // the default again
}

}  // namespace
