// tcs convert: a list read and written again through the library, the plain
// way to normalise a list from another system.
#ifndef TCSPACE_TOOLS_TCS_CONVERT_H
#define TCSPACE_TOOLS_TCS_CONVERT_H

#include <iosfwd>
#include <string>

struct ConvertRequest {
  std::string input, output;
  std::string fps = "30";
  unsigned reelWidth = 8;  // 8, 32 or 128
  bool perTrack = false;   // one list per video channel: NAME.V1.edl, ...
  bool strict = false;     // the reader's notes are errors
};

// Reads `input` and writes `output` (or the per-track lists); prints what it
// wrote. Returns the exit code or throws a ToolError.
int runConvert(const ConvertRequest& req, std::ostream& out);

// A usage error unless the reel width is 8, 32 or 128.
void checkReelWidth(unsigned reelWidth);

#endif  // TCSPACE_TOOLS_TCS_CONVERT_H
