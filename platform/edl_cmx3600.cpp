// The default EDL writer: CMX 3600 text, written to a temporary file beside
// the target and renamed over it when the EDL is closed, so that the target
// only ever holds a complete EDL.
#include "platform/edl_cmx3600.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// "V2" .. "V4" and "A" .. "A16" (index 0 is channel 1).
constexpr const char* kVideoFieldNames[kEdlVideoFields] = {"V", "V2", "V3", "V4"};
constexpr const char* kAudioFieldNames[kEdlAudioFields] = {"A",   "A2",  "A3",  "A4",  "A5",  "A6",
                                                           "A7",  "A8",  "A9",  "A10", "A11", "A12",
                                                           "A13", "A14", "A15", "A16"};

// One part of a channel field, between slashes.
EdlChannelParse parseChannelPart(std::string_view part, unsigned& video, unsigned& audio) {
  if (const EdlChannelField* f = edlFindChannelField(part)) {
    video |= f->videoMask;
    audio |= f->audioMask;
    return EdlChannelParse::Ok;
  }
  if (part.size() >= 2 && part.size() <= 3 && (part[0] == 'V' || part[0] == 'A') &&
      part[1] >= '1' && part[1] <= '9' &&
      (part.size() == 2 || (part[2] >= '0' && part[2] <= '9'))) {
    unsigned n = static_cast<unsigned>(part[1] - '0');
    if (part.size() == 3) n = n * 10 + static_cast<unsigned>(part[2] - '0');
    // Video past V4 and audio past A16 are channels of a larger system,
    // which the walk does not carry: skipped with a note.
    if (part[0] == 'V' && n > kEdlVideoFields) return EdlChannelParse::NoSlot;
    if (part[0] == 'A' && n > kEdlAudioFields) return EdlChannelParse::NoSlot;
    (part[0] == 'V' ? video : audio) |= 1u << (n - 1);
    return EdlChannelParse::Ok;
  }
  return part == "NONE" ? EdlChannelParse::NoSlot : EdlChannelParse::Malformed;
}

}  // namespace

