#include "tcs_session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "api/walk_in_order.h"
#include "files/clip_markers.h"
#include "platform/edl_timecode.h"
#include "tcs_console.h"
#include "tcs_files.h"
#include "tcs_reading.h"

void usageError(std::string message) { throw ToolError{kExitUsage, std::move(message)}; }
void inputError(std::string message) { throw ToolError{kExitBadInput, std::move(message)}; }
void refusal(std::string message) {
  throw ToolError{kExitRefused, "refused: " + std::move(message)};
}

namespace {

constexpr ResultName kResults[] = {
    {TCS_NOT_FOUND, "TCS_NOT_FOUND", "no clip where the search looked", nullptr},
    {TCSERR_INVALID_HANDLE, "TCSERR_INVALID_HANDLE", "no space or no command record", nullptr},
    {TCSERR_INVALID_PARAM, "TCSERR_INVALID_PARAM", "no space or record", nullptr},
    {TCSERR_NO_CURRENT_CLIP, "TCSERR_NO_CURRENT_CLIP", "the space holds no current clip", nullptr},
    {TCSERR_NO_ADD_CALLBACK, "TCSERR_NO_ADD_CALLBACK", "a clip insert needs an add notification",
     nullptr},
    {TCSERR_BAD_RANGE, "TCSERR_BAD_RANGE", "the stretch is empty, reversed or too long",
     "; check --in and --out"},
    {TCSERR_ADD_REFUSED, "TCSERR_ADD_REFUSED", "the add notification refused a clip", nullptr},
    {TCSERR_BAD_MODE_RECORD, "TCSERR_BAD_MODE_RECORD", "the record lacks its magic", nullptr},
    {TCSERR_BAD_PARAMETER, "TCSERR_BAD_PARAMETER",
     "the fields the command needs are missing or invalid", "; check --flags"},
    {CLSERR_INVALID_HANDLE, "CLSERR_INVALID_HANDLE", "no space for the notification", nullptr},
    {TCSERR_OUT_OF_MEMORY, "TCSERR_OUT_OF_MEMORY", "out of memory", nullptr},
    {TCSERR_EDIT_REFUSED, "TCSERR_EDIT_REFUSED", "the edit was refused", nullptr},
};

std::string hexCode(unsigned code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", code);
  return text;
}

}  // namespace

const ResultName* resultName(unsigned code) {
  for (const ResultName& r : kResults)
    if (r.code == code) return &r;
  return nullptr;
}

std::string describeResult(unsigned code) {
  const ResultName* named = resultName(code);
  if (!named) return "error " + hexCode(code);
  return std::string(named->meaning) + " (" + named->name + ", " + hexCode(code) + ")";
}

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

unsigned eventNumberOf(const CClip& clip) { return clip.edlEvent; }

