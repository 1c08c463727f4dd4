// Frame <-> timecode conversion for EDL files, shared by the writer and the
// reader. Non-drop timecodes count fps frames per second exactly; drop-frame
// (29.97 at nominal 30 fps, 59.94 at nominal 60) skips frame numbers at the
// start of every minute except minutes divisible by ten: 0 and 1 at 30 fps,
// 0 to 3 at 60 fps.
#ifndef TCSPACE_PLATFORM_EDL_TIMECODE_H
#define TCSPACE_PLATFORM_EDL_TIMECODE_H

#include <cstddef>
#include <string>
#include <string_view>

// Largest frame rate whose frame numbers fit the two-digit frame field.
constexpr unsigned kEdlMaxFrameRate = 100;

// Drop-frame counting applies only at nominal 30 and 60 fps.
inline bool edlUsesDropFrame(unsigned fps, bool dropFrame) {
  return dropFrame && (fps == 30 || fps == 60);
}

// Characters of "HH:MM:SS:FF".
constexpr size_t kEdlTimecodeChars = 11;

// The first frame that needs three digits of hours (100:00:00:00).
unsigned edlTimecodeLimit(unsigned fps, bool dropFrame);

// Writes "HH:MM:SS:FF", or "HH:MM:SS;FF" in drop-frame, to `out` and returns
// the characters written (11, or 12 when the frame lies at or beyond 100
// hours). `out` holds at least 16 characters; fps must be 1..100.
size_t edlFormatTimecode(char* out, unsigned frames, unsigned fps, bool dropFrame);
// The same as a string.
std::string edlFramesToTimecode(unsigned frames, unsigned fps, bool dropFrame);

enum class EdlTimecodeError {
  None,
  Syntax,        // not HH:MM:SS:FF
  FieldRange,    // minutes or seconds of 60 or more
  FrameRange,    // frame number of fps or more
  DroppedFrame,  // a frame number that drop-frame counting skips
};

// Parses "HH:MM:SS:FF" (separators ':' or ';'; any ';' marks the timecode as
// drop-frame) into a frame count. Hours may have two or three digits. A bare
// number of up to 9 digits is a frame count.
EdlTimecodeError edlTimecodeToFrames(std::string_view text, unsigned fps, bool dropFrame,
                                     unsigned& frames);

// The message for an error of edlTimecodeToFrames.
const char* edlTimecodeErrorText(EdlTimecodeError e);

#endif  // TCSPACE_PLATFORM_EDL_TIMECODE_H
