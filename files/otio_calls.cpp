// tcsWriteOtio and tcsReadOtio: the options, the files and the reports
// around the .otio mapping of otio_writer.cpp and otio_reader.cpp.
//
// Writes stream the text into a new file beside the target as it is made,
// flush it to the disk and rename it over the target, so the target holds
// the old file or the whole new one. Reads take the whole file and
// check all of it before the space changes.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "files/otio_format.h"
#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "tcspace.h"

namespace {

// ": No such file or directory (error 2)": the system's reason for a failed
// file call, and its code.
std::string reasonOf(unsigned code) {
  return ": " + std::error_code(static_cast<int>(code), std::generic_category()).message() +
         " (error " + std::to_string(code) + ")";
}

constexpr unsigned kReadChunk = 64 * 1024;
constexpr unsigned kWriteChunk = 1u << 20;
constexpr unsigned kCreateNew = 1;  // disposition: fail when the file exists
constexpr int kTempAttempts = 100;
constexpr size_t kMaxNotes = 100;  // notes reported one by one

std::atomic<unsigned> tempSequence{0};

unsigned fail(unsigned code) {
  ReportError(code);
  return code;
}

unsigned failAt(const char* path, unsigned code, const std::string& message) {
  ErrOut("TCSpace: %s: %s", path, message.c_str());
  return code;
}

// A nonzero code even when the platform gives none.
unsigned platformError() {
  unsigned e = qnOSGetLastError();
  return e ? e : TCSERR_BAD_PARAMETER;
}

bool checkOptions(const TCSOTIOOPTIONS* options, OtioRate& rate, std::string& error) {
  if (!otioRateOf(options, rate, error)) return false;
  if (options && std::memchr(options->name, 0, sizeof options->name) == nullptr) {
    error = "timeline name not terminated";
    return false;
  }
  return true;
}

// ---- Reading ------------------------------------------------------------------

// Reads the whole regular file through the platform's file calls. On
// failure returns false with the code and the message to report.
bool readWholeFile(const char* path, std::string& text, unsigned& code, std::string& message) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    code = TCSERR_BAD_PARAMETER;
    message = "not a regular file";
    return false;
  }
  QNHANDLE h = qnOSCreateFile(path, QN_GENERIC_READ, QN_FILE_SHARE_READ, nullptr, QN_OPEN_EXISTING,
                              0, nullptr);
  if (h == QN_INVALID_HANDLE) {
    code = platformError();
    message = "cannot open the file" + reasonOf(code);
    return false;
  }
  struct Closer {
    QNHANDLE h;
    ~Closer() { qnOSCloseFile(h); }
  } closer{h};
  unsigned high = 0;
  const unsigned low = qnOSGetFileSize(h, &high);
  if (low == 0xFFFFFFFFu) {  // a failure, or a size far past the limit
    code = platformError();
    message = "cannot read the file" + reasonOf(code);
    return false;
  }
  auto tooLarge = [&](uint64_t size) {
    if (size <= TCS_READ_LIMIT_BYTES) return false;
    code = TCSERR_BAD_PARAMETER;
    message = "file larger than " + std::to_string(TCS_READ_LIMIT_BYTES) + " bytes";
    return true;
  };
  if (tooLarge((uint64_t{high} << 32) | low)) return false;
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    unsigned done = 0;
    if (!qnOSReadFile(h, chunk.data(), kReadChunk, &done, nullptr)) {
      code = platformError();
      message = "cannot read the file" + reasonOf(code);
      return false;
    }
    if (done == 0) break;
    text.append(chunk, 0, done);
    if (tooLarge(text.size())) return false;  // the file grew while read
  }
  return true;
}

