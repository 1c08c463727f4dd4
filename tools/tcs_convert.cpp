/*
 * Settles the formats and layout options first, so a bad combination ends in a usage error before
 * anything is loaded. One Session then reads the list and writes it back, either as a single list
 * or as one EDL per video channel.
 */
#include "tcs_convert.h"

#include <filesystem>
#include <ostream>

#include "tcs_console.h"
#include "tcs_session.h"

namespace {

bool sameFile(const std::string& a, const std::string& b) {
  // The error code keeps the comparison from throwing; an output that does not exist yet gives
  // false and passes as a different file.
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

void checkReelWidth(unsigned reelWidth) {
  if (reelWidth != 8 && reelWidth != 32 && reelWidth != 128)
    usageError("--reel-width must be 8, 32 or 128");
}

void checkEdlLayoutOptions(bool otioOutput, bool perTrack, bool reelWidthGiven) {
  if (!otioOutput) return;
  if (perTrack) usageError("--per-track writes EDLs; it does not apply to an .otio output");
  if (reelWidthGiven)
    usageError("--reel-width lays out EDLs; it does not apply to an .otio output");
}

int runConvert(const ConvertRequest& req, std::ostream& out) {
  checkReelWidth(req.reelWidth);
  const ListFormat from =
      req.from.empty() ? listFormatOfName(req.input) : parseListFormat(req.from, "--from");
  if (req.perTrack && req.output == "-")
    usageError("--per-track writes one file per video channel; give OUT a name, not -");
  // With --per-track and no --to, the format comes from the output name alone, and an Otio answer
  // is refused by the next check.
  const ListFormat to = req.perTrack && req.to.empty() ? listFormatOfName(req.output)
                                                       : outputListFormat(req.output, req.to);
  checkEdlLayoutOptions(to == ListFormat::Otio, req.perTrack, req.reelWidthGiven);
  if (req.output != "-" && sameFile(req.input, req.output))
    usageError(req.output + ": is the input; write elsewhere");
  if (!req.perTrack) checkOutput(req.input, req.output, outputKindOf(to), req.force);
  Session session(timecodeMode(req.fps));
  session.load(req.input, req.strict, from);
  if (req.perTrack) {
    // Passes 0, not the default 8, when no width was given, so the session can tell the two cases
    // apart.
    session.writeEdlPerTrack(req.output, req.reelWidthGiven ? req.reelWidth : 0, out);
    return kExitOk;
  }
  session.writeList(req.output, to, {req.reelWidthGiven ? req.reelWidth : 0, 0});
  printWrote(out, req.output);
  return kExitOk;
}
