// Reading a CMX 3600 EDL into a space. The whole file is read and parsed
// before the space changes, so a file with an error changes nothing; then
// every event is laid as one line record, keeping in the clip what the
// list says beyond it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files/edl_reader.h"
#include "lookup/range_rule.h"
#include "platform/edl_timecode.h"
#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/space_internal.h"
#include "tcspace.h"

namespace {

constexpr unsigned kReadChunk = 64 * 1024;

unsigned fail(unsigned code) {
  ReportError(code);
  return code;
}

// Reads the whole file through the platform's file calls. On failure
// returns false with the platform's error code in `error`.
bool readWholeFile(const char* path, std::string& text, unsigned& error) {
  std::string chunk(kReadChunk, '\0');
  QNHANDLE h = qnOSCreateFile(path, QN_GENERIC_READ, QN_FILE_SHARE_READ, nullptr, QN_OPEN_EXISTING,
                              0, nullptr);
  if (h == QN_INVALID_HANDLE) {
    error = qnOSGetLastError();
    return false;
  }
  // Closes the file also when the text cannot grow (std::bad_alloc).
  struct Closer {
    QNHANDLE h;
    ~Closer() { qnOSCloseFile(h); }
  } closer{h};
  bool ok = true;
  for (;;) {
    unsigned done = 0;
    if (!qnOSReadFile(h, chunk.data(), kReadChunk, &done, nullptr)) {
      error = qnOSGetLastError();
      ok = false;
      break;
    }
    if (done == 0) break;
    if (text.size() + done > TCS_READ_LIMIT_BYTES) {  // grew while being read
      error = EFBIG;
      ok = false;
      break;
    }
    text.append(chunk, 0, done);
  }
  return ok;
}

// A list file larger than TCS_READ_LIMIT_BYTES, or no regular file at all
// (a device or a pipe, which may never end), is refused before it is read.
bool refusedAsListFile(const char* path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return false;  // the open reports what is wrong
  if (!std::filesystem::is_regular_file(status)) {
    ErrOut("TCSpace: %s: not a regular file", path);
    return true;
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > TCS_READ_LIMIT_BYTES) {
    ErrOut("TCSpace: %s: larger than %u bytes", path, TCS_READ_LIMIT_BYTES);
    return true;
  }
  return false;
}

// A nonzero code even when the platform gives none.
unsigned readErrorCode(unsigned error) { return error ? error : TCSERR_BAD_PARAMETER; }

void reportReadError(const char* path, unsigned error) {
  ErrOut("TCSpace: %s: cannot read the file: %s (error %u)", path,
         std::error_code(static_cast<int>(error), std::generic_category()).message().c_str(),
         error);
}

void reportParseError(const char* path, const EdlParseError& err) {
  if (err.line)
    ErrOut("TCSpace: %s:%u: %s", path, err.line, err.message.c_str());
  else
    ErrOut("TCSpace: %s: %s", path, err.message.c_str());
}

const char* textOrNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

// The line record of an event; its texts point into the event.
QCLIP lineOf(const EdlEvent& ev) {
  QCLIP line{};
  line.srcIn = ev.srcIn;
  line.srcOut = ev.srcOut;
  line.recIn = ev.recIn;
  line.recOut = ev.recOut;
  line.videoMask = ev.videoMask;
  line.audioMask = ev.audioMask;
  line.thirdMask = ev.thirdMask;
  line.clipName = const_cast<char*>(textOrNull(ev.clipName));
  line.nameText = const_cast<char*>(textOrNull(ev.nameText));
  line.comment = const_cast<char*>(textOrNull(ev.comment));
  line.reel = const_cast<char*>(textOrNull(ev.reel));
  line.effectType = ev.effectType;
  line.effectDuration = ev.effectDuration;
  return line;
}

// Lays an event as _tcsAddEdlLine lays its line record, with what the list
// says beyond that record kept in the clip.
void addEvent(CTimeCodeSpace* space, const EdlEvent& ev, uint64_t id) {
  const QCLIP line = lineOf(ev);
  CClip clip;
  clip.SetClip(&line);
  // The material runs from frame 0 to the event's source out; when that is
  // longer than a timeline holds, laying the clip would reset (wrap) its
  // last frame, so the event's own frames stand for the material.
  if (uint64_t{clip.srcLast} - clip.srcFirst + 1 > uint64_t{TCS_TC_MAX} + 1)
    clip.srcFirst = line.srcIn;
  const CTCRange range = normalisedRange(line.recIn, clip.srcOut - clip.srcIn);
  clip.start = range.start;
  clip.length = range.length;
  clip.id = id;
  clip.channel = 0;
  clip.SetEffect(line.effectType, nullptr, line.effectDuration);
  clip.edlEvent = ev.eventNumber;
  clip.edlLength = ev.listLength;
  clip.edlSrcIn = ev.listSrcIn;
  clip.edlSrcOut = ev.listSrcOut;
  clip.edlSrcBase = ev.srcIn;
  clip.edlSpeed = ev.speedTenths;
  clip.edlSpeedRate = ev.speedRate;
  clip.edlSpeedTc = ev.speedTc;
  clip.edlKey = ev.key;
  clip.edlKeyDuration = ev.keyDuration;
  clip.edlKeySrcIn = ev.keySrcIn;
  clip.SetEdlKeyReel(ev.key ? ev.keyReel.c_str() : nullptr);
  clip.SetEdlKept(textOrNull(ev.kept));
  clip.SetMarkers(textOrNull(ev.markers));
  forEachChannel(ev.videoMask, [&](unsigned k) { tcsAddClip(space, &clip, k); });
  clip.videoMask = 0;
  forEachChannel(ev.audioMask, [&](unsigned k) { tcsAddClip(space, &clip, kAudioSlotBase + k); });
}

// Each note as one warning: what the reader skipped or changed.
void reportNotes(const char* path, const std::vector<EdlNote>& notes) {
  for (const EdlNote& n : notes) ErrOut("TCSpace: %s:%u: note: %s", path, n.line, n.text.c_str());
}

// What the list said of itself, for the caller.
void fillInfo(TCSLISTINFO& out, const EdlParseInfo& info, unsigned fps) {
  out.frameRate = fps;
  out.dropFrame = edlUsesDropFrame(fps, info.dropFrame) ? 1 : 0;
  out.rateNumerator = fps;
  out.rateDenominator = 1;
  if (info.hasTitle) out.flags |= TCS_LIST_HAS_TITLE;
  if (info.hasFcm) out.flags |= TCS_LIST_HAS_FCM;
  const size_t n = std::min(info.title.size(), sizeof out.title - 1);
  std::memcpy(out.title, info.title.data(), n);
  out.title[n] = '\0';
}

}  // namespace

