// Frame <-> timecode conversion for EDL files, shared by the writer and the
// reader. Non-drop timecodes count fps frames per second exactly; drop-frame
// (29.97 at nominal 30 fps) skips frame numbers 0 and 1 at the start of every
// minute except minutes divisible by ten.
#ifndef TCSPACE_PLATFORM_EDL_TIMECODE_H
#define TCSPACE_PLATFORM_EDL_TIMECODE_H

#include <string>
#include <string_view>

// Largest frame rate whose frame numbers fit the two-digit frame field.
constexpr unsigned kEdlMaxFrameRate = 100;

// Drop-frame counting applies only at nominal 30 fps.
inline bool edlUsesDropFrame(unsigned fps, bool dropFrame) { return dropFrame && fps == 30; }

// "HH:MM:SS:FF", or "HH:MM:SS;FF" in drop-frame. Hours take a third digit
// only when the frame lies at or beyond 100 hours. fps must be 1..100.
std::string edlFramesToTimecode(unsigned frames, unsigned fps, bool dropFrame);

enum class EdlTimecodeError {
  None,
  Syntax,        // not HH:MM:SS:FF
  FieldRange,    // minutes or seconds of 60 or more
  FrameRange,    // frame number of fps or more
  DroppedFrame,  // a frame number that drop-frame counting skips
};

// Parses "HH:MM:SS:FF" (separators ':' or ';'; any ';' marks the timecode as
// drop-frame) into a frame count. Hours may have two or three digits.
EdlTimecodeError edlTimecodeToFrames(std::string_view text, unsigned fps, bool dropFrame,
                                     unsigned& frames);

// The message for an error of edlTimecodeToFrames.
const char* edlTimecodeErrorText(EdlTimecodeError e);

#endif  // TCSPACE_PLATFORM_EDL_TIMECODE_H
