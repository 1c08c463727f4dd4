// Laying a clip and the ripple edits: insert time (later material moves
// later by length + 1), delete time (later material moves earlier), and the
// dispatch of a two-frame edit by its flags.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "lookup/lookup_internal.h"
#include "lookup/range_rule.h"
#include "space/call_scope.h"

void CTCLookup::AddClip(CClip* clip, unsigned flags) {
  const CTCRange stretch = normalisedRange(clip->start, clip->length);
  if (flags & TCS_EDIT_RIPPLE)
    InsertRange(stretch);
  else
    BlankRange(stretch);
  // The entry takes the clip's range as stored, not the normalised copy.
  CPlayClip entry;
  entry.Construct(clip);
  InsertPlayClip(entry);
}

namespace {

using EntrySet = CTCLookup::EntrySet;
using EntryIt = EntrySet::const_iterator;

// Gives the entry at `it` a new start where it stands in the set. Moving
// entries in place departs from making a new entry for every moved range;
// it is safe because the callers move only whole runs of entries by one
// distance that keeps every start strictly between its neighbours' starts,
// so the order the set relies on holds again once a run has moved, and
// nothing searches the set while it moves. The set's nodes hold
// non-const CPlayClip objects (only its iterators are const, to guard that
// order), so writing the start through a const_cast is well-defined, and
// the comparator reads nothing else.
void setStartInPlace(EntryIt it, unsigned start) { const_cast<CPlayClip&>(*it).start = start; }

// Entries whose addresses are known are read or written in batches of
// this many per lookup, so that the misses of a whole batch are in flight
// at once (batches of 64 write 8 x 10^5 entries in less than half the time
// of one entry at a time).
constexpr std::size_t kBatch = 64;

void moveWithClip(EntryIt it, unsigned start) {
  setStartInPlace(it, start);
  if (CClip* clip = it->clip) clip->start = start;
}

// Whether the entry at `e`, followed by `after`, may move `distance` frames
// earlier in place: the delete's walk visits it, in order, and it lands by
// the last frame.
bool inOrderForDelete(const EntrySet& entries, EntryIt e, EntryIt after, uint64_t distance) {
  const uint64_t end = uint64_t{e->start} + e->length;
  return e->length > 0 && end <= 0xFFFFFFFFu && (after == entries.end() || after->start >= end) &&
         e->start - distance <= TCS_TC_MAX;
}

// Whether an insert's moves of `distance` frames keep every start uncapped:
// the last entry still lands by the last frame (capped starts pile up and
// drop entries).
bool insertStaysUncapped(const EntrySet& entries, uint64_t distance) {
  return entries.empty() || std::prev(entries.end())->start + distance <= TCS_TC_MAX;
}

// One lookup's ripple moves in place, one entry per Step(), so that the
// moves of several lookups can be interleaved: stepping through a set is a
// chain of dependent loads, one cache miss per entry, and walking several
// chains side by side keeps several misses in flight at once. Moves that
// adopt a plan write its targets instead and step through nothing.
class InPlaceMoves {
 public:
  InPlaceMoves() = default;

  // The insert's moves: every entry from the first starting at or after
  // range.start moves length + 1 frames later, when no start gets capped.
  static InPlaceMoves Insert(EntrySet& entries, const CTCRange& range) {
    // In 64 bits: an open length of 0xFFFFFFFF moves ranges to the last
    // frame rather than wrapping to no move at all.
    const uint64_t distance = uint64_t{range.length} + 1;
    InPlaceMoves moves(entries, entries.lower_bound(range.start), distance, true);
    if (moves.first_ != entries.end() && !insertStaysUncapped(entries, distance))
      moves.state_ = State::kAbandoned;
    return moves;
  }

  // The delete's moves, after blanking: every entry from the first one
  // starting at or after the stretch's end moves `length` frames earlier.
  // The walk of the moves visits exactly those entries, in order, when each
  // of them is in order for the delete (see inOrderForDelete), and they keep
  // their order when the first lands after the entry before it. Checked
  // entry by entry while moving; at the first entry that breaks a condition
  // the moves so far are undone (their clips keep the new start, which the
  // walk gives them too) and the moves are abandoned for the walk.
  static InPlaceMoves Delete(EntrySet& entries, const CTCRange& range) {
    const unsigned stretchEnd = range.start + range.length;
    const unsigned distance = range.length;
    InPlaceMoves moves(entries, entries.lower_bound(stretchEnd), distance, false);
    const EntryIt first = moves.first_;
    if (rangeAtOrAfter(entries, stretchEnd) != first)
      moves.state_ = State::kAbandoned;
    else if (first != entries.end() && first != entries.begin() &&
             std::prev(first)->start >= first->start - distance)
      moves.state_ = State::kAbandoned;
    moves.stretchEnd_ = stretchEnd;
    return moves;
  }

