#include "tcs_convert.h"

#include <filesystem>
#include <ostream>

#include "tcs_session.h"

namespace {

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

void checkReelWidth(unsigned reelWidth) {
  if (reelWidth != 8 && reelWidth != 32 && reelWidth != 128)
    usageError("--reel-width must be 8, 32 or 128");
}

int runConvert(const ConvertRequest& req, std::ostream& out) {
  checkReelWidth(req.reelWidth);
  if (sameFile(req.input, req.output)) usageError(req.output + ": is the input; write elsewhere");
  Session session(timecodeMode(req.fps));
  session.load(req.input, req.strict);
  if (req.perTrack) {
    session.writeEdlPerTrack(req.output, req.reelWidth, out);
    return kExitOk;
  }
  session.writeEdl(req.output, {req.reelWidth, 0});
  out << "wrote " << req.output << "\n";
  return kExitOk;
}
