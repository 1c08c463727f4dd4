// Reading CMX 3600 EDL text into events: everything a clip record (QCLIP)
// needs, one event per clip. The reader understands this library's own
// "* TCS ..." comments and so restores what its writer wrote exactly.
#ifndef TCSPACE_FILES_EDL_READER_H
#define TCSPACE_FILES_EDL_READER_H

#include <string>
#include <vector>

struct EdlEvent {
  unsigned srcIn = 0, srcOut = 0;  // source frames, out exclusive
  unsigned recIn = 0, recOut = 0;  // timeline frames, out exclusive
  unsigned videoMask = 0, audioMask = 0, thirdMask = 0;
  std::string reel;       // empty for a clip without reel ("AX")
  std::string nameText;   // "* FROM CLIP NAME:" (or "* TO CLIP NAME:" of a transition)
  std::string clipName;   // short clip name
  std::string comment;    // "* COMMENT:" lines, joined by '\n'
  char transition = 'C';  // 'W' when the event begins with a transition
  unsigned effectType = 0;
  unsigned effectDuration = 0;
  unsigned line = 0;  // 1-based line of the event line

  // Equal in everything but the line number.
  bool sameAs(const EdlEvent& o) const;
};

struct EdlParseError {
  unsigned line = 0;  // 1-based; 0 for an error that belongs to no line
  std::string message;
};

struct EdlNote {
  unsigned line;
  std::string text;
};

struct EdlParseInfo {
  std::string title;
  bool dropFrame = false;      // as the last FCM: line set it
  std::vector<EdlNote> notes;  // lines skipped and how unusual lines were read
};

// Parses the whole text. `fps` 0 means 30; `dropFrame` is the timecode mode
// until an FCM: line changes it. On error returns false with the line and
// the message in `err`; `out` then holds the events before that line.
bool tcsParseCmx3600(const std::string& text, unsigned fps, bool dropFrame,
                     std::vector<EdlEvent>& out, EdlParseError& err, EdlParseInfo* info = nullptr);

#endif  // TCSPACE_FILES_EDL_READER_H
