// tcs edit: one edit through the library's mode record, as a host sends it.
#include <ostream>

#include "tcs_commands.h"

void stretchEditMode(TCSMODE& mode, unsigned command, unsigned in, unsigned out,
                     const ChannelMasks& channels, bool ripple) {
  tcsInitMode(&mode);
  mode.command = command;
  mode.modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT;
  if (ripple) mode.modeFlags |= TCS_EDIT_RIPPLE;
  mode.videoMask = channels.video;
  mode.audioMask = channels.audio;
  mode.inPoint = in;
  mode.outPoint = out;
}

namespace {

struct EditChoice {
  const char* option;
  const std::vector<std::string>* values;
};

// The one edit option given; a usage error for none or several.
EditChoice chosenEdit(const EditRequest& req) {
  const EditChoice all[] = {{"--insert", &req.insert},
                            {"--erase", &req.erase},
                            {"--delete", &req.del},
                            {"--trim", &req.trim},
                            {"--shift", &req.shift}};
  const EditChoice* chosen = nullptr;
  for (const EditChoice& c : all) {
    if (c.values->empty()) continue;
    if (chosen)
      usageError(std::string("give one edit, not both ") + chosen->option + " and " + c.option);
    chosen = &c;
  }
  if (!chosen) usageError("give one edit: --insert, --erase, --delete, --trim or --shift");
  return *chosen;
}

std::string describe(const EditChoice& c, const ChannelMasks& m, bool ripple) {
  std::string text = ripple ? "ripple " : "";
  text += c.option + 2;  // without "--"
  for (const std::string& v : *c.values) {
    text += ' ';
    text += v;
  }
  text += " on ";
  bool first = true;
  for (unsigned i = 0; i < kWalkChannels; ++i) {
    if (!channelInMasks(i, m)) continue;
    if (!first) text += ',';
    text += channelName(i);
    first = false;
  }
  return text;
}

}  // namespace

int runEdit(const EditRequest& req, std::ostream& out) {
  const EditChoice edit = chosenEdit(req);
  const std::string option = edit.option;
  const bool isStretch = option == "--insert" || option == "--erase" || option == "--delete";
  if (req.ripple && !isStretch)
    usageError("--ripple goes with --insert, --erase or --delete, not " + option);
  const ChannelMasks channels =
      req.channels.empty() ? allChannels() : parseChannelList(req.channels);

  Session session(timecodeMode(req.fps));
  session.load(req.file);
  const TimecodeMode& mode = session.mode();
  const std::vector<std::string>& v = *edit.values;
  auto frame = [&](size_t i, const char* what) {
    return parseTimecode(v[i], mode, option + " " + what);
  };

  TCSMODE record;
  if (isStretch) {
    const unsigned in = frame(0, "IN"), outTc = frame(1, "OUT");
    if (outTc <= in) usageError(option + ": OUT must lie after IN");
    const unsigned command = option == "--insert"  ? TCS_CMD_INSERT
                             : option == "--erase" ? TCS_CMD_ERASE
                                                   : TCS_CMD_DELETE;
    stretchEditMode(record, command, in, outTc, channels, req.ripple);
  } else if (option == "--trim") {
    const unsigned start = frame(0, "START"), newIn = frame(1, "NEWIN"),
                   newOut = frame(2, "NEWOUT");
    if (newOut <= newIn) usageError("--trim: NEWOUT must lie after NEWIN");
    tcsInitMode(&record);
    record.command = TCS_CMD_TRIM;
    record.modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_IN | TCS_MODE_HAS_OUT;
    record.position = start;
    record.inPoint = newIn;
    record.outPoint = newOut;
    record.videoMask = channels.video;
    record.audioMask = channels.audio;
  } else {
    const unsigned start = frame(0, "START"), newStart = frame(1, "NEWSTART");
    tcsInitMode(&record);
    record.command = TCS_CMD_TRIM;
    record.modeFlags = TCS_MODE_HAS_MASKS | TCS_MODE_HAS_POSITION;
    record.position = start;
    record.inPoint = newStart;
    record.videoMask = channels.video;
    record.audioMask = channels.audio;
  }
  const std::string what = describe(edit, channels, req.ripple);
  session.setMode(record, what);
  session.writeEdl(req.output);
  out << what << "\nwrote " << req.output << "\n";
  return kExitOk;
}
