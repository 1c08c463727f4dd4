// tcs: CMX 3600 EDLs and OpenTimelineIO files through the tcspace library:
// show, look up, edit, send a raw mode record, render, convert, and a guided
// demo. This file only wires the command line to the subcommands.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <iostream>
#include <new>
#include <optional>

#include "tcs_commands.h"
#include "tcs_console.h"
#include "tcs_convert.h"
#include "tcs_help.h"

namespace {

// Everything the command line fills in.
struct Options {
  // The parser keeps references to these members and fills them during parse, and the closures in
  // Command read them afterwards. The object must therefore stay in place, neither copied nor
  // moved, until the command has run.
  ShowRequest show;
  AtRequest at;
  EditRequest edit;
  RecordRequest record;
  RenderRequest render;
  ConvertRequest convert;
  std::string demoDir;
  std::vector<std::string> helpTopic;
  bool helpMan = false, helpCompletion = false;
};

// Candidates for didYouMean when a command is misspelt. The filter accepts every registered
// command, whether or not it was parsed; precheck needs that, as it runs before parsing.
std::vector<std::string> commandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(c->get_name());
  return names;
}

std::vector<std::string> verbNames() {
  std::vector<std::string> names;
  for (const VerbHelp& v : editVerbs()) names.push_back(v.name);
  return names;
}

// Declared ahead because the closure made in addHelp calls it, while its body stands after the
// functions that set up the commands.
int runHelp(const CLI::App& app, const struct Options& o, std::ostream& out);

// A subcommand and what runs it.
struct Command {
  // Owned by the root parser, so it must not be deleted here. Its conversion to bool tells whether
  // the command was on the command line, which is how main picks the one to run.
  CLI::App* app;
  // Returns the exit code of the process. It is called only after parsing, when the request it
  // refers to has been filled.
  std::function<int()> run;
};

void addFps(CLI::App* cmd, std::string& fps) {
  cmd->add_option("--fps", fps,
                  std::string("frame rate of the list: ") + kFrameRateHelp +
                      " (default: 30 for an EDL, which does not say; an .otio file's own rate)");
}

// Shared by addList and by convert, whose input is called IN and so cannot go through addList.
constexpr const char* kListHelp =
    "the list to read: a CMX 3600 EDL, or an OpenTimelineIO file "
    "(.otio)";

// CLI11 fills positionals in the order of registration, so this has to be called before a command
// adds further ones: in "tcs at FILE TIMECODE" swapping the calls would swap the meanings.
void addList(CLI::App* cmd, std::string& file) {
  cmd->add_option("FILE", file, kListHelp)->required();
}

void addStrict(CLI::App* cmd, bool& strict) {
  cmd->add_flag("--strict", strict, "treat the reader's notes as errors (exit 2)");
}

// Other widths are turned down while parsing and end as a usage error. Commands that use this also
// record whether the option was given, since its default depends on the reels.
void addReelWidth(CLI::App* cmd, unsigned& reelWidth) {
  cmd->add_option("--reel-width", reelWidth,
                  "reel columns of the written EDL: 8, 32 or 128 (default: the smallest that "
                  "holds every reel, with a note when above 8; EDL output only)")
      ->check(CLI::IsMember({8u, 32u, 128u}));
}

void addPerTrack(CLI::App* cmd, bool& perTrack) {
  cmd->add_flag("--per-track", perTrack,
                "one list per video channel that holds clips: OUT.V1.edl, OUT.V2.edl, ... "
                "(EDL output only)");
}

// For commands where --to names a format. render does not use it, because its own --to is a
// timecode.
void addTo(CLI::App* cmd, std::string& to) {
  cmd->add_option("--to", to,
                  "write the output as this format (edl or otio), whatever its name says")
      ->check(CLI::IsMember({"edl", "otio"}));
}

// convert passes its own help text, as there the flag never permits writing over the input.
void addForce(CLI::App* cmd, bool& force,
              const char* help = "write even over the input or over a file of another kind") {
  cmd->add_flag("--force", force, help);
}

