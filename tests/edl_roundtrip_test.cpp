// Reading EDLs into a space: timelines written with tcsWriteEdl and read
// back with tcsReadEdl show the same clips at every frame, at every frame
// rate; broken or unreadable files are reported once and change nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/error_capture.h"
#include "support/file_faults.h"

namespace fs = std::filesystem;

namespace {

// The slots an export writes: video 0-3 and audio 32-47.
constexpr std::array<unsigned, 20> kWalkSlots = {0,  1,  2,  3,  32, 33, 34, 35, 36, 37,
                                                 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};

// Maps null to an empty string, since building a std::string from a null pointer is undefined. A
// null text and an empty one therefore compare equal in these tests.
std::string text(const char* s) { return s ? s : ""; }

// One clip event of a generated timeline; the texts live here.
struct Event {
  // Frame counts; the event covers start up to, but not including, start + length.
  unsigned start, length, srcIn;
  // Bit n of videoMask is slot n, bit n of audioMask is slot 32 + n. One event can set bits in
  // both.
  unsigned videoMask = 0, audioMask = 0;
  std::string name, reel, comment, shortName;
  unsigned effectType = 0, effectDuration = 0;
};

// Random events without overlaps on any channel, some shared by several
// channels, some back to back so that transitions have an outgoing clip.
std::vector<Event> randomTimeline(unsigned seed, unsigned base) {
  // The fixed seed makes a failing timeline repeatable with the same standard library; the
  // distributions may draw other numbers under a different one.
  std::mt19937 rng(seed);
  auto pick = [&](unsigned lo, unsigned hi) {
    return std::uniform_int_distribution<unsigned>(lo, hi)(rng);
  };
  static const char* const kReels[] = {"", "A001", "TAPE 7", "LONGREELNAME12", "AX", "BL", "R_9"};
  static const unsigned kEffects[] = {0, 1, 2, 21, 202, 246, 503, 9};
  // Indexed by position in kWalkSlots, not by slot number: the entry for slot 32 is nextFree[4].
  std::array<unsigned, kWalkSlots.size()> nextFree;
  nextFree.fill(base);
  std::vector<Event> events;
  for (unsigned i = 0; i < 90; ++i) {
    std::vector<unsigned> channels{pick(0, kWalkSlots.size() - 1)};
    // One event in five draws one to three extra channels. The same channel may be drawn twice, so
    // the list is sorted and made unique below before it is used.
    if (pick(0, 4) == 0)
      for (unsigned n = pick(1, 3); n > 0; --n) channels.push_back(pick(0, kWalkSlots.size() - 1));
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    unsigned free = 0;
    // A shared event has to start after the latest clip on all its channels. With channels free
    // from 100 and 250 it starts at 250 or later, which leaves a gap on the first.
    for (unsigned c : channels) free = std::max(free, nextFree[c]);
    Event ev;
    // One time in three there is no gap, so the event starts on the very frame where the busiest
    // of its channels ends.
    ev.start = free + (pick(0, 2) == 0 ? 0 : pick(1, 40));
    // At least one frame, so no event is empty.
    ev.length = pick(1, 600);
    // The source out point reaches at most 3000600, which is under 35 hours at 24 fps and so fits
    // a two-digit hour field.
    ev.srcIn = pick(0, 3000000);
    for (unsigned c : channels) {
      // Every chosen channel moves on to this event's end, including those that were free earlier.
      // This is what rules out overlaps.
      nextFree[c] = ev.start + ev.length;
      const unsigned slot = kWalkSlots[c];
      // Slot 35 becomes bit 3 of the audio mask, slot 2 becomes bit 2 of the video mask.
      if (slot < 32)
        ev.videoMask |= 1u << slot;
      else
        ev.audioMask |= 1u << (slot - 32);
    }
    // Seed and index make the name unique, so a mismatch shows which event was expected and which
    // was found.
    ev.name = "clip " + std::to_string(seed) + "-" + std::to_string(i);
    ev.reel = kReels[pick(0, std::size(kReels) - 1)];
    if (pick(0, 1)) ev.comment = "note " + std::to_string(i) + " for this take";
    if (pick(0, 1)) ev.shortName = "S" + std::to_string(i);
    // One event in three gets an effect. Its duration is drawn apart from the length, so it can be
    // longer than the clip, and the drawn type can be 0 while the duration is not.
    if (pick(0, 2) == 0) {
      ev.effectType = kEffects[pick(0, std::size(kEffects) - 1)];
      ev.effectDuration = pick(1, 60);
    }
    events.push_back(std::move(ev));
  }
  return events;
}

// Returns a pointer into the string itself, so the string must stay alive and unmodified while the
// pointer is in use.
char* textOrNull(std::string& s) { return s.empty() ? nullptr : s.data(); }

// Adds the events in order, numbering them from 1. The events are taken by non-const reference
// because QCLIP gets writable pointers into their strings.
void layEvents(CTimeCodeSpace* space, std::vector<Event>& events) {
  for (size_t i = 0; i < events.size(); ++i) {
    Event& ev = events[i];
    QCLIP line;
    // Fields not set below are zero or null.
    std::memset(&line, 0, sizeof line);
    line.recIn = ev.start;
    line.recOut = ev.start + ev.length;
    line.srcIn = ev.srcIn;
    line.srcOut = ev.srcIn + ev.length;
    line.videoMask = ev.videoMask;
    line.audioMask = ev.audioMask;
    line.nameText = textOrNull(ev.name);
    line.reel = textOrNull(ev.reel);
    line.comment = textOrNull(ev.comment);
    line.clipName = textOrNull(ev.shortName);
    line.effectType = ev.effectType;
    line.effectDuration = ev.effectDuration;
    // A failed ASSERT leaves this helper at once but not its caller, which goes on with a partly
    // filled space.
    ASSERT_EQ(_tcsAddEdlLine(space, &line, i + 1), 0u);
  }
}

// What a frame of a channel shows, as text for readable failures.
std::string showAt(CTimeCodeSpace* space, unsigned slot, unsigned frame) {
  CPlayClip found;
  const unsigned source = space->FindPlayClip(TCS_RESULT_SOURCE, frame, found, slot);
  // Without a hit, found.clip must not be followed, so this return comes before the clip is read.
  if (source == TCS_NOT_FOUND) return "nothing";
  const CClip* c = found.clip;
  // The clip's id is left out of the text, so a difference in ids alone does not count as a
  // mismatch.
  std::ostringstream s;
  s << "source " << source << ", clip " << c->start << "+" << c->length << " from " << c->srcIn
    << "-" << c->srcOut << " '" << text(c->nameText) << "' reel '" << text(c->reel) << "' comment '"
    << text(c->comment) << "' short '" << text(c->clipName) << "' effect " << c->effectType << "/"
    << c->effectDuration << " '" << c->effectName << "'";
  return s.str();
}

// Compares every frame of every written channel from `first` to `last`.
void expectSameTimeline(CTimeCodeSpace* a, CTimeCodeSpace* b, unsigned first, unsigned last) {
  // Every differing frame is counted but five at most are printed, as one misplaced clip can
  // differ on hundreds of frames.
  unsigned mismatches = 0;
  for (unsigned slot : kWalkSlots) {
    for (unsigned f = first; f <= last; ++f) {
      const std::string want = showAt(a, slot, f), got = showAt(b, slot, f);
      if (want == got) continue;
      if (++mismatches <= 5)
        ADD_FAILURE() << "slot " << slot << " frame " << f << "\n  written: " << want
                      << "\n  read:    " << got;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// The greatest exclusive end, which is the first frame after the last clip; 0 for no events.
unsigned lastFrame(const std::vector<Event>& events) {
  unsigned last = 0;
  for (const Event& ev : events) last = std::max(last, ev.start + ev.length);
  return last;
}

EDLOPTIONS optionsFor(unsigned fps, bool dropFrame) {
  EDLOPTIONS o;
  // Clears optionWord too, so a read with these options is not strict unless the test sets
  // TCS_EDL_STRICT.
  std::memset(&o, 0, sizeof o);
  o.format = TCS_EDL_FORMAT_CMX3600;
  o.frameRate = fps;
  o.dropFrame = dropFrame;
  return o;
}

class EdlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() /
           ("tcs_edl_roundtrip_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Just the name; each test writes the file itself.
    path_ = (dir_ / "timeline.edl").string();
  }
  void TearDown() override {
    // Clears the file operations in force before the directory is removed, also when a test ended
    // early.
    qnOSSetFileOps(nullptr);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string path_;
};

struct RateCase {
  const char* what;
  // 0 makes the test pass null options to the writer, and writeDrop then has no effect.
  unsigned fps;
  bool writeDrop, readDrop;
  bool readWithoutOptions;
  unsigned base;  // first frame of the timeline
};

TEST_F(EdlFileTest, WrittenTimelinesReadBackTheSame) {
  // Several timelines begin just before a point where timecode carries or skips. At 24 fps an hour
  // is 86400 frames, so 86000 is 400 frames short of it; at 25 fps it is 90000, ten frames after
  // 89990. Drop-frame skips its first two numbers at frame 1800, ten frames after 1790, and ten
  // drop-frame minutes are 17982 frames, twelve after 17970.
  const RateCase cases[] = {
      {"30 fps without options", 0, false, false, true, 0},
      {"24 fps", 24, false, false, false, 86000},
      {"25 fps", 25, false, false, false, 89990},
      {"30 drop-frame", 30, true, true, false, 107800},
      {"drop-frame read as non-drop: the file's FCM wins", 30, true, false, false, 17970},
      {"non-drop read as drop-frame: the file's FCM wins", 30, false, true, false, 53900},
      {"drop-frame read without options", 30, true, false, true, 1790},
  };
  for (const RateCase& c : cases) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      std::vector<Event> events = randomTimeline(seed, c.base);
      CTimeCodeSpace* written = tcsOpen(nullptr, nullptr, nullptr);
      CTimeCodeSpace* read = tcsOpen(nullptr, nullptr, nullptr);
      layEvents(written, events);
      const EDLOPTIONS writeOptions = optionsFor(c.fps, c.writeDrop);
      const EDLOPTIONS readOptions = optionsFor(c.fps, c.readDrop);
      // Created after the events are laid, so it covers the write and the read.
      ErrorCapture errors;
      EXPECT_EQ(tcsWriteEdl(written, path_.c_str(), nullptr, c.fps ? &writeOptions : nullptr), 0u);
      EXPECT_EQ(tcsReadEdl(read, path_.c_str(), c.readWithoutOptions ? nullptr : &readOptions), 0u);
      EXPECT_EQ(errors.Count(), 0u) << (errors.Count() ? errors.Lines()[0] : "");
      // Looks two frames beyond both ends to catch clips that begin early or run on. The min keeps
      // the unsigned start from wrapping: base 0 stays 0, 86000 becomes 85998.
      expectSameTimeline(written, read, c.base - std::min(c.base, 2u), lastFrame(events) + 2);
      // Comparing frames would miss a clip split into pieces that show the same thing, and slots
      // outside the walk. Equal entry counts cover the first, and a count of 0 the second.
      for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
        const bool walked =
            std::find(kWalkSlots.begin(), kWalkSlots.end(), slot) != kWalkSlots.end();
        const size_t want = written->lookups[slot] ? written->lookups[slot]->entries.size() : 0;
        const size_t got = read->lookups[slot] ? read->lookups[slot]->entries.size() : 0;
        EXPECT_EQ(got, walked ? want : 0u) << "slot " << slot;
      }
      tcsClose(written);
      tcsClose(read);
    }
  }
}

TEST_F(EdlFileTest, EventsGetTheirIndexAsIdInFileOrder) {
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(path_)
      << "TITLE: IDS\nFCM: NON-DROP FRAME\n\n"
         "001  AX       V     C        00:00:10:00 00:00:11:00 00:00:05:00 00:00:06:00\n"
         "002  AX       A     C        00:00:20:00 00:00:21:00 00:00:00:00 00:00:01:00\n"
         "003  BL       V     C        00:00:00:00 00:00:01:00 00:00:01:00 00:00:02:00\n"
         "004  AX       B     C        00:00:30:00 00:00:31:00 00:00:01:00 00:00:02:00\n";
  CTimeCodeSpace* space = tcsOpen(nullptr, nullptr, nullptr);
  ASSERT_EQ(tcsReadEdl(space, path_.c_str(), nullptr), 0u);
  // The list follows file order, not record time: event 1 is recorded at 5 s, event 2 at 0 s.
  // Event 4 is on channel B and gives two clips, on 0 and 32, sharing id 4.
  std::vector<std::pair<unsigned, uint64_t>> listed;  // channel, id
  for (const CClip* c = space->clipHead; c; c = c->next) listed.emplace_back(c->channel, c->id);
  // The black event is a clip of its own (id 3), which event 4 then covers
  // on V: its times are the same.
  EXPECT_EQ(listed, (std::vector<std::pair<unsigned, uint64_t>>{{0, 1}, {32, 2}, {0, 4}, {32, 4}}));
  tcsClose(space);
}

// ---- Errors ------------------------------------------------------------------

// Everything a read could change: the clip list and every slot's entries.
std::string snapshot(const CTimeCodeSpace* space) {
  std::ostringstream s;
  for (const CClip* c = space->clipHead; c; c = c->next)
    s << "clip " << c->channel << " " << c->start << "+" << c->length << " " << c->srcIn << " "
      << text(c->nameText) << " " << c->id << "\n";
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
    if (const CTCLookup* lookup = space->lookups[slot])
      for (const CPlayClip& e : lookup->entries)
        s << "entry " << slot << " " << e.start << "+" << e.length << " " << e.clip << "\n";
  return s.str();
}

class EdlReadErrorTest : public EdlFileTest {
 protected:
  void SetUp() override {
    EdlFileTest::SetUp();
    space_ = tcsOpen(nullptr, nullptr, nullptr);
    // Six events are enough to show damage; the fixed seed gives each test the same starting
    // content.
    std::vector<Event> events = randomTimeline(7, 0);
    events.resize(6);
    layEvents(space_, events);
    // Taken once the space is filled; the tests compare against it after each refused read.
    before_ = snapshot(space_);
  }
  void TearDown() override {
    tcsClose(space_);
    EdlFileTest::TearDown();
  }

