// tcsSetMode gets and sets: walk steps, clip attributes on channel 0, the
// change time and the backup generations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/error_capture.h"
#include "support/mode_record.h"
#include "tcspace.h"

namespace {

// Builds mode records by hand, passes them to tcsSetMode and compares the return value, the record
// and the space's clips with what is expected. One clip lies on slot 0 and another on slot 1, so a
// query tied to channel 0 can be told from one that searches elsewhere. Many tests copy the record
// before the call and edit the copy to hold the expected changes, which also catches stray writes.
// StampWatch follows the change time kept in the space, and DispatchFile puts a real list file and
// numbered backups behind that space.
constexpr unsigned kNone = 0xFFFFFFFFu;

// Fields not passed here keep their defaultRecord() values, so a test that depends on flags, masks
// or in and out points must set them itself.
TCSMODE query(unsigned command, unsigned code, unsigned position, unsigned subCode = 0) {
  TCSMODE mode = defaultRecord();
  mode.command = command;
  mode.queryCode = code;
  mode.position = position;
  mode.subCode = subCode;
  return mode;
}

class DispatchQuery : public ::testing::Test {
 protected:
  CClip* lay(unsigned slot, unsigned start, unsigned length, const char* name) {
    CClip clip;
    clip.start = start;
    clip.length = length;
    clip.srcIn = 10;
    clip.srcOut = 10 + length;
    clip.SetName(name);
    clip.SetComment("a comment");
    clip.SetReel("REEL7");
    // Type 1 is given without a name, so the clip takes the built-in one: the gets below expect
    // "Horizontal", type 1 and length 30 back.
    clip.SetEffect(1, nullptr, 30);
    return space_->AddClip(0, &clip, slot);
  }

  // Clips at 100-199 on slot 0 and at 1000-1099 on slot 1 only.
  void layBoth() {
    onZero_ = lay(0, 100, 100, "Alpha");
    onOne_ = lay(1, 1000, 100, "Beta");
  }

  std::unique_ptr<CTimeCodeSpace> space_ = std::make_unique<CTimeCodeSpace>();
  CClip* onZero_ = nullptr;
  CClip* onOne_ = nullptr;
};

// ---- Walk steps ---------------------------------------------------------------

TEST_F(DispatchQuery, WalkOnEmptySpaceEndsDifferentlyForGetAndSet) {
  // With no clip to step to, GET and QUERY return kNone while SET returns TCS_NOT_FOUND; the
  // position ends as kNone in both cases.
  for (unsigned command : {TCS_CMD_GET, TCS_CMD_QUERY}) {
    TCSMODE mode = query(command, TCS_QUERY_NEXT, 0);
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), kNone);
    EXPECT_EQ(mode.position, kNone);
  }
  TCSMODE mode = query(TCS_CMD_SET, TCS_QUERY_NEXT, 0);
  EXPECT_EQ(tcsSetMode(space_.get(), &mode), TCS_NOT_FOUND);
  EXPECT_EQ(mode.position, kNone);
}

TEST_F(DispatchQuery, WalkStepsKeepOrResetTheMasks) {
  layBoth();
  // The walk from 0 finds the clip at 100 on slot 0 and adds bit 0 to the mask. NEXT keeps the old
  // bit, 0x8 | 0x1 = 0x9; NEXT_RESET drops it first, leaving 0x1.
  struct Case {
    unsigned command, code, videoMaskAfter;
  };
  // Slot 3 (no clips) is marked as returned already; 94 forgets it.
  for (const Case& c :
       {Case{TCS_CMD_GET, TCS_QUERY_NEXT, 0x9}, Case{TCS_CMD_GET, TCS_QUERY_NEXT_RESET, 0x1},
        Case{TCS_CMD_SET, TCS_QUERY_NEXT, 0x9}, Case{TCS_CMD_SET, TCS_QUERY_NEXT_RESET, 0x1}}) {
    SCOPED_TRACE(c.command * 1000 + c.code);
    TCSMODE mode = query(c.command, c.code, 0);
    mode.modeFlags = 0;
    mode.inPoint = 0;
    mode.outPoint = kNone;
    mode.videoMask = 0x8;
    mode.audioMask = 0;
    mode.thirdMask = 0;
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), 100u);
    EXPECT_EQ(mode.position, 100u);
    EXPECT_EQ(mode.videoMask, c.videoMaskAfter);
    EXPECT_EQ(mode.audioMask, 0u);
    EXPECT_EQ(mode.modeFlags & TCS_MODE_FOUND_FLAGS, TCS_MODE_FOUND_FLAGS);
    EXPECT_STREQ(mode.text, "Alpha");
  }
}