  // Makes the moves write `targets`, planned before blanking: for an insert
  // every entry from the first, for a delete every entry starting after the
  // stretch's end (one starting at it, which blanking may have made, moves
  // at once). Returns false, and leaves the moves as they were, when the
  // moves are abandoned already, when the targets do not begin where the
  // moves do, or when that one entry is not in order.
  bool Adopt(const std::vector<RipplePlan::Target>& targets) {
    if (state_ != State::kMoving) return false;
    EntryIt from = first_;
    const bool atStretchEnd = !later_ && from != entries_->end() && from->start == stretchEnd_;
    if (atStretchEnd) ++from;
    if (from == entries_->end() ? !targets.empty()
                                : targets.empty() || &*from != targets.front().entry)
      return false;
    if (atStretchEnd) {
      if (!inOrderForDelete(*entries_, first_, from, distance_)) return false;
      moveWithClip(first_, first_->start - static_cast<unsigned>(distance_));
    }
    planned_ = &targets;
    return true;
  }

  // Moves the next entry; false once every entry has moved or the moves
  // were abandoned.
  bool Step() {
    if (state_ != State::kMoving) return false;
    if (planned_) return StepPlanned();
    if (next_ == entries_->end()) {
      state_ = State::kDone;
      return false;
    }
    // The successor is found once: stepping is what costs.
    const EntryIt after = std::next(next_);
    if (later_) {
      moveWithClip(next_, static_cast<unsigned>(next_->start + distance_));
    } else if (inOrderForDelete(*entries_, next_, after, distance_)) {
      moveWithClip(next_, next_->start - static_cast<unsigned>(distance_));
    } else {
      for (EntryIt back = first_; back != next_; ++back)
        setStartInPlace(back, back->start + static_cast<unsigned>(distance_));
      state_ = State::kAbandoned;
      return false;
    }
    next_ = after;
    return true;
  }

  void Finish() {
    while (Step()) {
    }
  }

  bool Abandoned() const { return state_ == State::kAbandoned; }

 private:
  enum class State { kMoving, kDone, kAbandoned };

  InPlaceMoves(EntrySet& entries, EntryIt first, uint64_t distance, bool later)
      : entries_(&entries),
        first_(first),
        next_(first),
        distance_(distance),
        later_(later),
        state_(State::kMoving) {}

  // The planned targets were checked when read, and blanking left them as
  // they were: each is only written, a batch per step.
  bool StepPlanned() {
    const std::size_t size = planned_->size();
    if (nextPlanned_ == size) {
      state_ = State::kDone;
      return false;
    }
    const std::size_t stop = std::min(size, nextPlanned_ + kBatch);
    const RipplePlan::Target* t = planned_->data();
    for (std::size_t i = nextPlanned_; i < stop; ++i) {
      const unsigned start = later_ ? static_cast<unsigned>(t[i].entry->start + distance_)
                                    : t[i].entry->start - static_cast<unsigned>(distance_);
      t[i].entry->start = start;
      if (t[i].clip) t[i].clip->start = start;
    }
    nextPlanned_ = stop;
    return true;
  }

