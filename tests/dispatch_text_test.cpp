// tcsSetMode reads every text of a record within its 4112-byte text area,
// even when the host left no terminator there. Each record here ends exactly
// where its memory ends: before a page that cannot be read, or at the end of
// a heap block of its own size (which AddressSanitizer guards).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "tcspace.h"

namespace {

// Checks that tcsSetMode stays inside a record whose text area has no terminator or whose size
// field claims too much. GuardedRecord and a heap block of exact size place the end of the record
// at the end of usable memory, so a read past it faults or is reported under AddressSanitizer.
// onGuardedRecords runs a test body once on each kind, and fillRecord resets the record before
// use. The lengths of the stored strings then show where the text was cut.
constexpr unsigned kNone = 0xFFFFFFFFu;
constexpr size_t kTextArea = sizeof(TCSMODE::text);

// A record placed so that its last byte is the last readable byte of its
// pages.
class GuardedRecord {
 public:
  GuardedRecord() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds the record up to whole pages. With 4096-byte pages a record of 4188 bytes takes 8192,
    // so it starts at offset 4004 and its last byte touches the guard page.
    const size_t data = (sizeof(TCSMODE) + page - 1) / page * page;
    span_ = data + page;
    void* base = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap");
    base_ = static_cast<char*>(base);
    if (mprotect(base_ + data, page, PROT_NONE) != 0) throw std::runtime_error("mprotect");
    record_ = new (base_ + data - sizeof(TCSMODE)) TCSMODE;
  }
  ~GuardedRecord() { munmap(base_, span_); }
  // A copy would unmap the same pages a second time.
  GuardedRecord(const GuardedRecord&) = delete;
  GuardedRecord& operator=(const GuardedRecord&) = delete;

  TCSMODE* get() const { return record_; }

 private:
  char* base_ = nullptr;
  size_t span_ = 0;
  TCSMODE* record_ = nullptr;
};

// A record that runs the test body on both kinds of guarded memory.
void onGuardedRecords(const std::function<void(TCSMODE*)>& body) {
  {
    SCOPED_TRACE("record before a guard page");
    GuardedRecord record;
    body(record.get());
  }
  {
    SCOPED_TRACE("heap record of its own size");
    auto record = std::make_unique<TCSMODE>();
    body(record.get());
  }
}

// A default record whose text area is full of `fill` with no terminator.
void fillRecord(TCSMODE* mode, unsigned command, char fill) {
  std::memset(mode, 0, sizeof *mode);
  mode->magic = TCS_MODE_MAGIC;
  mode->size = TCS_MODE_SIZE;
  mode->reserved2 = kNone;
  mode->command = command;
  mode->subCode = 0x7FFFFFFF;
  mode->videoMask = mode->audioMask = mode->thirdMask = kNone;
  mode->queryCode = mode->position = mode->inPoint = mode->outPoint = kNone;
  // Overwrites the zeros from the memset above, so no byte of the text area can end a string.
  std::memset(mode->text, fill, kTextArea);
}

class DispatchText : public ::testing::Test {
 protected:
  DispatchText() {
    space_->addCallback = [](void*, CTimeCodeSpace*, CClip*) { return 0; };
    CClip clip;
    clip.start = 100;
    clip.length = 100;
    clip.srcOut = 100;
    clip_ = space_->AddClip(0, &clip, 0);
  }

  // Refills the whole record, because a successful set leaves 1 in position and the next set needs
  // 150 again. The in and out points matter to the effect set, as type 4 and length 10.
  TCSMODE* attributeSet(TCSMODE* mode, unsigned subCode) {
    fillRecord(mode, TCS_CMD_SET, 'a');
    mode->queryCode = TCS_QUERY_ATTRIBUTE;
    mode->subCode = subCode;
    mode->position = 150;
    mode->inPoint = 4;
    mode->outPoint = 10;
    return mode;
  }

  std::unique_ptr<CTimeCodeSpace> space_ = std::make_unique<CTimeCodeSpace>();
  CClip* clip_ = nullptr;
};

