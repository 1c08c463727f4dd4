/*
 * Turns two constant tables, the edit verbs and the command examples, together with the options
 * registered in the CLI11 parser, into help texts, spelling suggestions, the man page and the bash
 * completion. Small formatters make text from the tables; main hangs some of it on the parser as
 * footers, and manPage reads those footers back. manPage and bashCompletion therefore need a
 * parser whose commands, options and footers are already set up. The tables are built on first use
 * and never change afterwards, and no other state is kept between calls. Suggestions run through
 * closeNames, which ranks candidates by edit distance.
 */
#include "tcs_help.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "tcs_session.h"

// ---- The edit verbs -----------------------------------------------------------------

const std::vector<VerbHelp>& editVerbs() {
  // Built once, on the first call, and const from then on, so the pointers findVerb hands out stay
  // good for the whole run. No field may be null: a text that is absent is "", which readers test
  // by its first character. The order of the rows is the order in which help, man page and
  // completion list the verbs.
  static const std::vector<VerbHelp> verbs = {
      {"lift", "IN OUT", "remove IN..OUT, leave a gap", "",
       "tcs edit programme.edl -o cut.edl lift 01:00:10:00 01:00:12:00"},
      {"extract", "IN OUT", "remove IN..OUT and close the gap",
       "Later material on the edited channels moves up by OUT - IN.",
       "tcs edit programme.edl -o cut.edl extract 01:00:10:00 01:00:12:00"},
      {"gap", "IN OUT", "open OUT-IN frames of gap at IN, splitting a clip there",
       "Later material on the edited channels moves down by OUT - IN.",
       "tcs edit programme.edl -o cut.edl gap 01:00:26:00 01:00:28:00"},
      {"overwrite", "AT REEL SRCIN SRCOUT [--name TEXT]",
       "lay source SRCIN..SRCOUT of REEL at AT, over what is there", "",
       "tcs edit programme.edl -o cut.edl overwrite 01:00:30:00 TAPE9 00:10:00:00 00:10:04:00 "
       "--name \"Insert shot\""},
      {"splice", "AT REEL SRCIN SRCOUT [--name TEXT]",
       "insert source SRCIN..SRCOUT of REEL at AT, pushing later material",
       "A clip under AT is split there.",
       "tcs edit programme.edl -o cut.edl splice 01:00:30:00 TAPE9 00:10:00:00 00:10:04:00 "
       "--name \"New shot\""},
      {"trim-in", "AT NEWIN [--ripple]", "move the head of the clip under AT to NEWIN",
       "Its source in follows. With --ripple the clip keeps its start, and its tail and\n"
       "everything later on the edited channels move instead.",
       "tcs edit programme.edl -o cut.edl trim-in 01:00:41:00 01:00:42:00"},
      {"trim-out", "AT NEWOUT [--ripple]",
       "move the tail of the clip under AT to NEWOUT (exclusive)",
       "With --ripple everything after it on the edited channels follows.",
       "tcs edit programme.edl -o cut.edl trim-out 01:00:41:00 01:00:54:00 --ripple"},
      {"roll", "AT NEWCUT", "move the cut at AT between two touching clips",
       "AT is the first frame after the cut or the last one before it.",
       "tcs edit programme.edl -o cut.edl roll 01:00:40:00 01:00:41:00 --channels V1"},
      {"slip", "AT FRAMES", "show source frames FRAMES later (or earlier) in place",
       "A negative FRAMES (-12) shows earlier frames.",
       "tcs edit programme.edl -o cut.edl slip 01:00:45:00 -12"},
      {"slide", "AT FRAMES", "move the clip; the neighbours' out and in points follow", "",
       "tcs edit programme.edl -o cut.edl slide 01:00:45:00 15 --channels V1"},
      {"move", "AT NEWSTART [--overwrite]", "move the clip under AT to start at NEWSTART",
       "Without --overwrite the clip may only move into empty frames.",
       "tcs edit programme.edl -o cut.edl move 01:00:45:00 01:02:00:00"},
      {"undo", "", "(a script line) take back the last edit of the script", "",
       "printf 'lift 01:00:10:00 01:00:12:00\\nundo\\n' | tcs edit programme.edl --dry-run "
       "--script -"},
      {"redo", "", "(a script line) make again the edit the last undo took back", "",
       "printf 'lift 01:00:10:00 01:00:12:00\\nundo\\nredo\\n' | tcs edit programme.edl "
       "--dry-run --script -"},
  };
  return verbs;
}

