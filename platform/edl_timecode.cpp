#include "platform/edl_timecode.h"

#include <cstdint>
#include <cstdio>

namespace {

// Drop-frame at nominal 30 fps: 1798 frames in a dropping minute, 17982 in
// ten minutes.
constexpr uint64_t kDfTenMinutes = 17982;
constexpr uint64_t kDfMinute = 1798;

bool parseDigits(std::string_view s, unsigned& value) {
  if (s.empty()) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

}  // namespace

std::string edlFramesToTimecode(unsigned frames, unsigned fps, bool dropFrame) {
  bool df = edlUsesDropFrame(fps, dropFrame);
  uint64_t n = frames;
  if (df) {
    // Add back the frame numbers skipped before this frame.
    uint64_t tens = n / kDfTenMinutes, rest = n % kDfTenMinutes;
    n += 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / kDfMinute));
  }
  uint64_t ff = n % fps, secs = n / fps;
  char buf[32];
  std::snprintf(
      buf, sizeof buf, "%02llu:%02llu:%02llu%c%02llu", static_cast<unsigned long long>(secs / 3600),
      static_cast<unsigned long long>(secs / 60 % 60), static_cast<unsigned long long>(secs % 60),
      df ? ';' : ':', static_cast<unsigned long long>(ff));
  return buf;
}

EdlTimecodeError edlTimecodeToFrames(std::string_view text, unsigned fps, bool dropFrame,
                                     unsigned& frames) {
  // Split at the last three separators: hours may be 2 or 3 digits.
  size_t n = text.size();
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
  if (df && ss == 0 && ff < 2 && minutes % 10 != 0) return EdlTimecodeError::DroppedFrame;
  uint64_t total = (minutes * 60 + ss) * fps + ff;
  if (df) total -= 2 * (minutes - minutes / 10);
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
