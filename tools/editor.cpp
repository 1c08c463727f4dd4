// The editing verbs, each a short composition of library calls, and the one
// comparison of the timeline before and after that reports what an edit
// changed and refuses the edits that would not do what they say.
#include "editor.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <tuple>
#include <unordered_map>

#include "tcs_commands.h"

namespace {

// An empty name would print as a bare pair of quotes, so the text report shows '(unnamed)'
// instead. The JSON report skips this helper and writes the name as it is.
std::string quoted(const std::string& name) {
  return "'" + (name.empty() ? "(unnamed)" : name) + "'";
}

// "V1,A1-A4"
std::string channelList(const std::vector<unsigned>& channels) {
  // Collecting into bit masks drops order and duplicates, so channelsText sees one set whatever
  // order the changes came in. Channels here are walk indexes: index kVideoChannels becomes audio
  // bit 0, and the one after it audio bit 1.
  ChannelMasks m;
  for (unsigned ch : channels) {
    if (ch < kVideoChannels)
      m.video |= 1u << ch;
    else
      m.audio |= 1u << (ch - kVideoChannels);
  }
  return channelsText(m);
}

// The walk index of a library slot (0-3 video, 32-47 audio).
unsigned walkIndexOfSlot(unsigned slot) {
  // Audio slots start at 32 but follow directly after video in the walk index, so slot 33 gives
  // kVideoChannels + 1. A slot between the two ranges has no walk index, and the unsigned
  // subtraction would wrap for it.
  return slot < kVideoChannels ? slot : kVideoChannels + (slot - 32);
}

// One row per verb of the command line. arguments counts the words after the verb and leaves
// options out; verbOf enforces it, which is what lets Editor::apply index the words without
// checking their number again.
struct VerbName {
  const char* name;
  unsigned verb;
  size_t arguments;
  const char* usage;
};

constexpr VerbName kVerbs[] = {
    {"lift", TCS_VERB_LIFT, 2, "lift IN OUT"},
    {"extract", TCS_VERB_EXTRACT, 2, "extract IN OUT"},
    {"gap", TCS_VERB_GAP, 2, "gap IN OUT"},
    {"overwrite", TCS_VERB_OVERWRITE, 4, "overwrite AT REEL SRCIN SRCOUT [--name TEXT]"},
    {"splice", TCS_VERB_SPLICE, 4, "splice AT REEL SRCIN SRCOUT [--name TEXT]"},
    {"trim-in", TCS_VERB_TRIM_IN, 2, "trim-in AT NEWIN [--ripple]"},
    {"trim-out", TCS_VERB_TRIM_OUT, 2, "trim-out AT NEWOUT [--ripple]"},
    {"roll", TCS_VERB_ROLL, 2, "roll AT NEWCUT"},
    {"slip", TCS_VERB_SLIP, 2, "slip AT FRAMES"},
    {"slide", TCS_VERB_SLIDE, 2, "slide AT FRAMES"},
    {"move", TCS_VERB_MOVE, 2, "move AT NEWSTART [--overwrite]"},
};

// Finds the table row for the command's first word, then rejects a wrong word count and options
// that don't belong to the verb. The returned reference points into the constant table, so it
// stays valid after the call. Undo and redo have no row: apply must deal with them before it calls
// this.
const VerbName& verbOf(const EditCommand& cmd) {
  if (cmd.words.empty()) usageError("give an edit, e.g. 'lift 01:00:10:00 01:00:12:00'");
  for (const VerbName& v : kVerbs) {
    if (cmd.words[0] != v.name) continue;
    // The verb itself is one of the words, hence the + 1: 'lift IN OUT' has two arguments and
    // three words.
    if (cmd.words.size() != v.arguments + 1)
      usageError("'" + cmd.words[0] + "' takes " + std::to_string(v.arguments) +
                 " arguments: " + v.usage);
    const bool trim = v.verb == TCS_VERB_TRIM_IN || v.verb == TCS_VERB_TRIM_OUT;
    if (cmd.ripple && !trim)
      usageError("--ripple goes with trim-in and trim-out, not " + cmd.words[0] +
                 " (extract, gap and splice always ripple)");
    if (cmd.overwrite && v.verb != TCS_VERB_MOVE) usageError("--overwrite goes with move");
    if (!cmd.name.empty() && v.verb != TCS_VERB_OVERWRITE && v.verb != TCS_VERB_SPLICE)
      usageError("--name goes with overwrite and splice");
    return v;
  }
  // Nothing is returned after this call, so usageError must not come back to its caller.
  usageError("unknown edit '" + cmd.words[0] +
             "' (lift, extract, gap, overwrite, splice, trim-in, trim-out, roll, slip, slide, "
             "move; in a script also undo and redo)");
}

// A signed frame count: 12, +12 or -12.
int frameCount(const std::string& text, const char* what) {
  // For an empty text, text[0] reads the terminating null character, so digits is 0 and the size
  // test below refuses it. A lone sign is refused by the same test, with size and digits both 1.
  const size_t digits = text[0] == '+' || text[0] == '-' ? 1 : 0;
  // At most eight digits are let through, so the largest value is 99999999, which fits an int, and
  // std::stoi cannot throw for range. It accepts the leading + or - itself.
  if (text.size() == digits || text.size() > digits + 8 ||
      text.find_first_not_of("0123456789", digits) != std::string::npos)
    usageError(std::string(what) + " '" + text + "': give a frame count such as 12 or -12");
  return std::stoi(text);
}

// A report of the library as the tool's.
EditReport reportOf(const CEditResult& r, std::string edit) {
  // The library keeps event, reel and name once per change, while the tool's Piece carries them
  // itself, so they are copied into each piece. The slot is turned into a walk index here, and the
  // printing code below relies on that.
  EditReport report;
  report.edit = std::move(edit);
  report.notes = r.notes;
  for (const CEditChange& c : r.changes) {
    Change change;
    change.channel = walkIndexOfSlot(c.channel);
    change.kind = c.kindName;
    change.frames = c.frames;
    for (const CEditPiece& p : c.before)
      change.before.push_back({p.start, p.end, p.srcIn, c.event, c.reel, c.name});
    for (const CEditPiece& p : c.after)
      change.after.push_back({p.start, p.end, p.srcIn, c.event, c.reel, c.name});
    report.changes.push_back(std::move(change));
  }
  return report;
}

}  // namespace