Command addShow(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand("show", "print the timeline: each event of the list");
  addList(cmd, o.show.file);
  cmd->add_flag("--json", o.show.json, "print JSON: one object per clip event");
  addFps(cmd, o.show.fps);
  addStrict(cmd, o.show.strict);
  // Captures the options by reference: they are still at their initial values at this point, and a
  // copy would never see what the parser writes.
  return {cmd, [&o] { return runShow(o.show, std::cout); }};
}

Command addAt(CLI::App& app, Options& o) {
  CLI::App* cmd =
      app.add_subcommand("at", "which clip plays at a timecode, and which source frame");
  addList(cmd, o.at.file);
  cmd->add_option("TIMECODE", o.at.timecode, "the timeline frame")->required();
  // capture_default_str reads the member as it stands now and shows it in the help, so the default
  // lives in the request and has to be set before this call.
  cmd->add_option("--channel", o.at.channel, "V1-V4 or A1-A16")->capture_default_str();
  cmd->add_option("--find", o.at.find, "what to find when no clip covers the frame")
      ->check(CLI::IsMember({"exact", "nearest", "prev", "next"}))
      ->capture_default_str();
  cmd->add_flag("--json", o.at.json, "print JSON");
  addFps(cmd, o.at.fps);
  addStrict(cmd, o.at.strict);
  return {cmd, [&o] { return runAt(o.at, std::cout); }};
}

Command addEdit(CLI::App& app, Options& o) {
  CLI::App* cmd =
      app.add_subcommand("edit", "make edits in an editor's terms and write the result as a list");
  // Only a short name for the member; the parser is bound to o.edit itself. FILE is registered
  // before EDIT, so the first plain word is the list and the rest form the edit.
  EditRequest& e = o.edit;
  addList(cmd, e.file);
  cmd->add_option("EDIT", e.command.words, "the edit and its arguments (below)");
  cmd->add_option("-o,--output", e.output,
                  "the list to write: an EDL, or .otio for OpenTimelineIO; - for standard output");
  addTo(cmd, e.to);
  cmd->add_option("--channels", e.channels,
                  "channels to edit, e.g. V1,V2,A1-A4 (default: as an editor means them, below)");
  cmd->add_option("--script", e.script,
                  "a file of edits, one 'EDIT ARGS' line each, applied in order, all or none");
  cmd->add_flag("--dry-run", e.dryRun, "print what would change and write nothing");
  cmd->add_flag("--json", e.json, "print what changed as JSON");
  cmd->add_flag("--ripple", e.command.ripple, "trim-in, trim-out: later material follows");
  cmd->add_flag("--overwrite", e.command.overwrite, "move: lay the clip over what is there");
  cmd->add_option("--name", e.command.name, "overwrite, splice: the new clip's name");
  addForce(cmd, e.force);
  addFps(cmd, e.fps);
  addStrict(cmd, e.strict);
  addReelWidth(cmd, e.reelWidth);
  addPerTrack(cmd, e.perTrack);
  // edit gets its whole footer here, with the verb table ahead of the examples, which is why
  // addExamples passes it over.
  cmd->footer(editVerbsText() +
              "\nA refused edit (exit 3) says why and writes nothing; so does a script with "
              "one refused edit.\n\n" +
              commandExamples("edit"));
  // "slip AT -12": a negative frame count is an argument, not an option.
  cmd->allow_extras(false);
  // The option is counted when the command runs, because before parsing the count would still be
  // zero. cmd is captured as a pointer by value, since the local variable is gone by then.
  return {cmd, [&o, cmd] {
            o.edit.reelWidthGiven = cmd->count("--reel-width") > 0;
            return runEdit(o.edit, std::cout);
          }};
}

