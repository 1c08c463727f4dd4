/*
 * Separates the reader's notes from the library's other reports, folds repeats together and prints
 * them. Session::finishRead calls takeReaderNotes first, so that what stays in the reports can be
 * thrown as errors; the notes then go to printReaderNotes, which groups them by way of noteParts.
 * Nothing is kept between calls. A separate check, run after an EDL is written, looks at the
 * space's lookups and not at notes.
 */
#include "tcs_reading.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string_view>

#include "platform/edl_timecode.h"
#include "tcs_console.h"
#include "tcs_session.h"

namespace {

constexpr std::string_view kLibraryPrefix = "TCSpace: ";
constexpr std::string_view kNoteMark = ": note: ";

bool isNote(const std::string& report) {
  return report.compare(0, kLibraryPrefix.size(), kLibraryPrefix) == 0 &&
         report.find(kNoteMark) != std::string::npos;
}

}  // namespace

std::vector<std::string> takeReaderNotes(std::vector<std::string>& reports) {
  std::vector<std::string> notes, rest;
  // Both lists keep the order of the reports. The strings are moved out, so `reports` holds
  // emptied entries until it is replaced below.
  for (std::string& r : reports) (isNote(r) ? notes : rest).push_back(std::move(r));
  reports = std::move(rest);
  for (std::string& n : notes) n.erase(0, kLibraryPrefix.size());
  return notes;
}

namespace {

// A note "FILE:LINE: note: text" taken apart; line 0 for a note of no line.
struct NoteParts {
  std::string place;  // "FILE" or "FILE:LINE"
  unsigned line = 0;
  std::string text;
  std::string kind;  // the text with its quoted parts left out
};

// Without the mark, the whole note serves as both place and text.
NoteParts noteParts(const std::string& note) {
  NoteParts p;
  const size_t mark = note.find(kNoteMark);
  p.place = note.substr(0, mark);
  p.text = mark == std::string::npos ? note : note.substr(mark + kNoteMark.size());
  // Only digits after the last colon count as a line: "a.edl:12" gives 12. The size test allows
  // nine digits at most, so the number fits an unsigned.
  const size_t colon = p.place.rfind(':');
  if (colon != std::string::npos && colon + 1 < p.place.size() &&
      p.place.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
      p.place.size() - colon <= 10)
    p.line = static_cast<unsigned>(std::stoul(p.place.substr(colon + 1)));
  bool quoted = false;
  for (char c : p.text) {
    if (c == '\'') {
      quoted = !quoted;
      // Each quote mark adds a pair, so "reel 'AB' cut" and "reel 'C' cut" both become "reel ''''
      // cut" and compare equal.
      p.kind += "''";
    } else if (!quoted) {
      p.kind += c;
    }
  }
  return p;
}

constexpr size_t kLinesShown = 5;

}  // namespace

std::vector<std::string> groupedNotes(const std::vector<std::string>& notes) {
  // Notes of a line, of one kind (the same text but for its quoted parts),
  // are one note at their first line, with the count and the first lines.
  std::vector<NoteParts> parts;
  std::vector<std::vector<unsigned>> lines;
  for (const std::string& n : notes) {
    NoteParts p = noteParts(n);
    // Read before `p` is moved into `parts`.
    const unsigned line = p.line;
    size_t i = 0;
    if (p.line) {
      while (i < parts.size() && !(parts[i].line && parts[i].kind == p.kind)) ++i;
    } else {
      // A note of no line is never merged, even with an identical one.
      i = parts.size();
    }
    if (i == parts.size()) {
      lines.push_back({});
      parts.push_back(std::move(p));
    }
    // `lines` runs parallel to `parts`: the same index means the same group.
    lines[i].push_back(line);
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string text = parts[i].place + std::string(kNoteMark) + parts[i].text;
    const std::vector<unsigned>& at = lines[i];
    if (at.size() > 1) {
      text += " (" + std::to_string(at.size()) + " times, lines ";
      for (size_t k = 0; k < at.size() && k < kLinesShown; ++k)
        text += (k ? ", " : "") + std::to_string(at[k]);
      text += at.size() > kLinesShown ? ", ...)" : ")";
    }
    out.push_back(std::move(text));
  }
  return out;
}

void printReaderNotes(std::ostream& err, const std::vector<std::string>& notes, bool strict) {
  if (notes.empty()) return;
  // Counts the notes before grouping, so it can exceed the lines printed.
  const std::string count = std::to_string(notes.size()) + (notes.size() == 1 ? " note" : " notes");
  if (!isQuiet()) {
    for (const std::string& n : groupedNotes(notes)) err << n << "\n";
    err << count << "\n";
  }
  // Outside the quiet test: inputError throws even when nothing was printed.
  if (strict) inputError("--strict: the reader's notes are errors (" + count + ")");
}

void noteUpperVideoTracks(const CTimeCodeSpace* space, const std::string& path, std::ostream& err) {
  if (isQuiet()) return;
  // Slot 0 is V1, so the search starts at V2; the first track with entries ends it, giving one
  // note at most.
  for (unsigned slot = 1; slot < kVideoChannels; ++slot) {
    const CTCLookup* lookup = space->lookups[slot];
    if (lookup && !lookup->entries.empty()) {
      err << path
          << ": note: the list holds V2-V4, which some readers skip; tcs convert --per-track "
             "writes one list per video channel\n";
      return;
    }
  }
}
