// Allocation failures: for each edit, placement, rebuild, open and EDL call,
// the n-th allocation throws std::bad_alloc for n = 1, 2, ... until the call
// completes. After every failure the call has raised, the space's lock is
// free for another thread, the space is structurally sound, and closing it
// frees everything (LeakSanitizer checks that in the sanitizer build).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "support/alloc_failure.h"
#include "support/invariants.h"
#include "support/recording_space.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxAllocations = 5000;

int acceptAdd(void* count, CTimeCodeSpace*, CClip*) {
  ++*static_cast<unsigned*>(count);
  return 0;
}

// A space opened through the registry, with an add notification, in a
// directory of its own.
struct Env {
  fs::path dir;
  CTimeCodeSpace* space = nullptr;
  unsigned adds = 0;

  Env() {
    std::string pattern = (fs::temp_directory_path() / "tcs-alloc-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    space = tcsOpen(nullptr, nullptr, nullptr);
    tcsSetAddCallback(space, &adds, acceptAdd);
  }
  ~Env() {
    if (space) tcsClose(space);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  void lay(uint64_t id, unsigned start, unsigned length, unsigned channel,
           const char* name = "clip") {
    CClip c = makeClip(id, start, length, 1000 + start);
    c.SetName(name);
    c.SetComment("a comment");
    c.SetReel("R1");
    tcsAddClip(space, &c, channel);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

size_t openDescriptors() {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

std::string listing(const fs::path& dir) {
  std::string names;
  for (const auto& e : fs::directory_iterator(dir)) names += e.path().filename().string() + " ";
  return names;
}

// Another thread can take the space's lock within a bounded wait. A lock
// left held would block that thread for good, so the test stops there.
void expectLockFree(CTimeCodeSpace* space, const std::string& where) {
  auto taken = std::async(std::launch::async, [space] {
    CriticalSectionLock guard(&space->lock);
    return true;
  });
  if (taken.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    std::fprintf(stderr, "space lock still held after %s\n", where.c_str());
    std::_Exit(1);
  }
  EXPECT_TRUE(taken.get());
}

struct Case {
  const char* name;
  std::function<void(Env&)> setup;
  std::function<void(Env&)> op;
  // Checks of the outcome after a failure (or, with completed, a success).
  std::function<void(Env&, bool completed)> check = nullptr;
  bool allocates = true;  // false: the operation allocates nothing at all
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void layThree(Env& e) {
  e.lay(1, 0, 100, 0);
  e.lay(2, 100, 100, 0);
  e.lay(3, 200, 100, 0);
  e.lay(4, 0, 300, 32);
  e.lay(5, 50, 200, 1);
}

const Case kCases[] = {
    {"overwrite cutting two clips", layThree, [](Env& e) { e.lay(9, 150, 100, 0); }},
    {"overwrite covering a clip", layThree, [](Env& e) { e.lay(9, 100, 100, 0); }},
    {"split of a surrounding clip", layThree, [](Env& e) { e.lay(9, 120, 20, 32, "inner name"); }},
    {"placement on a new channel", layThree, [](Env& e) { e.lay(9, 10, 20, 40, "new channel"); }},
    {"blank over masks", layThree,
     [](Env& e) { e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_INSERT); }},
    {"ripple insert over masks", layThree,
     [](Env& e) { e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE); },
     nullptr, false},
    {"ripple delete over masks", layThree,
     [](Env& e) { e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_DELETE | TCS_EDIT_RIPPLE); }},
    {"erase with ripple over masks", layThree,
     [](Env& e) { e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_ERASE | TCS_EDIT_RIPPLE); }},
    {"erase of the whole timeline", layThree,
     [](Env& e) { e.space->ModifyRange(0, TCS_TC_MAX, ~0u, ~0u, TCS_EDIT_ERASE); }, nullptr, false},
    {"trim", layThree, [](Env& e) { e.space->TrimRange(100, 1110, 1150, 0x1, 0, 0); }, nullptr,
     false},
    {"shift", layThree, [](Env& e) { e.space->TrimRange(100, 400, 0, 0x1, 0, 1); }, nullptr, false},
    {"file insert with ripple", layThree,
     [](Env& e) {
       CClip c = makeClip(9, 120, 30, 7);
       c.SetName("inserted");
       c.videoMask = 0x3;
       c.audioMask = 0x1;
       e.space->InsertFile(TCS_EDIT_INSERT | TCS_EDIT_RIPPLE, &c);
     }},
    {"file insert by overwrite", layThree,
     [](Env& e) {
       CClip c = makeClip(9, 120, 30, 7);
       c.videoMask = 0x7;
       c.audioMask = 0x3;
       e.space->InsertFile(0, &c);
     }},
    {"clip delete", layThree, [](Env& e) { e.space->DeleteClip(e.space->clipHead, 0); }, nullptr,
     false},
    {"rebuild of overlapping clips",
     [](Env& e) {
       layThree(e);
       // Overlaps that the rebuild's lays cut and split again.
       e.lay(6, 20, 30, 0);
       CClip wide = makeClip(7, 0, 400, 0);
       e.space->__AddClipToList(0, &wide, 0);
     },
     [](Env& e) { e.space->RebuildLookup(); }},
    {"current clip replacement",
     [](Env& e) {
       layThree(e);
       CClip* found = nullptr;
       tcsFindClip(e.space, 0, 150, &found, 0);
     },
     [](Env& e) {
       CClip c = makeClip(8, 140, 40, 3);
       c.SetName("replacement");
       tcsSetCurClip(e.space, &c);
     }},
    {"line record in", layThree,
     [](Env& e) {
       char name[] = "line";
       char reel[] = "R9";
       QCLIP line{};
       line.srcIn = 10;
       line.srcOut = 60;
       line.recIn = 80;
       line.videoMask = 0x3;
       line.audioMask = 0x1;
       line.nameText = name;
       line.reel = reel;
       line.effectType = 1;
       line.effectDuration = 10;
       _tcsAddEdlLine(e.space, &line, 42);
     }},
    {"walk step with a clip copy", layThree,
     [](Env& e) {
       TCSMODE mode{};
       mode.outPoint = 0xFFFFFFFFu;
       CClip out;
       tcsFindNextClip(e.space, &mode, false, &out);
     }},
    {"EDL read",
     [](Env& e) {
       layThree(e);
       ASSERT_EQ(tcsWriteEdl(e.space, e.path("in.edl").c_str(), nullptr, nullptr), 0u);
       tcsClose(e.space);
       e.space = tcsOpen(nullptr, nullptr, nullptr);
     },
     [](Env& e) { tcsReadEdl(e.space, e.path("in.edl").c_str(), nullptr); }},
    {"EDL export over an existing file",
     [](Env& e) {
       layThree(e);
       std::ofstream(e.path("out.edl")) << "old contents\n";
     },
     [](Env& e) { tcsWriteEdl(e.space, e.path("out.edl").c_str(), nullptr, nullptr); },
     [](Env& e, bool completed) {
       // The target holds the old file or the whole new EDL, and no
       // temporary file is left beside it.
       const std::string now = readFile(e.path("out.edl"));
       if (completed) {
         EXPECT_NE(now.find("TITLE:"), std::string::npos);
       } else {
         EXPECT_EQ(now, "old contents\n");
       }
       EXPECT_EQ(listing(e.dir), "out.edl ");
     }},
};

class AllocFailureTest : public ::testing::TestWithParam<Case> {};

TEST_P(AllocFailureTest, EveryFailureRaisesAndLeavesTheSpaceSound) {
  const Case& c = GetParam();
  size_t n = 1;
  for (; n <= kMaxAllocations; ++n) {
    Env env;
    c.setup(env);
    ASSERT_EQ(checkSpaceInvariants(*env.space), "");
    bool threw = false;
    bool fired = false;
    const size_t descriptors = openDescriptors();
    {
      AllocFailure fail(n);
      try {
        c.op(env);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      fired = fail.Fired();
    }
    const std::string where = std::string(c.name) + ", allocation " + std::to_string(n);
    EXPECT_EQ(threw, fired) << where;
    EXPECT_EQ(openDescriptors(), descriptors) << where << ": a file was left open";
    expectLockFree(env.space, where);
    EXPECT_EQ(checkSpaceInvariants(*env.space), "") << where;
    if (c.check) c.check(env, !fired);
    if (::testing::Test::HasFailure()) break;
    if (!fired) break;
  }
  EXPECT_LE(n, kMaxAllocations) << c.name << " never completed";
  if (c.allocates)
    EXPECT_GT(n, 1u) << c.name << ": no allocation was failed";
  else
    EXPECT_EQ(n, 1u) << c.name << " allocates";
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocFailureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Opening a space: a failed open registers nothing and leaks nothing.
TEST(AllocFailureOpen, FailedOpenRegistersNothing) {
  const std::string path = (fs::temp_directory_path() / "tcs-alloc-open.lst").string();
  std::ofstream(path) << "x";
  size_t n = 1;
  for (; n <= kMaxAllocations; ++n) {
    const unsigned long before = dlTCS.count;
    CTimeCodeSpace* opened = nullptr;
    bool threw = false;
    bool fired = false;
    {
      AllocFailure fail(n);
      try {
        opened = tcsOpen(nullptr, nullptr, path.c_str());
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      fired = fail.Fired();
    }
    EXPECT_EQ(threw, fired);
    if (!fired) {
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(dlTCS.count, before + 1);
      EXPECT_EQ(tcsClose(opened), 0u);
      break;
    }
    EXPECT_EQ(dlTCS.count, before) << "allocation " << n;
  }
  EXPECT_GT(n, 1u) << "tcsOpen allocates";
  std::remove(path.c_str());
}

}  // namespace
