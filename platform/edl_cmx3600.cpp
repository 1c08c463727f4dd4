// The default EDL writer: CMX 3600 text, written to a temporary file beside
// the target and renamed over it when the EDL is closed, so that the target
// only ever holds a complete EDL.
#include "platform/edl_cmx3600.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/edl_timecode.h"
#include "platform/platform.h"

const EdlChannelField kEdlChannelFields[] = {
    {"AA/V", 1, 3}, {"B", 1, 1},  {"A2/V", 1, 2}, {"AA", 0, 3}, {"V", 1, 0},
    {"A", 0, 1},    {"A2", 0, 2}, {"A3", 0, 4},   {"A4", 0, 8},
};
const size_t kEdlChannelFieldCount = sizeof kEdlChannelFields / sizeof kEdlChannelFields[0];

const EdlChannelField& edlChannelFieldFor(unsigned videoMask, unsigned audioMask) {
  for (const EdlChannelField& f : kEdlChannelFields)
    if ((f.videoMask & ~videoMask) == 0 && (f.audioMask & ~audioMask) == 0) return f;
  static const EdlChannelField& video = *edlFindChannelField("V");
  static const EdlChannelField& audio = *edlFindChannelField("A");
  return videoMask == 0 && audioMask != 0 ? audio : video;
}

const EdlChannelField* edlFindChannelField(std::string_view text) {
  for (const EdlChannelField& f : kEdlChannelFields)
    if (text == f.text) return &f;
  return nullptr;
}

namespace {

constexpr size_t kFlushAt = 64 * 1024;
constexpr size_t kReelMax = sizeof(EDLLINE::reelBuf) - 1;
constexpr size_t kNameMax = sizeof(EDLLINE::nameTextBuf) - 1;
constexpr size_t kCommentMax = sizeof(EDLLINE::commentBuf) - 1;
constexpr size_t kClipNameMax = sizeof(EDLLINE::clipNameBuf) - 1;
constexpr const char* kDefaultTitle = "TCSPACE";

std::atomic<unsigned> tempSequence{0};

// What a later transition needs of the event last written on a channel.
struct LastEvent {
  std::string reelField;
  std::string name;
  unsigned srcOut;
  unsigned recOut;
};

struct CmxWriter {
  std::string path;
  std::string tempPath;
  QNHANDLE file = QN_INVALID_HANDLE;
  unsigned fps = 30;
  bool dropFrame = false;
  bool failed = false;
  unsigned eventNumber = 0;
  std::string out;  // text not yet written
  std::array<std::shared_ptr<const LastEvent>, TCS_MAX_CHANNELS> last;
};

std::string_view boundedText(const char* s, size_t max) {
  return s ? std::string_view(s, strnlen(s, max)) : std::string_view();
}

// A text for one line: control characters would break the line.
std::string lineSafe(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return r;
}

// The reel as the reel field can hold it: no blanks, at most 8 characters.
std::string reelField(std::string_view reel) {
  if (reel.empty()) return kEdlNoReel;
  std::string r(reel.substr(0, kEdlReelWidth));
  for (char& c : r)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) c = '_';
  return r;
}

bool writeAll(CmxWriter& w) {
  size_t pos = 0;
  while (!w.failed && pos < w.out.size()) {
    unsigned n = static_cast<unsigned>(std::min<size_t>(w.out.size() - pos, 1u << 30));
    unsigned done = 0;
    if (!qnOSWriteFile(w.file, w.out.data() + pos, n, &done, nullptr) || done != n) w.failed = true;
    pos += done;
  }
  w.out.clear();
  return !w.failed;
}

void emit(CmxWriter& w, std::string_view text) {
  w.out.append(text);
  w.out.push_back('\n');
}

void emitComment(CmxWriter& w, std::string_view prefix, std::string_view text) {
  std::string line(prefix);
  line += lineSafe(text);
  emit(w, line);
}

std::string timecode(const CmxWriter& w, unsigned frames) {
  return edlFramesToTimecode(std::min(frames, TCS_TC_MAX), w.fps, w.dropFrame);
}

void emitEventLine(CmxWriter& w, const std::string& reel, const char* channel,
                   const std::string& transition, const std::string& duration, unsigned srcIn,
                   unsigned srcOut, unsigned recIn, unsigned recOut) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%03u  %-8s %-5s %-4s %3s %s %s %s %s", w.eventNumber,
                reel.c_str(), channel, transition.c_str(), duration.c_str(),
                timecode(w, srcIn).c_str(), timecode(w, srcOut).c_str(), timecode(w, recIn).c_str(),
                timecode(w, recOut).c_str());
  emit(w, buf);
}