CClip clipOf(const OtioClip& c) {
  CClip clip;
  clip.ClearClip();
  clip.id = c.id;
  clip.start = c.start;
  clip.length = c.length;
  clip.srcIn = c.srcIn;
  clip.srcOut = c.srcIn + c.length;
  clip.srcFirst = c.srcFirst;
  clip.srcLast = c.srcLast;
  clip.videoMask = c.videoMask;
  clip.audioMask = c.audioMask;
  if (!c.name.empty()) clip.SetName(c.name.c_str());
  if (!c.clipName.empty()) clip.SetClipName(c.clipName.c_str());
  if (!c.comment.empty()) clip.SetComment(c.comment.c_str());
  if (!c.reel.empty()) clip.SetReel(c.reel.c_str());
  clip.edlEvent = c.event;
  clip.edlLength = c.listLength;
  if (c.listLength) {
    clip.edlSrcIn = c.listSrcIn;
    clip.edlSrcOut = c.listSrcOut;
    clip.edlSrcBase = c.listBase;
    clip.edlSpeed = c.speedTenths;
    clip.edlSpeedRate = c.speedRate;
    clip.edlSpeedTc = c.speedTc;
  }
  clip.edlKey = c.key;
  clip.edlKeyDuration = c.keyDuration;
  clip.edlKeySrcIn = c.keySrcIn;
  if (c.key && !c.keyReel.empty()) clip.SetEdlKeyReel(c.keyReel.c_str());
  if (!c.kept.empty()) clip.SetEdlKept(c.kept.c_str());
  if (!c.markers.empty()) clip.SetMarkers(c.markers.c_str());
  if (c.transition) {
    std::string name = c.effectName;
    clip.SetEffect(c.effectType, name.empty() ? nullptr : name.data(), c.effectDuration);
  } else {
    // A transition that plays as a cut: its fields without a name.
    clip.effectType = c.effectType;
    clip.effectDuration = c.effectDuration;
  }
  return clip;
}

// One report per note, up to a bound; then one for the rest.
void reportNotes(const char* path, const std::vector<std::string>& notes) {
  const size_t shown = std::min(notes.size(), kMaxNotes);
  for (size_t i = 0; i < shown; ++i) ErrOut("TCSpace: %s: note: %s", path, notes[i].c_str());
  if (notes.size() > shown)
    ErrOut("TCSpace: %s: note: %zu more notes not shown", path, notes.size() - shown);
}

// What the timeline said of itself, for the caller.
void fillInfo(TCSLISTINFO& info, const OtioReadResult& result, const OtioRate& asked) {
  OtioRate rate = result.rate;
  // A file of ours says whether its timecode drops frames; else the asked
  // rate's counting stands (29.97 drop-frame or not).
  rate.dropFrame = result.hasDropFrame ? result.dropFrame : asked.dropFrame;
  const unsigned nominal = static_cast<unsigned>(std::lround(rate.fps()));
  rate.dropFrame = rate.dropFrame && (nominal == 30 || nominal == 60);
  info.frameRate = nominal;
  info.dropFrame = rate.dropFrame ? 1 : 0;
  info.otioRate = otioRateCode(rate);
  if (info.otioRate == TCS_OTIO_RATE_CUSTOM && rate.dropFrame)
    info.otioRate = otioRateCode(OtioRate{rate.num, rate.den, false});
  info.rateNumerator = rate.num;
  info.rateDenominator = rate.den;
  if (result.hasName) info.flags |= TCS_LIST_HAS_TITLE;
  if (result.hasDropFrame) info.flags |= TCS_LIST_HAS_FCM;
  if (result.rateOfFile) info.flags |= TCS_LIST_HAS_RATE;
  const size_t n = std::min(result.name.size(), sizeof info.title - 1);
  std::memcpy(info.title, result.name.data(), n);
  info.title[n] = '\0';
}

unsigned readOtio(CTimeCodeSpace* space, const char* path, const TCSOTIOOPTIONS* options,
                  TCSLISTINFO* info) {
  OtioRate rate;
  std::string error;
  if (!checkOptions(options, rate, error)) return failAt(path, TCSERR_BAD_PARAMETER, error);
  std::string text;
  unsigned code = 0;
  if (!readWholeFile(path, text, code, error)) return failAt(path, code, error);
  OtioReadResult result;
  const unsigned start = options ? options->startFrame : 0;
  const bool strict = options && (options->flags & TCS_OTIO_STRICT);
  const bool fileRate = options && (options->flags & TCS_OTIO_FILE_RATE);
  if (!otioParseTimeline(text, rate, start, strict, result, error, fileRate))
    return failAt(path, TCSERR_BAD_PARAMETER, error);
  for (const OtioClip& c : result.clips) {
    CClip clip = clipOf(c);
    tcsAddClip(space, &clip, c.slot);
  }
  reportNotes(path, result.notes);
  if (info) fillInfo(*info, result, rate);
  return 0;
}

// ---- Writing ------------------------------------------------------------------

// Creates a file of a new name beside `path`; on failure the platform's
// code of the failed create in `error`.
QNHANDLE createTemp(const std::string& path, std::string& tempPath, unsigned& error) {
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    tempPath =
        path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(tempSequence.fetch_add(1));
    QNHANDLE h =
        qnOSCreateFile(tempPath.c_str(), QN_GENERIC_WRITE, 0, nullptr, kCreateNew, 0, nullptr);
    if (h != QN_INVALID_HANDLE) return h;
    error = platformError();
    if (!qnOSFileExists(tempPath.c_str())) break;  // not a name clash: give up
  }
  return QN_INVALID_HANDLE;
}

