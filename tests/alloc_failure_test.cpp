// Allocation failures: for each edit, placement, rebuild, open, command
// record, backup and EDL call, the n-th allocation fails for n = 1, 2, ...
// until the call completes. After every failure:
//  - a C function returned TCSERR_OUT_OF_MEMORY (its own failure value) and
//    reported it once; a class method raised std::bad_alloc;
//  - another thread takes the space's lock at once;
//  - the space is structurally sound, and every frame of every channel
//    shows what it showed before the call or what the completed call
//    leaves there (a frame model of the fixture);
//  - no file descriptor is left open, and once the space is closed every
//    block allocated meanwhile is freed again (counted here, so the plain
//    build checks leaks too; LeakSanitizer adds its own check).
// Failures of the platform allocator (QNAlloc) give a null block, not an
// exception: the call then fails in its own way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/alloc_failure.h"
#include "support/error_capture.h"
#include "support/invariants.h"
#include "support/lock_probe.h"
#include "support/read_file.h"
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

  // Lays a clip; the clip is built with the count paused.
  unsigned lay(uint64_t id, unsigned start, unsigned length, unsigned channel,
               const char* name = "clip") {
    CClip c;
    {
      AllocPause pause;
      c = makeClip(id, start, length, 1000 + start);
      c.SetName(name);
      c.SetComment("a comment");
      c.SetReel("R1");
    }
    return tcsAddClip(space, &c, channel);
  }
  // A path in the directory, built with the count paused.
  std::string path(const char* name) const {
    AllocPause pause;
    return (dir / name).string();
  }
};

using tcstest::readFile;

size_t openDescriptors() {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

std::string listing(const fs::path& dir) {
  std::string names;
  for (const auto& e : fs::directory_iterator(dir)) names += e.path().filename().string() + " ";
  return names;
}

// What a channel shows at one frame: the clip's id and the source frame, or
// nothing (kNone). A split's tail shows the same as the range it came from.
using Shown = std::pair<uint64_t, unsigned>;
constexpr Shown kNone{~uint64_t{0}, 0};
constexpr unsigned kModelFrames = 520;

// Every frame of every slot that has a lookup, over the fixtures' stretch.
using FrameModel = std::map<unsigned, std::vector<Shown>>;

FrameModel framesOf(const CTimeCodeSpace& space) {
  FrameModel model;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const CTCLookup* lookup = space.lookups[slot];
    if (!lookup) continue;
    std::vector<Shown>& frames = model[slot];
    frames.assign(kModelFrames, kNone);
    for (unsigned f = 0; f < kModelFrames; ++f) {
      const auto it = lookup->find(f);
      if (it == lookup->entries.end() || !it->clip) continue;
      frames[f] = {it->clip->id, it->clip->srcIn + (f - it->start)};
    }
  }
  return model;
}

std::vector<Shown> slotOf(const FrameModel& model, unsigned slot) {
  const auto it = model.find(slot);
  return it == model.end() ? std::vector<Shown>(kModelFrames, kNone) : it->second;
}

// Each frame shows what it showed before or what the completed call shows.
void expectOldOrNewFrames(const FrameModel& now, const FrameModel& before, const FrameModel& after,
                          const std::string& where) {
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    const auto n = slotOf(now, slot), b = slotOf(before, slot), a = slotOf(after, slot);
    for (unsigned f = 0; f < kModelFrames; ++f)
      if (n[f] != b[f] && n[f] != a[f]) {
        ADD_FAILURE() << where << ": slot " << slot << " frame " << f << " shows clip "
                      << n[f].first << " source " << n[f].second << ", before clip " << b[f].first
                      << ", after clip " << a[f].first;
        return;
      }
  }
}

// How the operation reports an allocation failure.
enum class Boundary {
  Raises,   // a class method: std::bad_alloc leaves it
  Returns,  // a C function: returns `failed`, reports once
};

struct Case {
  const char* name;
  std::function<void(Env&)> setup;
  std::function<unsigned(Env&)> op;
  Boundary boundary = Boundary::Raises;
  // Checks of the outcome after a failure (or, with completed, a success).
  std::function<void(Env&, bool completed)> check = nullptr;
  bool allocates = true;                   // false: the operation allocates nothing at all
  unsigned failed = TCSERR_OUT_OF_MEMORY;  // a C function's result on a failure
  // Each frame shows old or new after a failure. Not for a rebuild: it
  // clears every lookup first and lays the clips again one by one.
  bool framesOldOrNew = true;
};