  CTimeCodeSpace* space_ = nullptr;
  std::string before_;
};

struct BrokenFile {
  const char* what;
  unsigned fps;
  const char* line;  // the sixth line of the file
  // The reason alone; the test adds the path and line number in front, and the ending of a note
  // behind.
  const char* message;
};

TEST_F(EdlReadErrorTest, BrokenFileIsReportedOnceWithItsLineAndChangesNothing) {
  // Five lines, each ended, so the case's line is the sixth. The tail begins with the newline that
  // ends it, then brings a good event.
  const char* const head =
      "TITLE: BROKEN\n"
      "FCM: NON-DROP FRAME\n"
      "\n"
      "001  AX       V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n"
      "* FROM CLIP NAME: fine\n";
  const char* const tail =
      "\n002  AX       V     C        00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n";
  // At 25 fps frames run from 0 to 24, so 27 is refused. At 30 fps 99 hours are 99 * 3600 * 30 =
  // 10692000 frames, and 99:00:00:01 is one more. The dropped-number case stands under a NON-DROP
  // header, so its semicolons are what make the timecode drop-frame.
  const BrokenFile cases[] = {
      {"bad timecode", 0,
       "002  AX       V     C        00:00:01:00 00:00:02:00 00:00:01:00 00:00:0X:00",
       "bad timecode '00:00:0X:00'"},
      {"unknown channel", 0,
       "002  AX       VX    C        00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00",
       "unknown channel 'VX'"},
      {"unknown transition", 0,
       "002  AX       V     Q        00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00",
       "unknown transition 'Q'"},
      {"wipe without length", 0,
       "002  AX       V     W001     00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00",
       "missing transition duration"},
      {"out before in", 0,
       "002  AX       V     C        00:00:02:00 00:00:01:00 00:00:01:00 00:00:02:00",
       "out point before in point"},
      {"truncated", 0, "002  AX       V", "truncated event line"},
      {"extra field", 0,
       "002  AX  V  C  00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00 00:00:03:00",
       "extra fields in event line"},
      {"frame past the rate", 25, "002  AX  V  C  00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:27",
       "frame count past the frame rate in timecode '00:00:02:27'"},
      {"dropped frame number", 30, "002  AX  V  C  00:00:01:00 00:00:02:00 00:01:00;00 00:01:00;10",
       "frame number skipped by drop-frame in timecode '00:01:00;00'"},
      {"past the last frame", 30, "002  AX  V  C  00:00:01:00 00:00:02:00 98:59:59:29 99:00:00:01",
       "frame past 10692000 in timecode '99:00:00:01'"},
      {"unknown FCM", 0, "FCM: SOMETIMES", "unknown FCM mode 'SOMETIMES'"},
      {"bad channel comment", 0, "* TCS CHANNELS: V=zz", "bad channel comment"},
      {"bad effect comment", 0, "* TCS EFFECT: TYPE=1", "bad effect comment"},
  };
  // All cases share space_, which works because a refused read must leave it as it was.
  for (const BrokenFile& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << head << c.line << tail;
    // Strict: the line refuses the whole list.
    EDLOPTIONS options = optionsFor(c.fps, false);
    options.optionWord = TCS_EDL_STRICT;
    {
      ErrorCapture errors;
      EXPECT_EQ(tcsReadEdl(space_, path_.c_str(), &options), TCSERR_BAD_PARAMETER);
      EXPECT_EQ(errors.Lines(), std::vector<std::string>{"TCSpace: " + path_ + ":6: " + c.message});
      EXPECT_EQ(snapshot(space_), before_);
    }
    // Otherwise the line alone is skipped, with a note naming it and why,
    // and the events around it are read.
    const std::string line = c.line;
    // rfind with position 0 tests whether the line starts with "FCM:". The ending depends on what
    // is lost: a change of counting, a comment, or an event.
    const std::string skipped = line.rfind("FCM:", 0) == 0 ? ": the counting so far is kept"
                                : line[0] == '*'           ? ": line skipped"
                                                           : ": event skipped";
    // A fresh space, so the clips counted below come from this read alone.
    CTimeCodeSpace* tolerant = tcsOpen(nullptr, nullptr, nullptr);
    options.optionWord = 0;
    ErrorCapture errors;
    // A skipped line still gives success; the note is the one sign of it.
    EXPECT_EQ(tcsReadEdl(tolerant, path_.c_str(), &options), 0u);
    EXPECT_EQ(errors.Lines(),
              std::vector<std::string>{"TCSpace: " + path_ + ":6: note: " + c.message + skipped});
    size_t clips = 0;
    for (const CClip* k = tolerant->clipHead; k; k = k->next) ++clips;
    // Each good event is on V alone and makes one clip: event 001 from the head and 002 from the
    // tail.
    EXPECT_EQ(clips, 2u) << "the events before and after the line";
    tcsClose(tolerant);
  }
}

// A list none of whose event lines can be read is no list, strict or not.
TEST_F(EdlReadErrorTest, AListWithoutOneReadableEventIsRefusedAtItsFirstBadLine) {
  std::ofstream(path_) << "TITLE: BROKEN\n"
                          "001  AX  V  C  00:00:00:00 00:00:01:00 00:00:00:0X 00:00:01:00\n"
                          "002  AX  V  Q  00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n";
  ErrorCapture errors;
  EXPECT_EQ(tcsReadEdl(space_, path_.c_str(), nullptr), TCSERR_BAD_PARAMETER);
  EXPECT_EQ(errors.Lines(),
            std::vector<std::string>{"TCSpace: " + path_ + ":2: bad timecode '00:00:00:0X'"});
  EXPECT_EQ(snapshot(space_), before_);
}

TEST_F(EdlReadErrorTest, UnreadableFileGivesThePlatformErrorAndChangesNothing) {
  std::ofstream(path_)
      << "TITLE: FINE\n"
         "001  AX       V     C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\n";
  const struct {
    const char* what;
    // When set, no fault is planted and op goes unused; the error comes from a path that does not
    // exist.
    bool missing;
    FileOp op;
    unsigned error;
  } cases[] = {
      {"missing file", true, FileOp::FileExists, ENOENT},
      {"open refused", false, FileOp::CreateFile, EACCES},
      {"read fails", false, FileOp::ReadFile, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.missing ? (dir_ / "missing.edl").string() : path_;
    FileFaults faults;
    // Makes the first call of this operation fail with the given error.
    if (!c.missing) faults.FailNth(c.op, 1, c.error);
    ErrorCapture errors;
    // The platform's error number comes back unchanged as the result, not as a TCSERR code.
    EXPECT_EQ(tcsReadEdl(space_, path.c_str(), nullptr), c.error);
    // Stops here if nothing was reported, since Lines()[0] would then read past the end.
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_EQ(errors.Lines()[0], "TCSpace: " + path + ": cannot read the file: " +
                                     std::strerror(static_cast<int>(c.error)) + " (error " +
                                     std::to_string(c.error) + ")");
    EXPECT_EQ(snapshot(space_), before_);
  }
}

TEST_F(EdlReadErrorTest, BadArgumentsAreReportedOnce) {
  // The file exists, so the reports on format and frame rate cannot stem from a missing file.
  std::ofstream(path_) << "TITLE: FINE\n";
  EDLOPTIONS otherFormat = optionsFor(30, false);
  otherFormat.format = 7;
  EDLOPTIONS tooFast = optionsFor(101, false);
  const struct {
    const char* what;
    CTimeCodeSpace* space;
    const char* path;
    const EDLOPTIONS* options;
    unsigned result;
    // The whole expected line. Without a space or a path the report carries a code; the other two
    // name the file.
    std::string report;
  } cases[] = {
      {"null space", nullptr, path_.c_str(), nullptr, TCSERR_INVALID_HANDLE, "TCSpace(0xA8080004)"},
      {"null path", space_, nullptr, nullptr, TCSERR_BAD_PARAMETER, "TCSpace(0xA8087013)"},
      {"empty path", space_, "", nullptr, TCSERR_BAD_PARAMETER, "TCSpace(0xA8087013)"},
      {"other format", space_, path_.c_str(), &otherFormat, TCSERR_BAD_PARAMETER,
       "TCSpace: " + path_ + ": unknown EDL format 7"},
      {"frame rate too high", space_, path_.c_str(), &tooFast, TCSERR_BAD_PARAMETER,
       "TCSpace: " + path_ + ": unsupported frame rate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorCapture errors;
    EXPECT_EQ(tcsReadEdl(c.space, c.path, c.options), c.result);
    EXPECT_EQ(errors.Lines(), std::vector<std::string>{c.report});
    // Checked for the null space as well: that call must not touch another open space.
    EXPECT_EQ(snapshot(space_), before_);
  }
}

}  // namespace
