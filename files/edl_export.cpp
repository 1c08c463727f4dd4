// Writing a space's timeline as an EDL: the clip walk, one line per clip
// event, through the platform's EDL writer.
//
// The writer builds the new file beside the target and moves it over the
// target only when the whole EDL was written, so an export that fails at
// any point leaves the old file as it was; nothing is deleted beforehand.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/walk_in_order.h"
#include "files/clip_markers.h"
#include "platform/edl_cmx3600.h"
#include "platform/edl_timecode.h"
#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "tcspace.h"

namespace {

constexpr unsigned kExportFailed = 0xFFFFFFFFu;
constexpr unsigned kLineConst = 65520;

// The options a null options pointer stands for.
EDLOPTIONS defaultOptions() {
  EDLOPTIONS o;
  std::memset(&o, 0, sizeof o);
  o.format = TCS_EDL_FORMAT_CMX3600;
  return o;
}

// A line record with every byte zero and its pointers on its own buffers.
std::unique_ptr<EDLLINE> newLineRecord(unsigned optionWord) {
  auto line = std::make_unique<EDLLINE>();
  std::memset(line.get(), 0, sizeof(EDLLINE));
  line->clipName = line->clipNameBuf;
  line->nameText = line->nameTextBuf;
  line->comment = line->commentBuf;
  line->reel = line->reelBuf;
  line->extraText = line->extraTextBuf;
  line->lineConst = kLineConst;
  line->optionWord = optionWord;
  return line;
}

// The walk's cursor from frame 0 with no limit: every byte zero but the
// command, the query and the open out point.
TCSMODE walkCursor() {
  TCSMODE m;
  std::memset(&m, 0, sizeof m);
  m.command = TCS_CMD_GET;
  m.queryCode = TCS_QUERY_NEXT;
  m.outPoint = 0xFFFFFFFFu;
  return m;
}

// The whole texts of the line being written, for those its buffers cut.
struct LongTexts {
  EDLLONGTEXTS whole{};
  std::string extra;  // the kept lines, whole
};

// Copies `text` into a line buffer of `size` bytes; a text the buffer
// cannot hold whole is also given whole in `whole` (and the line points to
// the long texts).
void putText(EDLLINE& line, LongTexts& texts, char* buffer, size_t size, const char* text,
             const char* EDLLONGTEXTS::*whole) {
  const size_t n = text ? strnlen(text, size) : 0;
  if (n) std::memcpy(buffer, text, std::min(n, size - 1));
  buffer[std::min(n, size - 1)] = '\0';
  if (n < size) return;
  texts.whole.*whole = text;
  line.longTexts = &texts.whole;
}

// The list's timecode counting, for the "* LOC:" lines of markers.
struct ListTiming {
  unsigned fps = 30;
  bool dropFrame = false;
};

ListTiming listTiming(const EDLOPTIONS& opts) {
  const unsigned fps = opts.frameRate ? opts.frameRate : 30;
  return {fps, edlUsesDropFrame(fps, opts.dropFrame != 0)};
}

// "* LOC: 01:00:45:12 YELLOW  DD509_0010" for each marker the clip still
// shows, at its record frame on the event that starts at `recIn`.
void appendLocators(std::string& extra, const CClip& clip, unsigned recIn,
                    const ListTiming& timing) {
  for (const ClipMarker& m : shownClipMarkers(clip)) {
    const unsigned rec = recIn + (m.frame - clip.srcIn);
    std::string colour = m.colour;
    if (!colour.empty() && colour.size() < 7) colour.resize(7, ' ');
    extra.append("* LOC: ")
        .append(edlFramesToTimecode(std::min(rec, TCS_TC_MAX), timing.fps, timing.dropFrame))
        .append(" ")
        .append(colour.empty() ? "" : colour + " ")
        .append(m.text)
        .push_back('\n');
  }
}

// What the clip kept of the list it was read from, resolved for its
// present cut: source points, speed, key, kept lines and markers.
void fillListFields(EDLLINE& line, const CClip& clip, LongTexts& texts, const ListTiming& timing) {
  line.eventNumber = clip.edlEvent;
  line.hasListSource = clip.edlLength != 0;
  clip.GetListSource(&line.listSrcIn, &line.listSrcOut, &line.speedTc);
  line.speedTenths = clip.edlSpeed;
  line.speedRate = clip.edlSpeedRate;
  line.keyKind = clip.edlKey;
  line.keyDuration = clip.edlKeyDuration;
  line.keySrcIn = clip.edlKeySrcIn + (clip.edlLength ? clip.srcIn - clip.edlSrcBase : 0);
  std::string& extra = texts.extra;
  extra.clear();
  if (clip.edlKey) extra.append(clip.edlKeyReel ? clip.edlKeyReel : "").push_back('\n');
  line.longReel = clip.reel && std::strlen(clip.reel) >= sizeof line.reelBuf;
  if (line.longReel) extra.append(clip.reel).push_back('\n');
  // Markers first: editing systems write "* LOC:" right after the names.
  if (clip.markers) appendLocators(extra, clip, line.recIn, timing);
  if (clip.edlKept) extra.append(clip.edlKept);
  putText(line, texts, line.extraTextBuf, sizeof line.extraTextBuf, extra.c_str(),
          &EDLLONGTEXTS::extraText);
}

// Describes the event of a walk step; `clip` is the clip it returned.
void fillLine(EDLLINE& line, const TCSMODE& step, const CClip& clip, LongTexts& texts,
              const ListTiming& timing) {
  line.srcIn = step.inPoint;
  line.srcOut = step.outPoint;
  line.recIn = step.position;
  line.recOut = step.position + step.outPoint - step.inPoint;
  line.videoMask = step.videoMask;
  line.audioMask = step.audioMask;
  line.thirdMask = step.thirdMask;
  texts.whole = EDLLONGTEXTS{};
  line.longTexts = nullptr;
  putText(line, texts, line.nameTextBuf, sizeof line.nameTextBuf, clip.nameText,
          &EDLLONGTEXTS::nameText);
  putText(line, texts, line.reelBuf, sizeof line.reelBuf, clip.reel, &EDLLONGTEXTS::reel);
  putText(line, texts, line.clipNameBuf, sizeof line.clipNameBuf, clip.clipName,
          &EDLLONGTEXTS::clipName);
  putText(line, texts, line.commentBuf, sizeof line.commentBuf, clip.comment,
          &EDLLONGTEXTS::comment);
  line.effectType = clip.effectType;
  line.effectDuration = clip.effectDuration;
  // The letter follows the name, not the code: a named dissolve is a "W".
  line.transition = clip.effectName[0] ? 'W' : 'C';
  fillListFields(line, clip, texts, timing);
}

// Whether every frame the writer would show of `c` lies below `limit`, the
// first frame that needs three digits of hours: record and source points,
// the list's source points, the key's source points and the "M2" line's
// entry frame, each as it is (no frame is written as another). A walk
// event shows part of a clip, so the clip's own points bound its events'.
bool clipFitsTimecodes(const CClip& c, uint64_t limit) {
  unsigned listIn = 0, listOut = 0, speedTc = 0;
  c.GetListSource(&listIn, &listOut, &speedTc);
  const uint64_t length = c.length;
  const uint64_t keyIn =
      uint64_t{c.edlKeySrcIn} + (c.edlLength ? int64_t{c.srcIn} - c.edlSrcBase : 0);
  const uint64_t frames[] = {
      c.start,
      c.start + length,
      c.srcIn,
      c.srcIn + length,
      c.edlLength ? listIn : 0,
      c.edlLength ? listOut : 0,
      c.edlKey ? keyIn : 0,
      c.edlKey ? keyIn + length : 0,
      c.edlLength && c.edlSpeedRate ? speedTc : 0,
  };
  for (uint64_t f : frames)
    if (f >= limit) return false;
  return true;
}

// Every walked clip must fit two-digit hours at the list's rate; the first
// that does not refuses the export before anything is written. The caller
// has frozen the space, so the clip list is read without the lock.
unsigned checkTimecodes(CTimeCodeSpace* space, const char* path, const EDLOPTIONS& opts) {
  const unsigned fps = opts.frameRate ? opts.frameRate : 30;
  if (fps > kEdlMaxFrameRate) return 0;  // the writer refuses the rate itself
  const bool df = edlUsesDropFrame(fps, opts.dropFrame != 0);
  const unsigned limit = edlTimecodeLimit(fps, df);
  for (const CClip* c = space->clipHead; c; c = c->next) {
    const bool walked = c->channel < 4 || (c->channel >= 32 && c->channel < 48);
    if (!walked || clipFitsTimecodes(*c, limit)) continue;
    ErrOut(
        "TCSpace(0x%lX): %s: clip '%s' at record %s cannot be written with two-digit hours at "
        "%u fps",
        static_cast<unsigned long>(TCSERR_BAD_RANGE), path ? path : "",
        c->nameText ? c->nameText : "", edlFramesToTimecode(c->start, fps, df).c_str(), fps);
    return TCSERR_BAD_RANGE;
  }
  return 0;
}

// What writing the events came to: 0, or kExportFailed (the writer failed a
// line).
using EventsResult = unsigned;

// Writes the events of `walk` over a frozen space, without the lock.
EventsResult writeInOrder(CTimeCodeSpace* space, InOrderWalk& walk, EDLHANDLE h, EDLLINE& line,
                          const ListTiming& timing) {
  LongTexts texts;
  TCSMODE step;
  step.thirdMask = 0;
  WalkEvent event;
  while (walk.Next(event)) {
    step.position = event.position;
    step.inPoint = event.inPoint;
    step.outPoint = event.outPoint;
    step.videoMask = event.videoMask;
    step.audioMask = event.audioMask;
    fillLine(line, step, *event.clip, texts, timing);
    if (edlWriteLine(h, &line) != 0) return kExportFailed;
  }
  // The ending step leaves the current clip as the stepped walk does.
  CriticalSectionLock guard(&space->lock);
  walk.Finish();
  return 0;
}

// Writes one line per clip event, each walk step holding the space's lock
// only for itself.
EventsResult writeStepped(CTimeCodeSpace* space, EDLHANDLE h, EDLLINE& line,
                          const ListTiming& timing) {
  LongTexts texts;
  CClip clip;
  clip.ClearClip();
  TCSMODE cursor = walkCursor();
  TCSMODE step;
  for (;;) {
    step = cursor;
    if (tcsFindNextClip(space, &step, true, &clip) == TCS_NOT_FOUND) return 0;
    fillLine(line, step, clip, texts, timing);
    if (edlWriteLine(h, &line) != 0) return kExportFailed;
    // Move the cursor onto the event just written, keeping its done masks.
    // The same step on the cursor would find the same event (only the masks
    // it leaves differ), so the cursor takes the step's place instead: an
    // event at the cursor's own frame adds its channels to the done ones;
    // one at a later frame came from a second pass, which cleared them.
    const bool sameFrame = step.position == cursor.position;
    const unsigned doneVideo = sameFrame ? cursor.videoMask : 0;
    const unsigned doneAudio = sameFrame ? cursor.audioMask : 0;
    cursor = step;
    cursor.videoMask |= doneVideo;
    cursor.audioMask |= doneAudio;
    // Limit the next step to the frame after this event: later starts come
    // from a second pass, which frees the done channels. A limit at the
    // event's end would pass over the next clip of a done channel that
    // starts before that end (a short clip followed by another, beside a
    // longer clip from the same frame).
    cursor.inPoint = 0;
    cursor.outPoint = 1;
  }
}

// Writes one line per clip event. Without TCS_EDL_SNAPSHOT other threads'
// edits may fall between two steps. With it the caller has frozen the
// space, so the walk can step through each channel's entries in order
// without the lock (same events, same order) when every walked channel is
// plain.
EventsResult writeEvents(CTimeCodeSpace* space, EDLHANDLE h, EDLLINE& line,
                         const ListTiming& timing) {
  if (line.optionWord & TCS_EDL_SNAPSHOT) {
    InOrderWalk walk(space);
    if (walk.plain()) return writeInOrder(space, walk, h, line, timing);
  }
  return writeStepped(space, h, line, timing);
}

bool walkedSlot(unsigned slot) { return slot < 4 || (slot >= 32 && slot < 48); }

// With no width in the options, the reel field is the smallest of the
// writer's widths that holds every reel of the walked clips; the standard 8
// stays the options' 0. The writer gives a reel longer than its field whole
// in a comment. The caller has frozen the space, so the clip list is read
// without the lock.
void chooseReelWidth(CTimeCodeSpace* space, EDLOPTIONS& opts) {
  if (opts.reelWidth != 0) return;
  size_t longest = 0;
  for (const CClip* c = space->clipHead; c; c = c->next) {
    if (!walkedSlot(c->channel)) continue;
    for (const char* reel : {c->reel, c->edlKey ? c->edlKeyReel : nullptr})
      if (reel) longest = std::max(longest, std::strlen(reel));
  }
  const unsigned* widest = std::end(kEdlReelWidths) - 1;
  const unsigned width =
      *std::find_if(std::begin(kEdlReelWidths), widest, [&](unsigned w) { return w >= longest; });
  if (width > kEdlReelWidth) opts.reelWidth = width;
}

}  // namespace

