// The space's edit gate: long readers of a whole timeline (snapshot exports)
// against edits, without the lock.
//
// A snapshot export must see one state of the timeline, yet must not hold
// the space's lock while it formats and writes thousands of lines, or every
// search on the space would wait for it. So the export freezes the space
// instead: while a SpaceFreeze is held, edits (every operation that changes
// the clip list, the lookups or a listed clip, each holding a SpaceEdit)
// wait before they take the lock, and searches go on as usual. Readers and
// searches only read, so the export may read the lookups and clips without
// the lock while the space is frozen.
//
// Edits and freezes exclude each other; each kind shares with its own. A
// kind that comes while the other is in force waits, and when the last of
// the kind in force leaves, every waiter of the other kind goes in together,
// so neither starves the other.
//
// A thread that is already inside an edit or a freeze of a space passes the
// gate of that space again without waiting (a notification that edits, an
// export made from a notification, an error handler that edits while an
// export runs): waiting there would wait for itself. An edit always enters
// the gate before it takes the space's lock, never while holding it, and
// after opening its SpaceCall frame: a space closed from inside the call is
// deleted as that frame ends, after the gate has been left.
#ifndef TCSPACE_SPACE_EDIT_GATE_H
#define TCSPACE_SPACE_EDIT_GATE_H

#include <condition_variable>
#include <mutex>

#include "tcspace.h"

// The state of one space's gate.
struct CTimeCodeSpace::Gate {
  std::mutex m;
  std::condition_variable turn;
  int inForce = 0;  // the kind whose holders are inside (when active > 0)
  int active = 0;
  int waiting[2] = {0, 0};
  unsigned admitted[2] = {0, 0};  // counts the batches let in, per kind

  void enter(int kind) {
    std::unique_lock<std::mutex> hold(m);
    const int other = 1 - kind;
    if (waiting[other] == 0 && (active == 0 || inForce == kind)) {
      inForce = kind;
      ++active;
      return;
    }
    ++waiting[kind];
    const unsigned batch = admitted[kind];
    turn.wait(hold, [&] { return admitted[kind] != batch; });
  }

  // A freeze held by its only holder becomes an edit, with the edits that
  // wait for the freeze let in behind it. False (nothing changed) when other
  // freezes are held too.
  bool becomeSoleEdit(int freeze, int edit) {
    std::lock_guard<std::mutex> hold(m);
    if (active != 1 || inForce != freeze) return false;
    inForce = edit;
    if (waiting[edit] > 0) {
      active += waiting[edit];
      waiting[edit] = 0;
      ++admitted[edit];
      turn.notify_all();
    }
    return true;
  }

  void leave(int kind) {
    std::lock_guard<std::mutex> hold(m);
    if (--active > 0) return;
    // The other kind's waiters first; then this kind's (none wait while
    // the other kind does not, but nothing is left waiting in any case).
    for (int next : {1 - kind, kind}) {
      if (waiting[next] == 0) continue;
      inForce = next;
      active = waiting[next];
      waiting[next] = 0;
      ++admitted[next];
      turn.notify_all();
      return;
    }
  }
};

class SpaceGate {
 public:
  enum class Kind { kEdit = 0, kFreeze = 1 };
  SpaceGate(CTimeCodeSpace* space, Kind kind);
  ~SpaceGate();
  SpaceGate(const SpaceGate&) = delete;
  SpaceGate& operator=(const SpaceGate&) = delete;

  // False when this thread was inside the space's gate already: it passed
  // without entering, and shares the space with whatever else is inside.
  bool Entered() const { return entered_; }
  // Turns an entered freeze into an edit when no other thread holds the
  // gate, so that no edit can have run since the freeze began. Call it with
  // the space's lock held: the edits let in behind this one then wait for
  // the lock, and none runs before this thread leaves it. False when other
  // freezes are held too; the gate is then left as it was.
  bool BecomeSoleEdit();

 private:
  CTimeCodeSpace* space_;
  Kind kind_;
  SpaceGate* outer_;
  bool entered_ = false;  // false: passed, as a nested entry of this thread
};

// Held by every operation that changes a space.
class SpaceEdit : public SpaceGate {
 public:
  explicit SpaceEdit(CTimeCodeSpace* space) : SpaceGate(space, Kind::kEdit) {}
};

// Held by a reader that must see one state of the whole space.
class SpaceFreeze : public SpaceGate {
 public:
  explicit SpaceFreeze(CTimeCodeSpace* space) : SpaceGate(space, Kind::kFreeze) {}
};

#endif  // TCSPACE_SPACE_EDIT_GATE_H
