// The EDL export: the lines the writer receives for a timeline, the
// writer's results, and the all-or-nothing replacement of the target file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/error_capture.h"
#include "support/file_faults.h"
#include "support/read_file.h"

namespace fs = std::filesystem;

namespace {

// A writer that records what the export hands it.
struct Recording {
  struct Open {
    // The path and the options are copied, as the export's own pointers need not outlive the call.
    std::string path;
    unsigned access, disposition;
    EDLOPTIONS options;
  };
  std::vector<Open> opens;
  // A copied line still holds pointers into the line it was copied from. Tests therefore read the
  // text from the ...Buf arrays, which are copied with it, and not through the pointers.
  std::vector<EDLLINE> lines;
  std::vector<bool> linePointersOwn;  // each line's pointers aimed at its own buffers
  unsigned closes = 0;
  bool failOpen = false;
  unsigned failLine = 0;  // 1-based line whose write fails; 0: none
  unsigned closeResult = 0;
};

// The writer's functions get no context argument, so they find the current test's record through
// this pointer. It must be set while the recording writer is installed.
Recording* recording = nullptr;
// Its address serves as a handle that is not null; nothing reads its value.
int handleToken;

EDLHANDLE recOpen(const char* path, unsigned access, unsigned disposition, const EDLOPTIONS* o) {
  recording->opens.push_back({path ? path : "", access, disposition, *o});
  return recording->failOpen ? nullptr : &handleToken;
}

unsigned recWriteLine(EDLHANDLE, const EDLLINE* line) {
  recording->lines.push_back(*line);
  // Compared during the call, on the original line, because in the stored copy the pointers no
  // longer point at the copy's own buffers.
  recording->linePointersOwn.push_back(
      line->clipName == line->clipNameBuf && line->nameText == line->nameTextBuf &&
      line->comment == line->commentBuf && line->reel == line->reelBuf &&
      line->extraText == line->extraTextBuf);
  // The line is stored before the test for failure, so a failed line counts among those received.
  // The count is at least 1 here, so a failLine of 0 never matches.
  return recording->lines.size() == recording->failLine ? 1 : 0;
}

unsigned recClose(EDLHANDLE) {
  ++recording->closes;
  return recording->closeResult;
}

constexpr EDLWriterOps kRecordingWriter = {recOpen, recWriteLine, recClose};

// The source length always equals `length`. An effectName of nullptr leaves the name to the
// standard one for the code, if there is one.
struct ClipSpec {
  unsigned start, length, srcIn;
  const char* name;
  unsigned effectType = 0;
  unsigned effectDuration = 0;
  const char* effectName = nullptr;
};

class EdlExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the writer is installed, since the writer's functions use the pointer without a
    // check.
    recording = &rec_;
    edlSetWriterOps(&kRecordingWriter);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    tcsClose(space_);
    // Takes the recording writer out again; the file tests further down need the default one.
    edlSetWriterOps(nullptr);
    recording = nullptr;
  }

  // Channels below 32 are video slots and those from 32 on audio: 33 is the second audio channel
  // and shows up as audio mask 2.
  void lay(const ClipSpec& s, unsigned channel, const char* reel = nullptr,
           const char* comment = nullptr, const char* shortName = nullptr) {
    CClip clip;
    clip.start = s.start;
    clip.length = s.length;
    clip.srcIn = s.srcIn;
    clip.srcOut = s.srcIn + s.length;
    clip.SetName(s.name);
    clip.SetReel(reel);
    clip.SetComment(comment);
    clip.SetClipName(shortName);
    // SetEffect takes a pointer to characters that are not const, so the name is passed from a
    // writable copy.
    std::string effectName = s.effectName ? s.effectName : "";
    clip.SetEffect(s.effectType, s.effectName ? effectName.data() : nullptr, s.effectDuration);
    ASSERT_EQ(tcsAddClip(space_, &clip, channel), 0u);
  }

  unsigned exportEdl(const EDLOPTIONS* options = nullptr) {
    return tcsWriteEdl(space_, "/nowhere/out.edl", nullptr, options);
  }

  Recording rec_;
  CTimeCodeSpace* space_ = nullptr;
};

TEST_F(EdlExportTest, EmptySpaceOpensWritesNoLineAndCloses) {
  // A timeline without clips is no error: the target is still opened and closed, so the result is
  // an empty list and not a missing one.
  EXPECT_EQ(exportEdl(), 0u);
  ASSERT_EQ(rec_.opens.size(), 1u);
  EXPECT_EQ(rec_.opens[0].path, "/nowhere/out.edl");
  EXPECT_EQ(rec_.opens[0].access, 0x40000000u);
  EXPECT_EQ(rec_.opens[0].disposition, 2u);
  EXPECT_EQ(rec_.lines.size(), 0u);
  EXPECT_EQ(rec_.closes, 1u);
}