// Writes the text into the temporary file as it is made; the first failed
// write is kept, and later blocks are dropped.
class FileSink : public OtioSink {
 public:
  explicit FileSink(QNHANDLE h) : h_(h) {}
  void Write(const char* data, size_t size) override {
    while (code_ == 0 && size > 0) {
      const unsigned n = static_cast<unsigned>(std::min<size_t>(size, kWriteChunk));
      unsigned done = 0;
      if (!qnOSWriteFile(h_, data, n, &done, nullptr) || done == 0) {
        code_ = platformError();
        return;
      }
      data += done;
      size -= done;
    }
  }
  unsigned code() const { return code_; }

 private:
  QNHANDLE h_;
  unsigned code_ = 0;
};

// Pushes the file's data to the disk. Handles of the POSIX file table are
// descriptors; a substituted table is trusted to persist what it writes.
bool syncFile(QNHANDLE h) {
  if (qnOSCurrentFileOps() != qnOSDefaultFileOps()) return true;
  return fsync(static_cast<int>(h)) == 0;
}

// Replaces `path` by a file holding the text of `plan`, written as it is
// made; on failure the platform's code, and the old file stays.
unsigned replaceFile(const char* path, const OtioPlan& plan, const OtioWriteSettings& settings) {
  std::string tempPath;
  unsigned code = 0;
  QNHANDLE h = createTemp(path, tempPath, code);
  if (h == QN_INVALID_HANDLE) return code;
  FileSink sink(h);
  try {
    otioWriteTimeline(plan, settings, sink);
  } catch (...) {
    // A failed allocation part way leaves no file behind.
    qnOSCloseFile(h);
    qnOSDeleteFile(tempPath.c_str());
    throw;
  }
  code = sink.code();
  bool ok = code == 0;
  if (ok && !syncFile(h)) {
    ok = false;
    code = platformError();
  }
  if (!qnOSCloseFile(h) && ok) {
    ok = false;
    code = platformError();
  }
  if (ok && qnOSRenameFile(tempPath.c_str(), path) != 0) {
    ok = false;
    code = platformError();
  }
  if (!ok) qnOSDeleteFile(tempPath.c_str());
  return code;
}

// The space is frozen while the timeline is read and written: edits on
// other threads wait, searches go on, and the file shows one state of the
// timeline. The lock is not held for any of it.
unsigned writeOtio(CTimeCodeSpace* space, const char* path, const TCSOTIOOPTIONS* options) {
  OtioWriteSettings settings;
  std::string error;
  if (!checkOptions(options, settings.rate, error))
    return failAt(path, TCSERR_BAD_PARAMETER, error);
  if (options) {
    settings.startFrame = options->startFrame;
    settings.startAtFirst = (options->flags & TCS_OTIO_START_AT_FIRST) != 0;
    settings.masks[0] = options->videoMask;
    settings.masks[1] = options->audioMask;
    settings.masks[2] = options->thirdMask;
    if (options->name[0]) settings.name = options->name;
  }
  SpaceFreeze freeze(space);
  OtioPlan plan;
  if (!otioPlanTimeline(*space, settings, plan, error))
    return failAt(path, TCSERR_BAD_PARAMETER, error);
  if (unsigned code = replaceFile(path, plan, settings))
    return failAt(path, code, "cannot write the file" + reasonOf(code));
  return 0;
}

}  // namespace

extern "C" TCS_API unsigned tcsWriteOtio(CTimeCodeSpace* space, const char* path,
                                         const TCSOTIOOPTIONS* options) {
  return CallBoundary("tcsWriteOtio", space, [&]() -> unsigned {
    if (!space) return fail(TCSERR_INVALID_HANDLE);
    if (!path || !*path) return fail(TCSERR_BAD_PARAMETER);
    return writeOtio(space, path, options);
  });
}

extern "C" TCS_API unsigned tcsReadOtio(CTimeCodeSpace* space, const char* path,
                                        const TCSOTIOOPTIONS* options) {
  return tcsReadOtioEx(space, path, options, nullptr);
}

extern "C" TCS_API unsigned tcsReadOtioEx(CTimeCodeSpace* space, const char* path,
                                          const TCSOTIOOPTIONS* options, TCSLISTINFO* info) {
  if (info) std::memset(info, 0, sizeof *info);
  return CallBoundary("tcsReadOtio", space, [&]() -> unsigned {
    if (!space) return fail(TCSERR_INVALID_HANDLE);
    if (!path || !*path) return fail(TCSERR_BAD_PARAMETER);
    return readOtio(space, path, options, info);
  });
}