// ---- Editor ---------------------------------------------------------------------------

Editor::Editor(Session& session, std::optional<ChannelMasks> channels, bool strict)
    : session_(session), channels_(channels), strict_(strict) {}

// Runs one command against the session's space and returns what changed. The command is first
// rebuilt as text for the report's heading, then either undone or redone, or translated into a
// TCSEDIT for the library. Failures leave through refusal, usageError or inputError, so a returned
// report means that the library answered 0.
EditReport Editor::apply(const EditCommand& command) {
  std::string text;
  for (const std::string& w : command.words) {
    if (!text.empty()) text += ' ';
    text += w;
  }
  if (command.ripple) text += " --ripple";
  if (command.overwrite) text += " --overwrite";
  if (!command.name.empty()) text += " --name " + jsonString(command.name);
  if (!command.channels.empty()) text += " --channels " + command.channels;

  // The editor object lives for this call only, so a later command cannot rely on anything stored
  // in the object itself.
  CSpaceEditor editor(session_.space());
  const bool undo = !command.words.empty() && command.words[0] == "undo";
  const bool redo = !command.words.empty() && command.words[0] == "redo";
  CEditResult result;
  if (undo || redo) {
    if (command.words.size() != 1 || command.ripple || command.overwrite || !command.name.empty() ||
        !command.channels.empty())
      usageError("'" + command.words[0] + "' takes no arguments or options");
    result = undo ? editor.Undo() : editor.Redo();
    // Reports are taken from the session before the result is examined, because the error calls
    // below leave the function and would otherwise leave them for the next command. TCS_NOT_FOUND
    // is tested first, since it is also non-zero and would fall into the general error.
    session_.takeReports();
    if (result.result == TCS_NOT_FOUND) refusal(undo ? "nothing to undo" : "nothing to redo");
    if (result.result != 0)
      inputError(command.words[0] + ": " +
                 (result.message.empty() ? describeResult(result.result) : result.message));
    return reportOf(result, text);
  }

  // From here on the word count is known to fit the verb, so w[1] and w[2], and for overwrite and
  // splice also w[3] and w[4], exist.
  const VerbName& verb = verbOf(command);
  const TimecodeMode& mode = session_.mode();
  TCSEDIT edit;
  tcsInitEdit(&edit);
  edit.verb = verb.verb;
  edit.fps = mode.fps;
  edit.dropFrame = mode.dropFrame ? 1 : 0;
  if (command.ripple) edit.flags |= TCS_EDITF_RIPPLE;
  if (command.overwrite) edit.flags |= TCS_EDITF_OVERWRITE;
  if (strict_) edit.flags |= TCS_EDITF_STRICT;
  // A channel list on the command replaces the editor's default rather than adding to it. With
  // neither present, the flag stays clear and the masks keep what tcsInitEdit put there.
  std::optional<ChannelMasks> channels = channels_;
  if (!command.channels.empty()) channels = parseChannelList(command.channels);
  if (channels) {
    edit.flags |= TCS_EDITF_CHANNELS;
    edit.videoMask = channels->video;
    edit.audioMask = channels->audio;
  }
  const std::vector<std::string>& w = command.words;
  const bool lays = verb.verb == TCS_VERB_OVERWRITE || verb.verb == TCS_VERB_SPLICE;
  const bool stretch =
      verb.verb == TCS_VERB_LIFT || verb.verb == TCS_VERB_EXTRACT || verb.verb == TCS_VERB_GAP;
  // The label passed along is the one from the verb's usage text, so that an error about a bad
  // timecode can name the argument the user typed.
  edit.at = parseFrameUnlimited(w[1], mode, stretch ? "IN" : "AT");
  if (lays) {
    // reel, and name below, are pointers into the strings of command, not copies. They stay valid
    // because command outlives the call to editor.Edit.
    edit.reel = w[2].c_str();
    edit.srcIn = parseFrameUnlimited(w[3], mode, "SRCIN");
    edit.srcOut = parseFrameUnlimited(w[4], mode, "SRCOUT");
    if (!command.name.empty()) edit.name = command.name.c_str();
  } else if (verb.verb == TCS_VERB_SLIP || verb.verb == TCS_VERB_SLIDE) {
    edit.frames = frameCount(w[2], "FRAMES");
  } else {
    const char* what = stretch                          ? "OUT"
                       : verb.verb == TCS_VERB_TRIM_IN  ? "NEWIN"
                       : verb.verb == TCS_VERB_TRIM_OUT ? "NEWOUT"
                       : verb.verb == TCS_VERB_ROLL     ? "NEWCUT"
                                                        : "NEWSTART";
    edit.to = parseFrameUnlimited(w[2], mode, what);
  }
  result = editor.Edit(edit);
  // The layer's report of a refusal repeats its message; the tool words it.
  session_.takeReports();
  // The error cases have no break: refusal, usageError and inputError do not return, and a version
  // that did would fall through into the next case.
  switch (result.result) {
    case 0: break;
    case TCSERR_EDIT_REFUSED: refusal(result.message);
    case TCSERR_BAD_PARAMETER: usageError(result.message);
    case TCSERR_ADD_REFUSED: inputError("the library refused a clip of the edit");
    default:
      // Out of memory and the like: named, the code after its name.
      inputError("the edit failed: " +
                 (result.message.empty() ? describeResult(result.result) : result.message));
  }
  return reportOf(result, text);
}

