// tcs: CMX 3600 EDLs through the tcspace library: show, look up, edit,
// render, and a guided demo.
#include <CLI/CLI.hpp>
#include <iostream>

#include "tcs_commands.h"
#include "tcs_convert.h"

namespace {

void addFps(CLI::App* cmd, unsigned& fps) {
  cmd->add_option("--fps", fps, "frames per second of the EDL's timecodes (CMX 3600 does not say)")
      ->capture_default_str();
}

void addEdl(CLI::App* cmd, std::string& file) {
  cmd->add_option("FILE", file, "CMX 3600 EDL to read")->required();
}

struct Options {
  std::string file;
  unsigned fps = 30;
  bool json = false;
  AtRequest at;
  EditRequest edit;
  std::string svgOut, from, to;
  std::string demoDir;
  bool strict = false;
  ConvertRequest convert;
};

int show(const Options& o) {
  Session session(timecodeMode(o.fps));
  session.load(o.file, o.strict);
  const std::vector<TimelineEvent> events = session.events();
  if (o.json) {
    printTimelineJson(std::cout, o.file, session.title(), events, session.mode());
  } else {
    if (!session.title().empty()) std::cout << "TITLE: " << session.title() << "\n";
    std::cout << events.size() << " events, " << session.mode().fps
              << (session.mode().dropFrame ? " fps drop-frame" : " fps") << "\n\n";
    printTimelineTable(std::cout, events, session.mode());
  }
  return kExitOk;
}

int render(const Options& o) {
  Session session(timecodeMode(o.fps));
  session.load(o.file, o.strict);
  RenderRange range;
  if (!o.from.empty()) range = {true, false, parseTimecode(o.from, session.mode(), "--from"), 0};
  if (!o.to.empty()) {
    range.hasTo = true;
    range.to = parseTimecode(o.to, session.mode(), "--to");
  }
  const std::string title = session.title().empty() ? o.file : session.title();
  writeFileAtomically(o.svgOut, renderSvg(session.events(), session.mode(), title, range));
  std::cout << "wrote " << o.svgOut << "\n";
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"tcs - CMX 3600 EDLs through the tcspace timeline library", "tcs"};
  app.set_version_flag("--version", std::string("tcs ") + TCS_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Timecodes: HH:MM:SS:FF, HH:MM:SS;FF (drop-frame) or a frame number.\n"
      "Exit codes: 0 success, 1 usage error, 2 bad input.");
  Options o;

  CLI::App* show = app.add_subcommand("show", "print the timeline: per channel, each clip");
  addEdl(show, o.file);
  show->add_flag("--json", o.json, "print JSON: one object per clip event");
  addFps(show, o.fps);

  CLI::App* at = app.add_subcommand("at", "which clip plays at a timecode, and which source frame");
  addEdl(at, o.at.file);
  at->add_option("TIMECODE", o.at.timecode, "the timeline frame")->required();
  at->add_option("--channel", o.at.channel, "V1-V4 or A1-A16")->capture_default_str();
  at->add_option("--find", o.at.find, "what to find when no clip covers the frame")
      ->check(CLI::IsMember({"exact", "nearest", "prev", "next"}))
      ->capture_default_str();
  at->add_flag("--json", o.at.json, "print JSON");
  addFps(at, o.at.fps);

  CLI::App* edit = app.add_subcommand("edit", "make one edit and write the result as an EDL");
  addEdl(edit, o.edit.file);
  edit->add_option("-o,--output", o.edit.output, "the EDL to write")->required();
  edit->add_option("--insert", o.edit.insert,
                   "insert blank time IN to OUT (a blank without --ripple)")
      ->expected(2)
      ->type_name("IN OUT");
  edit->add_option("--erase", o.edit.erase, "erase IN to OUT (--ripple closes the gap)")
      ->expected(2)
      ->type_name("IN OUT");
  edit->add_option("--delete", o.edit.del, "delete IN to OUT (--ripple moves later material up)")
      ->expected(2)
      ->type_name("IN OUT");
  edit->add_option("--trim", o.edit.trim,
                   "re-cut the clip starting at START to source NEWIN-NEWOUT")
      ->expected(3)
      ->type_name("START NEWIN NEWOUT");
  edit->add_option("--shift", o.edit.shift, "move the clip starting at START to NEWSTART")
      ->expected(2)
      ->type_name("START NEWSTART");
  edit->add_flag("--ripple", o.edit.ripple, "ripple the insert, erase or delete");
  edit->add_option("--channels", o.edit.channels,
                   "channels to edit, e.g. V1,V2,A1-A4 (default: V1-V4 and A1-A16)");
  addFps(edit, o.edit.fps);

  CLI::App* render = app.add_subcommand("render", "draw the timeline as an SVG picture");
  addEdl(render, o.file);
  render->add_option("-o,--output", o.svgOut, "the SVG file to write")->required();
  render->add_option("--from", o.from, "first timecode shown (default: the first clip)");
  render->add_option("--to", o.to, "last timecode shown (default: the end of the last clip)");
  addFps(render, o.fps);

  CLI::App* demo = app.add_subcommand(
      "demo", "load the sample programme, ripple-edit it, write EDLs and pictures");
  demo->add_option("DIR", o.demoDir, "folder for the files (default: ./tcs-demo-YYYYmmdd-HHMMSS)");

  show->add_flag("--strict", o.strict, "treat the reader's notes as errors (exit 2)");
  render->add_flag("--strict", o.strict, "treat the reader's notes as errors (exit 2)");

  CLI::App* convert = app.add_subcommand(
      "convert", "read an EDL and write it again through the library, normalised");
  convert->add_option("IN", o.convert.input, "CMX 3600 EDL to read")->required();
  convert->add_option("OUT", o.convert.output, "the EDL to write")->required();
  addFps(convert, o.convert.fps);
  convert->add_option("--reel-width", o.convert.reelWidth, "reel columns: 8, 32 or 128")
      ->check(CLI::IsMember({8u, 32u, 128u}))
      ->capture_default_str();
  convert->add_flag("--per-track", o.convert.perTrack,
                    "one list per video channel: OUT.V1.edl, OUT.V2.edl, ...");
  convert->add_flag("--strict", o.convert.strict, "treat the reader's notes as errors (exit 2)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }

  try {
    if (*show) return ::show(o);
    if (*at) return runAt(o.at, std::cout);
    if (*edit) return runEdit(o.edit, std::cout);
    if (*render) return ::render(o);
    if (*demo) return runDemo(o.demoDir, std::cout);
    if (*convert) return runConvert(o.convert, std::cout);
  } catch (const ToolError& e) {
    std::cerr << "tcs: " << e.message << "\n";
    return e.code;
  }
  return kExitUsage;
}