TEST_F(DispatchText, UnterminatedCommentAndReelEndAtTheAreaEnd) {
  // 4111 letters: the area holds 4112, and the last one gives way to the terminator.
  const std::string expected(kTextArea - 1, 'a');
  onGuardedRecords([&](TCSMODE* mode) {
    EXPECT_EQ(tcsSetMode(space_.get(), attributeSet(mode, TCS_ATTR_COMMENT)), 150u);
    EXPECT_EQ(std::string(clip_->comment), expected);
    EXPECT_EQ(tcsSetMode(space_.get(), attributeSet(mode, TCS_ATTR_REEL)), 150u);
    EXPECT_EQ(std::string(clip_->reel), expected);
  });
}

TEST_F(DispatchText, UnterminatedTransitionNameIsCutWithoutTouchingTheRecord) {
  onGuardedRecords([&](TCSMODE* mode) {
    EXPECT_EQ(tcsSetMode(space_.get(), attributeSet(mode, TCS_ATTR_EFFECT)), 150u);
    EXPECT_EQ(std::string(clip_->effectName), std::string(4095, 'a'));
    // All 4112 letters must still be there, which shows that no terminator was written into the
    // caller's text to make the cut.
    EXPECT_EQ(std::string(mode->text, kTextArea), std::string(kTextArea, 'a'));
  });
}

TEST_F(DispatchText, UnterminatedClipInsertTextsEndAtTheAreaEnd) {
  onGuardedRecords([&](TCSMODE* mode) {
    for (unsigned size : {TCS_MODE_SIZE, kNone}) {
      SCOPED_TRACE(size);
      // Empties the space, so the clip found at 1000 comes from this insert and not from an
      // earlier round.
      space_->Destroy();
      fillRecord(mode, TCS_CMD_INSERT, 'b');
      mode->size = size;
      mode->modeFlags = TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION;
      mode->videoMask = 0x1;
      mode->audioMask = 0;
      mode->position = 1000;
      mode->inPoint = 0;
      mode->outPoint = 10;
      EXPECT_EQ(tcsSetMode(space_.get(), mode), 0u);
      CPlayClip found;
      ASSERT_EQ(space_->FindPlayClip(TCS_RESULT_START, 1000, found, 0), 1000u);
      ASSERT_NE(found.clip, nullptr);
      EXPECT_EQ(std::string(found.clip->clipName), std::string(kTextArea - 1, 'b'));
      // The name is cut shorter than the other two texts, at 4112 - 10 = 4102 letters, against
      // 4111 for clipName and comment.
      EXPECT_EQ(std::string(found.clip->nameText), std::string(kTextArea - 10, 'b'));
      EXPECT_EQ(std::string(found.clip->comment), std::string(kTextArea - 1, 'b'));
    }
  });
}

TEST_F(DispatchText, OversizedSizeCopiesOnlyTheRecord) {
  onGuardedRecords([&](TCSMODE* mode) {
    fillRecord(mode, 11, 'c');
    // The size claims almost 4 GB for a 4188-byte record. Trusting it in a copy would run off the
    // end; the field itself must come back unchanged.
    mode->size = kNone;
    EXPECT_EQ(tcsSetMode(space_.get(), mode), 0u);
    EXPECT_EQ(mode->size, kNone);
  });
}

TEST_F(DispatchText, TextGetsStayInsideTheArea) {
  clip_->SetComment(std::string(6000, 'z').c_str());
  onGuardedRecords([&](TCSMODE* mode) {
    fillRecord(mode, TCS_CMD_GET, 'a');
    mode->queryCode = TCS_QUERY_ATTRIBUTE;
    mode->subCode = TCS_ATTR_COMMENT;
    mode->position = 120;
    EXPECT_EQ(tcsSetMode(space_.get(), mode), 120u);
    // The 6000 letters are cut to 4096 plus a zero, within the 4112-byte area. As the rest is
    // filled with 'a', a missing zero would show up as extra letters.
    EXPECT_EQ(std::string(mode->text), std::string(4096, 'z'));
  });
}

}  // namespace