// ---- Attribute gets -----------------------------------------------------------------

struct AttributeGet {
  unsigned subCode;
  const char* text;  // expected text, or null when nothing is read
  // Flag bits the get must add to those already set. The effect rows include TCS_MODE_HAS_IN,
  // which tells the test that the in and out points are filled too.
  unsigned flagsAdded;
};

const AttributeGet kAttributeGets[] = {
    {TCS_ATTR_EFFECT, "Horizontal", 0x2500},
    {TCS_ATTR_EFFECT_2, "Horizontal", 0x2500},
    {TCS_ATTR_COMMENT, "a comment", 0x2000},
    {TCS_ATTR_REEL, "REEL7", 0x2000},
    {TCS_ATTR_NAME, "Alpha", 0x2000},
    {0, nullptr, 0},
    {3, nullptr, 0},
    {32, nullptr, 0},
    {0x7FFFFFFF, nullptr, 0},
};

TEST_F(DispatchQuery, AttributeGetsReadTheClipCoveringPositionOnChannelZero) {
  layBoth();
  for (unsigned command : {TCS_CMD_GET, TCS_CMD_QUERY}) {
    for (const AttributeGet& c : kAttributeGets) {
      SCOPED_TRACE(command * 1000 + c.subCode);
      TCSMODE mode = query(command, TCS_QUERY_ATTRIBUTE, 150, c.subCode);
      mode.modeFlags = TCS_MODE_WHOLE;
      // The filler makes the bytes behind the copied text count: a get that cleared or padded the
      // rest of the area would differ from the expected record.
      std::memset(mode.text, 'x', sizeof mode.text);
      TCSMODE expected = mode;
      if (c.text) {
        expected.modeFlags |= c.flagsAdded;
        // A successful get leaves 1 in position, while the frame that was asked for, 150, comes
        // back as the return value.
        expected.position = 1;
        std::strcpy(expected.text, c.text);
        if (c.flagsAdded & TCS_MODE_HAS_IN) {
          expected.inPoint = 1;
          expected.outPoint = 30;
        }
      }
      EXPECT_EQ(tcsSetMode(space_.get(), &mode), 150u);
      EXPECT_TRUE(sameBytes(mode, expected)) << mode.text;
    }
  }
}

TEST_F(DispatchQuery, AttributeGetWithoutClipOnChannelZeroIsNotFound) {
  layBoth();
  ErrorCapture errors;
  // 1050 is covered on slot 1 alone; 99 and 200 are the frames just outside the slot 0 clip, which
  // runs from 100 to 199.
  for (unsigned position : {1050u, 99u, 200u}) {
    TCSMODE mode = query(TCS_CMD_GET, TCS_QUERY_ATTRIBUTE, position, TCS_ATTR_NAME);
    const TCSMODE before = mode;
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), TCS_NOT_FOUND);
    EXPECT_TRUE(sameBytes(mode, before));
  }
  EXPECT_EQ(errors.Count(), 0u);
}