// The space is frozen while the clips are checked and, with
// TCS_EDL_SNAPSHOT, until the last line is written: edits on other threads
// wait meanwhile, searches do not, and the list shows one state of the
// timeline. No step holds the lock for long.
static unsigned writeEdl(CTimeCodeSpace* space, const char* path, const EDLOPTIONS* options) {
  if (!space) {
    ReportError(TCSERR_INVALID_HANDLE);
    return TCSERR_INVALID_HANDLE;
  }
  EDLOPTIONS opts = options ? *options : defaultOptions();
  std::optional<SpaceFreeze> freeze(std::in_place, space);
  if (const unsigned r = checkTimecodes(space, path, opts)) return r;
  chooseReelWidth(space, opts);
  if (!(opts.optionWord & TCS_EDL_SNAPSHOT)) freeze.reset();
  EDLHANDLE h = edlOpen(path, QN_GENERIC_WRITE, QN_CREATE_ALWAYS, &opts);
  if (!h) return kExportFailed;
  EventsResult result = kExportFailed;
  try {
    auto line = newLineRecord(opts.optionWord);
    result = writeEvents(space, h, *line, listTiming(opts));
  } catch (...) {
    // A failed allocation abandons the EDL: the target stays as it was.
    edlWriteLine(h, nullptr);
    edlClose(h);
    throw;
  }
  // Closing after a failed line only releases the writer: it never moves an
  // incomplete EDL over the target.
  const bool closed = edlClose(h) == 0;
  return result == 0 && closed ? 0 : kExportFailed;
}

extern "C" TCS_API unsigned tcsWriteEdl(CTimeCodeSpace* space, const char* path, void*,
                                        const EDLOPTIONS* options) {
  return CallBoundary("tcsWriteEdl", space, [&] { return writeEdl(space, path, options); });
}
