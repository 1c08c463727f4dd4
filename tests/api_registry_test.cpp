// The registry of open spaces: references, closing, and tying a space to
// its associated file.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

#include "api/api_internal.h"
#include "support/error_capture.h"

namespace {

// Only compares addresses and never follows the pointer passed in, so it can be asked about a
// space that was just destroyed or was never registered.
TcsRegistryEntry* entryOf(const CTimeCodeSpace* space) {
  for (QNLISTNODE* node = dlTCS.head; node; node = node->next)
    if (registryEntryOf(node)->space == space) return registryEntryOf(node);
  return nullptr;
}

int countDeletes(void* count, CTimeCodeSpace*, CClip*) {
  ++*static_cast<int*>(count);
  return 0;
}

// The fatal assertion leaves only this helper; a failed add does not stop the calling test.
void layClip(CTimeCodeSpace* space, unsigned start, unsigned length, unsigned channel) {
  CClip clip;
  clip.start = start;
  clip.length = length;
  clip.srcOut = length;
  ASSERT_EQ(tcsAddClip(space, &clip, channel), 0u);
}

class Registry : public ::testing::Test {
 protected:
  // The registry is one global list shared by the tests in this program, so a space left open
  // elsewhere would spoil the counts here.
  void SetUp() override { ASSERT_EQ(dlTCS.count, 0u) << "a space leaked from another test"; }
  // Each tcsClose drops one reference, so a space opened twice takes two rounds before its entry
  // leaves the list.
  void TearDown() override {
    while (dlTCS.head) tcsClose(registryEntryOf(dlTCS.head)->space);
  }
};

TEST_F(Registry, IsEmptyAtLoad) {
  EXPECT_EQ(dlTCS.head, nullptr);
  EXPECT_EQ(dlTCS.tail, nullptr);
  EXPECT_EQ(dlTCS.count, 0u);
}

TEST_F(Registry, OpeningWithoutASpaceMakesANewOneEachTime) {
  int ignored = 0;
  CTimeCodeSpace* a = tcsOpen(nullptr, &ignored, nullptr);
  CTimeCodeSpace* b = tcsOpen(nullptr, &ignored, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(dlTCS.count, 2u);
  for (CTimeCodeSpace* s : {a, b}) {
    ASSERT_NE(entryOf(s), nullptr);
    EXPECT_EQ(entryOf(s)->refCount, 1);
    EXPECT_STREQ(s->fileName, "");
    EXPECT_EQ(s->fileTime, 0u);
    EXPECT_EQ(tcsClipActive(s), 0u);
  }
  // Appended at the tail, in opening order.
  EXPECT_EQ(registryEntryOf(dlTCS.head)->space, a);
  EXPECT_EQ(registryEntryOf(dlTCS.tail)->space, b);
}

TEST_F(Registry, ReopeningCountsAReferenceAndTheLastCloseDestroys) {
  CTimeCodeSpace* s = tcsOpen(nullptr, nullptr, nullptr);
  int deletes = 0;
  ASSERT_EQ(tcsSetDelCallback(s, &deletes, countDeletes), 0u);
  layClip(s, 0, 10, 0);
  layClip(s, 20, 10, 0);
  layClip(s, 0, 10, 33);

  // Reopening a registered space returns the same pointer and adds to its count; the list does not
  // grow.
  EXPECT_EQ(tcsOpen(s, nullptr, "/some/other/path"), s);
  EXPECT_STREQ(s->fileName, "") << "the path of a reopen is not looked at";
  EXPECT_EQ(entryOf(s)->refCount, 2);
  EXPECT_EQ(dlTCS.count, 1u);

  EXPECT_EQ(tcsClose(s), 0u);
  ASSERT_NE(entryOf(s), nullptr);
  EXPECT_EQ(entryOf(s)->refCount, 1);
  EXPECT_EQ(deletes, 0);
  layClip(s, 40, 10, 0);  // still usable

  EXPECT_EQ(tcsClose(s), 0u);
  EXPECT_EQ(entryOf(s), nullptr);
  EXPECT_EQ(dlTCS.count, 0u);
  // The four are the three clips laid at first and the one laid between the closes. None overlap,
  // so no notification came from overwriting, and the first close sent none.
  EXPECT_EQ(deletes, 4) << "one delete notification per clip";
}

TEST_F(Registry, OpeningAnUnregisteredPointerMakesADifferentSpace) {
  CTimeCodeSpace* open = tcsOpen(nullptr, nullptr, nullptr);
  CTimeCodeSpace stranger;
  // A pointer that is not in the registry is handled like null: a new space is made, and the
  // caller's object is neither adopted nor registered.
  CTimeCodeSpace* s = tcsOpen(&stranger, nullptr, nullptr);
  EXPECT_NE(s, &stranger);
  EXPECT_NE(s, open);
  EXPECT_EQ(entryOf(s)->refCount, 1);
  EXPECT_EQ(entryOf(&stranger), nullptr);
}

// The answer depends on the registry. While it is empty, closing an unknown pointer or null
// succeeds silently; once one space is open, the same call fails with one report.
TEST_F(Registry, ClosingAnUnknownPointer) {
  CTimeCodeSpace stranger;
  {
    ErrorCapture errors;
    EXPECT_EQ(tcsClose(&stranger), 0u) << "nothing open: no failure";
    EXPECT_EQ(tcsClose(nullptr), 0u);
    EXPECT_EQ(errors.Count(), 0u);
  }
  CTimeCodeSpace* open = tcsOpen(nullptr, nullptr, nullptr);
  for (CTimeCodeSpace* unknown : {&stranger, static_cast<CTimeCodeSpace*>(nullptr)}) {
    ErrorCapture errors;
    EXPECT_EQ(tcsClose(unknown), TCSERR_INVALID_HANDLE);
    EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA8080004)"});
  }
  EXPECT_EQ(entryOf(open)->refCount, 1) << "the open space is untouched";
}

class RegistryPaths : public Registry {
 protected:
  void SetUp() override {
    Registry::SetUp();
    // mkstemp writes the final name into this array, so it must be a writable buffer and not a
    // pointer to a literal.
    char name[] = "/tmp/tcs_registry_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);
    path_ = name;
  }
  void TearDown() override {
    // Closes the spaces first, then removes the file they may be tied to.
    Registry::TearDown();
    std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(RegistryPaths, ANewSpaceIsTiedToItsPath) {
  CTimeCodeSpace* s = tcsOpen(nullptr, nullptr, path_.c_str());
  EXPECT_EQ(std::string(s->fileName), path_);
  EXPECT_NE(s->fileTime, 0u);
  // The stored time is the file's modification time, taken when the space was opened.
  EXPECT_EQ(s->fileTime, qnOSFileTimeModified(path_.c_str()));
}

// Paths that do not fit fileName leave the space untied, with one report;
// a path never ends up cut into the name of some other file.
TEST_F(RegistryPaths, LongPaths) {
  // The longest path that fits has 4095 characters, which leaves one byte of 4096 for the
  // terminator. At 4096 the space is still opened and counted, but has neither name nor time.
  struct Case {
    size_t length;
    bool tied;
  };
  const Case cases[] = {{4095, true}, {4096, false}, {5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string path = "/" + std::string(c.length - 1, 'p');
    ErrorCapture errors;
    CTimeCodeSpace* s = tcsOpen(nullptr, nullptr, path.c_str());
    ASSERT_NE(entryOf(s), nullptr);
    EXPECT_EQ(entryOf(s)->refCount, 1);
    if (c.tied) {
      EXPECT_EQ(std::string(s->fileName), path);
      // No such file exists, and that alone is not reported: the name is stored all the same.
      EXPECT_EQ(errors.Count(), 0u);
    } else {
      EXPECT_STREQ(s->fileName, "");
      EXPECT_EQ(s->fileTime, 0u);
      EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace(0xA8080005)"});
    }
    EXPECT_EQ(tcsClose(s), 0u);
  }
}

}  // namespace