void TimelineEvent::takeTextsOf(const CClip& clip) {
  event = eventNumberOf(clip);
  name = clip.nameText ? clip.nameText : "";
  reel = clip.reel ? clip.reel : "";
  clipName = clip.clipName ? clip.clipName : "";
  comment = clip.comment ? clip.comment : "";
  effectType = clip.effectType;
  effectDuration = clip.effectDuration;
  effectName = clip.effectName;
  hasListSource = clip.edlLength != 0;
  if (hasListSource) clip.GetListSource(&listSrcIn, &listSrcOut, nullptr);
  markers.clear();
  for (ClipMarker& m : shownClipMarkers(clip))
    markers.push_back(
        {clip.start + (m.frame - clip.srcIn), std::move(m.colour), std::move(m.text)});
  id = clip.id;
  speedRate = clip.edlSpeedRate;
  speedTenths = clip.edlSpeedRate ? clip.edlSpeed : 0;
  key = clip.edlKey;
  keyDuration = clip.edlKey ? clip.edlKeyDuration : 0;
  keySrcIn = clip.edlKey ? clip.edlKeySrcIn : 0;
  keyReel = clip.edlKey && clip.edlKeyReel ? clip.edlKeyReel : "";
  kept.clear();
  for (const char* line = clip.edlKept; line && *line;) {
    const char* end = std::strchr(line, '\n');
    kept.emplace_back(line, end ? end : line + std::strlen(line));
    line = end ? end + 1 : line + std::strlen(line);
  }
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

std::string channelsText(const ChannelMasks& m) {
  std::string text;
  for (unsigned i = 0; i < kWalkChannels; ++i) {
    if (!channelInMasks(i, m)) continue;
    // A run stays within its kind: V4 and A1 are not neighbours.
    unsigned last = i;
    while (last + 1 < kWalkChannels && channelInMasks(last + 1, m) &&
           (last + 1 < kVideoChannels) == (i < kVideoChannels))
      ++last;
    if (!text.empty()) text += ',';
    text += channelName(i);
    if (last >= i + 2) {
      text += '-' + channelName(last);
      i = last;
    }
  }
  return text;
}

// ---- Timecode ---------------------------------------------------------------

std::string formatTimecode(unsigned frames, const TimecodeMode& mode) {
  return edlFramesToTimecode(frames, mode.fps, mode.dropFrame);
}

std::string TimecodeMode::describe() const {
  return rate + (dropFrame ? " fps drop-frame" : " fps");
}

unsigned parseFrameUnlimited(std::string_view text, const TimecodeMode& mode,
                             std::string_view what) {
  const std::string shown = std::string(what) + " '" + std::string(text) + "'";
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
    if (text.size() > 9) usageError(shown + ": frame number too large");
    return static_cast<unsigned>(std::stoul(std::string(text)));
  }
  // A timecode written in the other counting is read in the list's, with a
  // note: "01:00:20;00" on a non-drop list is 01:00:20:00, not 3.6 s
  // earlier.
  std::string own(text);
  const bool semicolon = own.find(';') != std::string::npos;
  const bool listDrops = edlUsesDropFrame(mode.fps, mode.dropFrame);
  if (semicolon != listDrops && own.find_first_of(":;") != std::string::npos) {
    if (listDrops)
      own[own.find_last_of(':')] = ';';  // HH:MM:SS;FF
    else
      for (char& c : own)
        if (c == ';') c = ':';
    printNote("tcs: note: " + shown + " is written " +
              (semicolon ? "drop-frame (;)" : "non-drop (:)") + " but the list counts " +
              mode.describe() + ": read as " + own);
  }
  unsigned frames = 0;
  const EdlTimecodeError e = edlTimecodeToFrames(own, mode.fps, mode.dropFrame, frames);
  if (e != EdlTimecodeError::None)
    usageError(shown + ": " + edlTimecodeErrorText(e) +
               " (use HH:MM:SS:FF, HH:MM:SS;FF or a frame number)");
  return frames;
}

unsigned parseTimecode(std::string_view text, const TimecodeMode& mode, std::string_view what) {
  const unsigned frames = parseFrameUnlimited(text, mode, what);
  if (frames > TCS_TC_MAX)
    usageError(std::string(what) + " '" + std::string(text) + "': past the timeline's end (" +
               formatTimecode(TCS_TC_MAX, mode) + ")");
  return frames;
}

const char* const kFrameRateHelp = "23.976, 24, 25, 29.97 (drop-frame 30), 30, 50, 59.94 or 60";

namespace {

// The rates of the --fps option: the timecode of the fractional rates counts
// the nominal whole rate.
struct Rate {
  const char* name;
  unsigned frames;
  bool dropFrame;
  unsigned otioRate;  // TCS_OTIO_RATE_*
};
constexpr Rate kRates[] = {
    {"23.976", 24, false, TCS_OTIO_RATE_23_976}, {"24", 24, false, TCS_OTIO_RATE_24},
    {"25", 25, false, TCS_OTIO_RATE_25},         {"29.97", 30, true, TCS_OTIO_RATE_29_97_DF},
    {"30", 30, false, TCS_OTIO_RATE_30},         {"50", 50, false, TCS_OTIO_RATE_50},
    {"59.94", 60, false, TCS_OTIO_RATE_59_94},   {"60", 60, false, TCS_OTIO_RATE_60}};

}  // namespace

