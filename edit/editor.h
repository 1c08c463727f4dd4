// The editing layer inside the library: the verbs, their checks, the change
// report and the undo history of a space. The C functions (edit_calls.cpp)
// are its only callers.
#ifndef TCSPACE_EDIT_EDITOR_H
#define TCSPACE_EDIT_EDITOR_H

#include <memory>

#include "edit/report.h"
#include "tcspace.h"

// Makes one edit; the report carries its result code.
std::unique_ptr<TCSEDITREPORT> editSpace(CTimeCodeSpace& space, const TCSEDIT& edit);
// Undoes (`undo`) or redoes the next step of the space's history.
std::unique_ptr<TCSEDITREPORT> stepHistory(CTimeCodeSpace& space, bool undo);

struct HistoryCounts {
  unsigned undo = 0, redo = 0;
};
HistoryCounts historyCounts(CTimeCodeSpace& space);
void setHistoryLimit(CTimeCodeSpace& space, unsigned limit);
unsigned historyLimit(CTimeCodeSpace& space);
void clearHistory(CTimeCodeSpace& space);

#endif  // TCSPACE_EDIT_EDITOR_H