// Wraps a class method, which has no result code.
template <typename F>
std::function<unsigned(Env&)> method(F f) {
  return [f](Env& e) {
    f(e);
    return 0u;
  };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void layThree(Env& e) {
  e.lay(1, 0, 100, 0);
  e.lay(2, 100, 100, 0);
  e.lay(3, 200, 100, 0);
  e.lay(4, 0, 300, 32);
  e.lay(5, 50, 200, 1);
}

// A command record for tcsSetMode.
TCSMODE record(unsigned command, unsigned flags, unsigned in, unsigned out, unsigned video,
               unsigned audio) {
  TCSMODE m;
  tcsInitMode(&m);
  m.command = command;
  m.modeFlags = flags;
  m.inPoint = in;
  m.outPoint = out;
  m.videoMask = video;
  m.audioMask = audio;
  return m;
}

constexpr unsigned kFieldFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT;

// The associated file and two backups of an Env's space.
void writeGenerations(Env& e) {
  std::ofstream(e.path("show.lst")) << "the current list\n";
  std::ofstream(e.path("show.000.lst")) << "generation one\n";
  std::ofstream(e.path("show.001.lst")) << "generation two\n";
}

// An edit of the editing layer, with nothing kept but its result.
unsigned layerEdit(Env& e, unsigned verb, unsigned at, unsigned to, unsigned flags = 0) {
  TCSEDIT edit;
  tcsInitEdit(&edit);
  edit.verb = verb;
  edit.at = at;
  edit.to = to;
  edit.flags = flags;
  return tcsEdit(e.space, &edit, nullptr);
}

// Lays three clips and opens a gap over the masks: the space keeps the
// lists the ripple edit read its moves into, for the edits after it.
void layThreeAndRipple(Env& e) {
  layThree(e);
  e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);
}

void layThreeAndExtract(Env& e) {
  layThree(e);
  ASSERT_EQ(layerEdit(e, TCS_VERB_EXTRACT, 120, 140), 0u);
}