TimecodeMode timecodeMode(const std::string& fps) {
  if (fps.empty()) {
    TimecodeMode mode;
    mode.rateGiven = false;
    return mode;
  }
  for (const Rate& r : kRates)
    if (fps == r.name) return TimecodeMode{r.frames, r.dropFrame, r.name};
  usageError("--fps '" + fps + "': use " + kFrameRateHelp);
}

TimecodeMode modeOfOtioRate(const TCSLISTINFO& info) {
  for (const Rate& r : kRates)
    if (r.otioRate == info.otioRate ||
        (r.otioRate == TCS_OTIO_RATE_29_97_DF && info.otioRate == TCS_OTIO_RATE_29_97))
      return TimecodeMode{r.frames, info.dropFrame != 0, r.name, false};
  // A rate the option does not name: its whole frames per second.
  return TimecodeMode{info.frameRate, false, std::to_string(info.frameRate), false};
}

unsigned otioRateOf(const TimecodeMode& mode) {
  // A list at 30 fps that counts drop-frame runs at 29.97.
  if (mode.dropFrame && mode.fps == 30) return TCS_OTIO_RATE_29_97_DF;
  for (const Rate& r : kRates)
    if (mode.rate == r.name)
      return r.otioRate == TCS_OTIO_RATE_29_97_DF && !mode.dropFrame ? TCS_OTIO_RATE_29_97
                                                                     : r.otioRate;
  return TCS_OTIO_RATE_30;
}

namespace {

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The kind of an existing file, from its name; nullopt for a name that
// says nothing.
std::optional<OutputKind> kindOfName(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext == ".edl") return OutputKind::Edl;
  if (ext == ".otio") return OutputKind::Otio;
  if (ext == ".svg") return OutputKind::Svg;
  return std::nullopt;
}

const char* kindName(OutputKind kind) {
  switch (kind) {
    case OutputKind::Edl: return "EDL";
    case OutputKind::Otio: return "OpenTimelineIO file";
    case OutputKind::Svg: break;
  }
  return "SVG picture";
}

}  // namespace

ListFormat listFormatOfName(const std::string& path) {
  return lowerExtension(path) == ".otio" ? ListFormat::Otio : ListFormat::Edl;
}

ListFormat parseListFormat(const std::string& name, const std::string& option) {
  if (name == "edl") return ListFormat::Edl;
  if (name == "otio") return ListFormat::Otio;
  usageError(option + " '" + name + "': use edl or otio");
}

