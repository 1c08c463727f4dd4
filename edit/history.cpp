// The undo history of a space, and undo and redo.
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "edit/analysis.h"
#include "edit/editor.h"
#include "edit/journal.h"
#include "platform/platform.h"
#include "space/call_scope.h"
#include "space/edit_gate.h"
#include "space/space_internal.h"

// The steps that undo and redo can take, and the count of other calls'
// changes seen when the history was last looked at.
struct TCSEditHistory {
  std::vector<HistoryStep> undo;  // the next to undo last
  std::vector<HistoryStep> redo;  // the next to redo last
  unsigned limit = kDefaultHistoryLimit;
  uint64_t otherChangesSeen = 0;
  // Slots known to be plain since the last change by another call.
  std::vector<bool> plainSlots = std::vector<bool>(TCS_MAX_CHANNELS, false);
};

namespace {

void deleteHistory(TCSEditHistory* history) { delete history; }

}  // namespace

TCSEditHistory& historyOf(CTimeCodeSpace& space) {
  auto& held = SpaceEditAccess::history(space);
  const uint64_t other = SpaceEditAccess::otherChanges(space);
  if (!held) {
    held = std::unique_ptr<TCSEditHistory, void (*)(TCSEditHistory*)>(new TCSEditHistory,
                                                                      deleteHistory);
    held->otherChangesSeen = other;
  }
  // Another call changed the space since the layer last looked: the steps
  // no longer describe the timeline, so the history ends.
  if (held->otherChangesSeen != other) {
    held->undo.clear();
    held->redo.clear();
    held->plainSlots.assign(TCS_MAX_CHANNELS, false);
    held->otherChangesSeen = other;
  }
  return *held;
}

std::vector<bool>& plainSlotsOf(TCSEditHistory& history) { return history.plainSlots; }

void endHistory(TCSEditHistory& history) noexcept {
  history.undo.clear();
  history.redo.clear();
  history.plainSlots.assign(history.plainSlots.size(), false);
}

void recordStep(CTimeCodeSpace& space, HistoryStep step) {
  TCSEditHistory& h = historyOf(space);
  h.redo.clear();
  if (h.limit == 0) return;
  h.undo.push_back(std::move(step));
  if (h.undo.size() > h.limit) h.undo.erase(h.undo.begin(), h.undo.end() - h.limit);
}

std::unique_ptr<TCSEDITREPORT> stepHistory(CTimeCodeSpace& space, bool undo) {
  auto report = std::make_unique<TCSEDITREPORT>();
  // Waits for a snapshot export of the space, before taking the lock.
  SpaceEdit gate(&space);
  CriticalSectionLock guard(&space.lock);
  OwnEditScope own(&space);
  TCSEditHistory& h = historyOf(space);
  if (undo ? h.undo.empty() : h.redo.empty()) {
    report->result = TCS_NOT_FOUND;
    report->edit = undo ? "undo" : "redo";
    report->message = undo ? "nothing to undo" : "nothing to redo";
    return report;
  }
  std::vector<HistoryStep>& from = undo ? h.undo : h.redo;
  std::vector<HistoryStep>& to = undo ? h.redo : h.undo;
  HistoryStep& step = from.back();
  report->edit = (undo ? "undo " : "redo ") + step.edit;
  // Room for the step on the other side first: once the timeline has
  // changed, the history follows it without allocating.
  to.reserve(to.size() + 1);
  EditJournal journal(space);
  for (const ChannelStep& ch : step.channels) journal.touchExactly(ch.slot, ch.from, ch.to);
  bool done = false;
  try {
    done = applyStep(space, step, undo);
  } catch (const std::runtime_error& e) {
    // Only when the lookups were changed around the space: the steps are
    // of no use any more.
    h.undo.clear();
    h.redo.clear();
    report->result = TCSERR_BAD_PARAMETER;
    report->message = std::string(undo ? "undo: " : "redo: ") + e.what();
    ErrOut("TCSpace: %s", report->message.c_str());
    return report;
  }
  if (!done) {
    report->result = TCSERR_ADD_REFUSED;
    report->message = "the add notification refused a clip being brought back";
    ErrOut("TCSpace(0x%lX)", static_cast<unsigned long>(TCSERR_ADD_REFUSED));
    return report;
  }
  to.push_back(std::move(step));
  from.pop_back();
  if (journal.lostTrack()) throw std::bad_alloc();
  report->changes = changesOf(space, journal);
  return report;
}

HistoryCounts historyCounts(CTimeCodeSpace& space) {
  CriticalSectionLock guard(&space.lock);
  TCSEditHistory& h = historyOf(space);
  return {static_cast<unsigned>(h.undo.size()), static_cast<unsigned>(h.redo.size())};
}

void setHistoryLimit(CTimeCodeSpace& space, unsigned limit) {
  CriticalSectionLock guard(&space.lock);
  TCSEditHistory& h = historyOf(space);
  h.limit = limit;
  if (h.undo.size() > limit) h.undo.erase(h.undo.begin(), h.undo.end() - limit);
  if (limit == 0) h.redo.clear();
}

unsigned historyLimit(CTimeCodeSpace& space) {
  CriticalSectionLock guard(&space.lock);
  return historyOf(space).limit;
}

void clearHistory(CTimeCodeSpace& space) {
  CriticalSectionLock guard(&space.lock);
  TCSEditHistory& h = historyOf(space);
  h.undo.clear();
  h.redo.clear();
}