const Case kCases[] = {
    {"editing layer extract", layThree,
     [](Env& e) { return layerEdit(e, TCS_VERB_EXTRACT, 120, 140); }, Boundary::Returns},
    {"editing layer ripple trim", layThree,
     [](Env& e) { return layerEdit(e, TCS_VERB_TRIM_OUT, 150, 180, TCS_EDITF_RIPPLE); },
     Boundary::Returns},
    {"editing layer undo", layThreeAndExtract, [](Env& e) { return tcsEditUndo(e.space, nullptr); },
     Boundary::Returns},
    {"overwrite cutting two clips", layThree, [](Env& e) { return e.lay(9, 150, 100, 0); },
     Boundary::Returns},
    {"overwrite covering a clip", layThree, [](Env& e) { return e.lay(9, 100, 100, 0); },
     Boundary::Returns},
    {"split of a surrounding clip", layThree,
     [](Env& e) { return e.lay(9, 120, 20, 32, "inner name"); }, Boundary::Returns},
    {"placement on a new channel", layThree,
     [](Env& e) { return e.lay(9, 10, 20, 40, "new channel"); }, Boundary::Returns},
    {"blank over masks", layThree,
     method([](Env& e) { e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_INSERT); })},
    // Reads the entries it moves into a list before it changes anything:
    // a failure there leaves every frame as it was.
    {"ripple insert over masks", layThree, method([](Env& e) {
       e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);
     })},
    {"ripple insert over masks after another", layThreeAndRipple, method([](Env& e) {
       e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_INSERT | TCS_EDIT_RIPPLE);
     }),
     Boundary::Raises, nullptr, false},
    {"ripple delete over masks", layThree, method([](Env& e) {
       e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_DELETE | TCS_EDIT_RIPPLE);
     })},
    {"erase with ripple over masks", layThree, method([](Env& e) {
       e.space->ModifyRange(120, 140, 0x3, 0x1, TCS_EDIT_ERASE | TCS_EDIT_RIPPLE);
     })},
    {"erase of the whole timeline", layThree,
     method([](Env& e) { e.space->ModifyRange(0, TCS_TC_MAX, ~0u, ~0u, TCS_EDIT_ERASE); }),
     Boundary::Raises, nullptr, false},
    {"trim", layThree, method([](Env& e) { e.space->TrimRange(100, 1110, 1150, 0x1, 0, 0); }),
     Boundary::Raises, nullptr, false},
    {"shift", layThree, method([](Env& e) { e.space->TrimRange(100, 400, 0, 0x1, 0, 1); }),
     Boundary::Raises, nullptr, false},
    {"file insert with ripple", layThree, method([](Env& e) {
       CClip c = makeClip(9, 120, 30, 7);
       c.SetName("inserted");
       c.videoMask = 0x3;
       c.audioMask = 0x1;
       e.space->InsertFile(TCS_EDIT_INSERT | TCS_EDIT_RIPPLE, &c);
     })},
    {"file insert by overwrite", layThree, method([](Env& e) {
       CClip c = makeClip(9, 120, 30, 7);
       c.videoMask = 0x7;
       c.audioMask = 0x3;
       e.space->InsertFile(0, &c);
     })},
    {"clip delete", layThree, method([](Env& e) { e.space->DeleteClip(e.space->clipHead, 0); }),
     Boundary::Raises, nullptr, false},
    {"rebuild of overlapping clips",
     [](Env& e) {
       layThree(e);
       // Overlaps that the rebuild's lays cut and split again.
       e.lay(6, 20, 30, 0);
       CClip wide = makeClip(7, 0, 400, 0);
       e.space->__AddClipToList(0, &wide, 0);
     },
     method([](Env& e) { e.space->RebuildLookup(); }), Boundary::Raises, nullptr, true,
     TCSERR_OUT_OF_MEMORY, false},
    {"current clip replacement",
     [](Env& e) {
       layThree(e);
       CClip* found = nullptr;
       tcsFindClip(e.space, 0, 150, &found, 0);
     },
     [](Env& e) {
       CClip c;
       {
         AllocPause pause;
         c = makeClip(8, 140, 40, 3);
         c.SetName("replacement");
       }
       return tcsSetCurClip(e.space, &c);
     },
     Boundary::Returns},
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
       return _tcsAddEdlLine(e.space, &line, 42);
     },
     Boundary::Returns},
    {"walk step with a clip copy", layThree,
     [](Env& e) {
       TCSMODE mode{};
       mode.outPoint = 0xFFFFFFFFu;
       CClip out;
       return tcsFindNextClip(e.space, &mode, false, &out);
     },
     Boundary::Returns},
    {"command record: clip insert", layThree,
     [](Env& e) {
       TCSMODE m = record(TCS_CMD_INSERT, kFieldFlags | TCS_MODE_HAS_TEXT | TCS_MODE_HAS_POSITION,
                          500, 540, 0x3, 0x1);
       m.position = 130;
       std::snprintf(m.text, sizeof m.text, "%s", "short");
       std::snprintf(m.text + 9, sizeof m.text - 9, "%s", "the inserted clip");
       return tcsSetMode(e.space, &m);
     },
     Boundary::Returns},
    {"command record: erase", layThree,
     [](Env& e) {
       TCSMODE m = record(TCS_CMD_ERASE, kFieldFlags, 120, 160, 0x3, 0x1);
       return tcsSetMode(e.space, &m);
     },
     Boundary::Returns},
    {"command record: ripple delete", layThree,
     [](Env& e) {
       TCSMODE m = record(TCS_CMD_DELETE, kFieldFlags | TCS_EDIT_RIPPLE, 120, 160, 0x3, 0x1);
       return tcsSetMode(e.space, &m);
     },
     Boundary::Returns},
    {"backup restore",
     [](Env& e) {
       tcsClose(e.space);
       writeGenerations(e);
       e.space = tcsOpen(nullptr, nullptr, e.path("show.lst").c_str());
       layThree(e);
     },
     [](Env& e) {
       char out[QN_MAX_PATH];
       return tcsSetBackUpRestore(e.space, 2, out);
     },
     Boundary::Returns,
     [](Env& e, bool completed) {
       // The list is as before or restored; nothing is lost either way.
       const std::string now = readFile(e.path("show.lst"));
       if (completed)
         EXPECT_EQ(now, "generation two\n");
       else
         EXPECT_TRUE(now == "the current list\n" || now == "generation two\n") << now;
     },
     false, 0xFFFFFFFFu},
    {"file copy by the platform allocator",
     [](Env& e) {
       std::ofstream(e.path("from.lst")) << "copied contents\n";
       std::ofstream(e.path("to.lst")) << "old\n";
     },
     [](Env& e) {
       std::string to = e.path("to.lst"), from = e.path("from.lst");
       CopyFileContents(to.data(), from.data());
       return 0u;
     },
     Boundary::Returns,
     [](Env& e, bool completed) {
       const std::string now = readFile(e.path("to.lst"));
       if (completed)
         EXPECT_EQ(now, "copied contents\n");
       else
         EXPECT_TRUE(now == "old\n" || now == "copied contents\n") << now;
     },
     true, 0u},
    {"EDL read",
     [](Env& e) {
       layThree(e);
       ASSERT_EQ(tcsWriteEdl(e.space, e.path("in.edl").c_str(), nullptr, nullptr), 0u);
       tcsClose(e.space);
       e.space = tcsOpen(nullptr, nullptr, nullptr);
     },
     [](Env& e) { return tcsReadEdl(e.space, e.path("in.edl").c_str(), nullptr); },
     Boundary::Returns},
    {"EDL export over an existing file",
     [](Env& e) {
       layThree(e);
       std::ofstream(e.path("out.edl")) << "old contents\n";
     },
     [](Env& e) { return tcsWriteEdl(e.space, e.path("out.edl").c_str(), nullptr, nullptr); },
     Boundary::Returns,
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

// The frames the completed call leaves, from a run without failures.
FrameModel completedFrames(const Case& c) {
  Env env;
  c.setup(env);
  c.op(env);
  return framesOf(*env.space);
}

size_t countOutOfMemoryReports(const ErrorCapture& errors) {
  size_t n = 0;
  for (const std::string& line : errors.Lines())
    if (line.find("TCSpace(0xA808F020)") != std::string::npos) ++n;
  return n;
}

TEST_P(AllocFailureTest, EveryFailureFailsTheCallAndLeavesTheSpaceSound) {
  const Case& c = GetParam();
  const FrameModel after = completedFrames(c);
  ErrorCapture errors;
  size_t n = 1;
  for (; n <= kMaxAllocations; ++n) {
    const std::string where = std::string(c.name) + ", allocation " + std::to_string(n);
    errors.Clear();
    const long blocksBefore = LiveBlocks();
    bool fired = false;
    {
      Env env;
      c.setup(env);
      ASSERT_EQ(checkSpaceInvariants(*env.space), "");
      const FrameModel before = framesOf(*env.space);
      bool threw = false;
      bool inPlatform = false;
      unsigned result = 0;
      const size_t descriptors = openDescriptors();
      {
        AllocFailure fail(n);
        try {
          result = c.op(env);
        } catch (const std::bad_alloc&) {
          threw = true;
        }
        fired = fail.Fired();
        inPlatform = fail.FiredInPlatform();
      }
      if (c.boundary == Boundary::Raises || inPlatform) {
        EXPECT_EQ(threw, fired && !inPlatform) << where;
      } else {
        EXPECT_FALSE(threw) << where << ": an exception left a C function";
        if (fired) {
          EXPECT_EQ(result, c.failed) << where;
        }
        EXPECT_EQ(countOutOfMemoryReports(errors), fired ? 1u : 0u) << where;
      }
      EXPECT_EQ(openDescriptors(), descriptors) << where << ": a file was left open";
      EXPECT_TRUE(lockFreeForAnotherThread(env.space)) << where << ": the lock is still held";
      EXPECT_EQ(checkSpaceInvariants(*env.space), "") << where;
      // A failed call leaves each frame old or new; a completed one, new.
      if (c.framesOldOrNew || !fired)
        expectOldOrNewFrames(framesOf(*env.space), fired ? before : after, after, where);
      if (c.check) c.check(env, !fired);
    }
    errors.Clear();
    if (!::testing::Test::HasFailure()) {
      EXPECT_EQ(LiveBlocks(), blocksBefore) << where << ": blocks left after closing the space";
    }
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

// Opening a space: a failed open returns null, reports once, registers
// nothing and leaks nothing.
TEST(AllocFailureOpen, FailedOpenRegistersNothing) {
  const std::string path = (fs::temp_directory_path() / "tcs-alloc-open.lst").string();
  std::ofstream(path) << "x";
  ErrorCapture errors;
  size_t n = 1;
  for (; n <= kMaxAllocations; ++n) {
    errors.Clear();
    const unsigned long before = dlTCS.count;
    const long blocksBefore = LiveBlocks();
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
    EXPECT_FALSE(threw) << "an exception left tcsOpen";
    if (!fired) {
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(dlTCS.count, before + 1);
      EXPECT_EQ(tcsClose(opened), 0u);
      break;
    }
    EXPECT_EQ(opened, nullptr) << "allocation " << n;
    EXPECT_EQ(dlTCS.count, before) << "allocation " << n;
    EXPECT_EQ(countOutOfMemoryReports(errors), 1u) << "allocation " << n;
    errors.Clear();
    EXPECT_EQ(LiveBlocks(), blocksBefore) << "allocation " << n;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(n, 1u) << "tcsOpen allocates";
  std::remove(path.c_str());
}

}  // namespace
