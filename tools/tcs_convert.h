// tcs convert: a list read and written again through the library, the plain
// way to normalise a list from another system or to take it between a
// CMX 3600 EDL and an OpenTimelineIO file.
#ifndef TCSPACE_TOOLS_TCS_CONVERT_H
#define TCSPACE_TOOLS_TCS_CONVERT_H

#include <iosfwd>
#include <string>

struct ConvertRequest {
  std::string input, output;
  std::string from, to;         // "edl" or "otio"; empty: as the file's name says
  std::string fps;              // --fps; empty: 30, or an .otio file's own rate
  unsigned reelWidth = 8;       // 8, 32 or 128
  bool reelWidthGiven = false;  // --reel-width was given
  bool perTrack = false;        // one list per video channel: NAME.V1.edl, ...
  bool strict = false;          // the reader's notes are errors
  bool force = false;           // write over a file of another kind
};

// Reads `input` and writes `output` (or the per-track lists); prints what it
// wrote. Returns the exit code or throws a ToolError.
int runConvert(const ConvertRequest& req, std::ostream& out);

// A usage error unless the reel width is 8, 32 or 128.
void checkReelWidth(unsigned reelWidth);

// A usage error when an EDL-only layout option (--per-track, a given
// --reel-width) comes with an .otio output.
void checkEdlLayoutOptions(bool otioOutput, bool perTrack, bool reelWidthGiven);

#endif  // TCSPACE_TOOLS_TCS_CONVERT_H