namespace {

// Standard output, or an existing file that is no regular file (a device,
// a FIFO): its name says nothing of the format.
bool isStreamOutput(const std::string& output) {
  if (output == "-") return true;
  std::error_code ec;
  const auto status = std::filesystem::status(output, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

}  // namespace

ListFormat outputListFormat(const std::string& output, const std::string& to) {
  if (!to.empty()) return parseListFormat(to, "--to");
  const std::string ext = lowerExtension(output);
  if (ext == ".otio") return ListFormat::Otio;
  if (ext == ".edl" || isStreamOutput(output)) return ListFormat::Edl;
  usageError(output + ": " +
             (ext.empty() ? std::string("the name has no extension")
                          : "unknown kind of list '" + ext + "'") +
             " (name it .edl or .otio, or give --to edl or --to otio)");
}

void checkSvgOutput(const std::string& output, bool force) {
  if (force || lowerExtension(output) == ".svg" || isStreamOutput(output)) return;
  usageError(output + ": an SVG picture is named .svg (or give --force to write it anyway)");
}

OutputKind outputKindOf(ListFormat format) {
  return format == ListFormat::Otio ? OutputKind::Otio : OutputKind::Edl;
}

void checkOutput(const std::string& input, const std::string& output, OutputKind kind, bool force) {
  if (force || output == "-") return;
  if (!input.empty() && sameFile(input, output))
    usageError(output + ": is the input file; write elsewhere or give --force");
  std::error_code ec;
  if (!std::filesystem::exists(output, ec)) return;
  const std::optional<OutputKind> existing = kindOfName(output);
  if (existing && *existing != kind)
    usageError(output + ": would write an " + kindName(kind) + " over an existing " +
               kindName(*existing) + "; give --force to do so");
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

// A report that is only a code ("TCSpace(0xA808F020)") in words, the
// code after its name.
std::string namedCodes(const std::string& report) {
  unsigned code = 0;
  int used = 0;
  if (std::sscanf(report.c_str(), "TCSpace(0x%X)%n", &code, &used) == 1 &&
      static_cast<size_t>(used) == report.size())
    return describeResult(code);
  return report;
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
    message += namedCodes(withoutLibraryPrefix(r));
  }
  reports_.clear();
  if (!context.empty() && message.find(context) == std::string::npos)
    message = std::string(context) + ": " + message;
  inputError(message);
}

namespace {

// Standard input has no name to tell its format: a JSON object is an
// .otio timeline, anything else an EDL.
ListFormat sniffedFormat(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char c = 0;
  while (in.get(c))
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
  return in && c == '{' ? ListFormat::Otio : ListFormat::Edl;
}

}  // namespace

void Session::load(const std::string& path, bool strict, std::optional<ListFormat> format) {
  // The library judges the file first: it refuses what is no regular file
  // (a FIFO would block an open here) and gives the system's reason.
  const InputFile input(path);
  Progress progress("reading " + input.shown());
  if (!format && path == "-") format = sniffedFormat(input.path());
  if (format.value_or(listFormatOfName(path)) == ListFormat::Otio)
    loadOtio(input, strict);
  else
    loadEdl(input, strict);
}

namespace {

// A frame count the rate cannot have says which rate was assumed and the
// --fps that reads the list.
std::string withRateHint(std::string report, const TimecodeMode& mode) {
  constexpr std::string_view kPastRate = "frame count past the frame rate in timecode '";
  const size_t at = report.find(kPastRate);
  if (at == std::string::npos) return report;
  const size_t close = report.find('\'', at + kPastRate.size());
  if (close == std::string::npos || close < at + kPastRate.size() + 2) return report;
  const std::string ff = report.substr(close - 2, 2);
  if (ff.find_first_not_of("0123456789") != std::string::npos) return report;
  const unsigned frames = static_cast<unsigned>(std::stoul(ff));
  report += " (read at " + mode.describe();
  for (const Rate& r : kRates)
    if (r.frames > frames && r.frames == static_cast<unsigned>(std::atof(r.name)) &&
        r.frames != mode.fps)
      return report + "; give --fps " + r.name + " if the list runs at " + r.name + " fps)";
  return report + "; no rate of --fps counts that many frames a second)";
}

}  // namespace

void Session::finishRead(const InputFile& input, unsigned result, bool strict) {
  for (std::string& r : reports_) {
    r = withRateHint(input.shownReport(std::move(r)), mode_);
    // A FIFO or a device is read as standard input, which the tool keeps.
    if (r.size() > 20 && r.compare(r.size() - 20, 20, ": not a regular file") == 0)
      r += " (to read a pipe or a device, give - and send it to standard input)";
  }
  printReaderNotes(std::cerr, takeReaderNotes(reports_), strict);
  throwReports(input.shown());
  if (result != 0) inputError(input.shown() + ": not read");
}

void Session::loadEdl(const InputFile& input, bool strict) {
  const unsigned r = readListInto(space_, input.path(), ListFormat::Edl, mode_, title_, strict);
  finishRead(input, r, strict);
}

void Session::loadOtio(const InputFile& input, bool strict) {
  const unsigned r = readListInto(space_, input.path(), ListFormat::Otio, mode_, title_);
  finishRead(input, r, strict);
}

unsigned readListInto(CTimeCodeSpace* space, const std::string& path, ListFormat format,
                      TimecodeMode& mode, std::string& title, bool strict) {
  // The reader hands back what it read of the list's header: the file is
  // read once.
  TCSLISTINFO info;
  if (format == ListFormat::Otio) {
    // Read without TCS_OTIO_STRICT: every note is reported, and a strict
    // caller then refuses, as for an EDL. Without --fps the file's own
    // rate counts.
    TCSOTIOOPTIONS options{};
    options.rate = otioRateOf(mode);
    if (!mode.rateGiven) options.flags |= TCS_OTIO_FILE_RATE;
    const unsigned r = tcsReadOtioEx(space, path.c_str(), &options, &info);
    if (r != 0) return r;
    if (info.flags & TCS_LIST_HAS_RATE) mode = modeOfOtioRate(info);
  } else {
    EDLOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.format = TCS_EDL_FORMAT_CMX3600;
    options.frameRate = mode.fps;
    options.dropFrame = mode.dropFrame ? 1 : 0;
    // Strict: a line the reader cannot read refuses the list, naming the line.
    if (strict) options.optionWord = TCS_EDL_STRICT;
    const unsigned r = tcsReadEdlEx(space, path.c_str(), &options, &info);
    if (r != 0) return r;
  }
  title = info.title;
  // Without an FCM: line (or the flag of an .otio file of ours) the rate's
  // own counting stands (29.97 drop-frame).
  mode.dropFrame = info.dropFrame != 0;
  return 0;
}

namespace {

TimelineEvent eventOf(const CClip& w, ChannelMasks channels) {
  TimelineEvent ev;
  ev.recIn = w.start;
  ev.srcIn = w.srcIn;
  ev.srcOut = w.srcIn + w.length;
  ev.recOut = w.start + w.length;
  ev.channels = channels;
  ev.takeTextsOf(w);
  return ev;
}

}  // namespace

std::vector<TimelineEvent> Session::events() const { return walkEvents(space_); }

std::vector<TimelineEvent> walkEvents(CTimeCodeSpace* space) {
  std::vector<TimelineEvent> out;
  // On plain channels the library's walk through each channel's entries in
  // order gives the stepped walk's events without a search per event.
  InOrderWalk inOrder(space);
  if (inOrder.plain()) {
    WalkEvent event;
    while (inOrder.Next(event))
      out.push_back(eventOf(*event.clip, {event.videoMask, event.audioMask}));
    return out;
  }
  // The cursor starts at frame 0 with no limit; each step is made on a copy
  // whose masks name only the channels of the event returned.
  TCSMODE cursor;
  std::memset(&cursor, 0, sizeof cursor);
  cursor.outPoint = 0xFFFFFFFFu;
  CClip clip;
  do {
    TCSMODE step = cursor;
    if (tcsFindNextClip(space, &step, true, &clip) != TCS_NOT_FOUND) {
      TimelineEvent ev;
      ev.recIn = step.position;
      ev.srcIn = step.inPoint;
      ev.srcOut = step.outPoint;
      ev.recOut = step.position + (step.outPoint - step.inPoint);
      ev.channels = {step.videoMask, step.audioMask};
      ev.takeTextsOf(clip);
      out.push_back(std::move(ev));
    }
    if (tcsFindNextClip(space, &cursor, false, nullptr) != TCS_NOT_FOUND) {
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

namespace {

unsigned searchFlags(const std::string& find) {
  unsigned direction = 0;
  if (find == "nearest")
    direction = TCS_FIND_NEAREST;
  else if (find == "prev")
    direction = TCS_FIND_PREV;
  else if (find == "next")
    direction = TCS_FIND_NEXT;
  return direction | TCS_RESULT_START;
}

// The library's prev and next searches fall back to a clip on the other
// side of the frame when there is none on the asked side; such a clip is
// not an answer.
bool onSearchedSide(const CClip& clip, unsigned tc, const std::string& find) {
  if (find == "prev") return clip.start <= tc;
  if (find == "next") return clip.start + clip.length > tc;
  return true;
}

}  // namespace

ClipAt clipAt(CTimeCodeSpace* space, unsigned tc, unsigned channel, const std::string& find) {
  ClipAt at;
  const unsigned slot = channelSlot(channel);
  CClip* found = nullptr;
  const unsigned r = tcsFindClip(space, searchFlags(find), tc, &found, slot);
  at.found = r != TCS_NOT_FOUND && found && onSearchedSide(*found, tc, find);
  if (!at.found) return at;
  CClip* covering = nullptr;
  const unsigned translated = tcsTranslate(space, 0, tc, &covering, slot);
  at.covers = translated != TCS_NOT_FOUND && covering == found;
  // A clip with a speed change (an "M2" line) shows its source at that
  // speed; the library's translation counts one source frame per frame.
  at.sourceFrame = at.covers && found->edlSpeedRate != 0 ? found->SourceFrameAt(tc) : translated;
  ChannelMasks masks;
  if (channel < kVideoChannels)
    masks.video = 1u << channel;
  else
    masks.audio = 1u << (channel - kVideoChannels);
  at.clip = eventOf(*found, masks);
  return at;
}

void Session::setMode(TCSMODE& mode, std::string_view what) {
  const unsigned r = tcsSetMode(space_, &mode);
  throwReports(what);
  if (r != 0) inputError(std::string(what) + ": refused by the library: " + describeResult(r));
}

namespace {

// The title as the options records hold it: at most 255 bytes, cut before
// a character; a longer title is shortened with a note saying so.
std::string optionsTitle(const std::string& title, const std::string& path) {
  constexpr size_t kMax = 255;
  if (title.size() <= kMax) return title;
  size_t n = kMax;
  while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
  printNote(path + ": note: title of " + std::to_string(title.size()) +
            " bytes shortened to its first " + std::to_string(n) +
            " (the longest the writer's options hold)");
  return title.substr(0, n);
}

}  // namespace

void Session::writeList(const std::string& path, ListFormat format, const EdlLayout& layout) {
  if (format == ListFormat::Otio)
    writeOtio(path);
  else
    writeEdl(path, layout);
}

namespace {

// The reel names of the walked clips (with their key reels), for the notes
// on the reel field.
std::vector<size_t> reelLengths(const CTimeCodeSpace* space) {
  std::vector<size_t> lengths;
  for (const CClip* c = space->clipHead; c; c = c->next) {
    const bool walked =
        c->channel < kVideoChannels || (c->channel >= 32 && c->channel < 32 + kAudioChannels);
    if (!walked) continue;
    for (const char* reel : {c->reel, c->edlKey ? c->edlKeyReel : nullptr})
      if (reel && *reel) lengths.push_back(std::strlen(reel));
  }
  return lengths;
}

// Notes on the reel field of a list written to `path`: a field wider than
// the standard 8 columns, and reels cut to the field, so that no reel is
// cut unsaid. `width` 0 is the library's choice, the smallest of 8, 32 and
// 128 that holds every reel.
void noteReelField(const CTimeCodeSpace* space, const std::string& path, unsigned width,
                   std::ostream& err) {
  if (isQuiet()) return;
  const std::vector<size_t> lengths = reelLengths(space);
  const size_t longest = lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
  if (width == 0) {
    width = longest <= 8 ? 8 : longest <= 32 ? 32 : 128;
    if (width > 8)
      err << path << ": note: reels of up to " << longest << " characters: reel field " << width
          << " columns wide (--reel-width 8 writes the standard 8)\n";
  }
  const size_t cut = static_cast<size_t>(
      std::count_if(lengths.begin(), lengths.end(), [&](size_t n) { return n > width; }));
  if (cut)
    err << path << ": note: " << cut << (cut == 1 ? " reel name" : " reel names") << " longer than "
        << width << " characters cut in the reel field, whole in \"* TCS REEL:\" comments\n";
}

}  // namespace

unsigned writeListFrom(CTimeCodeSpace* space, const char* path, ListFormat format,
                       const TimecodeMode& mode, const std::string& title,
                       const EdlLayout& layout) {
  if (format == ListFormat::Otio) {
    TCSOTIOOPTIONS options{};
    options.rate = otioRateOf(mode);
    // The timeline starts where the first clip does, as a list's record
    // timecodes start.
    options.flags = TCS_OTIO_START_AT_FIRST;
    std::snprintf(options.name, sizeof options.name, "%s", title.c_str());
    return tcsWriteOtio(space, path, &options);
  }
  EDLOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.frameRate = mode.fps;
  options.dropFrame = mode.dropFrame ? 1 : 0;
  options.reelWidth = layout.reelWidth;
  options.videoTrack = layout.videoTrack;
  // One state of the timeline, even if a host shares the space.
  options.optionWord = TCS_EDL_SNAPSHOT;
  std::snprintf(options.title, sizeof options.title, "%s", title.c_str());
  return tcsWriteEdl(space, path, nullptr, &options);
}

std::vector<unsigned> perTrackVideoTracks(const CTimeCodeSpace* space) {
  // V1's list is always written, as it carries the audio also when V1
  // holds no clips; V2-V4 get a list when they hold clips.
  std::vector<unsigned> tracks{1};
  for (unsigned track = 2; track <= kVideoChannels; ++track) {
    const CTCLookup* lookup = space->lookups[track - 1];
    if (lookup && !lookup->entries.empty()) tracks.push_back(track);
  }
  return tracks;
}

void Session::writeEdl(const std::string& path, const EdlLayout& layout) {
  OutputFile target(path);
  const std::string title = optionsTitle(title_, target.shown());
  Progress progress("writing " + target.shown());
  // The EDL writer reports no reason of its own; the system's is the last
  // error of the call.
  errno = 0;
  const unsigned r =
      writeListFrom(space_, target.path().c_str(), ListFormat::Edl, mode_, title, layout);
  const int err = errno;
  finishWrite(target, r, err, "EDL");
  noteReelField(space_, target.shown(), layout.reelWidth, std::cerr);
  if (layout.videoTrack == 0) noteUpperVideoTracks(space_, target.shown(), std::cerr);
}

void Session::writeOtio(const std::string& path) {
  OutputFile target(path);
  const std::string title = optionsTitle(title_, target.shown());
  Progress progress("writing " + target.shown());
  errno = 0;
  const unsigned r =
      writeListFrom(space_, target.path().c_str(), ListFormat::Otio, mode_, title, {});
  finishWrite(target, r, errno, "OpenTimelineIO file");
}

void Session::finishWrite(OutputFile& target, unsigned result, int err, const char* kind) {
  if (result != 0 || !reports_.empty()) {
    // A file the system would not let the writer make or fill is said in
    // the system's words (the .otio writer returns the error number; the
    // EDL writer leaves it behind).
    const bool systemError =
        err > 0 && (result == static_cast<unsigned>(err) || result == 0xFFFFFFFFu);
    if (systemError) {
      reports_.clear();
      inputError(target.shown() + ": cannot write: " + std::strerror(err));
    }
    for (std::string& r : reports_) r = target.shownReport(std::move(r));
    throwReports(target.shown());
    inputError(target.shown() + ": cannot write the " + kind);
  }
  target.finish();
}

void Session::writeEdlPerTrack(const std::string& output, unsigned reelWidth, std::ostream& out) {
  for (unsigned track : perTrackVideoTracks(space_)) {
    const std::string path = trackListPath(output, track);
    writeEdl(path, {reelWidth, track});
    printWrote(out, path);
  }
}

std::string trackListPath(const std::string& output, unsigned track) {
  const std::string ext = std::filesystem::path(output).extension().string();
  const bool edl = ext == ".edl" || ext == ".EDL";
  const std::string stem = edl ? output.substr(0, output.size() - ext.size()) : output;
  return stem + ".V" + std::to_string(track) + (edl ? ext : std::string(".edl"));
}
