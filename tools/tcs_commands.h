// The subcommands of the tcs tool. Each returns the exit code or throws a
// ToolError.
#ifndef TCSPACE_TOOLS_TCS_COMMANDS_H
#define TCSPACE_TOOLS_TCS_COMMANDS_H

#include <iosfwd>
#include <string>
#include <vector>

#include "editor.h"
#include "tcs_session.h"

// ---- show ----
struct ShowRequest {
  std::string file;
  bool json = false;
  bool strict = false;  // the reader's notes are errors
  std::string fps;      // --fps; empty: 30, or an .otio file's own rate
};
int runShow(const ShowRequest& req, std::ostream& out);
// The number of the list's events among `events`: rows of one event (the
// walk gives one per clip length) count once; clips made by edits count
// each.
size_t eventCount(const std::vector<TimelineEvent>& events);
// "23 events, 21 clips": the events read (by the clips' identifiers, not
// their numbers, which wrap at 999) and the clips shown.
std::string countsText(const std::vector<TimelineEvent>& events);
void printTimelineTable(std::ostream& out, const std::vector<TimelineEvent>& events,
                        const TimecodeMode& mode);
void printTimelineJson(std::ostream& out, const std::string& file, const std::string& title,
                       const std::vector<TimelineEvent>& events, const TimecodeMode& mode);

// ---- at ----
struct AtRequest {
  std::string file;
  std::string timecode;
  std::string channel = "V1";
  std::string find = "exact";
  bool json = false;
  bool strict = false;
  std::string fps;  // --fps; empty: 30, or an .otio file's own rate
};
int runAt(const AtRequest& req, std::ostream& out);

// ---- edit ----
struct EditRequest {
  std::string file, output;
  std::string to;       // --to: the output's format, "edl" or "otio"
  EditCommand command;  // the edit on the command line
  std::string script;   // or a file of edit lines
  std::string channels;
  std::string fps;  // --fps; empty: 30, or an .otio file's own rate
  bool dryRun = false, json = false, force = false, strict = false;
  unsigned reelWidth = 8;       // reel columns of the written list: 8, 32 or 128
  bool reelWidthGiven = false;  // --reel-width was given
  bool perTrack = false;        // one list per video channel: OUT.V1.edl, ...
};
int runEdit(const EditRequest& req, std::ostream& out);

// ---- record ----
struct RecordRequest {
  std::string file, output;
  std::string to;  // --to: the output's format, "edl" or "otio"
  unsigned command = 0;
  std::string flags, in, out, position, masks, query, subCode, text;
  std::string fps;  // --fps; empty: 30, or an .otio file's own rate
  bool force = false, strict = false;
};
int runRecord(const RecordRequest& req, std::ostream& out);

// ---- render ----
struct RenderRequest {
  std::string file, output, from, to;
  std::string fps;  // --fps; empty: 30, or an .otio file's own rate
  bool force = false, strict = false;
};
int runRender(const RenderRequest& req, std::ostream& out);
struct RenderRange {
  bool hasFrom = false, hasTo = false;
  unsigned from = 0, to = 0;
};
std::string renderSvg(const std::vector<TimelineEvent>& events, const TimecodeMode& mode,
                      const std::string& title, RenderRange range);

// ---- demo ----
int runDemo(const std::string& dir, std::ostream& out);

// Small helpers shared by the commands.
std::string jsonString(const std::string& s);
std::string transitionText(const TimelineEvent& ev);

#endif  // TCSPACE_TOOLS_TCS_COMMANDS_H
