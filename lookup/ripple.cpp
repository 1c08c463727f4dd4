// Laying a clip and the ripple edits: insert time (later material moves
// later by length + 1), delete time (later material moves earlier), and the
// dispatch of a two-frame edit by its flags.
#include <algorithm>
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

using EntryIt = CTCLookup::EntrySet::const_iterator;

// Gives the entry at `it` a new start where it stands in the set. Moving
// entries in place departs from making a new entry for every moved range;
// it is safe because the callers move only runs of entries by one distance
// that keeps every start strictly between its neighbours' starts, so the
// order the set relies on holds at every moment. The set's nodes hold
// non-const CPlayClip objects (only its iterators are const, to guard that
// order), so writing the start through a const_cast is well-defined, and
// the comparator reads nothing else.
void setStartInPlace(EntryIt it, unsigned start) { const_cast<CPlayClip&>(*it).start = start; }

void moveWithClip(EntryIt it, unsigned start) {
  setStartInPlace(it, start);
  if (CClip* clip = it->clip) clip->start = start;
}

// The insert's moves in place: every entry from `first` on moves `distance`
// frames later. Possible when the last one still lands by the last frame,
// so that no start is capped (capped starts pile up and drop entries).
bool insertInPlace(CTCLookup::EntrySet& entries, EntryIt first, uint64_t distance) {
  if (first == entries.end()) return true;
  if (std::prev(entries.end())->start + distance > TCS_TC_MAX) return false;
  for (EntryIt it = first; it != entries.end(); ++it)
    moveWithClip(it, static_cast<unsigned>(it->start + distance));
  return true;
}

// The delete's moves in place, after blanking: every entry from the first
// one starting at or after `stretchEnd` moves `distance` frames earlier. The
// walk of the moves visits exactly those entries, in order, when each of
// them is non-empty, ends before the next one starts (no overlap, no end
// past 2^32) and lands by the last frame; and they keep their order when the
// first lands after the entry before it. Checked entry by entry while
// moving; at the first entry that breaks a condition the moves so far are
// undone (their clips keep the new start, which the walk gives them too)
// and false tells the caller to walk.
bool deleteInPlace(CTCLookup::EntrySet& entries, unsigned stretchEnd, unsigned distance) {
  const EntryIt first = entries.lower_bound(stretchEnd);
  if (rangeAtOrAfter(entries, stretchEnd) != first) return false;
  if (first == entries.end()) return true;
  if (first != entries.begin() && std::prev(first)->start >= first->start - distance) return false;
  EntryIt it = first;
  for (; it != entries.end(); ++it) {
    const uint64_t end = uint64_t{it->start} + it->length;
    const EntryIt next = std::next(it);
    const bool inOrder = it->length > 0 && end <= 0xFFFFFFFFu &&
                         (next == entries.end() || next->start >= end) &&
                         it->start - distance <= TCS_TC_MAX;
    if (!inOrder) break;
    moveWithClip(it, it->start - distance);
  }
  if (it == entries.end()) return true;
  for (EntryIt back = first; back != it; ++back) setStartInPlace(back, back->start + distance);
  return false;
}

}  // namespace

void CTCLookup::InsertRange(const CTCRange& range) {
  if (entries.empty()) return;
  // In 64 bits: an open length of 0xFFFFFFFF moves ranges to the last frame
  // rather than wrapping to no move at all.
  const uint64_t distance = uint64_t{range.length} + 1;
  if (insertInPlace(entries, entries.lower_bound(range.start), distance)) return;
  // Visit from the last range down; a moved range lands after every range
  // not yet visited and before the moved ones, that is where it was, so it
  // goes back in with its old successor as the hint and the walk steps to
  // its old predecessor. Nothing else runs during the walk, so those
  // neighbours stay valid. Only a range starting past the last frame lands
  // lower, at the last frame; that landing is skipped.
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

void CTCLookup::DeleteRange(const CTCRange& range) {
  const unsigned distance = range.length;
  const unsigned stretchEnd = range.start + range.length;
  BlankRange(range);
  if (deleteInPlace(entries, stretchEnd, distance)) return;
  // Blanking is done; nothing runs during the moves, so iterators stay
  // valid and each next range is found from the moved one's old successor.
  unsigned p = stretchEnd;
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
