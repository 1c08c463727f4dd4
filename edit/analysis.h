// What an edit did, found from the journal's windows: the changes of each
// clip, followed by identity, and the checks that refuse an edit that
// would not do what it says.
#ifndef TCSPACE_EDIT_ANALYSIS_H
#define TCSPACE_EDIT_ANALYSIS_H

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "edit/journal.h"
#include "edit/report.h"

constexpr unsigned kDefaultHistoryLimit = 100;

struct TCSEditHistory;
// The history of `space` (made on first use), emptied when another call has
// changed the space since it was last looked at. The lock is held.
TCSEditHistory& historyOf(CTimeCodeSpace& space);
// The slots of the space known to be plain (see EditJournal).
std::vector<bool>& plainSlotsOf(TCSEditHistory& history);
// Empties the history and forgets what it knew of the channels: after an
// edit could not be taken back.
void endHistory(TCSEditHistory& history) noexcept;
// Keeps `step` as the newest edit (dropping what could be redone).
void recordStep(CTimeCodeSpace& space, HistoryStep step);

// A refused edit: thrown by the verbs and the checks.
struct EditRefused {
  std::string message;
};
// An argument the edit cannot use.
struct EditBadArgument {
  std::string message;
};

// How the texts write frames.
struct TextMode {
  unsigned fps = 0;  // 0: frame numbers
  bool dropFrame = false;
  std::string frame(unsigned frames) const;
};

using Span = std::pair<unsigned, unsigned>;  // frames, end exclusive

// What an edit names, for the checks after it: the record frames (of the
// timeline before it) whose material it may take away, per slot.
struct Plan {
  std::array<std::vector<Span>, 64> mayRemove;
  std::string hint;  // added to a refusal for lost material
  void allow(unsigned slot, unsigned from, unsigned to) {
    if (from < to && slot < mayRemove.size()) mayRemove[slot].push_back({from, to});
  }
};

// The changes of the journal's windows, in slot order.
std::vector<EditChange> changesOf(CTimeCodeSpace& space, const EditJournal& journal);
// The same, after refusing (EditRefused) what the plan does not allow: lost
// material, overlaps, material past the end, and an edit that changes
// nothing (`noun`, `channels` name it then).
std::vector<EditChange> checkedChangesOf(CTimeCodeSpace& space, const EditJournal& journal,
                                         const Plan& plan, const TextMode& text,
                                         const std::string& noun, const std::string& channels);

// "'Name'" or "'(unnamed)'".
std::string quotedName(const char* name);

#endif  // TCSPACE_EDIT_ANALYSIS_H
