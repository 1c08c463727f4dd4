// Reading CMX 3600 EDL text into events: everything a clip record (QCLIP)
// needs, one event per clip, and what a clip keeps of its list beyond that.
// The reader takes the forms that editing systems write (speed changes,
// keys, fades to black, audio channels up to 16, bare frame numbers, any
// line ending) and understands this library's own "* TCS ..." comments, so
// it restores what its writer wrote exactly.
#ifndef TCSPACE_FILES_EDL_READER_H
#define TCSPACE_FILES_EDL_READER_H

#include <string>
#include <vector>

struct EdlEvent {
  unsigned srcIn = 0, srcOut = 0;  // source frames, out exclusive; srcOut - srcIn = record length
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

  // What the clip keeps of the list (the CClip edl* fields).
  unsigned eventNumber = 0;
  unsigned listLength = 0;  // nonzero: the list's source points differ from srcIn/srcOut
  unsigned listSrcIn = 0, listSrcOut = 0;
  int speedTenths = 0;     // "M2" speed, tenths of a frame per second
  unsigned speedRate = 0;  // frame rate of the speed; 0: no "M2" line
  unsigned speedTc = 0;    // source frame of the "M2" line
  unsigned key = 0;        // 'K' or 'O' (key out) over this background; 0: none
  unsigned keyDuration = 0, keySrcIn = 0;
  std::string keyReel;
  std::string kept;  // kept lines, each ending in '\n'
  // "LOC:" markers, one per line: the clip's own source frame (srcIn counts
  // the event's first record frame), a tab, the colour (may be empty), a
  // tab and the text (CClip::markers).
  std::string markers;
  // With listLength: srcIn is the clip's own source in, at which the list's
  // points hold ("* TCS SOURCE IN:" restores it after a cut).

  // Equal in everything but the line and event numbers.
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
  bool hasTitle = false;       // the text has a TITLE: line
  bool hasFcm = false;         // the text has an FCM: line
  bool dropFrame = false;      // as the last FCM: line set it
  std::vector<EdlNote> notes;  // lines skipped, events changed or dropped, in line order
};

// Parses the whole text. `fps` 0 means 30; `dropFrame` is the timecode mode
// until an FCM: line changes it. A line that cannot be read is skipped with
// a note naming why (an event line skips its event, with the comments after
// it); with `strict` it is an error instead. On error returns false with the
// line and the message in `err`; `out` then holds the events before that
// line. A list none of whose event lines can be read refuses with its first
// bad line. A text with no event line and neither a TITLE: nor an FCM: line
// is no EDL: false with "no EDL events".
bool tcsParseCmx3600(const std::string& text, unsigned fps, bool dropFrame,
                     std::vector<EdlEvent>& out, EdlParseError& err, EdlParseInfo* info = nullptr,
                     bool strict = false);

#endif  // TCSPACE_FILES_EDL_READER_H