namespace {

std::string spanText(const Piece& p, const TimecodeMode& mode) {
  return formatTimecode(p.start, mode) + "-" + formatTimecode(p.end, mode);
}

// Only a positive count needs its sign added, as std::to_string already writes the minus: 12 gives
// '+12 frames', -1 gives '-1 frame' and 0 gives '0 frames'.
std::string signedFrames(long long n) {
  return (n > 0 ? "+" : "") + std::to_string(n) + (n == 1 || n == -1 ? " frame" : " frames");
}

// One change without its channel, as a line of the text report.
std::string changeText(const Change& c, const TimecodeMode& mode) {
  // A change with nothing before it is described by its first piece afterwards, so at least one of
  // the two lists must be filled. printReportText uses the whole text as the key for grouping
  // channels, which is why the channel must stay out of it.
  const Piece& subject = c.before.empty() ? c.after[0] : c.before[0];
  std::string text = c.kind;
  // The max keeps resize from cutting a kind longer than nine characters; shorter ones are padded
  // so that the columns line up.
  text.resize(std::max<size_t>(text.size(), 9), ' ');
  text += (subject.event ? "#" + std::to_string(subject.event) + " " : "") + quoted(subject.name) +
          "  ";
  if (!c.before.empty()) text += spanText(c.before[0], mode);
  if (!c.before.empty() && !c.after.empty()) text += " -> ";
  // A clip split by an edit has two pieces after it, printed as 'before -> first + second'. If
  // after is empty, no arrow is written and the old span stands alone.
  for (size_t i = 0; i < c.after.size(); ++i) text += (i ? " + " : "") + spanText(c.after[i], mode);
  if (c.kind == "moved") text += " (" + signedFrames(c.frames) + ")";
  if (c.kind == "slipped") text += " (source " + signedFrames(c.frames) + ")";
  return text;
}

std::string pieceJson(const Piece& p, const TimecodeMode& mode) {
  return "{\"recordIn\": " + jsonString(formatTimecode(p.start, mode)) +
         ", \"recordOut\": " + jsonString(formatTimecode(p.end, mode)) +
         ", \"sourceIn\": " + jsonString(formatTimecode(p.srcIn, mode)) +
         ", \"recordInFrame\": " + std::to_string(p.start) +
         ", \"recordOutFrame\": " + std::to_string(p.end) +
         ", \"sourceInFrame\": " + std::to_string(p.srcIn) + "}";
}

}  // namespace