Command addRecord(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand(
      "record", "send one raw mode record through tcsSetMode and print what comes back");
  RecordRequest& r = o.record;
  addList(cmd, r.file);
  cmd->add_option("-o,--output", r.output,
                  "the list to write afterwards (optional): an EDL, or .otio for OpenTimelineIO; - "
                  "for standard output");
  addTo(cmd, r.to);
  // Required, unlike -o here: a record that only asks something has no list to write.
  cmd->add_option("--command", r.command,
                  "the command number (7 insert, 8 erase, 9 delete, "
                  "10 trim, 14 get, 15 set, ...)")
      ->required();
  cmd->add_option("--flags", r.flags,
                  "modeFlags: a number or names joined by ',' (search, masks, position, in, out, "
                  "whole, text, alt-position, ripple)");
  cmd->add_option("--in", r.in, "inPoint (timecode or frame number)");
  cmd->add_option("--out", r.out, "outPoint (timecode or frame number)");
  cmd->add_option("--position", r.position, "position (timecode or frame number)");
  cmd->add_option("--masks", r.masks, "videoMask,audioMask, e.g. 0x1,0x3");
  cmd->add_option("--query", r.query, "queryCode");
  cmd->add_option("--sub-code", r.subCode, "subCode");
  cmd->add_option("--text", r.text, "text (from byte 76)");
  addForce(cmd, r.force);
  addFps(cmd, r.fps);
  addStrict(cmd, r.strict);
  return {cmd, [&o] { return runRecord(o.record, std::cout); }};
}

Command addRender(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand("render", "draw the timeline as an SVG picture");
  RenderRequest& r = o.render;
  addList(cmd, r.file);
  cmd->add_option("-o,--output", r.output, "the SVG file to write")->required();
  // --from and --to are a span of timecodes here, not the formats they name in convert, so they
  // carry no check against a list of formats.
  cmd->add_option("--from", r.from, "first timecode shown (default: the first clip)");
  cmd->add_option("--to", r.to, "last timecode shown (default: the end of the last clip)");
  addForce(cmd, r.force);
  addFps(cmd, r.fps);
  addStrict(cmd, r.strict);
  return {cmd, [&o] { return runRender(o.render, std::cout); }};
}

Command addConvert(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand(
      "convert",
      "read a list and write it again through the library: normalised, or between a CMX 3600 EDL "
      "and an OpenTimelineIO file (.otio)");
  ConvertRequest& c = o.convert;
  cmd->add_option("IN", c.input, kListHelp)->required();
  cmd->add_option("OUT", c.output, "the list to write: an EDL, or .otio for OpenTimelineIO")
      ->required();
  // The check runs while parsing, so an unknown format is a usage error before any file is opened.
  cmd->add_option("--from", c.from, "read IN as this format, whatever its name says")
      ->check(CLI::IsMember({"edl", "otio"}));
  addTo(cmd, c.to);
  addFps(cmd, c.fps);
  addReelWidth(cmd, c.reelWidth);
  addPerTrack(cmd, c.perTrack);
  addStrict(cmd, c.strict);
  addForce(cmd, c.force, "write even over a file of another kind (never over IN)");
  // Works as in edit: whether --reel-width was given is settled after parsing, just before the
  // command runs.
  return {cmd, [&o, cmd] {
            o.convert.reelWidthGiven = cmd->count("--reel-width") > 0;
            return runConvert(o.convert, std::cout);
          }};
}

Command addDemo(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand(
      "demo", "load the sample programme, ripple-edit it, write EDLs and pictures");
  cmd->add_option("DIR", o.demoDir, "folder for the files (default: ./tcs-demo-YYYYmmdd-HHMMSS)");
  return {cmd, [&o] { return runDemo(o.demoDir, std::cout); }};
}

Command addHelp(CLI::App& app, Options& o) {
  CLI::App* cmd = app.add_subcommand("help", "print the help of the tool, a command or an edit");
  // Takes a list of words without a limit; runHelp itself turns down more than two.
  cmd->add_option("TOPIC", o.helpTopic, "a command, and for edit a verb: 'tcs help edit trim-in'");
  // What the build makes the man page and the bash completion from.
  cmd->add_flag("--man", o.helpMan, "print the man page (roff)")->group("");
  // The empty group hides both flags from the help, and optionNames and manOptions skip options by
  // the same test, so they also stay out of the completion and the man page.
  cmd->add_flag("--bash-completion", o.helpCompletion, "print the bash completion script")
      ->group("");
  // Keeps a reference to the root parser, from which every help text is made, so that parser has
  // to outlive the closure; main holds both.
  return {cmd, [&o, &app] { return runHelp(app, o, std::cout); }};
}

// Adds the examples of each command to its help.
void addExamples(CLI::App& app) {
  // Has to run once all commands exist. It replaces a footer rather than adding to it, so edit,
  // which has set its own, must be left out.
  for (CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; }))
    if (cmd->get_name() != "edit") cmd->footer(commandExamples(cmd->get_name()));
}

