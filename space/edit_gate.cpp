// The per-thread chain of the gates this thread is inside.
#include "space/edit_gate.h"

namespace {

thread_local SpaceGate* innermostGate = nullptr;

}  // namespace

SpaceGate::SpaceGate(CTimeCodeSpace* space, Kind kind)
    : space_(space), kind_(kind), outer_(innermostGate) {
  bool nested = false;
  // The kind is not compared, so an edit opened inside this thread's own freeze counts as nested
  // too.
  for (const SpaceGate* g = innermostGate; g && !nested; g = g->outer_) nested = g->space_ == space;
  if (!nested && space) {
    space->gate_->enter(static_cast<int>(kind));
    entered_ = true;
  }
  // Linked last: if enter throws, no destructor runs to unlink this gate.
  innermostGate = this;
}

SpaceGate::~SpaceGate() {
  innermostGate = outer_;
  if (entered_) space_->gate_->leave(static_cast<int>(kind_));
}

bool SpaceGate::BecomeSoleEdit() {
  if (!entered_ || kind_ != Kind::kFreeze) return false;
  if (!space_->gate_->becomeSoleEdit(static_cast<int>(Kind::kFreeze),
                                     static_cast<int>(Kind::kEdit)))
    return false;
  // The destructor hands kind_ to leave, which admits the other kind's waiters first; from here on
  // those are the freezes.
  kind_ = Kind::kEdit;
  return true;
}
