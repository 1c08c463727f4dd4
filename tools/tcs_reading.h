// What the tool shows of a list's reading beyond its clips: the reader's
// notes (lines it skipped, events it changed) and the header lines.
#ifndef TCSPACE_TOOLS_TCS_READING_H
#define TCSPACE_TOOLS_TCS_READING_H

#include <iosfwd>
#include <string>
#include <vector>

#include "tcspace.h"

// Moves the reader's notes ("TCSpace: FILE:LINE: note: text") out of the
// library's reports and returns them as "FILE:LINE: note: text".
std::vector<std::string> takeReaderNotes(std::vector<std::string>& reports);

// Notes of one kind (the same text but for its quoted parts) on several
// lines as one: "FILE:3: note: text (4 times, lines 3, 7, 9, 12)".
std::vector<std::string> groupedNotes(const std::vector<std::string>& notes);

// Prints the notes, grouped, each on its own line and the count of all
// after them; with `strict` any note ends the command as bad input (exit 2).
void printReaderNotes(std::ostream& err, const std::vector<std::string>& notes, bool strict);

// After a list was written to `path`: a note on `err` when the space holds
// clips on V2-V4, which some readers skip, pointing at the per-track lists.
void noteUpperVideoTracks(const CTimeCodeSpace* space, const std::string& path, std::ostream& err);

#endif  // TCSPACE_TOOLS_TCS_READING_H