  EntrySet* entries_ = nullptr;
  EntryIt first_;
  EntryIt next_;
  uint64_t distance_ = 0;
  bool later_ = true;
  State state_ = State::kDone;
  unsigned stretchEnd_ = 0;  // the delete's
  const std::vector<RipplePlan::Target>* planned_ = nullptr;
  std::size_t nextPlanned_ = 0;
};

// The insert's moves when they cannot be made in place. Visit from the last
// range down; a moved range lands after every range not yet visited and
// before the moved ones, that is where it was, so it goes back in with its
// old successor as the hint and the walk steps to its old predecessor.
// Nothing else runs during the walk, so those neighbours stay valid. Only a
// range starting past the last frame lands lower, at the last frame; that
// landing is skipped.
void insertByWalk(EntrySet& entries, const CTCRange& range) {
  const uint64_t distance = uint64_t{range.length} + 1;
  bool landedLow = false;
  auto r = std::prev(entries.end());
  for (;;) {
    const unsigned s = r->start;
    if (s < range.start) return;
    const bool wasFirst = r == entries.begin();
    const auto above = std::next(r);
    const auto below = wasFirst ? entries.end() : std::prev(r);
    auto node = entries.extract(r);
    const unsigned d = static_cast<unsigned>(std::min<uint64_t>(s + distance, TCS_TC_MAX));
    node.value().start = d;
    if (CClip* clip = node.value().clip) clip->start = d;
    // A held start leaves the node in `node`, which frees it.
    entries.insert(above, std::move(node));
    if (node.empty() && d < s) landedLow = true;
    if (wasFirst) return;
    r = below;
    if (landedLow && r->start == TCS_TC_MAX) {
      if (r == entries.begin()) return;
      r = std::prev(r);
    }
  }
}

// The delete's moves when they cannot be made in place, after blanking.
// Nothing runs during the moves, so iterators stay valid and each next
// range is found from the moved one's old successor.
void deleteByWalk(EntrySet& entries, const CTCRange& range) {
  const unsigned distance = range.length;
  unsigned p = range.start + range.length;
  auto r = rangeAtOrAfter(entries, p);
  for (;;) {
    if (r == entries.end()) return;
    const unsigned s = r->start;
    const unsigned end = r->start + r->length;
    const auto above = std::next(r);
    auto node = entries.extract(r);
    const unsigned d = std::min(s - distance, TCS_TC_MAX);
    node.value().start = d;
    if (CClip* clip = node.value().clip) clip->start = d;
    // The moved range lands where it was: before its old successor. A held
    // start leaves the node in `node`, which frees it.
    entries.insert(above, std::move(node));
    // A range whose end wraps past 2^32 ends the walk.
    if (end <= p) return;
    p = end;
    if (d > s || p < s) {
      // A start below the distance lands higher, and an end past 2^32 wraps
      // below the start: search from the root then.
      r = rangeAtOrAfter(entries, p);
      continue;
    }
    // Every range before `above` starts at or before s <= p: step on from
    // there to the first range starting after p.
    auto after = above;
    while (after != entries.end() && after->start <= p) ++after;
    r = rangeAtOrAfter(entries, after, p);
  }
}

void finishMoves(EntrySet& entries, InPlaceMoves& moves, const CTCRange& range, bool insert) {
  moves.Finish();
  if (!moves.Abandoned()) return;
  if (insert)
    insertByWalk(entries, range);
  else
    deleteByWalk(entries, range);
}

}  // namespace

void CTCLookup::InsertRange(const CTCRange& range) {
  if (entries.empty()) return;
  InPlaceMoves moves = InPlaceMoves::Insert(entries, range);
  finishMoves(entries, moves, range, true);
}

void CTCLookup::DeleteRange(const CTCRange& range) {
  BlankRange(range);
  InPlaceMoves moves = InPlaceMoves::Delete(entries, range);
  finishMoves(entries, moves, range, false);
}

namespace {

// The moves of the first `count` lookups side by side, then the walk of
// each whose moves had to be abandoned.
void moveSideBySide(CTCLookup* const* lookups, InPlaceMoves* moves, std::size_t count,
                    const CTCRange& stretch, bool insert) {
  for (bool moving = true; moving;) {
    moving = false;
    for (std::size_t k = 0; k < count; ++k) moving |= moves[k].Step();
  }
  for (std::size_t k = 0; k < count; ++k)
    finishMoves(lookups[k]->entries, moves[k], stretch, insert);
}

bool isRippleEdit(unsigned flags) {
  const unsigned kind = flags & TCS_EDIT_KIND_MASK;
  return (flags & TCS_EDIT_RIPPLE) &&
         (kind == TCS_EDIT_INSERT || kind == TCS_EDIT_ERASE || kind == TCS_EDIT_DELETE);
}

}  // namespace