TEST_F(DispatchQuery, TransitionGetWritesAtMostSizeMinus76Bytes) {
  layBoth();
  struct Case {
    unsigned size;
    size_t written;  // bytes of "Horizontal" and its zero that arrive
  };
  // The text starts 76 bytes into the record, so size - 76 bytes may be written, up to the 11 of
  // the name and its zero. Size 80 lets 4 through ("Hori"), 86 lets 10 through without the zero,
  // and 87 fits it all. Sizes below 76 must count as no room, not wrap to a huge unsigned number.
  for (const Case& c : {Case{0, 0}, Case{40, 0}, Case{75, 0}, Case{76, 0}, Case{80, 4},
                        Case{86, 10}, Case{87, 11}, Case{4188, 11}, Case{0xFFFFFFFF, 11}}) {
    SCOPED_TRACE(c.size);
    TCSMODE mode = query(TCS_CMD_GET, TCS_QUERY_ATTRIBUTE, 120, TCS_ATTR_EFFECT);
    mode.size = c.size;
    std::memset(mode.text, 'x', sizeof mode.text);
    TCSMODE expected = mode;
    std::memcpy(expected.text, "Horizontal", c.written);
    // The in and out points, flags and position are filled in even when there is no room for text.
    expected.inPoint = 1;
    expected.outPoint = 30;
    expected.modeFlags |= 0x2500;
    expected.position = 1;
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), 120u);
    EXPECT_TRUE(sameBytes(mode, expected));
  }
}

// ---- Attribute sets -----------------------------------------------------------------

class StampWatch {
 public:
  // Moves both times 500 seconds into the past, so a new stamp cannot be mistaken for the old
  // value. Create it right before the call under test, since it overwrites the space's times.
  explicit StampWatch(CTimeCodeSpace* space) : space_(space), before_(vsyncGetCurMs()) {
    space_->lastChangeMs = before_ - 500000;
    space_->lastCheckMs = before_ - 500000;
  }
  bool Stamped() const {
    const unsigned after = vsyncGetCurMs();
    const unsigned changed = space_->lastChangeMs;
    // Unsigned differences keep the range test right when the millisecond counter wraps. With
    // before 0xFFFFFFF0, after 0x10 and a stamp of 5, it compares 0x15 with 0x20 and passes; the
    // value set in the constructor gives 4294467296 and fails.
    return changed - before_ <= after - before_ && space_->lastCheckMs == changed;
  }
  bool Untouched() const {
    return space_->lastChangeMs == before_ - 500000 && space_->lastCheckMs == before_ - 500000;
  }

 private:
  CTimeCodeSpace* space_;
  unsigned before_;
};

TEST_F(DispatchQuery, AttributeSetsWriteTheClipAndStampTheChange) {
  layBoth();
  struct Case {
    unsigned subCode;
    const char* text;
  };
  for (const Case& c : {Case{TCS_ATTR_COMMENT, "new comment"}, Case{TCS_ATTR_REEL, "R2"},
                        Case{TCS_ATTR_COMMENT, ""}}) {
    SCOPED_TRACE(c.subCode);
    // 199 is the last frame the clip covers: start 100 plus length 100, less one.
    TCSMODE mode = query(TCS_CMD_SET, TCS_QUERY_ATTRIBUTE, 199, c.subCode);
    std::strcpy(mode.text, c.text);
    TCSMODE expected = mode;
    expected.position = 1;
    StampWatch stamp(space_.get());
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), 199u);
    EXPECT_TRUE(sameBytes(mode, expected));
    EXPECT_TRUE(stamp.Stamped());
    const char* stored = c.subCode == TCS_ATTR_COMMENT ? onZero_->comment : onZero_->reel;
    // An emptied comment may be stored as a null pointer or as an empty string; both are accepted.
    EXPECT_STREQ(stored ? stored : "", c.text);
  }
}

TEST_F(DispatchQuery, EffectSetTakesTypeNameAndLength) {
  layBoth();
  struct Case {
    unsigned subCode, type;
    const char* text;
    unsigned duration;
    const char* name;
    unsigned durationAfter;
  };
  // In order on one clip: the first keeps the length it was laid with.
  for (const Case& c : {Case{TCS_ATTR_EFFECT, 3, "", kNone, "Upper left", 30},
                        Case{TCS_ATTR_EFFECT, 2, "My wipe", 45, "My wipe", 45},
                        Case{TCS_ATTR_EFFECT_2, 65, "", 12, "V", 12}}) {
    SCOPED_TRACE(c.name);
    TCSMODE mode = query(TCS_CMD_SET, TCS_QUERY_ATTRIBUTE, 100, c.subCode);
    mode.inPoint = c.type;
    mode.outPoint = c.duration;
    std::strcpy(mode.text, c.text);
    StampWatch stamp(space_.get());
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), 100u);
    EXPECT_EQ(mode.position, 1u);
    EXPECT_TRUE(stamp.Stamped());
    EXPECT_EQ(onZero_->effectType, c.type);
    EXPECT_EQ(onZero_->effectDuration, c.durationAfter);
    EXPECT_STREQ(onZero_->effectName, c.name);
  }
}

