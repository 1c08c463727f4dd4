// The editing verbs of `tcs edit`, in an editor's terms (lift, extract, gap,
// overwrite, splice, trims, roll, slip, slide, move). Each verb is composed
// from the library's own calls: mode records through tcsSetMode, tcsAddClip
// and tcsFindClip. What an edit changed, and whether it must be refused, is
// worked out once for every verb by comparing the timeline before and after.
#ifndef TCSPACE_TOOLS_EDITOR_H
#define TCSPACE_TOOLS_EDITOR_H

#include <array>
#include <string>
#include <vector>

#include "tcs_session.h"

// One edit as the user wrote it: the verb, its arguments and its options.
struct EditCommand {
  std::vector<std::string> words;  // verb and arguments: "trim-in", "01:00:41:00", ...
  std::string name;                // --name for overwrite and splice
  bool ripple = false;             // --ripple for the trims
  bool overwrite = false;          // --overwrite for move
};

// One stretch of one channel showing one piece of source material.
struct Piece {
  unsigned start = 0, end = 0;  // record frames, end exclusive
  unsigned srcIn = 0;           // source frame shown at `start`
  unsigned event = 0;           // the list's event number (0: made by an edit)
  std::string reel, name;
  unsigned length() const { return end - start; }
  bool sameSource(const Piece& o) const { return reel == o.reel && name == o.name; }
  bool operator==(const Piece& o) const {
    return start == o.start && end == o.end && srcIn == o.srcIn && sameSource(o);
  }
};

// The timeline as pieces per walked channel, in record order.
using ChannelPieces = std::array<std::vector<Piece>, kWalkChannels>;
ChannelPieces piecesOf(const std::vector<TimelineEvent>& events);

// One change to one channel, found by comparing before and after.
struct Change {
  unsigned channel = 0;
  std::string kind;  // split, cut, extended, trimmed, slipped, moved, removed, added
  std::vector<Piece> before, after;
  long long frames = 0;  // moved: by how much; slipped: source frames
};

// What one edit did.
struct EditReport {
  std::string edit;  // the edit as given
  std::vector<Change> changes;
};

// Runs edits on a loaded session. The session's space is the scratch copy:
// a refused edit throws a ToolError with kExitRefused, and the caller then
// writes nothing.
class Editor {
 public:
  Editor(Session& session, ChannelMasks channels);
  EditReport apply(const EditCommand& command);

 private:
  Session& session_;
  ChannelMasks channels_;
};

// Splits an edit line ("splice 01:00:10:00 TAPE1 ... --name \"Shot 1\"")
// into an EditCommand; `where` names the line for messages.
EditCommand parseEditLine(const std::string& line, const std::string& where);

void printReportText(std::ostream& out, const EditReport& report, const TimecodeMode& mode);
std::string reportJson(const EditReport& report, const TimecodeMode& mode);

// The verbs and their arguments, for the help text.
extern const char* const kEditVerbsHelp;

#endif  // TCSPACE_TOOLS_EDITOR_H
