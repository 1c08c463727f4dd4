// Shared pieces of the .otio tests: a scratch directory, clips to lay, and
// what a slot plays frame by frame.
#ifndef TCSPACE_TESTS_OTIO_FIXTURES_H
#define TCSPACE_TESTS_OTIO_FIXTURES_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/read_file.h"
#include "tcspace.h"

namespace otiotest {

// Owns a new directory under the system's temporary path and removes it with its contents on
// destruction. It cannot be copied, as two owners would delete the same directory.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tcs-otio-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the path is taken from `pattern` only
    // afterwards.
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    // The error_code overload reports file system errors without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

  // File name -> contents of every file here.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      // Binary mode keeps the bytes as they are, so contents can be compared exactly. An empty
      // file gives an empty string.
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      files[e.path().filename().string()] = text.str();
    }
    return files;
  }
  void Write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the text is in the file on
    // return; earlier contents are replaced.
    std::ofstream(*this / name, std::ios::binary) << text;
  }

 private:
  std::filesystem::path path_;
};

using tcstest::readFile;

// A clip to lay; null texts stay null.
struct ClipSpec {
  unsigned slot, start, length, srcIn;
  const char* name = nullptr;
  const char* reel = nullptr;
  const char* comment = nullptr;
  const char* clipName = nullptr;
  unsigned effectType = 0, effectDuration = 0;  // a transition when effectDuration > 0
  uint64_t id = 0;
};

// Builds the clip from the spec and adds it to its slot. The source out follows from the length,
// and the source runs 100 frames past it.
inline void lay(CTimeCodeSpace* space, const ClipSpec& s) {
  CClip c;
  c.ClearClip();
  c.id = s.id;
  c.start = s.start;
  c.length = s.length;
  c.srcIn = s.srcIn;
  c.srcOut = s.srcIn + s.length;
  c.srcFirst = 0;
  c.srcLast = s.srcIn + s.length + 100;
  // Slots 0 to 31 map to video bits and 32 to 63 to audio bits, so slot 33 gives audioMask 2.
  // Higher slots get no mask, and the bounds keep the shifts below 32.
  if (s.slot < 32) c.videoMask = 1u << s.slot;
  if (s.slot >= 32 && s.slot < 64) c.audioMask = 1u << (s.slot - 32);
  if (s.name) c.SetName(s.name);
  if (s.reel) c.SetReel(s.reel);
  if (s.comment) c.SetComment(s.comment);
  if (s.clipName) c.SetClipName(s.clipName);
  if (s.effectDuration) c.SetEffect(s.effectType, nullptr, s.effectDuration);
  tcsAddClip(space, &c, s.slot);
}

// Keeps a null text distinct from an empty one in the compared lines.
inline std::string text(const char* s) { return s ? s : "<null>"; }

// What a slot shows at a frame, as one comparable line ("-" for nothing).
inline std::string playsAt(CTimeCodeSpace* space, unsigned slot, unsigned frame) {
  CTCLookup* lookup = space->lookups[slot];
  if (!lookup) return "-";
  auto it = lookup->find(frame);
  if (it == lookup->entries.end() || !it->clip) return "-";
  const CClip& c = *it->clip;
  std::ostringstream line;
  // The source frame counts from the entry's start: with start 100 and srcIn 500, frame 120 gives
  // 520.
  line << "src " << frame - it->start + c.srcIn << " name " << text(c.nameText) << " reel "
       << text(c.reel) << " comment " << text(c.comment) << " short " << text(c.clipName)
       << " masks " << c.videoMask << "/" << c.audioMask << " id " << c.id;
  // The transition belongs to the clip's first frame.
  if (frame == it->start)
    line << " effect " << c.effectType << "/" << c.effectDuration << "/" << c.effectName;
  return line.str();
}

// Fields other than the rate stay zero.
inline TCSOTIOOPTIONS options(unsigned rate = TCS_OTIO_RATE_30) {
  TCSOTIOOPTIONS o{};
  o.rate = rate;
  return o;
}

}  // namespace otiotest

#endif  // TCSPACE_TESTS_OTIO_FIXTURES_H