static unsigned readEdl(CTimeCodeSpace* space, const char* path, const EDLOPTIONS* options,
                        TCSLISTINFO* listInfo) {
  if (listInfo) std::memset(listInfo, 0, sizeof *listInfo);
  if (!space) return fail(TCSERR_INVALID_HANDLE);
  if (!path || !*path) return fail(TCSERR_BAD_PARAMETER);
  if (options && options->format != 0 && options->format != TCS_EDL_FORMAT_CMX3600) {
    ErrOut("TCSpace: %s: unknown EDL format %u", path, options->format);
    return TCSERR_BAD_PARAMETER;
  }
  if (refusedAsListFile(path)) return TCSERR_BAD_PARAMETER;
  std::string text;
  unsigned error = 0;
  if (!readWholeFile(path, text, error)) {
    reportReadError(path, error);
    return readErrorCode(error);
  }
  std::vector<EdlEvent> events;
  EdlParseError err;
  const unsigned fps = options ? options->frameRate : 0;
  const bool dropFrame = options && options->dropFrame;
  EdlParseInfo info;
  const bool strict = options && (options->optionWord & TCS_EDL_STRICT);
  if (!tcsParseCmx3600(text, fps, dropFrame, events, err, &info, strict)) {
    reportParseError(path, err);
    return TCSERR_BAD_PARAMETER;
  }
  reportNotes(path, info.notes);
  for (size_t i = 0; i < events.size(); ++i) addEvent(space, events[i], i + 1);
  if (listInfo) fillInfo(*listInfo, info, fps ? fps : 30);
  return 0;
}

extern "C" TCS_API unsigned tcsReadEdl(CTimeCodeSpace* space, const char* path,
                                       const EDLOPTIONS* options) {
  return CallBoundary("tcsReadEdl", space, [&] { return readEdl(space, path, options, nullptr); });
}

extern "C" TCS_API unsigned tcsReadEdlEx(CTimeCodeSpace* space, const char* path,
                                         const EDLOPTIONS* options, TCSLISTINFO* info) {
  return CallBoundary("tcsReadEdlEx", space, [&] { return readEdl(space, path, options, info); });
}