// Matches the whole name, case included, and returns null for any other word. precheck relies on
// that null when it tries each plain word of an edit command line as a verb.
const VerbHelp* findVerb(const std::string& name) {
  for (const VerbHelp& v : editVerbs())
    if (name == v.name) return &v;
  return nullptr;
}

std::string editVerbsText() {
  std::string text =
      "Edits (IN/OUT are record timecodes, OUT exclusive; AT is any frame inside the clip):\n";
  for (const VerbHelp& v : editVerbs()) {
    std::string usage = std::string(v.name) + " " + v.arguments;
    // Lines the summaries up in one column: "lift IN OUT" has 11 characters and is padded to 30.
    // The size test matters because resize would cut a longer usage; overwrite's has 44
    // characters, stays whole and pushes its summary to the right.
    if (usage.size() < 30) usage.resize(30, ' ');
    text += "  " + usage + " " + v.summary + "\n";
  }
  // Prose only: nothing here applies the channel defaults it tells of, so a change to those
  // defaults has to be carried into this text by hand.
  text +=
      "Without --channels a verb that names a clip works on that clip and the channels\n"
      "of its event (e.g. V1,A1,A2); overwrite and splice lay on V1,A1,A2; lift works on\n"
      "every channel; extract, gap, splice and ripple trims move later material on every\n"
      "channel, so sync holds. With --channels an edit works on and moves only those\n"
      "channels, and notes the linked lanes that lose sync (--strict refuses them).\n"
      "Without --ripple no trim moves other material; with it, later material follows\n"
      "the trimmed edge. A script line may carry its own --channels.\n"
      "'tcs help edit VERB' or 'tcs edit VERB --help' tells more of one.";
  // The text ends without a newline; the footer main builds for edit begins its next sentence with
  // one.
  return text;
}

std::string verbHelpText(const VerbHelp& v) {
  // A verb with no arguments (undo, redo) is shown as a line of a script, not as a command line of
  // its own, so its usage names --script and has no -o OUT.
  const bool scriptLine = !*v.arguments;
  std::string text = scriptLine ? "Usage: a line '" + std::string(v.name) +
                                      "' of tcs edit FILE --script EDITS\n\n" + v.summary + ".\n"
                                : "Usage: tcs edit FILE -o OUT [OPTIONS] " + std::string(v.name) +
                                      " " + v.arguments + "\n\n" + v.summary + ".\n";
  if (*v.details) text += std::string(v.details) + "\n";
  text +=
      "\nIN, OUT and AT are record timecodes (HH:MM:SS:FF, HH:MM:SS;FF or a frame number);\n"
      "--channels names the channels it works on ('tcs help edit' tells the default).\n"
      "A refused edit (exit 3) says why and writes nothing.\n\nExample:\n  " +
      std::string(v.example) + "\n";
  return text;
}

// ---- Command examples -------------------------------------------------------------------

