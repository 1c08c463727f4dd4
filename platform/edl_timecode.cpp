#include "platform/edl_timecode.h"

#include <charconv>
#include <cstdint>

namespace {

// Drop-frame counting at a nominal rate: frame numbers dropped at the start
// of each minute not divisible by ten, and the frames of such a minute and
// of ten minutes.
struct DropFrame {
  uint64_t dropped, minute, tenMinutes;
};

DropFrame dropFrameOf(unsigned fps) {
  const uint64_t dropped = fps / 15;  // 2 at 30 fps, 4 at 60 fps
  const uint64_t minute = 60 * uint64_t{fps} - dropped;
  return {dropped, minute, 10 * minute + dropped};
}

bool parseDigits(std::string_view s, unsigned& value) {
  if (s.empty()) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// Two digits (or more, for hours) with leading zeros.
char* putNumber(char* p, uint64_t v) {
  if (v < 10) *p++ = '0';
  return std::to_chars(p, p + 20, v).ptr;
}

}  // namespace

unsigned edlTimecodeLimit(unsigned fps, bool dropFrame) {
  if (edlUsesDropFrame(fps, dropFrame))
    return static_cast<unsigned>(600 * dropFrameOf(fps).tenMinutes);
  return 100u * 3600u * fps;
}

size_t edlFormatTimecode(char* out, unsigned frames, unsigned fps, bool dropFrame) {
  const bool df = edlUsesDropFrame(fps, dropFrame);
  uint64_t n = frames;
  if (df) {
    // Add back the frame numbers skipped before this frame.
    const DropFrame d = dropFrameOf(fps);
    const uint64_t tens = n / d.tenMinutes, rest = n % d.tenMinutes;
    n +=
        9 * d.dropped * tens + (rest < d.dropped ? 0 : d.dropped * ((rest - d.dropped) / d.minute));
  }
  const uint64_t ff = n % fps, secs = n / fps;
  char* p = putNumber(out, secs / 3600);
  *p++ = ':';
  p = putNumber(p, secs / 60 % 60);
  *p++ = ':';
  p = putNumber(p, secs % 60);
  *p++ = df ? ';' : ':';
  p = putNumber(p, ff);
  return static_cast<size_t>(p - out);
}

std::string edlFramesToTimecode(unsigned frames, unsigned fps, bool dropFrame) {
  char buf[32];
  return std::string(buf, edlFormatTimecode(buf, frames, fps, dropFrame));
}

EdlTimecodeError edlTimecodeToFrames(std::string_view text, unsigned fps, bool dropFrame,
                                     unsigned& frames) {
  size_t n = text.size();
  if (n >= 1 && n <= 9 && parseDigits(text, frames)) return EdlTimecodeError::None;
  // Split at the last three separators: hours may be 2 or 3 digits.
  if (n < 11 || n > 12) return EdlTimecodeError::Syntax;
  size_t h = n - 9;  // digits of the hours
  auto isSep = [](char c) { return c == ':' || c == ';'; };
  if (!isSep(text[h]) || !isSep(text[h + 3]) || !isSep(text[h + 6]))
    return EdlTimecodeError::Syntax;
  unsigned hh, mm, ss, ff;
  if (!parseDigits(text.substr(0, h), hh) || !parseDigits(text.substr(h + 1, 2), mm) ||
      !parseDigits(text.substr(h + 4, 2), ss) || !parseDigits(text.substr(h + 7, 2), ff))
    return EdlTimecodeError::Syntax;
  if (mm >= 60 || ss >= 60) return EdlTimecodeError::FieldRange;
  if (ff >= fps) return EdlTimecodeError::FrameRange;

  bool marked = text.find(';') != std::string_view::npos;
  bool df = edlUsesDropFrame(fps, dropFrame || marked);
  uint64_t minutes = uint64_t{hh} * 60 + mm;
  const uint64_t dropped = df ? dropFrameOf(fps).dropped : 0;
  if (df && ss == 0 && ff < dropped && minutes % 10 != 0) return EdlTimecodeError::DroppedFrame;
  uint64_t total = (minutes * 60 + ss) * fps + ff;
  if (df) total -= dropped * (minutes - minutes / 10);
  frames = static_cast<unsigned>(total);  // at most 999:59:59:99 at 100 fps: fits
  return EdlTimecodeError::None;
}

const char* edlTimecodeErrorText(EdlTimecodeError e) {
  switch (e) {
    case EdlTimecodeError::None: return "";
    case EdlTimecodeError::Syntax: return "bad timecode";
    case EdlTimecodeError::FieldRange: return "minutes or seconds past 59 in timecode";
    case EdlTimecodeError::FrameRange: return "frame count past the frame rate in timecode";
    case EdlTimecodeError::DroppedFrame: return "frame number skipped by drop-frame in timecode";
  }
  return "bad timecode";
}