// The event that was last written on every channel of the masks, when it is
// the same one on all of them.
std::shared_ptr<const LastEvent> commonLast(const CmxWriter& w, const unsigned masks[3]) {
  std::shared_ptr<const LastEvent> found;
  bool any = false;
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot) {
    if (!(masks[slot / 32] >> (slot % 32) & 1)) continue;
    if (!w.last[slot] || (any && w.last[slot] != found)) return nullptr;
    found = w.last[slot];
    any = true;
  }
  return found;
}

// Sanity limits of the standard fields: effect code 0-999, length 0-999.
constexpr unsigned kFieldMax = 999;

// D for the dissolve, Wnnn for a wipe; a code past the field is written as
// a dissolve (its exact code goes into a comment).
std::string transitionField(unsigned effectType) {
  if (effectType == 0 || effectType > kFieldMax) return "D";
  char buf[8];
  std::snprintf(buf, sizeof buf, "W%03u", effectType);
  return buf;
}

// The comment lines of an event: names and comment as the options allow,
// then what the standard fields could not hold exactly.
void emitComments(CmxWriter& w, const EDLLINE& line, std::string_view name,
                  const LastEvent* outgoing) {
  bool isTransition = line.transition == 'W';
  std::string_view reel = boundedText(line.reel, kReelMax);
  std::string_view comment = boundedText(line.comment, kCommentMax);
  std::string_view shortName = boundedText(line.clipName, kClipNameMax);
  const EdlChannelField& channel = edlChannelFieldFor(line.videoMask, line.audioMask);
  std::string reelText = reelField(reel);
  bool withNames = !(line.optionWord & TCS_EDL_NO_CLIP_NAME);
  if (withNames) {
    if (isTransition) {
      if (outgoing && !outgoing->name.empty()) emitComment(w, kEdlFromClipName, outgoing->name);
      if (!name.empty()) emitComment(w, kEdlToClipName, name);
    } else if (!name.empty()) {
      emitComment(w, kEdlFromClipName, name);
    }
  }
  if (!comment.empty() && !(line.optionWord & TCS_EDL_NO_COMMENT))
    emitComment(w, kEdlComment, comment);
  if (withNames && !shortName.empty()) emitComment(w, kEdlTcsShortName, shortName);
  if (!reel.empty() && (reelText != reel || reelText == kEdlNoReel || reelText == kEdlBlackReel))
    emitComment(w, kEdlTcsReel, reel);
  if (channel.videoMask != line.videoMask || channel.audioMask != line.audioMask ||
      line.thirdMask != 0) {
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "V=0x%08X A=0x%08X", line.videoMask, line.audioMask);
    if (line.thirdMask != 0) std::snprintf(buf + n, sizeof buf - n, " T=0x%08X", line.thirdMask);
    emitComment(w, kEdlTcsChannels, buf);
  }
  // The effect fields that the standard fields do not carry exactly.
  bool exactEffect = isTransition ? line.effectType <= kFieldMax && line.effectDuration <= kFieldMax
                                  : line.effectType == 0 && line.effectDuration == 0;
  if (!exactEffect) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "TYPE=%u DURATION=%u", line.effectType, line.effectDuration);
    emitComment(w, kEdlTcsEffect, buf);
  }
}

void writeEvent(CmxWriter& w, const EDLLINE& line) {
  w.eventNumber = w.eventNumber % kEdlMaxEventNumber + 1;  // 999 wraps to 001

  std::string_view reel = boundedText(line.reel, kReelMax);
  std::string_view name = boundedText(line.nameText, kNameMax);
  const unsigned masks[3] = {line.videoMask, line.audioMask, line.thirdMask};
  const EdlChannelField& channel = edlChannelFieldFor(line.videoMask, line.audioMask);
  std::string reelText = reelField(reel);

  bool isTransition = line.transition == 'W';
  std::string transition = "C", duration;
  std::shared_ptr<const LastEvent> outgoing;
  if (isTransition) {
    transition = transitionField(line.effectType);
    char dur[8];
    std::snprintf(dur, sizeof dur, "%03u", std::min(line.effectDuration, kFieldMax));
    duration = dur;
    outgoing = commonLast(w, masks);
    if (outgoing && outgoing->recOut != line.recIn) outgoing = nullptr;
    // The outgoing side: the clip that ends here, or black.
    if (outgoing)
      emitEventLine(w, outgoing->reelField, channel.text, "C", "", outgoing->srcOut,
                    outgoing->srcOut, line.recIn, line.recIn);
    else
      emitEventLine(w, kEdlBlackReel, channel.text, "C", "", 0, 0, line.recIn, line.recIn);
  }
  emitEventLine(w, reelText, channel.text, transition, duration, line.srcIn, line.srcOut,
                line.recIn, line.recOut);

  emitComments(w, line, name, outgoing.get());

  auto last = std::make_shared<const LastEvent>(
      LastEvent{reelText, std::string(name), line.srcOut, line.recOut});
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
    if (masks[slot / 32] >> (slot % 32) & 1) w.last[slot] = last;
}