int runHelp(const CLI::App& app, const Options& o, std::ostream& out) {
  // The two build outputs come first and ignore any topic; with both flags given, the man page
  // wins.
  if (o.helpMan) {
    out << manPage(app, std::string("tcs ") + TCS_VERSION);
    return kExitOk;
  }
  if (o.helpCompletion) {
    out << bashCompletion(app);
    return kExitOk;
  }
  // The formatter itself: App::help() would tell of the command parsed,
  // which is help.
  const auto helpOf = [&](const CLI::App& a, const std::string& name) {
    // The name is passed in because the usage line is built from it: "tcs show" for a command,
    // "tcs" for the root.
    return a.get_formatter()->make_help(&a, name, CLI::AppFormatMode::Normal);
  };
  if (o.helpTopic.empty()) {
    out << helpOf(app, "tcs");
    return kExitOk;
  }
  if (o.helpTopic.size() > 2) usageError("help takes a command and, for edit, a verb");
  const std::string& name = o.helpTopic[0];
  const CLI::App* cmd = nullptr;
  for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
    if (c->get_name() == name) cmd = c;
  // The lines below dereference cmd, so they depend on usageError not returning.
  if (!cmd)
    usageError("no command '" + name + "'" + didYouMean(name, commandNames(app)) +
               "; 'tcs help' lists them");
  if (o.helpTopic.size() == 1) {
    out << helpOf(*cmd, "tcs " + name);
    return kExitOk;
  }
  const std::string& verb = o.helpTopic[1];
  // Reached only with two topics: "help show lift" is an error that points to 'tcs help show',
  // while "help edit lift" goes on to the verb.
  if (name != "edit") usageError("only edit has verbs to tell of; 'tcs help " + name + "'");
  const VerbHelp* v = findVerb(verb);
  if (!v) usageError("no edit '" + verb + "'" + didYouMean(verb, verbNames()));
  out << verbHelpText(*v);
  return kExitOk;
}