namespace {

// The keys must equal the names given to add_subcommand, since commandExamples looks a command up
// by that name. A command without a row simply gets no examples.
const std::map<std::string, std::vector<const char*>>& examples() {
  static const std::map<std::string, std::vector<const char*>> table = {
      {"show",
       {"tcs show programme.edl", "tcs show --json programme.otio", "tcs show - < programme.edl"}},
      {"at",
       {"tcs at programme.edl 01:00:45:00 --channel A1",
        "tcs at programme.edl 01:00:20:00 --find next"}},
      {"edit",
       {"tcs edit programme.edl -o cut.edl extract 01:00:10:00 01:00:12:00",
        "tcs edit programme.edl --dry-run trim-out 01:00:41:00 01:00:54:00 --ripple",
        "tcs edit programme.edl -o - slip 01:00:45:00 -12 > slipped.edl"}},
      {"record",
       {"tcs record programme.edl --command 14 --query 97 --sub-code 16 "
        "--position 01:00:05:00",
        "tcs record programme.edl -o cut.edl --command 9 --flags masks,in,out,ripple "
        "--in 01:00:05:00 --out 01:00:06:00 --masks 0x1,0"}},
      {"render",
       {"tcs render programme.edl -o programme.svg",
        "tcs render programme.edl -o part.svg --from 01:00:00:00 --to 01:00:30:00"}},
      {"convert",
       {"tcs convert programme.edl programme.otio", "tcs convert programme.otio - --to edl",
        "tcs convert --per-track programme.edl part.edl"}},
      {"demo", {"tcs demo tcs-demo"}},
      {"help", {"tcs help edit trim-in"}},
  };
  return table;
}

}  // namespace

std::string commandExamples(const std::string& command) {
  const auto it = examples().find(command);
  if (it == examples().end()) return "";
  // A row with one command line gets the singular heading, as help does; show, with three, gets
  // "Examples:".
  std::string text = it->second.size() == 1 ? "Example:\n" : "Examples:\n";
  for (const char* e : it->second) text += "  " + std::string(e) + "\n";
  return text;
}

// ---- Suggestions ------------------------------------------------------------------------

namespace {

// Edits from one text to the other: insert, delete, change, or swap two
// neighbours.
size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] holds the cost of turning the first i characters of a into the first j of b, so the
  // answer ends up in the last corner. The extra row and column stand for the empty prefix.
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  // Against an empty text the cost is the length of the other, i deletions here and j insertions
  // below. An empty a therefore yields m.
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of dropping a character of a, adding one of b, or pairing the two last
      // characters, which is free when they are equal. All three cells were filled earlier in this
      // row order.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two neighbours swapped count as one slip, not two changes. "splcie" against "splice": at i
      // = 5, j = 5 the pairs "ci" and "ic" cross, so the cost is d[3][3] + 1 = 1. The tests on i
      // and j keep the indexes from going below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

// Strips leading dashes so that they neither add to the distance nor hide a match: "-json" and
// "--json" compare as equal. A name made of dashes alone comes back unchanged.
std::string bare(const std::string& name) {
  const size_t dashes = name.find_first_not_of('-');
  return dashes == std::string::npos ? name : name.substr(dashes);
}

}  // namespace

// Compares without leading dashes but returns the candidates as they were given, so an option is
// suggested with its dashes.
std::vector<std::string> closeNames(const std::string& given,
                                    const std::vector<std::string>& candidates) {
  const std::string g = bare(given);
  // An empty word would be within reach of very short names, so nothing is suggested for it.
  if (g.empty()) return {};
  std::vector<std::pair<size_t, std::string>> found;
  for (const std::string& c : candidates) {
    const std::string b = bare(c);
    // One-letter options such as -o are never suggested: any other single letter is just one
    // change away from them.
    if (b.size() < 2) continue;
    // Short names get less slack. With two edits allowed, any two-letter word would match "at";
    // with one, "shwo" still finds "show" through a single swap.
    const size_t allowed = b.size() <= 4 ? 1 : 2;
    const size_t d = editDistance(g, b);
    // A prefix of at least two letters is accepted beyond the limit but ranked one step past it.
    // "conv" is 3 edits from "convert", where 2 are allowed, so it enters with rank 3 and yields
    // to any candidate of lower rank.
    if (d <= allowed)
      found.push_back({d, c});
    else if (g.size() >= 2 && b.compare(0, g.size(), g) == 0)
      found.push_back({allowed + 1, c});  // a prefix: "conv" for "convert"
  }
  // The stable sort keeps candidates of equal rank in the caller's order, so suggestions come out
  // the same way each time.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  // Only the closest: "splise" is splice, not also slide.
  std::vector<std::string> names;
  // found[0] is read only inside the loop, so an empty list is fine. The search through names
  // drops a candidate that was given twice.
  for (const auto& f : found)
    if (f.first == found[0].first && std::find(names.begin(), names.end(), f.second) == names.end())
      names.push_back(f.second);
  return names;
}

