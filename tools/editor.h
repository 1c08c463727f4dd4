// The editing verbs of `tcs edit`, in an editor's terms (lift, extract, gap,
// overwrite, splice, trims, roll, slip, slide, move), and undo and redo:
// the words of an edit line become one TCSEDIT record for the library's
// editing layer (tcsEdit), whose report the tool prints.
#ifndef TCSPACE_TOOLS_EDITOR_H
#define TCSPACE_TOOLS_EDITOR_H

#include <optional>
#include <string>
#include <vector>

#include "tcs_session.h"

// One edit as the user wrote it: the verb, its arguments and its options.
struct EditCommand {
  std::vector<std::string> words;  // verb and arguments: "trim-in", "01:00:41:00", ...
  std::string name;                // --name for overwrite and splice
  bool ripple = false;             // --ripple for the trims
  bool overwrite = false;          // --overwrite for move
  std::string channels;            // --channels of this line (empty: the command's)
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

// One change to one channel, as the library reports it.
struct Change {
  unsigned channel = 0;  // walk index: 0-3 V1-V4, 4-19 A1-A16
  std::string kind;      // split, cut, extended, trimmed, slipped, moved, removed, added
  std::vector<Piece> before, after;
  long long frames = 0;  // moved: by how much; slipped: source frames
};

// What one edit did.
struct EditReport {
  std::string edit;  // the edit as given
  std::vector<Change> changes;
  std::vector<std::string> notes;  // lanes that lose sync, for instance
};

// Runs edits on a loaded session through the library's editing layer. A
// refused edit throws a ToolError with kExitRefused (the timeline is left
// as it was), and the caller then writes nothing. `channels` (when given)
// applies to every edit whose line names none; without, the layer chooses
// the channels as an editor would.
class Editor {
 public:
  Editor(Session& session, std::optional<ChannelMasks> channels, bool strict = false);
  // An edit, or an "undo" or "redo" line.
  EditReport apply(const EditCommand& command);

 private:
  Session& session_;
  std::optional<ChannelMasks> channels_;
  bool strict_;
};

// Splits an edit line ("splice 01:00:10:00 TAPE1 ... --name \"Shot 1\"")
// into an EditCommand; `where` names the line for messages.
EditCommand parseEditLine(const std::string& line, const std::string& where);

void printReportText(std::ostream& out, const EditReport& report, const TimecodeMode& mode);
std::string reportJson(const EditReport& report, const TimecodeMode& mode);

#endif  // TCSPACE_TOOLS_EDITOR_H
