// A clip's markers (CClip::markers) as values: one line each, "FRAME\tCOLOUR\tTEXT",
// FRAME the clip's own source frame. A clip cut or trimmed keeps its text
// whole; the markers it shows are those of the frames it still plays.
#ifndef TCSPACE_FILES_CLIP_MARKERS_H
#define TCSPACE_FILES_CLIP_MARKERS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tcspace.h"

struct ClipMarker {
  unsigned frame = 0;  // source frame
  std::string colour;  // may be empty
  std::string text;
};

// Every marker of a markers text; lines that are not markers are passed over.
inline std::vector<ClipMarker> parseClipMarkers(const char* markers) {
  std::vector<ClipMarker> out;
  if (!markers) return out;
  std::string_view rest = markers;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || tab1 == 0 || tab1 > 10) continue;
    uint64_t frame = 0;
    bool digits = true;
    for (char c : line.substr(0, tab1)) {
      digits = digits && c >= '0' && c <= '9';
      frame = frame * 10 + static_cast<unsigned>(c - '0');
    }
    if (!digits || frame > 0xFFFFFFFFu) continue;
    out.push_back({static_cast<unsigned>(frame),
                   std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                   std::string(line.substr(tab2 + 1))});
  }
  return out;
}

// The markers the clip shows: those of the source frames it plays, in the
// text's order.
inline std::vector<ClipMarker> shownClipMarkers(const CClip& clip) {
  std::vector<ClipMarker> all = parseClipMarkers(clip.markers), shown;
  for (ClipMarker& m : all)
    if (m.frame >= clip.srcIn && uint64_t{m.frame} < uint64_t{clip.srcIn} + clip.length)
      shown.push_back(std::move(m));
  return shown;
}

// One marker line for the markers text: tabs and line breaks in the colour
// and text become blanks.
inline std::string clipMarkerLine(unsigned frame, std::string colour, std::string text) {
  for (std::string* s : {&colour, &text})
    for (char& c : *s)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return std::to_string(frame) + "\t" + colour + "\t" + text + "\n";
}

#endif  // TCSPACE_FILES_CLIP_MARKERS_H
