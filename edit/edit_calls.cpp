// The C functions of the editing layer.
#include <memory>

#include "edit/editor.h"
#include "edit/report.h"
#include "platform/platform.h"
#include "space/call_scope.h"

namespace {

// Hands `made` to the caller (or drops it) and returns its result.
unsigned deliver(std::unique_ptr<TCSEDITREPORT> made, TCSEDITREPORT** report) {
  // The code is read before release(), which leaves `made` null; with no `report` to fill, the
  // unique_ptr frees the report on return.
  const unsigned result = made->result;
  made->finish();
  if (report) *report = made.release();
  return result;
}

// Also answers a null edit record, so tcsEdit gives this code for a valid space with no edit.
unsigned invalidHandle(TCSEDITREPORT** report) {
  if (report) *report = nullptr;
  ErrOut("TCSpace(0x%lX)", static_cast<unsigned long>(TCSERR_INVALID_HANDLE));
  return TCSERR_INVALID_HANDLE;
}

}  // namespace

extern "C" TCS_API void tcsInitEdit(TCSEDIT* edit) {
  if (!edit) return;
  *edit = TCSEDIT{};
  // Set after the reset above, which would overwrite it.
  edit->size = TCS_EDIT_RECORD_SIZE;
}

extern "C" TCS_API unsigned tcsEdit(CTimeCodeSpace* space, const TCSEDIT* edit,
                                    TCSEDITREPORT** report) {
  // Cleared before the body runs, so an exception thrown ahead of deliver leaves the caller null,
  // not a stale pointer.
  if (report) *report = nullptr;
  return CallBoundary("tcsEdit", space, [&]() -> unsigned {
    if (!space || !edit) return invalidHandle(report);
    return deliver(editSpace(*space, *edit), report);
  });
}

extern "C" TCS_API unsigned tcsEditUndo(CTimeCodeSpace* space, TCSEDITREPORT** report) {
  if (report) *report = nullptr;
  return CallBoundary("tcsEditUndo", space, [&]() -> unsigned {
    if (!space) return invalidHandle(report);
    // An empty history still delivers a report, with TCS_NOT_FOUND and a message.
    return deliver(stepHistory(*space, true), report);
  });
}

extern "C" TCS_API unsigned tcsEditRedo(CTimeCodeSpace* space, TCSEDITREPORT** report) {
  if (report) *report = nullptr;
  return CallBoundary("tcsEditRedo", space, [&]() -> unsigned {
    if (!space) return invalidHandle(report);
    return deliver(stepHistory(*space, false), report);
  });
}

extern "C" TCS_API unsigned tcsSetEditHistoryLimit(CTimeCodeSpace* space, unsigned limit) {
  return CallBoundary("tcsSetEditHistoryLimit", space, [&]() -> unsigned {
    if (!space) return invalidHandle(nullptr);
    // Lowering the limit drops the oldest undo steps at once: with 5 kept and a limit of 2, the
    // first 3 go. A limit of 0 also empties redo and keeps later edits from being recorded.
    setHistoryLimit(*space, limit);
    return 0;
  });
}

extern "C" TCS_API unsigned tcsGetEditHistory(CTimeCodeSpace* space, unsigned* undoCount,
                                              unsigned* redoCount) {
  if (undoCount) *undoCount = 0;
  if (redoCount) *redoCount = 0;
  return CallBoundary("tcsGetEditHistory", space, [&]() -> unsigned {
    if (!space) return invalidHandle(nullptr);
    // Both counts are read under one lock. Looking can itself empty the history: after another
    // call has changed the space, both come back 0.
    const HistoryCounts counts = historyCounts(*space);
    if (undoCount) *undoCount = counts.undo;
    if (redoCount) *redoCount = counts.redo;
    return 0;
  });
}

extern "C" TCS_API unsigned tcsClearEditHistory(CTimeCodeSpace* space) {
  return CallBoundary("tcsClearEditHistory", space, [&]() -> unsigned {
    if (!space) return invalidHandle(nullptr);
    // Drops the undo and redo steps but keeps the limit.
    clearHistory(*space);
    return 0;
  });
}