TEST_F(EdlExportTest, NullOptionsGiveTheDefaultRecord) {
  EXPECT_EQ(exportEdl(), 0u);
  ASSERT_EQ(rec_.opens.size(), 1u);
  EDLOPTIONS expected;
  std::memset(&expected, 0, sizeof expected);
  expected.format = 1;
  // The whole record is compared, so apart from the format each option the writer sees must be 0.
  EXPECT_EQ(std::memcmp(&rec_.opens[0].options, &expected, sizeof expected), 0);
}

TEST_F(EdlExportTest, OneLinePerClipWithItsFieldsAndTexts) {
  lay({100, 50, 7000, "Interview take 3"}, 0, "REEL042", "good take", "INTV3");
  lay({150, 25, 300, "Cutaway"}, 0);
  EXPECT_EQ(exportEdl(), 0u);
  ASSERT_EQ(rec_.lines.size(), 2u);
  const EDLLINE& a = rec_.lines[0];
  EXPECT_EQ(a.recIn, 100u);
  EXPECT_EQ(a.recOut, 150u);
  EXPECT_EQ(a.srcIn, 7000u);
  EXPECT_EQ(a.srcOut, 7050u);
  EXPECT_EQ(a.videoMask, 1u);
  EXPECT_EQ(a.audioMask, 0u);
  EXPECT_EQ(a.thirdMask, 0u);
  EXPECT_STREQ(a.nameTextBuf, "Interview take 3");
  EXPECT_STREQ(a.reelBuf, "REEL042");
  EXPECT_STREQ(a.commentBuf, "good take");
  EXPECT_STREQ(a.clipNameBuf, "INTV3");
  EXPECT_STREQ(a.extraTextBuf, "");
  EXPECT_EQ(a.transition, 'C');
  // The second line's texts replace the first's, none left over.
  const EDLLINE& b = rec_.lines[1];
  EXPECT_EQ(b.recIn, 150u);
  EXPECT_EQ(b.srcIn, 300u);
  EXPECT_STREQ(b.nameTextBuf, "Cutaway");
  EXPECT_STREQ(b.reelBuf, "");
  EXPECT_STREQ(b.commentBuf, "");
  EXPECT_STREQ(b.clipNameBuf, "");
  for (bool own : rec_.linePointersOwn) EXPECT_TRUE(own);
}

struct TransitionCase {
  const char* what;
  unsigned type, duration;
  const char* name;  // the caller's name; nullptr for the standard one
  char letter;
};

TEST_F(EdlExportTest, TransitionLetterFollowsTheName) {
  // The letter depends on whether the effect has a name, not on its code. Code 1 gives W with 20
  // frames and C with none, while code 0 without a length still gives W when the caller names it.
  const TransitionCase cases[] = {
      {"standard name of code 1", 1, 20, nullptr, 'W'},
      {"length 0 gives no name", 1, 0, nullptr, 'C'},
      {"code 0 is named Disolve", 0, 10, nullptr, 'W'},
      {"code 0 with the name given", 0, 0, "Disolve", 'W'},
      {"code without a standard name", 9, 20, nullptr, 'C'},
  };
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case lays its clip on the same frames and slot, so it needs an empty space, and the
    // recorded lines are cleared for the count below.
    tcsClose(space_);
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    rec_.lines.clear();
    lay({0, 100, 0, "A", c.type, c.duration, c.name}, 0);
    EXPECT_EQ(exportEdl(), 0u);
    ASSERT_EQ(rec_.lines.size(), 1u);
    EXPECT_EQ(rec_.lines[0].transition, c.letter);
    // The code and the duration reach the line unchanged, also where the letter is C.
    EXPECT_EQ(rec_.lines[0].effectType, c.type);
    EXPECT_EQ(rec_.lines[0].effectDuration, c.duration);
  }
}

