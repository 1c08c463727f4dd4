// Laying a clip and the ripple edits: insert time (later material moves
// later by length + 1), delete time (later material moves earlier), and the
// dispatch of a two-frame edit by its flags.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "lookup/lookup_internal.h"
#include "lookup/range_rule.h"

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

void moveWithClip(EntryIt it, unsigned start) {
  setStartInPlace(it, start);
  if (CClip* clip = it->clip) clip->start = start;
}

// One lookup's ripple moves in place, one entry per Step(), so that the
// moves of several lookups can be interleaved: stepping through a set is a
// chain of dependent loads, one cache miss per entry, and walking several
// chains side by side keeps several misses in flight at once.
class InPlaceMoves {
 public:
  InPlaceMoves() = default;

  // The insert's moves: every entry from the first starting at or after
  // range.start moves length + 1 frames later. Possible when the last one
  // still lands by the last frame, so that no start is capped (capped starts
  // pile up and drop entries).
  static InPlaceMoves Insert(EntrySet& entries, const CTCRange& range) {
    // In 64 bits: an open length of 0xFFFFFFFF moves ranges to the last
    // frame rather than wrapping to no move at all.
    const uint64_t distance = uint64_t{range.length} + 1;
    InPlaceMoves moves(entries, entries.lower_bound(range.start), distance, true);
    if (moves.first_ != entries.end() && std::prev(entries.end())->start + distance > TCS_TC_MAX)
      moves.state_ = State::kAbandoned;
    return moves;
  }

  // The delete's moves, after blanking: every entry from the first one
  // starting at or after the stretch's end moves `length` frames earlier.
  // The walk of the moves visits exactly those entries, in order, when each
  // of them is non-empty, ends before the next one starts (no overlap, no
  // end past 2^32) and lands by the last frame; and they keep their order
  // when the first lands after the entry before it. Checked entry by entry
  // while moving; at the first entry that breaks a condition the moves so
  // far are undone (their clips keep the new start, which the walk gives
  // them too) and the moves are abandoned for the walk.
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
    return moves;
  }

  // Moves the next entry; false once every entry has moved or the moves
  // were abandoned.
  bool Step() {
    if (state_ != State::kMoving) return false;
    if (next_ == entries_->end()) {
      state_ = State::kDone;
      return false;
    }
    // The successor is found once: stepping is what costs.
    const EntryIt after = std::next(next_);
    if (later_) {
      moveWithClip(next_, static_cast<unsigned>(next_->start + distance_));
    } else if (InOrderForDelete(after)) {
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

  // Whether the entry at next_, followed by `after`, may move in place.
  bool InOrderForDelete(EntryIt after) const {
    const uint64_t end = uint64_t{next_->start} + next_->length;
    return next_->length > 0 && end <= 0xFFFFFFFFu &&
           (after == entries_->end() || after->start >= end) &&
           next_->start - distance_ <= TCS_TC_MAX;
  }

  EntrySet* entries_ = nullptr;
  EntryIt first_;
  EntryIt next_;
  uint64_t distance_ = 0;
  bool later_ = true;
  State state_ = State::kDone;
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

}  // namespace

void modifyLookupsTogether(CTCLookup* const* lookups, std::size_t count, unsigned inTc,
                           unsigned outTc, unsigned flags) {
  const unsigned kind = flags & TCS_EDIT_KIND_MASK;
  const bool rippleKind =
      kind == TCS_EDIT_INSERT || kind == TCS_EDIT_ERASE || kind == TCS_EDIT_DELETE;
  std::array<InPlaceMoves, TCS_MAX_CHANNELS> moves;
  if (!(flags & TCS_EDIT_RIPPLE) || !rippleKind || count < 2 || count > moves.size()) {
    for (std::size_t k = 0; k < count; ++k) lookups[k]->ModifyRange(inTc, outTc, flags);
    return;
  }
  const CTCRange stretch = rangeBetween(inTc, outTc);
  const bool insert = kind == TCS_EDIT_INSERT;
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