// The plan is read in two passes over the lookups side by side: the walk
// through each set, a chain of dependent loads that finds the entries, and
// then the read of each entry's clip, which lies 4 KB past its start, on
// another page; with the entries known, those loads no longer wait for one
// another.
void RipplePlan::Read(CTCLookup* const* lookups, std::size_t count, unsigned inTc, unsigned outTc,
                      unsigned flags) {
  used_ = 0;
  if (!isRippleEdit(flags) || count > TCS_MAX_CHANNELS) return;
  const CTCRange stretch = rangeBetween(inTc, outTc);
  const bool insert = (flags & TCS_EDIT_KIND_MASK) == TCS_EDIT_INSERT;
  const uint64_t distance = insert ? uint64_t{stretch.length} + 1 : stretch.length;
  const unsigned stretchEnd = stretch.start + stretch.length;
  if (runs_.size() < count) runs_.resize(count);
  // The lookups still being walked, each with its next entry.
  struct Walk {
    Run* run;
    const EntrySet* entries;
    EntryIt next;
  };
  std::array<Walk, TCS_MAX_CHANNELS> walks;
  std::size_t walking = 0;
  for (std::size_t k = 0; k < count; ++k) {
    Run& run = runs_[k];
    const EntrySet& entries = lookups[k]->entries;
    run.lookup = lookups[k];
    run.targets.clear();
    run.inPlace = !insert || insertStaysUncapped(entries, distance);
    if (!run.inPlace) continue;
    const EntryIt first =
        insert ? entries.lower_bound(stretch.start) : entries.upper_bound(stretchEnd);
    if (first == entries.end()) continue;
    run.targets.reserve(entries.size());
    walks[walking++] = {&run, &entries, first};
  }
  while (walking > 0) {
    for (std::size_t w = 0; w < walking;) {
      Walk& walk = walks[w];
      const EntryIt e = walk.next;
      walk.next = std::next(e);
      if (!insert && !inOrderForDelete(*walk.entries, e, walk.next, distance)) {
        walk.run->inPlace = false;
        walk.run->targets.clear();
        walk.next = walk.entries->end();
      } else {
        walk.run->targets.push_back({&const_cast<CPlayClip&>(*e), nullptr});
      }
      if (walk.next == walk.entries->end()) {
        walk = walks[--walking];
      } else {
        ++w;
      }
    }
  }
  for (std::size_t from = 0, more = 1; more; from += kBatch) {
    more = 0;
    for (std::size_t k = 0; k < count; ++k) {
      Run& run = runs_[k];
      const std::size_t size = run.targets.size();
      if (from >= size) continue;
      for (std::size_t i = from; i < std::min(size, from + kBatch); ++i)
        run.targets[i].clip = run.targets[i].entry->clip;
      more = 1;
    }
  }
  used_ = count;
}

bool RipplePlan::Fits(CTCLookup* const* lookups, std::size_t count) const {
  if (used_ != count) return false;
  for (std::size_t k = 0; k < count; ++k)
    if (runs_[k].lookup != lookups[k]) return false;
  return true;
}

const std::vector<RipplePlan::Target>* RipplePlan::TargetsOf(std::size_t k) const {
  return k < used_ && runs_[k].inPlace ? &runs_[k].targets : nullptr;
}

void modifyLookupsTogether(CTCLookup* const* lookups, std::size_t count, unsigned inTc,
                           unsigned outTc, unsigned flags, const RipplePlan* plan) {
  const unsigned kind = flags & TCS_EDIT_KIND_MASK;
  std::array<InPlaceMoves, TCS_MAX_CHANNELS> moves;
  if (!isRippleEdit(flags) || count > moves.size()) {
    for (std::size_t k = 0; k < count; ++k) lookups[k]->ModifyRange(inTc, outTc, flags);
    return;
  }
  const CTCRange stretch = rangeBetween(inTc, outTc);
  const bool insert = kind == TCS_EDIT_INSERT;
  const unsigned long hostRuns = HostCode::Runs();
  // Every blanking first, in the order given (its notifications with it),
  // then the moves of all lookups side by side. When a blanking fails (an
  // allocation), the lookups before it still get their moves, so that each
  // of them is left whole, as editing them one by one would leave them.
  std::size_t blanked = 0;
  try {
    for (; blanked < count; ++blanked) {
      CTCLookup& lookup = *lookups[blanked];
      if (insert) {
        if (!lookup.entries.empty()) moves[blanked] = InPlaceMoves::Insert(lookup.entries, stretch);
        continue;
      }
      if (kind == TCS_EDIT_ERASE) lookup.BlankRange(stretch);
      lookup.BlankRange(stretch);
      moves[blanked] = InPlaceMoves::Delete(lookup.entries, stretch);
    }
  } catch (...) {
    moveSideBySide(lookups, moves.data(), blanked, stretch, insert);
    throw;
  }
  if (plan && HostCode::Runs() == hostRuns && plan->Fits(lookups, count))
    for (std::size_t k = 0; k < count; ++k)
      if (const std::vector<RipplePlan::Target>* targets = plan->TargetsOf(k))
        moves[k].Adopt(*targets);
  moveSideBySide(lookups, moves.data(), count, stretch, insert);
}

void CTCLookup::ModifyRange(unsigned inTc, unsigned outTc, unsigned flags) {
  const CTCRange stretch = rangeBetween(inTc, outTc);
  const bool ripple = (flags & TCS_EDIT_RIPPLE) != 0;
  switch (flags & TCS_EDIT_KIND_MASK) {
    case TCS_EDIT_INSERT:
      if (ripple)
        InsertRange(stretch);
      else
        BlankRange(stretch);
      break;
    case TCS_EDIT_ERASE:
      BlankRange(stretch);
      if (ripple) DeleteRange(stretch);
      break;
    case TCS_EDIT_DELETE:
      if (ripple)
        DeleteRange(stretch);
      else
        BlankRange(stretch);
      break;
    default:  // no kind bit, or two or three
      break;
  }
}