TEST_F(EdlExportTest, ChannelsWithTheSameClipShareOneLine) {
  const ClipSpec shared{200, 40, 1000, "Shared"};
  lay(shared, 0);
  lay(shared, 1);
  lay(shared, 33);
  lay({200, 40, 1000, "Other"}, 2);  // same frames, another name: its own line
  EXPECT_EQ(exportEdl(), 0u);
  ASSERT_EQ(rec_.lines.size(), 2u);
  // Slots 0 and 1 give video bits 1 + 2 = 3, and channel 33 gives audio bit 2. The clip named
  // Other, on slot 2, has mask 4 on its own line.
  EXPECT_EQ(rec_.lines[0].videoMask, 3u);
  EXPECT_EQ(rec_.lines[0].audioMask, 2u);
  EXPECT_STREQ(rec_.lines[0].nameTextBuf, "Shared");
  EXPECT_EQ(rec_.lines[1].videoMask, 4u);
  EXPECT_EQ(rec_.lines[1].audioMask, 0u);
  EXPECT_STREQ(rec_.lines[1].nameTextBuf, "Other");
}

TEST_F(EdlExportTest, EveryLineCarriesTheConstantAndTheOptionWord) {
  lay({0, 10, 0, "A"}, 0);
  lay({10, 10, 0, "B"}, 32);
  lay({5, 10, 0, "C"}, 3);
  EDLOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.optionWord = 0x5A5A0003u;
  struct {
    const EDLOPTIONS* options;
    unsigned word;
  } const cases[] = {{nullptr, 0}, {&options, 0x5A5A0003u}};
  for (const auto& c : cases) {
    rec_.lines.clear();
    EXPECT_EQ(exportEdl(c.options), 0u);
    ASSERT_EQ(rec_.lines.size(), 3u);
    for (const EDLLINE& line : rec_.lines) {
      unsigned atConst, atWord;
      // The two words are read at fixed byte offsets, so a change to the layout of EDLLINE before
      // offset 176 fails here. Copying the bytes avoids reading them through a pointer of another
      // type.
      std::memcpy(&atConst, reinterpret_cast<const char*>(&line) + 168, 4);
      std::memcpy(&atWord, reinterpret_cast<const char*>(&line) + 172, 4);
      EXPECT_EQ(atConst, 65520u);
      EXPECT_EQ(atWord, c.word);
    }
  }
}

TEST_F(EdlExportTest, LinesFollowTheWalkOrder) {
  // Laid out of order on purpose: lines come by start frame, and at the same frame video comes
  // before audio. Slot 4 lies past the four video slots the walk visits, so its clip gives no
  // line.
  lay({50, 10, 0, "late"}, 0);
  lay({0, 10, 0, "early audio"}, 40);
  lay({0, 10, 0, "early video"}, 2);
  lay({20, 10, 0, "off the walk"}, 4);
  EXPECT_EQ(exportEdl(), 0u);
  std::vector<std::string> names;
  for (const EDLLINE& line : rec_.lines) names.push_back(line.nameTextBuf);
  EXPECT_EQ(names, (std::vector<std::string>{"early video", "early audio", "late"}));
}

TEST_F(EdlExportTest, NoClipIsPassedOverBesideALongerClip) {
  // Slot 0's second clip starts while slot 1's clip from the same frame
  // still runs, and slot 2's clip starts after it.
  lay({0, 10, 0, "short"}, 0);
  lay({10, 10, 0, "after short"}, 0);
  lay({0, 100, 0, "long"}, 1);
  lay({20, 5, 0, "later"}, 2);
  lay({20, 5, 50, "later audio"}, 33);
  lay({22, 5, 0, "after later audio"}, 34);
  EXPECT_EQ(exportEdl(), 0u);
  std::vector<std::pair<unsigned, std::string>> got;
  for (const EDLLINE& line : rec_.lines) got.emplace_back(line.recIn, line.nameTextBuf);
  // The long clip runs to frame 100. A walk that went on from its end would lose the four clips
  // that start at 10, 20, 20 and 22.
  EXPECT_EQ(got, (std::vector<std::pair<unsigned, std::string>>{{0, "short"},
                                                                {0, "long"},
                                                                {10, "after short"},
                                                                {20, "later"},
                                                                {20, "later audio"},
                                                                {22, "after later audio"}}));
}

TEST_F(EdlExportTest, NullSpaceIsReportedAndOpensNothing) {
  ErrorCapture errors;
  EXPECT_EQ(tcsWriteEdl(nullptr, "/nowhere/out.edl", nullptr, nullptr), TCSERR_INVALID_HANDLE);
  EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA8080004)"});
  // The null space is refused before the writer is called, so the target file is not touched.
  EXPECT_TRUE(rec_.opens.empty());
}

struct WriterFailure {
  const char* what;
  bool failOpen;
  unsigned failLine;
  unsigned closeResult;
  size_t linesWritten;
  unsigned closes;
};

