#include "tcs_convert.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string_view>
#include <vector>

#include "tcs_reading.h"
#include "tcs_session.h"

namespace {

// Collects the library's reports while the lists are written.
void collect(void* userData, const char* message) {
  static_cast<std::vector<std::string>*>(userData)->push_back(message);
}

EDLOPTIONS writeOptions(const Session& session, unsigned reelWidth, unsigned videoTrack) {
  EDLOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.format = TCS_EDL_FORMAT_CMX3600;
  options.frameRate = session.mode().fps;
  options.dropFrame = session.mode().dropFrame ? 1 : 0;
  options.reelWidth = reelWidth;
  options.videoTrack = videoTrack;
  std::snprintf(options.title, sizeof options.title, "%s", session.title().c_str());
  return options;
}

bool holdsClips(const CTimeCodeSpace* space, unsigned slot) {
  const CTCLookup* lookup = space->lookups[slot];
  return lookup && !lookup->entries.empty();
}

// "NAME.edl" with track n gives "NAME.Vn.edl"; a name without ".edl" gets
// ".Vn.edl" appended.
std::string trackPath(const std::string& output, unsigned track) {
  std::filesystem::path p(output);
  const std::string ext = p.extension().string();
  const bool edl = ext == ".edl" || ext == ".EDL";
  std::string stem = edl ? output.substr(0, output.size() - ext.size()) : output;
  return stem + ".V" + std::to_string(track) + (edl ? ext : std::string(".edl"));
}

void write(Session& session, const std::string& path, const EDLOPTIONS& options,
           std::ostream& out) {
  std::vector<std::string> reports;
  tcsSetErrorHandler(collect, &reports);
  const unsigned r = tcsWriteEdl(session.space(), path.c_str(), nullptr, &options);
  tcsSetErrorHandler(nullptr, nullptr);
  if (!reports.empty() || r != 0) {
    std::string message = path + ": cannot write the EDL";
    for (std::string_view rep : reports) {
      if (rep.substr(0, 7) == "TCSpace") rep.remove_prefix(rep.find(": ") + 2);
      message += "\ntcs: ";
      message += rep;
    }
    inputError(message);
  }
  out << "wrote " << path << "\n";
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

int runConvert(const ConvertRequest& req, std::ostream& out) {
  if (req.reelWidth != 8 && req.reelWidth != 32 && req.reelWidth != 128)
    usageError("--reel-width must be 8, 32 or 128");
  if (sameFile(req.input, req.output)) usageError(req.output + ": is the input; write elsewhere");
  Session session(timecodeMode(req.fps));
  session.load(req.input, req.strict);
  // The writes collect their own reports: the session's collection ends
  // with the reading.
  if (!req.perTrack) {
    write(session, req.output, writeOptions(session, req.reelWidth, 0), out);
    noteUpperVideoTracks(session.space(), req.output, std::cerr);
    return kExitOk;
  }
  // V1's list is always written, as it carries the audio also when V1
  // holds no clips; V2-V4 get a list when they hold clips.
  for (unsigned track = 1; track <= kVideoChannels; ++track)
    if (track == 1 || holdsClips(session.space(), track - 1))
      write(session, trackPath(req.output, track), writeOptions(session, req.reelWidth, track),
            out);
  return kExitOk;
}