// What the command line parser would only call "not expected", said with
// the name the user may have meant: a misspelt command, an unknown
// option. Also `tcs edit VERB --help`, the help of one verb. Returns an
// exit code when the command line is answered here.
std::optional<int> precheck(const CLI::App& app, int argc, char** argv) {
  // Includes the names of the version and quiet flags, so it has to be built from a parser whose
  // global options are already registered.
  const std::vector<std::string> globals = optionNames(app);
  int at = 1;
  // Steps over global options to find the command. A lone "-" is not an option and ends the loop.
  // Each step passes one word only, which is right as long as the global options are flags: one
  // that takes a value would have its value read as the command.
  while (at < argc && argv[at][0] == '-' && argv[at][1] != '\0') {
    const std::string word = argv[at];
    if (std::find(globals.begin(), globals.end(), word) == globals.end()) {
      // Leave --help, --version and the parser's own errors to the parser.
      if (word == "--help" || word == "-h" || word == "--version") return std::nullopt;
      usageError("unknown option '" + word + "'" + didYouMean(word, globals) +
                 "; 'tcs help' lists the options");
    }
    ++at;
  }
  // With no command on the line, the parser answers: it prints the help or version asked for, or
  // reports that a command is required.
  if (at == argc) return std::nullopt;
  const std::string command = argv[at];
  const CLI::App* cmd = nullptr;
  for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; }))
    if (c->get_name() == command) cmd = c;
  // As in runHelp, a null cmd must not get past this point, because optionNames dereferences it
  // next.
  if (!cmd)
    usageError("unknown command '" + command + "'" + didYouMean(command, commandNames(app)) +
               "; 'tcs help' lists the commands");

  const std::vector<std::string> known = optionNames(*cmd);
  bool wantsHelp = false;
  const VerbHelp* verb = nullptr;
  for (int i = at + 1; i < argc; ++i) {
    std::string word = argv[i];
    // After "--" everything is an argument, so neither options nor --help are looked for any more.
    if (word == "--") break;
    if (word == "--help" || word == "-h") {
      // Does not stop here, because the verb may still follow: "tcs edit --help lift" and "tcs
      // edit lift --help" give the same text.
      wantsHelp = true;
      continue;
    }
    if (word.size() < 2 || word[0] != '-') {
      // Keeps the first word that is a verb and passes over others: in "tcs edit a.edl lift
      // --help" the file name finds nothing and lift is taken. The result is used only when help
      // was asked for.
      if (command == "edit" && !verb) verb = findVerb(word);
      continue;
    }
    // "slip AT -12": a negative number is an argument.
    if (word.find_first_not_of("0123456789", 1) == std::string::npos) continue;
    const size_t equals = word.find('=');
    const bool valueJoined = equals != std::string::npos;
    // Looks up "--to=otio" as "--to". The value is part of the same word, so the next one must not
    // be skipped as its value.
    if (valueJoined) word.resize(equals);
    const CLI::Option* opt = nullptr;
    // Searches the command first and then its parents, because global options may stand after the
    // command. The lookup also finds hidden options, which the list in known leaves out.
    for (const CLI::App* a = cmd; a && !opt; a = a->get_parent())
      opt = a->get_option_no_throw(word);
    if (!opt) {
      if (std::find(known.begin(), known.end(), word) != known.end()) continue;
      usageError("unknown option '" + word + "' of " + command + didYouMean(word, known) +
                 "; 'tcs help " + command + "' lists them");
    }
    // Passes over the value so that it is read neither as an option nor as a verb: with "--name
    // roll lift" the verb is lift. Flags have type size 0 and skip nothing.
    if (opt->get_type_size() != 0 && !valueJoined) ++i;  // its value
  }
  // Help without a verb, or for another command, is left to the parser, which prints the help of
  // the whole command.
  if (wantsHelp && verb) {
    std::cout << verbHelpText(*verb);
    return kExitOk;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"tcs - CMX 3600 EDLs and OpenTimelineIO files through the tcspace timeline library",
               "tcs"};
  app.set_version_flag("--version", std::string("tcs ") + TCS_VERSION);
  // Exactly one command must be given; the parser reports none or several as an error, so at most
  // one entry of commands is run.
  app.require_subcommand(1);
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet,
               "print no notes, no progress and no 'wrote FILE' lines; errors still show");
  // --quiet may stand after the command too.
  app.fallthrough();
  app.footer(
      "Timecodes: HH:MM:SS:FF, HH:MM:SS;FF (drop-frame) or a frame number.\n"
      "Files: - is standard input or output.\n"
      "Exit codes: 0 success, 1 usage error, 2 bad input, 3 refused edit.\n"
      "'tcs help COMMAND' tells more of a command; 'tcs help edit VERB' of an edit.");
  Options o;
  // Each call registers its command as well as returning it, and the order here is the order in
  // help and man page. CLI11 hands settings such as fallthrough down when a subcommand is created,
  // so they have to be made on app before this.
  const Command commands[] = {addShow(app, o),   addAt(app, o),     addEdit(app, o),
                              addRecord(app, o), addRender(app, o), addConvert(app, o),
                              addDemo(app, o),   addHelp(app, o)};
  addExamples(app);

  try {
    // Runs ahead of the parser so that its messages with suggestions come first, and inside the
    // try so that a ToolError from it is printed like any other.
    if (const std::optional<int> answered = precheck(app, argc, argv)) return *answered;
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      // CLI11 reports a request for help or version as an exception too; exit() prints the text
      // and returns 0 for those. Its various codes for real errors are folded into the one usage
      // code.
      const int code = app.exit(e);
      return code == 0 ? kExitOk : kExitUsage;
    }
    // Known only after parsing, and set before the command runs so that it covers all the command
    // prints.
    setQuiet(quiet);
    for (const Command& c : commands)
      if (*c.app) return c.run();
  } catch (const ToolError& e) {
    std::cerr << "tcs: " << e.message << "\n";
    // The error carries its own exit code, so usage errors, bad input and refused edits each leave
    // with theirs.
    return e.code;
  } catch (const std::bad_alloc&) {
    std::cerr << "tcs: out of memory\n";
    // Running out of memory has no exit code of its own and shares the one for bad input.
    return kExitBadInput;
  }
  // Reached only if no registered command counts as parsed, which require_subcommand already turns
  // into a parse error.
  return kExitUsage;
}
