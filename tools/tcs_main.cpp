// tcs: CMX 3600 EDLs and OpenTimelineIO files through the tcspace library:
// show, look up, edit, send a raw mode record, render, convert, and a guided
// demo. This file only wires the command line to the subcommands.
#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>
#include <new>

#include "tcs_commands.h"
#include "tcs_console.h"
#include "tcs_convert.h"

namespace {

// Everything the command line fills in.
struct Options {
  ShowRequest show;
  AtRequest at;
  EditRequest edit;
  RecordRequest record;
  RenderRequest render;
  ConvertRequest convert;
  std::string demoDir;
};

// A subcommand and what runs it.
struct Command {
  CLI::App* app;
  std::function<int()> run;
};

void addFps(CLI::App* cmd, std::string& fps) {
  cmd->add_option("--fps", fps,
                  std::string("frame rate of the list: ") + kFrameRateHelp +
                      " (default: 30 for an EDL, which does not say; an .otio file's own rate)");
}

constexpr const char* kListHelp =
    "the list to read: a CMX 3600 EDL, or an OpenTimelineIO file "
    "(.otio)";

void addList(CLI::App* cmd, std::string& file) {
  cmd->add_option("FILE", file, kListHelp)->required();
}

void addStrict(CLI::App* cmd, bool& strict) {
  cmd->add_flag("--strict", strict, "treat the reader's notes as errors (exit 2)");
}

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

void addTo(CLI::App* cmd, std::string& to) {
  cmd->add_option("--to", to,
                  "write the output as this format (edl or otio), whatever its name says")
      ->check(CLI::IsMember({"edl", "otio"}));
}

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
  return {cmd, [&o] { return runShow(o.show, std::cout); }};
}

Command addAt(CLI::App& app, Options& o) {
  CLI::App* cmd =
      app.add_subcommand("at", "which clip plays at a timecode, and which source frame");
  addList(cmd, o.at.file);
  cmd->add_option("TIMECODE", o.at.timecode, "the timeline frame")->required();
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
  cmd->footer(std::string(kEditVerbsHelp) +
              "\nA refused edit (exit 3) says why and writes nothing; so does a script with "
              "one refused edit.");
  // "slip AT -12": a negative frame count is an argument, not an option.
  cmd->allow_extras(false);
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
  cmd->add_option("--from", c.from, "read IN as this format, whatever its name says")
      ->check(CLI::IsMember({"edl", "otio"}));
  addTo(cmd, c.to);
  addFps(cmd, c.fps);
  addReelWidth(cmd, c.reelWidth);
  addPerTrack(cmd, c.perTrack);
  addStrict(cmd, c.strict);
  addForce(cmd, c.force, "write even over a file of another kind (never over IN)");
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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"tcs - CMX 3600 EDLs and OpenTimelineIO files through the tcspace timeline library",
               "tcs"};
  app.set_version_flag("--version", std::string("tcs ") + TCS_VERSION);
  app.require_subcommand(1);
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet,
               "print no notes, no progress and no 'wrote FILE' lines; errors still show");
  // --quiet may stand after the command too.
  app.fallthrough();
  app.footer(
      "Timecodes: HH:MM:SS:FF, HH:MM:SS;FF (drop-frame) or a frame number.\n"
      "Exit codes: 0 success, 1 usage error, 2 bad input, 3 refused edit.");
  Options o;
  const Command commands[] = {addShow(app, o),   addAt(app, o),     addEdit(app, o),
                              addRecord(app, o), addRender(app, o), addConvert(app, o),
                              addDemo(app, o)};

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }

  setQuiet(quiet);
  try {
    for (const Command& c : commands)
      if (*c.app) return c.run();
  } catch (const ToolError& e) {
    std::cerr << "tcs: " << e.message << "\n";
    return e.code;
  } catch (const std::bad_alloc&) {
    std::cerr << "tcs: out of memory\n";
    return kExitBadInput;
  }
  return kExitUsage;
}
