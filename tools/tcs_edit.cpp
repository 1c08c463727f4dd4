// tcs edit and tcs record: edits in an editor's terms (tools/editor.h), and
// one raw mode record sent through tcsSetMode, as a host sends it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>

#include "editor.h"
#include "tcs_commands.h"
#include "tcs_console.h"
#include "tcs_convert.h"
#include "tcs_files.h"
#include "tcs_help.h"

namespace {

// The edits of the request: the one on the command line, or the lines of
// the script (blank lines and lines starting with # left out), each with
// the place that names it in messages.
std::vector<std::pair<std::string, EditCommand>> editsOf(const EditRequest& req) {
  // The edit from the command line carries an empty place, which later keeps its messages free of
  // a "FILE:LINE: " prefix.
  std::vector<std::pair<std::string, EditCommand>> edits;
  if (req.script.empty()) {
    edits.emplace_back("", req.command);
    return edits;
  }
  // Options count as well as words, so --ripple beside --script is refused instead of being
  // silently dropped.
  if (!req.command.words.empty() || req.command.ripple || req.command.overwrite ||
      !req.command.name.empty() || !req.command.channels.empty())
    usageError("give the edits either on the command line or in --script, not both");
  // Standard input can be read only once: whichever of the list and the script came second would
  // find it empty.
  const bool fromStdin = req.script == "-";
  if (fromStdin && req.file == "-")
    usageError("the list and --script cannot both come from standard input (-)");
  std::ifstream file;
  if (!fromStdin) {
    file.open(req.script);
    if (!file) inputError(req.script + ": cannot read: " + std::strerror(errno));
  }
  std::istream& in = fromStdin ? std::cin : file;
  const std::string shown = fromStdin ? kStdinName : req.script;
  std::string line;
  // Counts skipped lines too, so the number matches a text editor: a comment, a blank line and
  // then an edit in cuts.txt name that edit "cuts.txt:3".
  for (unsigned n = 1; std::getline(in, line); ++n) {
    // The \r makes a blank line of a file with CRLF endings, which arrives as a lone "\r", count
    // as blank.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const std::string where = shown + ":" + std::to_string(n);
    edits.emplace_back(where, parseEditLine(line, where));
  }
  if (edits.empty()) usageError(shown + ": no edits in the script");
  return edits;
}

}  // namespace

// Options, output, script and verbs are checked before the list is loaded. The edits then run in
// order on one session in memory, each seeing the result of those before it, and writing starts
// only after the last has succeeded, so a refused edit leaves no half-edited list behind.
int runEdit(const EditRequest& req, std::ostream& stdOut) {
  if (req.output.empty() && !req.dryRun) usageError("give -o OUT (or --dry-run)");
  // A dry run writes no list, so even with "-o -" standard output stays free for the report or the
  // JSON.
  const bool listToStdout = req.output == "-" && !req.dryRun;
  if (listToStdout && req.json)
    usageError("--json and -o - would both print to standard output; write the list to a file");
  // With the list on standard output, what changed goes to standard error.
  std::ostream& out = listToStdout ? std::cerr : stdOut;
  if (req.perTrack && req.output == "-")
    usageError("--per-track writes one file per video channel; give -o a name, not -");
  // An empty output gets this far only in a dry run, where the format is never used to write.
  const ListFormat format = req.output.empty()               ? ListFormat::Edl
                            : req.perTrack && req.to.empty() ? listFormatOfName(req.output)
                                                             : outputListFormat(req.output, req.to);
  if (!req.output.empty()) {
    checkEdlLayoutOptions(format == ListFormat::Otio, req.perTrack, req.reelWidthGiven);
    checkOutput(req.file, req.output, outputKindOf(format), req.force);
  }
  std::optional<ChannelMasks> channels;
  if (!req.channels.empty()) channels = parseChannelList(req.channels);
  // The whole script is parsed here, so a malformed last line stops the run before the first edit
  // is applied.
  const std::vector<std::pair<std::string, EditCommand>> edits = editsOf(req);

  // A misspelt verb is named with the one meant, before any reading.
  std::vector<std::string> verbs;
  for (const VerbHelp& v : editVerbs()) verbs.push_back(v.name);
  for (const auto& [where, command] : edits)
    if (!command.words.empty() && !findVerb(command.words[0]))
      usageError((where.empty() ? "" : where + ": ") + "unknown edit '" + command.words[0] + "'" +
                 didYouMean(command.words[0], verbs) + "; 'tcs help edit' lists the edits");

  checkReelWidth(req.reelWidth);
  Session session(timecodeMode(req.fps));
  session.load(req.file, req.strict);
  Editor editor(session, channels, req.strict);
  std::vector<EditReport> reports;
  // Built in place because Progress can be neither copied nor moved. The optional lets the line
  // end before the reports are printed, and an exception ends it too.
  std::optional<Progress> progress(std::in_place, "editing " + req.file);
  for (const auto& [where, command] : edits) {
    try {
      reports.push_back(editor.apply(command));
    } catch (ToolError& e) {
      // Changes the exception through the reference and rethrows that same object, so the place is
      // added and the rest of the error, such as its exit code, is kept.
      if (!where.empty()) e.message = where + ": " + e.message;
      throw;
    }
  }
  // Joins the progress thread and wipes its line before anything else is printed.
  progress.reset();
  const bool write = !req.dryRun;
  // Holds what the per-track writer prints, so those lines follow the reports in text mode and
  // stay out of the JSON.
  std::ostringstream written;
  if (write && req.perTrack)
    session.writeEdlPerTrack(req.output, req.reelWidthGiven ? req.reelWidth : 0, written);
  else if (write)
    session.writeList(req.output, format, {req.reelWidthGiven ? req.reelWidth : 0, 0});

  const TimecodeMode& mode = session.mode();
  // Writing is finished by now; a failure there would have thrown, so "written": true is not
  // printed for a list that failed.
  if (req.json) {
    out << "{\n  \"file\": " << jsonString(req.file)
        << ",\n  \"output\": " << jsonString(req.output)
        << ",\n  \"dryRun\": " << (req.dryRun ? "true" : "false")
        << ",\n  \"written\": " << (write ? "true" : "false") << ",\n  \"edits\": [";
    for (size_t i = 0; i < reports.size(); ++i)
      out << (i ? ",\n    " : "\n    ") << reportJson(reports[i], mode);
    out << "\n  ]\n}\n";
    return kExitOk;
  }
  for (const EditReport& r : reports) printReportText(out, r, mode);
  if (write && req.perTrack)
    out << written.str();
  else if (write)
    printWrote(out, req.output);
  else
    out << "dry run: nothing written\n";
  return kExitOk;
}