// Splits a line into words, then sorts these into options and plain words. Options may stand
// anywhere, and a repeated --name or --channels keeps the last value. A blank line gives a command
// without words, which verbOf rejects. The where text only prefixes error messages.
EditCommand parseEditLine(const std::string& line, const std::string& where) {
  // Words split at blanks; "..." or '...' keeps blanks inside a word.
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      // Inside quotes only the same quote character ends the quoting, so the other kind is kept as
      // text. There is no escape character.
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      // Setting this at the opening quote makes \"\" count as an empty word. Quotes do not split
      // words either: ab'c d'e becomes the single word 'abc de'.
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote) usageError(where + ": unterminated quote");
  if (inWord) words.push_back(word);

  EditCommand cmd;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--ripple") {
      cmd.ripple = true;
    } else if (w == "--overwrite") {
      cmd.overwrite = true;
    } else if (w == "--name") {
      if (i + 1 == words.size()) usageError(where + ": --name needs a text");
      cmd.name = words[++i];
    } else if (w == "--channels") {
      if (i + 1 == words.size()) usageError(where + ": --channels needs a list, e.g. V1,A1-A2");
      cmd.channels = words[++i];
      // The result is dropped: parsing here reports a bad list while the line is being read, and
      // apply parses the stored text again when it needs the masks.
      parseChannelList(cmd.channels);
    } else if (w.size() > 1 && w[0] == '-' && !(w[1] >= '0' && w[1] <= '9')) {
      // A dash followed by a digit is left as a plain word, so that 'slip AT -12' works. Quotes
      // are gone by now, so a quoted word that starts with a dash is tested the same way.
      usageError(where + ": unknown option '" + w +
                 "' (an edit line takes --ripple, "
                 "--overwrite, --name and --channels)");
    } else {
      cmd.words.push_back(w);
    }
  }
  return cmd;
}

namespace {

// One line of the text report: a change and every channel it happened on.
struct ReportLine {
  std::string text;
  std::vector<unsigned> channels;
  // Points into the report's changes, so the report must outlive the lines and its vector must not
  // be altered meanwhile.
  const Change* change;  // the first of them
};

// Whether a line continues a run of the same move (or slip) on the same
// channels, which the report folds into one line.
bool sameShift(const ReportLine& a, const ReportLine& b) {
  // Requiring exactly one piece before and after matters because foldedText reads only element 0
  // of each; a split clip would lose its second piece. The channel lists are compared in order,
  // not as sets.
  const Change& x = *a.change;
  const Change& y = *b.change;
  return (x.kind == "moved" || x.kind == "slipped") && x.kind == y.kind && x.frames == y.frames &&
         a.channels == b.channels && x.before.size() == 1 && y.before.size() == 1 &&
         x.after.size() == 1 && y.after.size() == 1;
}

// Runs this long or longer are folded.
constexpr size_t kFoldRun = 3;

// "moved    98021 clips, #12 'A' to #98 'B'  01:00:52:00-02:00:00:00 ->
// 01:00:40:00-01:59:48:00 (-360 frames)"
std::string foldedText(const ReportLine* first, const ReportLine* last, size_t count,
                       const TimecodeMode& mode) {
  // The span runs from the start of the first clip to the end of the last, so gaps between clips
  // are not shown. In the example above, -360 frames at 30 fps is 12 seconds, which takes
  // 01:00:52:00 to 01:00:40:00.
  const Change& a = *first->change;
  const Change& b = *last->change;
  const auto span = [&](const Piece& from, const Piece& to) {
    return formatTimecode(from.start, mode) + "-" + formatTimecode(to.end, mode);
  };
  const auto named = [](const Piece& p) {
    return (p.event ? "#" + std::to_string(p.event) + " " : std::string()) + quoted(p.name);
  };
  std::string text = a.kind;
  text.resize(std::max<size_t>(text.size(), 9), ' ');
  text += std::to_string(count) + " clips, " + named(a.before[0]) + " to " + named(b.before[0]) +
          "  " + span(a.before[0], b.before[0]) + " -> " + span(a.after[0], b.after[0]);
  text += a.kind == "moved" ? " (" + signedFrames(a.frames) + ")"
                            : " (source " + signedFrames(a.frames) + ")";
  return text;
}

}  // namespace

