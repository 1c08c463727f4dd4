// The tcs tool's commands on arbitrary lists: the bytes are an EDL or an
// .otio file, read by one of the tool's commands (show as text and JSON,
// at, render, convert to an EDL, to .otio or per track, edit with one verb
// as a dry run and then written, record), which writes its output. The
// first byte picks the command, so that the inputs reach every command
// between them at a tenth of the cost per input (the commands share no
// state, so running all of them on each input finds nothing more). A command may refuse
// the list (a ToolError, as the tool's exit code 2 or 3); anything else that
// leaves a command (another exception, a crash, a sanitizer report) is a
// finding. The tool's own reading path (tools/) runs here, not only the
// library's.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "tcs_commands.h"
#include "tcs_convert.h"

namespace {

// The tool writes its notes to std::cerr; here they go nowhere.
struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

const char* const kRates[] = {"24", "25", "29.97", "30", "50", "60", "23.976", "59.94"};

// Arguments of the edits: timecodes inside and around a list's usual hour,
// frame numbers, the edges of the timeline, negative and huge counts.
const char* const kArgs[] = {"01:00:00:00", "01:00:00:10", "01:00:01:00", "01:00:05:00",
                             "00:00:00:00", "00:00:00:05", "01:00:00;02", "99:00:00:00",
                             "0",           "5",           "30",          "107892",
                             "-12",         "-999999",     "99999999",    "4294967295",
                             "R",           "TAPE1",       "A001",        "BL"};

struct Verb {
  const char* name;
  unsigned args;
};
const Verb kVerbs[] = {{"lift", 2},   {"extract", 2}, {"gap", 2},      {"overwrite", 4},
                       {"splice", 4}, {"trim-in", 2}, {"trim-out", 2}, {"roll", 2},
                       {"slip", 2},   {"slide", 2},   {"move", 2}};

// Runs one command; a refusal ends it as it ends the tool.
void command(const std::function<void()>& run) {
  try {
    run();
  } catch (const ToolError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static NullBuffer nothing;
  std::cerr.rdbuf(&nothing);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Five bytes choose the rate, the format, strictness, the command and the
  // edit; the rest is the list.
  if (size < 5) return 0;
  const std::string fps = kRates[data[0] & 7];
  const bool otio = (data[0] & 8) != 0;
  const bool strict = (data[0] & 16) != 0;
  const unsigned which = data[0] >> 5;
  const Verb& verb = kVerbs[data[1] % std::size(kVerbs)];
  const char* const picks[] = {kArgs[data[2] % std::size(kArgs)], kArgs[data[3] % std::size(kArgs)],
                               kArgs[data[4] % std::size(kArgs)],
                               kArgs[(data[2] ^ data[4]) % std::size(kArgs)]};
  const std::string text(reinterpret_cast<const char*>(data) + 5, size - 5);

  fuzz::quietErrors();
  const std::string& dir = fuzz::tempDir();
  const std::string list = dir + (otio ? "/in.otio" : "/in.edl");
  fuzz::writeFile(list, text);
  std::ostringstream out;

  switch (which) {
    case 0:
      for (bool json : {false, true}) command([&] { runShow({list, json, strict, fps}, out); });
      break;
    case 1:
      command([&] {
        AtRequest at;
        at.file = list;
        at.timecode = picks[0];
        at.channel = data[1] & 1 ? "A1" : "V1";
        at.find = data[1] & 2 ? "nearest" : "exact";
        at.json = (data[1] & 4) != 0;
        at.strict = strict;
        at.fps = fps;
        runAt(at, out);
      });
      break;
    case 2:
      command([&] {
        RenderRequest r;
        r.file = list;
        r.output = dir + "/out.svg";
        r.force = true;
        r.strict = strict;
        r.fps = fps;
        runRender(r, out);
      });
      break;
    case 3:
    case 4:
    case 5:
      command([&] {
        ConvertRequest c;
        c.input = list;
        c.output = dir + (which == 3 ? "/out.edl" : which == 4 ? "/out.otio" : "/tracks.edl");
        c.fps = fps;
        c.strict = strict;
        c.force = true;
        c.perTrack = which == 5;
        c.reelWidth = data[1] & 8 ? 32 : 8;
        runConvert(c, out);
      });
      break;
    case 6:
      for (bool dryRun : {true, false})
        command([&] {
          EditRequest e;
          e.file = list;
          e.output = dir + (data[1] & 16 ? "/edited.otio" : "/edited.edl");
          e.command.words = {verb.name};
          for (unsigned i = 0; i < verb.args; ++i) e.command.words.push_back(picks[i]);
          e.command.ripple = (data[1] & 32) != 0;
          e.command.overwrite = (data[1] & 64) != 0;
          e.command.name = data[1] & 128 ? "new clip" : "";
          e.fps = fps;
          e.dryRun = dryRun;
          e.json = !dryRun;
          e.force = true;
          e.strict = strict;
          runEdit(e, out);
        });
      break;
    default:
      command([&] {
        RecordRequest r;
        r.file = list;
        r.output = dir + "/record.edl";
        r.command = 7 + data[1] % 4;  // insert, erase, delete, trim
        r.flags = "in,out,masks";
        r.in = picks[0];
        r.out = picks[1];
        r.masks = "0x1,0x3";
        r.fps = fps;
        r.force = true;
        r.strict = strict;
        runRecord(r, out);
      });
      break;
  }
  return 0;
}