// ---- record ---------------------------------------------------------------------

namespace {

struct FlagName {
  const char* name;
  unsigned bit;
};
// Read in both directions: parseFlags turns names into bits, flagNames turns bits into names, in
// the order of this table.
constexpr FlagName kModeFlags[] = {
    {"search", TCS_MODE_HAS_SEARCH},     {"masks", TCS_MODE_HAS_MASKS},
    {"position", TCS_MODE_HAS_POSITION}, {"in", TCS_MODE_HAS_IN},
    {"out", TCS_MODE_HAS_OUT},           {"whole", TCS_MODE_WHOLE},
    {"text", TCS_MODE_HAS_TEXT},         {"alt-position", TCS_MODE_ALT_POSITION},
    {"ripple", TCS_EDIT_RIPPLE}};

// The number must fill the whole text and fit 32 bits: "0x1F" gives 31, while "12abc" stops early
// and is refused. Exceptions from stoul, for no digits or too large a value, end in the same usage
// error.
unsigned parseNumber(const std::string& text, const std::string& what) {
  try {
    size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 0);
    if (used == text.size() && v <= 0xFFFFFFFFul) return static_cast<unsigned>(v);
  } catch (const std::exception&) {
  }
  usageError(what + " '" + text + "': give a number (decimal or 0x hex)");
}

// Joins the parts with OR, so names and numbers mix freely and a number can set bits that have no
// name in the table.
unsigned parseFlags(const std::string& text) {
  unsigned flags = 0;
  size_t pos = 0;
  // The <= lets an empty last part be seen: "in," leaves pos at 3, the size, and the empty part is
  // refused as a number. After a normal last part pos is size + 1 and the loop ends.
  while (pos <= text.size()) {
    const size_t end = std::min(text.find_first_of(",|", pos), text.size());
    const std::string part = text.substr(pos, end - pos);
    bool known = false;
    for (const FlagName& f : kModeFlags)
      if (part == f.name) {
        flags |= f.bit;
        known = true;
      }
    if (!known) flags |= parseNumber(part, "--flags");
    pos = end + 1;
  }
  return flags;
}

// Bits without a name are left out, so printRecord shows the hex value beside the names.
std::string flagNames(unsigned flags) {
  std::string names;
  for (const FlagName& f : kModeFlags)
    if (flags & f.bit) {
      // Appended piece by piece: gcc 12 warns falsely (-Wrestrict) on
      // "," + std::string in release builds.
      if (!names.empty()) names += ',';
      names += f.name;
    }
  return names;
}