void printReportText(std::ostream& out, const EditReport& report, const TimecodeMode& mode) {
  out << report.edit << "\n";
  // Channels with the same change share one line, in the order the changes
  // first appear. Found by text in a map: a ripple can move every clip.
  std::vector<ReportLine> lines;
  // Maps a change's text to its index in lines. try_emplace copies the key, so text is still whole
  // when it is moved into the new line afterwards.
  std::unordered_map<std::string, size_t> lineOf;
  for (const Change& c : report.changes) {
    std::string text = changeText(c, mode);
    const auto [at, added] = lineOf.try_emplace(text, lines.size());
    if (added)
      lines.push_back({std::move(text), {c.channel}, &c});
    else
      lines[at->second].channels.push_back(c.channel);
  }
  // A run of clips moved (or slipped) alike on the same channels is one
  // line; --json keeps every change.
  for (size_t i = 0; i < lines.size();) {
    // Each candidate is compared with the first line of the run. If the run is shorter than
    // kFoldRun, end falls back to i + 1: of two matching lines, the first is printed alone and the
    // second starts the next round, so neither is skipped.
    size_t end = i + 1;
    while (end < lines.size() && sameShift(lines[i], lines[end])) ++end;
    const bool fold = end - i >= kFoldRun;
    if (!fold) end = i + 1;
    std::string names = channelList(lines[i].channels);
    names.resize(std::max<size_t>(names.size(), 8), ' ');
    out << "  " << names << "  "
        << (fold ? foldedText(&lines[i], &lines[end - 1], end - i, mode) : lines[i].text) << "\n";
    i = end;
  }
  for (const std::string& note : report.notes) out << "  note: " << note << "\n";
}

std::string reportJson(const EditReport& report, const TimecodeMode& mode) {
  std::string json = "{\"edit\": " + jsonString(report.edit) + ", \"changes\": [";
  for (size_t i = 0; i < report.changes.size(); ++i) {
    const Change& c = report.changes[i];
    // As in changeText, the clip's identity comes from the state before the edit if there is one,
    // so a change needs a piece on at least one side.
    const Piece& subject = c.before.empty() ? c.after[0] : c.before[0];
    json += i ? ",\n      " : "\n      ";
    json += "{\"channel\": " + jsonString(channelName(c.channel)) +
            ", \"change\": " + jsonString(c.kind) + ", \"name\": " + jsonString(subject.name) +
            ", \"reel\": " + jsonString(subject.reel) +
            ", \"event\": " + std::to_string(subject.event) + ", \"before\": [";
    for (size_t k = 0; k < c.before.size(); ++k)
      json += (k ? ", " : "") + pieceJson(c.before[k], mode);
    json += "], \"after\": [";
    for (size_t k = 0; k < c.after.size(); ++k)
      json += (k ? ", " : "") + pieceJson(c.after[k], mode);
    json += "]";
    // The frames key is present only for these two kinds, so a reader of the JSON must treat it as
    // optional.
    if (c.kind == "moved" || c.kind == "slipped")
      json += ", \"frames\": " + std::to_string(c.frames);
    json += "}";
  }
  // Without changes the bracket closes at once and gives []; otherwise it goes on its own line
  // below the entries.
  json += report.changes.empty() ? "]" : "\n    ]";
  json += ", \"notes\": [";
  for (size_t i = 0; i < report.notes.size(); ++i)
    json += (i ? ", " : "") + jsonString(report.notes[i]);
  json += "]}";
  return json;
}
