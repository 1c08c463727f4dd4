#include "tcs_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/edl_timecode.h"
#include "tcs_reading.h"

void usageError(std::string message) { throw ToolError{kExitUsage, std::move(message)}; }
void inputError(std::string message) { throw ToolError{kExitBadInput, std::move(message)}; }

// ---- Channels ---------------------------------------------------------------

std::string channelName(unsigned index) {
  const bool video = index < kVideoChannels;
  std::string name(1, video ? 'V' : 'A');
  name += std::to_string(video ? index + 1 : index - kVideoChannels + 1);
  return name;
}

unsigned channelSlot(unsigned index) {
  return index < kVideoChannels ? index : 32 + (index - kVideoChannels);
}

void TimelineEvent::takeTextsOf(const CClip& clip) {
  reel = clip.reel ? clip.reel : "";
  clipName = clip.clipName ? clip.clipName : "";
  comment = clip.comment ? clip.comment : "";
  effectType = clip.effectType;
  effectDuration = clip.effectDuration;
  effectName = clip.effectName;
}

bool channelInMasks(unsigned index, const ChannelMasks& m) {
  return index < kVideoChannels ? (m.video >> index & 1) != 0
                                : (m.audio >> (index - kVideoChannels) & 1) != 0;
}

bool parseChannel(std::string_view text, unsigned& index) {
  if (text.size() < 2 || text.size() > 3) return false;
  const char kind = static_cast<char>(text[0] & ~0x20);  // upper case
  unsigned n = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (kind == 'V' && n >= 1 && n <= kVideoChannels) {
    index = n - 1;
    return true;
  }
  if (kind == 'A' && n >= 1 && n <= kAudioChannels) {
    index = kVideoChannels + n - 1;
    return true;
  }
  return false;
}

namespace {

void addChannel(ChannelMasks& m, unsigned index) {
  if (index < kVideoChannels)
    m.video |= 1u << index;
  else
    m.audio |= 1u << (index - kVideoChannels);
}

[[noreturn]] void badChannel(std::string_view part) {
  usageError("unknown channel '" + std::string(part) + "' (use V1-V4 and A1-A16, e.g. V1,A1-A4)");
}

}  // namespace

ChannelMasks parseChannelList(std::string_view text) {
  ChannelMasks m;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const size_t dash = part.find('-');
    unsigned first = 0, last = 0;
    if (dash == std::string_view::npos) {
      if (!parseChannel(part, first)) badChannel(part);
      last = first;
    } else {
      std::string_view to = part.substr(dash + 1);
      // "A1-4" is read as "A1-A4".
      std::string toName;
      if (!to.empty() && to[0] >= '0' && to[0] <= '9') toName = part[0];
      toName += to;
      if (!parseChannel(part.substr(0, dash), first) || !parseChannel(toName, last) ||
          last < first || (first < kVideoChannels) != (last < kVideoChannels))
        badChannel(part);
    }
    for (unsigned i = first; i <= last; ++i) addChannel(m, i);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return m;
}

ChannelMasks allChannels() { return {(1u << kVideoChannels) - 1, (1u << kAudioChannels) - 1}; }

// ---- Timecode ---------------------------------------------------------------

std::string formatTimecode(unsigned frames, const TimecodeMode& mode) {
  return edlFramesToTimecode(frames, mode.fps, mode.dropFrame);
}

unsigned parseTimecode(std::string_view text, const TimecodeMode& mode, std::string_view what) {
  const std::string shown = std::string(what) + " '" + std::string(text) + "'";
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
    if (text.size() > 8) usageError(shown + ": frame number past the timeline's end");
    const unsigned frames = static_cast<unsigned>(std::stoul(std::string(text)));
    if (frames > TCS_TC_MAX) usageError(shown + ": frame number past the timeline's end");
    return frames;
  }
  unsigned frames = 0;
  const EdlTimecodeError e = edlTimecodeToFrames(text, mode.fps, mode.dropFrame, frames);
  if (e != EdlTimecodeError::None)
    usageError(shown + ": " + edlTimecodeErrorText(e) +
               " (use HH:MM:SS:FF, HH:MM:SS;FF or a frame number)");
  if (frames > TCS_TC_MAX) usageError(shown + ": past the timeline's end");
  return frames;
}