std::string hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

void printRecord(std::ostream& out, const TCSMODE& m, unsigned result, const TimecodeMode& mode) {
  // A field with all bits set is shown as hex, since it is not treated as a frame with a timecode.
  auto frame = [&](unsigned v) {
    return v == 0xFFFFFFFFu ? hex(v) : std::to_string(v) + " (" + formatTimecode(v, mode) + ")";
  };
  const std::string flags = flagNames(m.modeFlags);
  const ResultName* named = resultName(result);
  // A code stands after its name.
  out << "result     "
      << (named ? std::string(named->name) + " (" + hex(result) + ")" : hex(result)) << "\n"
      << "magic      " << hex(m.magic) << "\n"
      << "size       " << m.size << "\n"
      << "command    " << m.command << "\n"
      << "modeFlags  " << hex(m.modeFlags) << (flags.empty() ? "" : " (" + flags + ")") << "\n"
      << "subCode    " << hex(m.subCode) << "\n"
      << "videoMask  " << hex(m.videoMask) << "\n"
      << "audioMask  " << hex(m.audioMask) << "\n"
      << "thirdMask  " << hex(m.thirdMask) << "\n"
      << "queryCode  " << hex(m.queryCode) << "\n"
      << "position   " << frame(m.position) << "\n"
      << "inPoint    " << frame(m.inPoint) << "\n"
      << "outPoint   " << frame(m.outPoint) << "\n"
      << "text       " << jsonString(std::string(m.text, strnlen(m.text, sizeof m.text))) << "\n";
}

}  // namespace

// The list is loaded before the options are parsed because the times need the session's mode. The
// record is printed before a refusal is raised, so the user sees it either way, and the list is
// written only when nothing was reported.
int runRecord(const RecordRequest& req, std::ostream& stdOut) {
  // With the list on standard output, the record goes to standard error.
  std::ostream& out = req.output == "-" ? std::cerr : stdOut;
  const ListFormat format =
      req.output.empty() ? ListFormat::Edl : outputListFormat(req.output, req.to);
  if (!req.output.empty()) checkOutput(req.file, req.output, outputKindOf(format), req.force);
  Session session(timecodeMode(req.fps));
  session.load(req.file, req.strict);
  const TimecodeMode& mode = session.mode();
  TCSMODE record;
  tcsInitMode(&record);
  record.command = req.command;
  // Replaces the flags tcsInitMode left rather than adding to them. The options below fill fields
  // only and raise no flag themselves.
  if (!req.flags.empty()) record.modeFlags = parseFlags(req.flags);
  if (!req.in.empty()) record.inPoint = parseFrameUnlimited(req.in, mode, "--in");
  if (!req.out.empty()) record.outPoint = parseFrameUnlimited(req.out, mode, "--out");
  if (!req.position.empty())
    record.position = parseFrameUnlimited(req.position, mode, "--position");
  if (!req.query.empty()) record.queryCode = parseNumber(req.query, "--query");
  if (!req.subCode.empty()) record.subCode = parseNumber(req.subCode, "--sub-code");
  if (!req.masks.empty()) {
    // Splits at the first comma: "0x3,0xF" gives video 3 and audio 15. A second comma would stay
    // in the audio part and be refused as a number.
    const size_t comma = req.masks.find(',');
    if (comma == std::string::npos) usageError("--masks '" + req.masks + "': give VIDEO,AUDIO");
    record.videoMask = parseNumber(req.masks.substr(0, comma), "--masks");
    record.audioMask = parseNumber(req.masks.substr(comma + 1), "--masks");
  }
  // A text as long as the field is refused too, because the terminating zero needs a byte;
  // snprintf would otherwise cut it short without a word.
  if (req.text.size() >= sizeof record.text) usageError("--text is too long");
  std::snprintf(record.text, sizeof record.text, "%s", req.text.c_str());

  const unsigned result = tcsSetMode(session.space(), &record);
  printRecord(out, record, result, mode);
  // The library's report only repeats the code; the tool names it.
  const std::vector<std::string> reports = session.takeReports();
  // Refusal is judged by the library having reported something, not by the result code, which only
  // supplies the wording.
  if (!reports.empty())
    inputError("record: the library refused it: " + describeResult(result) +
               (resultName(result) && resultName(result)->hint ? resultName(result)->hint : ""));
  if (!req.output.empty()) {
    session.writeList(req.output, format);
    printWrote(out, req.output);
  }
  return kExitOk;
}