std::string didYouMean(const std::string& given, const std::vector<std::string>& candidates) {
  const std::vector<std::string> names = closeNames(given, candidates);
  if (names.empty()) return "";
  std::string text = " (did you mean '" + names[0] + "'";
  // Names three at most, however many tie. Two names read "'a' or 'b'"; three or more read "'a',
  // 'b' or 'c'", because i == 2 takes the "or" even when further names follow.
  for (size_t i = 1; i < names.size() && i < 3; ++i)
    text += (i + 1 == names.size() || i == 2 ? " or '" : ", '") + names[i] + "'";
  return text + "?)";
}

// precheck checks and suggests from this list and the bash completion offers it, so an option left
// out here is neither suggested nor completed.
std::vector<std::string> optionNames(const CLI::App& cmd) {
  std::vector<std::string> names;
  // Keeps the first occurrence only: a command and its parent can both carry a name such as
  // --help, and the walk below meets both.
  const auto add = [&names](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  // Goes from the command up to the root, so a command's own options come before the global ones
  // such as --quiet, which are accepted after a command as well.
  for (const CLI::App* app = &cmd; app; app = app->get_parent())
    for (const CLI::Option* opt : app->get_options()) {
      // Positionals have no dashed name. An empty group is how CLI11 hides an option from help,
      // and main uses it for --man and --bash-completion.
      if (opt->get_positional() || opt->get_group().empty()) continue;
      for (const std::string& l : opt->get_lnames()) add("--" + l);
      for (const std::string& s : opt->get_snames()) add("-" + s);
    }
  return names;
}

// ---- Man page -----------------------------------------------------------------------------

namespace {

// Text safe in roff: backslashes and dashes escaped, no line starting with
// a control character.
std::string roff(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // roff reads a line starting with a dot or an apostrophe as a request and would swallow the
    // text. The zero-width \& in front prevents that: a line starting with ".otio" becomes
    // "\&.otio". The flag starts out true because the text may itself open a line.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    // The backslash is roff's escape character, so it must be written as \e. This works on plain
    // text only: passing text that already holds roff requests or font changes would print them
    // literally.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

std::string optionLabel(const CLI::Option& opt) {
  std::string label;
  // Short names go first, joined by commas, giving "-o, --output" and then the type name. The
  // separator depends on whether label is still empty, so an option with long names only starts
  // without a comma.
  for (const std::string& s : opt.get_snames()) label += (label.empty() ? "-" : ", -") + s;
  for (const std::string& l : opt.get_lnames()) label += (label.empty() ? "--" : ", --") + l;
  // A flag takes no value and has type size 0, so no type name is shown for it.
  if (opt.get_type_size() != 0 && !opt.get_type_name().empty()) label += " " + opt.get_type_name();
  return label;
}

std::vector<const CLI::App*> commandsOf(const CLI::App& app) {
  std::vector<const CLI::App*> list;
  // The filter that accepts everything is needed: CLI11 returns all registered commands when given
  // a filter, but only the parsed ones when called without arguments.
  for (const CLI::App* cmd : app.get_subcommands([](const CLI::App*) { return true; }))
    list.push_back(cmd);
  return list;
}

std::string usageOf(const CLI::App& cmd) {
  std::string usage = "tcs " + cmd.get_name();
  bool hasOptions = false;
  for (const CLI::Option* opt : cmd.get_options()) {
    if (!opt->get_positional()) {
      // --help alone does not earn an "[OPTIONS]", since every command has it. demo, which has
      // nothing else, reads "tcs demo [DIR]".
      hasOptions = hasOptions || opt->get_name() != "--help";
      continue;
    }
    const std::string name = opt->get_name();
    // Brackets mark an optional positional, and dots one that takes several words, so help's TOPIC
    // reads "[TOPIC]...". Positionals appear in the order in which they were registered.
    usage += opt->get_required() ? " " + name : " [" + name + "]";
    if (opt->get_items_expected_max() > 1) usage += "...";
  }
  if (hasOptions) usage += " [OPTIONS]";
  return usage;
}

void manOptions(std::ostream& out, const CLI::App& cmd) {
  for (const CLI::Option* opt : cmd.get_options()) {
    if (opt->get_group().empty()) continue;                         // hidden
    // The root has no parent, so --help is described once, under the global options, and skipped
    // for each command.
    if (cmd.get_parent() && opt->get_name() == "--help") continue;  // as for every command
    out << ".TP\n.B " << roff(opt->get_positional() ? opt->get_name() : optionLabel(*opt)) << "\n"
        << roff(opt->get_description()) << "\n";
  }
}

void manBlock(std::ostream& out, const std::string& text) {
  if (text.empty()) return;
  // .nf and .fi turn line filling off and on again, so example lines keep their breaks. The
  // closing .fi must start a line of its own, hence the newline added when the text lacks one;
  // reading back() needs the test for empty text above.
  out << ".PP\n.nf\n" << roff(text) << (text.back() == '\n' ? "" : "\n") << ".fi\n";
}

}  // namespace

std::string manPage(const CLI::App& app, const std::string& version) {
  std::ostringstream out;
  // substr(6) drops the six characters "tcs - " from the description main gives the parser,
  // because the NAME line writes them itself. A description that begins otherwise would lose real
  // text, and one shorter than six characters would throw std::out_of_range.
  out << ".TH TCS 1 \"\" \"" << roff(version) << "\" \"User Commands\"\n"
      << ".SH NAME\ntcs \\- " << roff(app.get_description().substr(6)) << "\n"
      << ".SH SYNOPSIS\n.B tcs\n[\\fB\\-\\-quiet\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR] "
         "[\\fIOPTIONS\\fR]\n.br\n.B tcs help\n[\\fICOMMAND\\fR [\\fIVERB\\fR]]\n"
      << ".SH DESCRIPTION\n"
      << roff(
             "tcs reads a CMX 3600 EDL or an OpenTimelineIO file (.otio) into a timeline of the "
             "tcspace library and shows it, looks up what plays at a frame, edits it, sends a raw "
             "mode record, draws it or writes it again. A file named - is standard input or "
             "standard output. An output that is a symlink is written through to its target; "
             "a device or FIFO is written into; a regular file is replaced only whole.")
      << "\n.SH GLOBAL OPTIONS\n";
  manOptions(out, app);
  out << ".SH COMMANDS\n";
  for (const CLI::App* cmd : commandsOf(app)) {
    out << ".SS \"" << roff(usageOf(*cmd)) << "\"\n" << roff(cmd->get_description()) << "\n";
    manOptions(out, *cmd);
    // The footer of edit holds the whole verb table as one block. Its verbs are set as separate
    // entries below instead, and only its examples are added as a block.
    if (cmd->get_name() != "edit") manBlock(out, cmd->get_footer());
    if (cmd->get_name() == "edit") {
      out << ".PP\n"
          << roff(
                 "Edits (IN/OUT are record timecodes, OUT exclusive; AT is any frame inside the "
                 "clip):")
          << "\n";
      for (const VerbHelp& v : editVerbs()) {
        out << ".TP\n.B " << roff(std::string(v.name) + " " + v.arguments) << "\n"
            << roff(std::string(v.summary) + ".") << "\n";
        // Details are optional, and an empty line in roff input would show as a vertical gap.
        if (*v.details) out << roff(v.details) << "\n";
        out << ".br\nExample: \\f(CW" << roff(v.example) << "\\fR\n";
      }
      manBlock(out, commandExamples("edit"));
    }
  }
  manBlock(out, app.get_footer());
  out << ".SH ENVIRONMENT\n.TP\n.B TMPDIR\n"
      << roff(
             "folder of the scratch files for standard input and for lists bound for standard "
             "output, a FIFO or a device (default /tmp)")
      << "\n.TP\n.B TCS_PROGRESS_DELAY_MS\n"
      << roff(
             "milliseconds of work before the progress line shows on a terminal (default "
             "1000; 0 shows it for all work)")
      << "\n.SH SEE ALSO\n"
      << roff("The tcspace library's guide (docs/guide.md) and its header tcspace.h.") << "\n";
  return out.str();
}

// ---- Bash completion --------------------------------------------------------------------

namespace {

// The values an option takes, by its long name; render's --to is a
// timecode and is left out there.
const std::map<std::string, std::string>& optionValues() {
  // The keys go unquoted into a bash case pattern and the values into single quotes, so neither
  // may contain a quote, and the values are separated by spaces. The lists are kept by hand: a
  // choice added to a check in main has to be added here too.
  static const std::map<std::string, std::string> values = {
      {"--fps", "23.976 24 25 29.97 30 50 59.94 60"},
      {"--to", "edl otio"},
      {"--from", "edl otio"},
      {"--find", "exact nearest prev next"},
      {"--reel-width", "8 32 128"},
      {"--channel", "V1 V2 V3 V4 A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 A13 A14 A15 A16"},
  };
  return values;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

}  // namespace

// Writes a bash function in which the lists of commands, verbs and options are fixed text, so
// completing a word does not run tcs. The names are placed inside single quotes and split at
// spaces, and must contain neither.
std::string bashCompletion(const CLI::App& app) {
  std::vector<std::string> commands, verbs;
  for (const CLI::App* cmd : commandsOf(app)) commands.push_back(cmd->get_name());
  for (const VerbHelp& v : editVerbs()) verbs.push_back(v.name);
  std::ostringstream out;
  // The generated loop looks only at the words before the cursor and stops at the first command
  // name. A command still being typed is thus not taken as chosen, and the command names are still
  // offered for it.
  out << "# bash completion for tcs, made from its help by the build.\n"
      << "_tcs() {\n"
      << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      << "  local cmd='' i\n"
      << "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      << "    case ${COMP_WORDS[i]} in\n"
      << "      " <<
      [&] {
        std::string s;
        for (const std::string& c : commands) s += (s.empty() ? "" : "|") + c;
        return s;
      }()
      << ") cmd=${COMP_WORDS[i]}; break ;;\n"
      << "    esac\n"
      << "  done\n"
      << "  if [[ -z $cmd ]]; then\n"
      << "    COMPREPLY=($(compgen -W '" << joined(commands) << " " << joined(optionNames(app))
      << "' -- \"$cur\"))\n"
      << "    return\n"
      << "  fi\n"
      << "  if [[ $cmd == help ]]; then\n"
      << "    COMPREPLY=($(compgen -W '" << joined(commands) << " " << joined(verbs)
      << "' -- \"$cur\"))\n"
      << "    return\n"
      << "  fi\n"
      << "  case $prev in\n";
  // These cases are tested before the option and file lists, because after an option with fixed
  // values only those values make sense; each branch returns at once.
  for (const auto& [option, values] : optionValues()) {
    out << "    " << option << ")";
    // In the script, the test succeeds for render and the || then skips the braces, so completion
    // goes on to the general rules. For "tcs convert --to" the test fails and edl and otio are
    // offered.
    if (option == "--to") out << " [[ $cmd == render ]] ||";
    out << " { COMPREPLY=($(compgen -W '" << values << "' -- \"$cur\")); return; } ;;\n";
  }
  out << "  esac\n"
      << "  local opts=''\n"
      << "  case $cmd in\n";
  // Each command's list already includes the global options, since optionNames climbs to the
  // parent.
  for (const CLI::App* cmd : commandsOf(app))
    out << "    " << cmd->get_name() << ") opts='" << joined(optionNames(*cmd)) << "' ;;\n";
  // A word starting with a dash completes to options, anything else to file names; for edit the
  // verbs are added to the files, as either may come next.
  out << "  esac\n"
      << "  if [[ $cur == -* ]]; then\n"
      << "    COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
      << "    return\n"
      << "  fi\n"
      << "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      << "  if [[ $cmd == edit ]]; then\n"
      << "    COMPREPLY+=($(compgen -W '" << joined(verbs) << "' -- \"$cur\"))\n"
      << "  fi\n"
      << "}\n"
      << "complete -o filenames -F _tcs tcs\n";
  return out.str();
}