TimecodeMode timecodeMode(unsigned fps) {
  if (fps < 1 || fps > kEdlMaxFrameRate) usageError("--fps must lie between 1 and 100");
  return TimecodeMode{fps, false};
}

// ---- Session ----------------------------------------------------------------

namespace {

void collectReport(void* userData, const char* message) {
  static_cast<std::vector<std::string>*>(userData)->emplace_back(message);
}

// The library's reports name their source as "TCSpace: "; the tool's own
// prefix replaces it.
std::string withoutLibraryPrefix(const std::string& report) {
  constexpr std::string_view kPrefix = "TCSpace: ";
  return report.compare(0, kPrefix.size(), kPrefix) == 0 ? report.substr(kPrefix.size()) : report;
}

}  // namespace

Session::Session(TimecodeMode mode) : mode_(mode) {
  tcsSetErrorHandler(collectReport, &reports_);
  space_ = tcsOpen(nullptr, nullptr, nullptr);
}

Session::~Session() {
  tcsClose(space_);
  tcsSetErrorHandler(nullptr, nullptr);
}

void Session::throwReports(std::string_view context) {
  if (reports_.empty()) return;
  std::string message;
  for (const std::string& r : reports_) {
    if (!message.empty()) message += "\ntcs: ";
    message += withoutLibraryPrefix(r);
  }
  reports_.clear();
  if (!context.empty() && message.find(context) == std::string::npos)
    message = std::string(context) + ": " + message;
  inputError(message);
}

void Session::load(const std::string& path, bool strict) {
  EDLOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.frameRate = mode_.fps;
  const unsigned r = tcsReadEdl(space_, path.c_str(), &options);
  printReaderNotes(std::cerr, takeReaderNotes(reports_), strict);
  throwReports(path);
  if (r != 0) inputError(path + ": not read");
  const ListHeader header = readListHeader(path, mode_.fps);
  title_ = header.title;
  mode_.dropFrame = header.dropFrame;
}

std::vector<TimelineEvent> Session::events() const {
  std::vector<TimelineEvent> out;
  // The cursor starts at frame 0 with no limit; each step is made on a copy
  // whose masks name only the channels of the event returned.
  TCSMODE cursor;
  std::memset(&cursor, 0, sizeof cursor);
  cursor.outPoint = 0xFFFFFFFFu;
  CClip clip;
  do {
    TCSMODE step = cursor;
    if (tcsFindNextClip(space_, &step, true, &clip) != TCS_NOT_FOUND) {
      TimelineEvent ev;
      ev.recIn = step.position;
      ev.srcIn = step.inPoint;
      ev.srcOut = step.outPoint;
      ev.recOut = step.position + (step.outPoint - step.inPoint);
      ev.channels = {step.videoMask, step.audioMask};
      ev.name = step.text;
      ev.takeTextsOf(clip);
      out.push_back(std::move(ev));
    }
    if (tcsFindNextClip(space_, &cursor, false, nullptr) != TCS_NOT_FOUND) {
      // Limit the next step to this event's frame, as the EDL export does:
      // later starts then come from a second pass, which frees the channels
      // already returned, so the next clip of a short clip's channel is not
      // passed over beside a longer clip from the same frame.
      cursor.inPoint = 0;
      cursor.outPoint = 1;
    }
  } while (cursor.position != 0xFFFFFFFFu);
  return out;
}

void Session::setMode(TCSMODE& mode, std::string_view what) {
  const unsigned r = tcsSetMode(space_, &mode);
  throwReports(what);
  if (r != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", r);
    inputError(std::string(what) + ": refused by the library (" + code + ")");
  }
}

void Session::writeEdl(const std::string& path) {
  EDLOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.frameRate = mode_.fps;
  options.dropFrame = mode_.dropFrame ? 1 : 0;
  std::snprintf(options.title, sizeof options.title, "%s", title_.c_str());
  const unsigned r = tcsWriteEdl(space_, path.c_str(), nullptr, &options);
  throwReports(path);
  if (r != 0) inputError(path + ": cannot write the EDL");
  noteUpperVideoTracks(space_, path, std::cerr);
}

void writeFileAtomically(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) inputError(path + ": cannot write: " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    std::remove(temp.c_str());
    inputError(path + ": cannot write: " + std::strerror(err));
  }
}