EdlChannelParse edlParseChannel(std::string_view text, unsigned& videoMask, unsigned& audioMask) {
  unsigned video = 0, audio = 0;
  EdlChannelParse result = EdlChannelParse::Ok;
  while (true) {
    const size_t slash = text.find('/');
    const EdlChannelParse part = parseChannelPart(text.substr(0, slash), video, audio);
    if (part == EdlChannelParse::Malformed) return part;
    if (part == EdlChannelParse::NoSlot) result = part;
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  videoMask = video;
  audioMask = audio;
  return result;
}

EdlFieldSplit edlSplitChannels(unsigned videoMask, unsigned audioMask) {
  EdlFieldSplit s;
  auto add = [&s](const char* field, unsigned v, unsigned a) {
    s.fields[s.count] = field;
    s.video[s.count] = v;
    s.audio[s.count] = a;
    ++s.count;
  };
  unsigned v = videoMask, a = audioMask;
  // The combined fields of V1 with A1 and A2, widest first.
  for (const EdlChannelField& f : kEdlChannelFields) {
    const bool combined = (f.videoMask && f.audioMask) || f.audioMask == 3;
    if (!combined) continue;
    if ((f.videoMask & ~v) == 0 && (f.audioMask & ~a) == 0) {
      add(f.text, f.videoMask, f.audioMask);
      v &= ~f.videoMask;
      a &= ~f.audioMask;
    }
  }
  for (unsigned k = 0; k < kEdlVideoFields; ++k)
    if (v >> k & 1) add(kVideoFieldNames[k], 1u << k, 0);
  for (unsigned k = 0; k < kEdlAudioFields; ++k)
    if (a >> k & 1) add(kAudioFieldNames[k], 0, 1u << k);
  s.restVideo = v & ~((1u << kEdlVideoFields) - 1);
  s.restAudio = a & ~((1u << kEdlAudioFields) - 1);
  return s;
}

namespace {

constexpr size_t kFlushAt = 64 * 1024;
constexpr size_t kReelMax = sizeof(EDLLINE::reelBuf) - 1;
constexpr size_t kNameMax = sizeof(EDLLINE::nameTextBuf) - 1;
constexpr size_t kCommentMax = sizeof(EDLLINE::commentBuf) - 1;
constexpr size_t kClipNameMax = sizeof(EDLLINE::clipNameBuf) - 1;
constexpr size_t kExtraMax = sizeof(EDLLINE::extraTextBuf) - 1;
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
  unsigned reelWidth = kEdlReelWidth;
  unsigned videoTrack = 0;  // 0: every channel; n: video n only, as V
  unsigned timecodeLimit = 0;
  unsigned eventNumber = 0;
  std::string out;  // text not yet written
  std::array<std::shared_ptr<const LastEvent>, TCS_MAX_CHANNELS> last;
};

std::string_view boundedText(const char* s, size_t max) {
  return s ? std::string_view(s, strnlen(s, max)) : std::string_view();
}

std::string_view trimRight(std::string_view s) {
  size_t i = s.find_last_not_of(" \t");
  return s.substr(0, i == std::string_view::npos ? 0 : i + 1);
}

// A text for one line: control characters would break the line, and
// trailing blanks are dropped.
std::string lineSafe(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return std::string(trimRight(r));
}

// The reel as the reel field can hold it: no blanks, at most `width`
// characters.
std::string reelField(std::string_view reel, size_t width) {
  if (reel.empty()) return kEdlNoReel;
  std::string r(reel.substr(0, width));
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
  emit(w, trimRight(line));
}

// Appends `text` and blanks up to `width` characters, then one blank.
void putField(std::string& s, std::string_view text, size_t width) {
  s.append(text);
  if (text.size() < width) s.append(width - text.size(), ' ');
  s.push_back(' ');
}

void putNumber(std::string& s, unsigned v, unsigned digits) {
  char buf[16];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  const size_t n = static_cast<size_t>(end - buf);
  if (n < digits) s.append(digits - n, '0');
  s.append(buf, n);
}

void putTimecode(std::string& s, const CmxWriter& w, unsigned frames) {
  char buf[32];
  s.append(buf, edlFormatTimecode(buf, frames, w.fps, w.dropFrame));
}

// "NNN  REEL____ CHAN_ TRAN DUR SRC-IN SRC-OUT REC-IN REC-OUT"; `duration`
// is written for a transition (3 digits), left blank for a cut.
void emitEventLine(CmxWriter& w, std::string_view reel, std::string_view channel,
                   std::string_view transition, bool withDuration, unsigned duration,
                   unsigned srcIn, unsigned srcOut, unsigned recIn, unsigned recOut) {
  std::string& s = w.out;
  putNumber(s, w.eventNumber, 3);
  s.append("  ");
  putField(s, reel, w.reelWidth);
  putField(s, channel, 5);
  putField(s, transition, 4);
  if (withDuration)
    putNumber(s, duration, 3);
  else
    s.append("   ");
  s.push_back(' ');
  for (unsigned tc : {srcIn, srcOut, recIn}) {
    putTimecode(s, w, tc);
    s.push_back(' ');
  }
  putTimecode(s, w, recOut);
  s.push_back('\n');
}

// "M2   REEL____       047.6                01:00:00:00"
void emitSpeedLine(CmxWriter& w, std::string_view reel, int tenths, unsigned tc) {
  std::string& s = w.out;
  s.append("M2   ");
  putField(s, reel, w.reelWidth);
  s.append(tenths < 0 ? "     -" : "      ");
  const unsigned magnitude =
      static_cast<unsigned>(tenths < 0 ? -static_cast<int64_t>(tenths) : tenths);
  putNumber(s, magnitude / 10, 3);
  s.push_back('.');
  putNumber(s, magnitude % 10, 1);
  s.append("                ");
  putTimecode(s, w, tc);
  s.push_back('\n');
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
  std::string s = "W";
  putNumber(s, effectType, 3);
  return s;
}

// A transition is written when the line says so, and for any wipe code of
// the field with a length, named or not.
bool hasTransition(const EDLLINE& line) {
  return line.transition == 'W' ||
         (line.effectDuration != 0 && line.effectType >= 1 && line.effectType <= kFieldMax);
}

// The kept lines of the line record: the key's reel line first when there
// is a key, then lines before the event ("SPLIT:") and after it.
struct KeptLines {
  std::string_view keyReel;
  std::string_view reel;  // the whole reel, when the reel buffer cut it
  std::vector<std::string_view> before, after;
};

// A text of the line: the whole one when the line gives it beside the
// buffer (EDLLINE.longTexts), else what the buffer holds.
std::string_view lineText(const EDLLINE& line, const char* EDLLONGTEXTS::*whole, const char* buffer,
                          size_t max) {
  if (line.longTexts && line.longTexts->*whole) return line.longTexts->*whole;
  return boundedText(buffer, max);
}

KeptLines keptLines(const EDLLINE& line) {
  KeptLines k;
  std::string_view text = lineText(line, &EDLLONGTEXTS::extraText, line.extraText, kExtraMax);
  // A buffer filled to the end may hold a line cut short: it is left out.
  if (text.size() == kExtraMax && text.back() != '\n') text = text.substr(0, text.rfind('\n') + 1);
  bool keyReel = line.keyKind != 0, reel = line.longReel != 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view l = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (keyReel) {
      k.keyReel = l;
      keyReel = false;
    } else if (reel) {
      k.reel = l;
      reel = false;
    } else if (!l.empty()) {
      (l.substr(0, 6) == "SPLIT:" ? k.before : k.after).push_back(l);
    }
  }
  return k;
}