TEST_F(DispatchQuery, EffectSetCutsALongNameInItsOwnCopyOnly) {
  layBoth();
  TCSMODE mode = query(TCS_CMD_SET, TCS_QUERY_ATTRIBUTE, 100, TCS_ATTR_EFFECT);
  mode.inPoint = 7;
  mode.outPoint = 10;
  // Fills the area with 4111 letters and a terminator. The clip keeps 4095 of them, and the cut
  // must not be made in the caller's record.
  std::memset(mode.text, 'n', sizeof mode.text - 1);
  mode.text[sizeof mode.text - 1] = '\0';
  TCSMODE expected = mode;
  expected.position = 1;
  EXPECT_EQ(tcsSetMode(space_.get(), &mode), 100u);
  EXPECT_TRUE(sameBytes(mode, expected));
  EXPECT_EQ(std::string(onZero_->effectName), std::string(4095, 'n'));
}

TEST_F(DispatchQuery, OtherSetSubCodesChangeNothingAndDoNotStamp) {
  layBoth();
  // TCS_ATTR_NAME can be read but not set. Such sets still return the position, because a clip
  // covers it, so the return value alone does not show that something was written.
  for (unsigned subCode : {0u, 3u, TCS_ATTR_NAME, 32u}) {
    SCOPED_TRACE(subCode);
    TCSMODE mode = query(TCS_CMD_SET, TCS_QUERY_ATTRIBUTE, 150, subCode);
    mode.inPoint = 2;
    mode.outPoint = 5;
    std::strcpy(mode.text, "changed");
    const TCSMODE before = mode;
    StampWatch stamp(space_.get());
    EXPECT_EQ(tcsSetMode(space_.get(), &mode), 150u);
    EXPECT_TRUE(sameBytes(mode, before));
    EXPECT_TRUE(stamp.Untouched());
    EXPECT_STREQ(onZero_->nameText, "Alpha");
    EXPECT_STREQ(onZero_->comment, "a comment");
    EXPECT_EQ(onZero_->effectType, 1u);
  }
}

TEST_F(DispatchQuery, AttributeSetWithoutClipOnChannelZeroIsNotFound) {
  layBoth();
  ErrorCapture errors;
  TCSMODE mode = query(TCS_CMD_SET, TCS_QUERY_ATTRIBUTE, 1050, TCS_ATTR_COMMENT);
  std::strcpy(mode.text, "lost");
  const TCSMODE before = mode;
  StampWatch stamp(space_.get());
  EXPECT_EQ(tcsSetMode(space_.get(), &mode), TCS_NOT_FOUND);
  EXPECT_TRUE(sameBytes(mode, before));
  EXPECT_TRUE(stamp.Untouched());
  // The clip on slot 1 does cover 1050; its comment must survive, as sets do not fall back to
  // another channel.
  EXPECT_STREQ(onOne_->comment, "a comment");
  EXPECT_EQ(errors.Count(), 0u);
}

// ---- Other query codes ----------------------------------------------------------------

TEST_F(DispatchQuery, UnknownQueryCodesGiveNoResultSilently) {
  layBoth();
  ErrorCapture errors;
  for (unsigned command : {TCS_CMD_GET, TCS_CMD_SET, TCS_CMD_QUERY}) {
    for (unsigned code : {0u, 92u, 95u, 96u, 98u, 65539u, 65541u, 65546u, kNone}) {
      SCOPED_TRACE(command * 100000 + code);
      TCSMODE mode = query(command, code, 150, TCS_ATTR_NAME);
      const TCSMODE before = mode;
      // Position 150 lies on a clip and the sub-code is a readable one, so kNone here comes from
      // the query code and not from a failed lookup.
      EXPECT_EQ(tcsSetMode(space_.get(), &mode), kNone);
      EXPECT_TRUE(sameBytes(mode, before));
    }
  }
  EXPECT_EQ(errors.Count(), 0u);
}