TEST_F(EdlExportTest, AnyWriterFailureGivesAllOnes) {
  lay({0, 10, 0, "A"}, 0);
  lay({10, 10, 0, "B"}, 0);
  lay({20, 10, 0, "C"}, 0);
  // After a failed open there is no handle, so nothing is closed. After a failed line the export
  // stops but still closes once. A failed close comes after all three lines and still makes the
  // export fail.
  const WriterFailure cases[] = {
      {"open", true, 0, 0, 0, 0},
      {"first line", false, 1, 0, 1, 1},
      {"second line", false, 2, 0, 2, 1},
      {"close", false, 0, 1, 3, 1},
  };
  for (const WriterFailure& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned in place, so the global pointer to rec_ stays valid.
    rec_ = Recording{};
    rec_.failOpen = c.failOpen;
    rec_.failLine = c.failLine;
    rec_.closeResult = c.closeResult;
    ErrorCapture errors;
    EXPECT_EQ(exportEdl(), 0xFFFFFFFFu);
    EXPECT_EQ(rec_.lines.size(), c.linesWritten) << "no line after a failed one";
    EXPECT_EQ(rec_.closes, c.closes);
    // A writer's failure shows in the result alone and gives no report, unlike a null space.
    EXPECT_EQ(errors.Count(), 0u);
  }
}

// ---- The default writer on real files --------------------------------------

using tcstest::readFile;

class EdlExportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tcs_edl_export_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes what an earlier run with the same process id may have left, as the tests compare the
    // directory's full contents.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "timeline.edl").string();
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    // One clip on each of slots 0 to 2, end to end, so the list has three events.
    for (unsigned i = 0; i < 3; ++i) {
      CClip clip;
      clip.start = i * 100;
      clip.length = 100;
      clip.srcOut = 100;
      clip.SetName(("clip " + std::to_string(i)).c_str());
      ASSERT_EQ(tcsAddClip(space_, &clip, i), 0u);
    }
  }
  void TearDown() override {
    tcsClose(space_);
    // Puts the standard file operations back before the next test.
    qnOSSetFileOps(nullptr);
    fs::remove_all(dir_);
  }

  std::vector<std::string> filesInDir() const {
    // The directory gives its entries in no fixed order, so comparing the result with a list suits
    // one name at most, as the tests here do.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }

  fs::path dir_;
  std::string path_;
  CTimeCodeSpace* space_ = nullptr;
};

TEST_F(EdlExportFileTest, ReplacesAnExistingFile) {
  std::ofstream(path_) << "old contents\n";
  ASSERT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, nullptr), 0u);
  const std::string text = readFile(path_);
  // With position 0, rfind looks at the start of the text alone, so this checks that the list
  // begins with its title.
  EXPECT_EQ(text.rfind("TITLE: ", 0), 0u);
  EXPECT_NE(text.find("* FROM CLIP NAME: clip 2"), std::string::npos);
  // The written file is the one entry, so no temporary file stays behind after a success either.
  EXPECT_EQ(filesInDir(), std::vector<std::string>{"timeline.edl"});
}

TEST_F(EdlExportFileTest, FailureLeavesTheOldFileAndNoTemporaryFile) {
  const std::string old = "TITLE: OLD\nsome bytes \x01\x02 that must survive\n";
  const struct {
    const char* what;
    FileOp op;
  } cases[] = {
      {"create", FileOp::CreateFile},
      {"write", FileOp::WriteFile},
      {"close", FileOp::CloseFile},
      {"rename", FileOp::RenameFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for each case, so a case does not depend on what the one before left.
    std::ofstream(path_, std::ios::binary) << old;
    {
      FileFaults faults;
      // The first call of the chosen operation fails. The rename is the latest point of failure:
      // the new list is complete by then, and the old file must still be there.
      faults.FailNth(c.op, 1);
      EXPECT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, nullptr), 0xFFFFFFFFu);
    }
    // The faults end with the block above, before the old file is read back.
    EXPECT_EQ(readFile(path_), old);
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"timeline.edl"});
  }
}

TEST_F(EdlExportFileTest, FailureWithoutAnOldFileLeavesNoFile) {
  FileFaults faults;
  faults.FailNth(FileOp::RenameFile, 1);
  EXPECT_EQ(tcsWriteEdl(space_, path_.c_str(), nullptr, nullptr), 0xFFFFFFFFu);
  // With no old file to keep, the failed rename must leave neither a target nor a temporary file.
  EXPECT_TRUE(filesInDir().empty());
}

}  // namespace