// One field's event of a line.
struct FieldEvent {
  std::string_view channel;
  unsigned named[2];  // the channels the field's text names
  unsigned masks[3];  // the channels the event carries
  bool first;         // the first field of its line
};

std::string hexWord(unsigned v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) s.push_back(digits[v >> shift & 0xF]);
  return s;
}

// The comment lines of an event: names and comment as the options allow,
// then what the standard fields could not hold exactly.
// The clip's reel: the whole one when the line record's buffer cut it.
std::string_view lineReel(const EDLLINE& line, const KeptLines& kept) {
  if (line.longTexts && line.longTexts->reel) return line.longTexts->reel;
  return line.longReel && !kept.reel.empty() ? kept.reel : boundedText(line.reel, kReelMax);
}

void emitComments(CmxWriter& w, const EDLLINE& line, const FieldEvent& f, std::string_view name,
                  const LastEvent* outgoing, bool isTransition, const KeptLines& kept) {
  std::string_view reel = lineReel(line, kept);
  std::string_view comment = lineText(line, &EDLLONGTEXTS::comment, line.comment, kCommentMax);
  std::string_view shortName = lineText(line, &EDLLONGTEXTS::clipName, line.clipName, kClipNameMax);
  const std::string reelText = reelField(reel, w.reelWidth);
  bool withNames = !(line.optionWord & TCS_EDL_NO_CLIP_NAME);
  if (withNames) {
    if (isTransition) {
      // From black, readers take FROM CLIP NAME for the incoming clip.
      if (outgoing && !outgoing->name.empty() && outgoing->reelField != kEdlBlackReel)
        emitComment(w, kEdlFromClipName, outgoing->name);
      if (!name.empty()) emitComment(w, kEdlToClipName, name);
    } else if (!name.empty()) {
      emitComment(w, kEdlFromClipName, name);
    }
  }
  // One comment line per line of the comment; the reader joins them.
  if (!comment.empty() && !(line.optionWord & TCS_EDL_NO_COMMENT))
    for (std::string_view rest = comment;;) {
      const size_t end = rest.find('\n');
      emitComment(w, kEdlComment, rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  if (withNames && !shortName.empty()) emitComment(w, kEdlTcsShortName, shortName);
  // Black ("BL") reads back as black: only a cut or odd reel needs the comment.
  if (!reel.empty() && (reelText != reel || reelText == kEdlNoReel))
    emitComment(w, kEdlTcsReel, reel);
  if (line.keyKind && reelField(kept.keyReel, w.reelWidth) != kept.keyReel && !kept.keyReel.empty())
    emitComment(w, kEdlTcsKeyReel, kept.keyReel);
  if (f.masks[0] != f.named[0] || f.masks[1] != f.named[1] || f.masks[2] != 0) {
    std::string v = "V=" + hexWord(f.masks[0]) + " A=" + hexWord(f.masks[1]);
    if (f.masks[2] != 0) v += " T=" + hexWord(f.masks[2]);
    emitComment(w, kEdlTcsChannels, v);
  }
  // A clip whose own source points differ from the list's (a speed change,
  // no source timecode) and that lost its head: its own source in, so that
  // this reader lays it exactly as it was.
  if (line.hasListSource && line.srcIn != line.listSrcIn)
    emitComment(w, kEdlTcsSourceIn, std::to_string(line.srcIn));
  // The effect fields that the standard fields do not carry exactly.
  bool exactEffect = isTransition ? line.effectType <= kFieldMax && line.effectDuration <= kFieldMax
                                  : line.effectType == 0 && line.effectDuration == 0;
  if (!exactEffect)
    emitComment(w, kEdlTcsEffect,
                "TYPE=" + std::to_string(line.effectType) +
                    " DURATION=" + std::to_string(line.effectDuration));
  for (std::string_view l : kept.after) emit(w, lineSafe(l));
}

// The event number of a field's event: the list's own number while the
// numbers still rise, else the next one (999 wraps to 001).
unsigned nextEventNumber(const CmxWriter& w, const EDLLINE& line, bool first) {
  if (first && line.eventNumber > w.eventNumber && line.eventNumber <= kEdlMaxEventNumber)
    return line.eventNumber;
  return w.eventNumber % kEdlMaxEventNumber + 1;
}

void writeFieldEvent(CmxWriter& w, const EDLLINE& line, const FieldEvent& f,
                     const KeptLines& kept) {
  w.eventNumber = nextEventNumber(w, line, f.first);
  std::string_view reel = lineReel(line, kept);
  std::string_view name =
      trimRight(lineText(line, &EDLLONGTEXTS::nameText, line.nameText, kNameMax));
  const std::string reelText = reelField(reel, w.reelWidth);
  const unsigned srcIn = line.hasListSource ? line.listSrcIn : line.srcIn;
  const unsigned srcOut = line.hasListSource ? line.listSrcOut : line.srcOut;

  for (std::string_view l : kept.before) emit(w, lineSafe(l));
  const bool isTransition = hasTransition(line);
  std::shared_ptr<const LastEvent> outgoing;
  if (isTransition) {
    outgoing = commonLast(w, f.masks);
    if (outgoing && outgoing->recOut != line.recIn) outgoing = nullptr;
    // The outgoing side: the clip that ends here, or black.
    if (outgoing)
      emitEventLine(w, outgoing->reelField, f.channel, "C", false, 0, outgoing->srcOut,
                    outgoing->srcOut, line.recIn, line.recIn);
    else
      emitEventLine(w, kEdlBlackReel, f.channel, "C", false, 0, 0, 0, line.recIn, line.recIn);
    emitEventLine(w, reelText, f.channel, transitionField(line.effectType), true,
                  std::min(line.effectDuration, kFieldMax), srcIn, srcOut, line.recIn, line.recOut);
  } else {
    emitEventLine(w, reelText, f.channel, line.keyKind ? "KB" : "C", false, 0, srcIn, srcOut,
                  line.recIn, line.recOut);
  }
  if (line.speedRate) emitSpeedLine(w, reelText, line.speedTenths, line.speedTc);
  if (line.keyKind) {
    const unsigned length = line.recOut - line.recIn;
    emitEventLine(w, reelField(kept.keyReel, w.reelWidth), f.channel,
                  line.keyKind == 'O' ? "KO" : "K", true, std::min(line.keyDuration, kFieldMax),
                  line.keySrcIn, line.keySrcIn + length, line.recIn, line.recOut);
  }
  emitComments(w, line, f, name, outgoing.get(), isTransition, kept);

  auto last = std::make_shared<const LastEvent>(
      LastEvent{reelText, std::string(name), srcOut, line.recOut});
  for (unsigned slot = 0; slot < TCS_MAX_CHANNELS; ++slot)
    if (f.masks[slot / 32] >> (slot % 32) & 1) w.last[slot] = last;
}

// Whether two-digit hours show every frame of a line at the list's rate,
// each frame as it is: record, source, list source, key source and the
// "M2" line's entry frame.
bool fitsTimecodes(const CmxWriter& w, const EDLLINE& line) {
  const uint64_t length = line.recOut - line.recIn;
  const uint64_t keyOut = line.keyKind ? line.keySrcIn + length : 0;
  const uint64_t frames[] = {line.recIn,
                             line.recOut,
                             line.srcIn,
                             line.srcOut,
                             line.hasListSource ? line.listSrcIn : 0,
                             line.hasListSource ? line.listSrcOut : 0,
                             line.keyKind ? line.keySrcIn : 0,
                             keyOut,
                             line.speedRate ? line.speedTc : 0};
  for (uint64_t f : frames)
    if (f >= w.timecodeLimit) return false;
  return true;
}

void writeEvent(CmxWriter& w, const EDLLINE& line) {
  unsigned video = line.videoMask;
  if (w.videoTrack != 0) {
    // Another video track's event without audio belongs to another list.
    video = video >> (w.videoTrack - 1) & 1;
    if (video == 0 && line.audioMask == 0 && line.thirdMask == 0) return;
  }
  const EdlFieldSplit split = edlSplitChannels(video, line.audioMask);
  const KeptLines kept = keptLines(line);
  for (size_t i = 0; i < split.count; ++i) {
    FieldEvent f{split.fields[i],
                 {split.video[i], split.audio[i]},
                 {split.video[i], split.audio[i], 0},
                 i == 0};
    if (i == 0) {
      // Channels no field names ride with the first event, in a comment.
      f.masks[0] |= split.restVideo;
      f.masks[1] |= split.restAudio;
      f.masks[2] = line.thirdMask;
    }
    writeFieldEvent(w, line, f, kept);
  }
  if (split.count == 0) {
    // No channel has a field: a "V" event whose comment names the channels.
    FieldEvent f{"V", {1, 0}, {split.restVideo, split.restAudio, line.thirdMask}, true};
    writeFieldEvent(w, line, f, kept);
  }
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
  w->timecodeLimit = edlTimecodeLimit(fps, w->dropFrame);
  if (opt.reelWidth != 0) {
    const unsigned* widths = std::begin(kEdlReelWidths);
    if (std::find(widths, std::end(kEdlReelWidths), opt.reelWidth) == std::end(kEdlReelWidths))
      return nullptr;
    w->reelWidth = opt.reelWidth;
  }
  if (opt.videoTrack > kEdlVideoFields) return nullptr;
  w->videoTrack = opt.videoTrack;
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
  // A frame past two-digit hours cannot be written: the EDL is abandoned.
  if (!fitsTimecodes(w, *line)) w.failed = true;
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