// Creates a file of a new name beside `path`.
QNHANDLE createTemp(const std::string& path, std::string& tempPath) {
  constexpr unsigned kCreateNew = 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath =
        path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(tempSequence.fetch_add(1));
    QNHANDLE h =
        qnOSCreateFile(tempPath.c_str(), QN_GENERIC_WRITE, 0, nullptr, kCreateNew, 0, nullptr);
    if (h != QN_INVALID_HANDLE) return h;
    if (!qnOSFileExists(tempPath.c_str())) break;  // not a name clash: give up
  }
  return QN_INVALID_HANDLE;
}

EDLHANDLE cmxOpen(const char* path, unsigned access, unsigned disposition,
                  const EDLOPTIONS* options) {
  if (!path || !*path || !(access & QN_GENERIC_WRITE) || disposition != QN_CREATE_ALWAYS)
    return nullptr;
  EDLOPTIONS defaults{};
  defaults.format = TCS_EDL_FORMAT_CMX3600;
  const EDLOPTIONS& opt = options ? *options : defaults;
  if (opt.format != 0 && opt.format != TCS_EDL_FORMAT_CMX3600) return nullptr;
  unsigned fps = opt.frameRate ? opt.frameRate : 30;
  if (fps > kEdlMaxFrameRate) return nullptr;

  auto w = std::make_unique<CmxWriter>();
  w->path = path;
  w->fps = fps;
  w->dropFrame = edlUsesDropFrame(fps, opt.dropFrame != 0);
  // The header is built before the file is made: a failed allocation then
  // leaves no temporary file behind.
  std::string title = lineSafe(boundedText(opt.title, sizeof opt.title));
  emit(*w, "TITLE: " + (title.empty() ? std::string(kDefaultTitle) : title));
  emit(*w, w->dropFrame ? "FCM: DROP FRAME" : "FCM: NON-DROP FRAME");
  emit(*w, "");
  w->file = createTemp(w->path, w->tempPath);
  if (w->file == QN_INVALID_HANDLE) return nullptr;
  return w.release();
}

unsigned cmxWriteLine(EDLHANDLE h, const EDLLINE* line) {
  if (!h) return 1;
  CmxWriter& w = *static_cast<CmxWriter*>(h);
  // A null line abandons the EDL: the close then discards it.
  if (!line) w.failed = true;
  if (w.failed) return 1;
  try {
    writeEvent(w, *line);
  } catch (...) {
    // A line cut short by a failed allocation must never reach the target.
    w.failed = true;
    throw;
  }
  if (w.out.size() >= kFlushAt) writeAll(w);
  return w.failed ? 1 : 0;
}

// Pushes the file's data to the disk. Handles of the POSIX file table are
// descriptors; a substituted table is trusted to persist what it writes.
bool syncFile(QNHANDLE h) {
  if (qnOSCurrentFileOps() != qnOSDefaultFileOps()) return true;
  return fsync(static_cast<int>(h)) == 0;
}

unsigned cmxClose(EDLHANDLE h) {
  if (!h) return 1;
  std::unique_ptr<CmxWriter> w(static_cast<CmxWriter*>(h));
  bool ok = writeAll(*w) && syncFile(w->file);
  ok = qnOSCloseFile(w->file) && ok;
  ok = ok && qnOSRenameFile(w->tempPath.c_str(), w->path.c_str()) == 0;
  if (!ok) {
    qnOSDeleteFile(w->tempPath.c_str());
    return 1;
  }
  return 0;
}

constexpr EDLWriterOps kCmx3600Writer = {cmxOpen, cmxWriteLine, cmxClose};

}  // namespace

const EDLWriterOps* edlDefaultWriterOps() { return &kCmx3600Writer; }