// ---- Change time and backups ------------------------------------------------------------

class DispatchFile : public DispatchQuery {
 protected:
  DispatchFile() {
    // The process id and test name keep tests that run at the same time out of each other's
    // directories, which the destructor deletes with their contents.
    dir_ = std::filesystem::temp_directory_path() /
           ("tcs_dispatch_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    file_ = (dir_ / "show.lst").string();
    write(file_, "current");
    std::strcpy(space_->fileName, file_.c_str());
  }
  ~DispatchFile() override { std::filesystem::remove_all(dir_); }

  static void write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    std::ofstream(path) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Backup numbers in file names count from 0 with three digits: backup(1) is show.001.lst.
  std::string backup(int k) const {
    char name[32];
    std::snprintf(name, sizeof name, "show.%03d.lst", k);
    return (dir_ / name).string();
  }

  std::filesystem::path dir_;
  std::string file_;
};

TEST_F(DispatchFile, ChangeTimeSetIsReadBackUntilTheFileChanges) {
  TCSMODE set = query(TCS_CMD_SET, TCS_QUERY_CHANGE_TIME, 12345);
  const TCSMODE before = set;
  EXPECT_EQ(tcsSetMode(space_.get(), &set), 12345u);
  EXPECT_TRUE(sameBytes(set, before));
  EXPECT_EQ(space_->lastCheckMs, 12345u);
  // The set also records the file's present modification time, against which later checks decide
  // whether the file has changed.
  EXPECT_EQ(space_->fileTime, qnOSFileTimeModified(file_.c_str()));

  for (unsigned command : {TCS_CMD_GET, TCS_CMD_QUERY}) {
    TCSMODE get = query(command, TCS_QUERY_CHANGE_TIME, 0);
    get.inPoint = 0;  // the check's flag word
    EXPECT_EQ(tcsSetMode(space_.get(), &get), 12345u);
    EXPECT_EQ(get.inPoint, 0u);
  }

  // Move the file's time on; the next check (more than 10 s after the
  // last) finds it changed.
  const struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
  // Puts the last check 20 seconds back, past the 10 second limit; otherwise the get could return
  // the stored time without looking at the file.
  space_->lastCheckMs = vsyncGetCurMs() - 20000;
  TCSMODE get = query(TCS_CMD_GET, TCS_QUERY_CHANGE_TIME, 0);
  const unsigned before_ms = vsyncGetCurMs();
  const unsigned changed = tcsSetMode(space_.get(), &get);
  EXPECT_NE(changed, 12345u);
  // The new change time must lie between the two clock readings; subtracting before_ms first keeps
  // this right across a counter wrap.
  EXPECT_LE(changed - before_ms, vsyncGetCurMs() - before_ms);
  EXPECT_EQ(get.inPoint, 1u);
}

TEST_F(DispatchFile, BackupCountAndRestore) {
  write(backup(0), "gen1");
  write(backup(1), "gen2");
  for (unsigned command : {TCS_CMD_GET, TCS_CMD_QUERY}) {
    TCSMODE count = query(command, TCS_QUERY_BACKUP, 77);
    const TCSMODE before = count;
    EXPECT_EQ(tcsSetMode(space_.get(), &count), 2u);
    EXPECT_TRUE(sameBytes(count, before));
  }

  // Restore positions count from 1, so 1 picks show.000.lst. Its text becomes the current file,
  // "gen2" moves down from show.001.lst into its place, and one backup is left. The record's text
  // returns the path that was restored.
  TCSMODE restore = query(TCS_CMD_SET, TCS_QUERY_BACKUP, 1);
  const unsigned result = tcsSetMode(space_.get(), &restore);
  EXPECT_EQ(restore.position, result);
  EXPECT_EQ(result, kNone);  // a restore gives no other result
  EXPECT_STREQ(restore.text, backup(0).c_str());
  EXPECT_EQ(read(file_), "gen1");
  EXPECT_EQ(read(backup(0)), "gen2");
  EXPECT_EQ(tcsGetNumberOfBackUpsAvailable(space_.get()), 1u);
}

}  // namespace
