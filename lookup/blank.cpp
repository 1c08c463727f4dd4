// Blanking: makes a stretch of one channel empty, removing the ranges it
// covers, cutting those it covers in part and splitting one it lies inside.
// Each affected clip record is kept in step with its range.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "lookup/lookup_internal.h"
#include "lookup/range_rule.h"

namespace {

// The four membership tests, in 32-bit arithmetic with wrap-around.
struct Overlap {
  bool rangeBeginsInStretch;
  bool rangeLastInStretch;
  bool stretchBeginsInRange;
  bool stretchLastInRange;
};

Overlap overlapOf(const CPlayClip& r, unsigned m, unsigned o) {
  const unsigned c = r.start + r.length;
  const unsigned stretchEnd = m + o;
  return {r.start - m < o, c - 1 - m < o, m - r.start < r.length,
          stretchEnd - 1 - r.start < r.length};
}

enum class BlankAction { Keep, Remove, HeadCut, TailCut, Split };

BlankAction classify(const CPlayClip& r, unsigned m, unsigned o) {
  const Overlap t = overlapOf(r, m, o);
  const unsigned c = r.start + r.length;
  const unsigned stretchEnd = m + o;
  if (t.rangeBeginsInStretch && t.rangeLastInStretch) return BlankAction::Remove;
  if (!t.rangeBeginsInStretch && !t.rangeLastInStretch && !t.stretchBeginsInRange &&
      !t.stretchLastInRange)
    return BlankAction::Keep;
  if (t.stretchBeginsInRange && t.stretchLastInRange) {
    if (r.start == m) return BlankAction::HeadCut;
    if (stretchEnd == c) return BlankAction::TailCut;
    return BlankAction::Split;
  }
  if (t.stretchBeginsInRange && o >= 1) return BlankAction::TailCut;
  if (stretchEnd - r.start < r.length) return BlankAction::HeadCut;
  return BlankAction::Keep;
}

}  // namespace

CTCLookup::EntrySet::iterator rangeAtOrAfter(CTCLookup::EntrySet& entries, unsigned p) {
  return rangeAtOrAfter(entries, entries.upper_bound(p), p);
}

CTCLookup::EntrySet::iterator rangeAtOrAfter(CTCLookup::EntrySet& entries,
                                             CTCLookup::EntrySet::iterator after, unsigned p) {
  if (after != entries.begin()) {
    auto before = std::prev(after);
    if (covers(*before, p)) return before;
  }
  return after;
}

void reenter(CTCLookup::EntrySet& entries, CTCLookup::EntrySet::node_type&& node) {
  // A start that is already held keeps its entry; the moved one is dropped.
  entries.insert(std::move(node));
}

namespace {

// The entry that shows `clip`, looked for at `start` first. A notification
// that called back into the space may have moved or removed that entry, or
// put another clip's entry at `start`; those others are never taken for it.
// Only addresses are compared: `clip` may be destroyed already, and nothing
// has been allocated since, so no new clip can have taken its address.
CTCLookup::EntrySet::iterator entryShowing(CTCLookup::EntrySet& entries, const CClip* clip,
                                           unsigned start) {
  const auto at = entries.find(start);
  if (at != entries.end() && at->clip == clip) return at;
  return std::find_if(entries.begin(), entries.end(),
                      [clip](const CPlayClip& e) { return e.clip == clip; });
}

// The delete notification may call back into the space, so the entry is
// found again afterwards, by the clip it shows.
void removeRange(CTCLookup& lookup, CTCLookup::EntrySet::iterator r) {
  const unsigned start = r->start;
  const CClip* const clip = r->clip;
  if (lookup.space && clip) lookup.space->__DelClipFromList(r->clip);
  const auto gone = entryShowing(lookup.entries, clip, start);
  if (gone != lookup.entries.end()) lookup.entries.erase(gone);
}

// Re-makes range `r` as the piece [from, to) of itself, moving its clip's
// source in-point by `srcInAdvance` and, when `cutTail`, its out-point.
void keepPiece(CTCLookup& lookup, CTCLookup::EntrySet::iterator r, unsigned from, unsigned to,
               unsigned srcInAdvance, bool cutTail) {
  const CTCRange kept = rangeBetween(from, to);
  auto node = lookup.entries.extract(r);
  CPlayClip& entry = node.value();
  if (CClip* clip = entry.clip) {
    clip->start = kept.start;
    clip->length = kept.length;
    clip->srcIn += srcInAdvance;
    if (cutTail) clip->srcOut = clip->srcIn + kept.length;
  }
  entry.start = kept.start;
  entry.length = kept.length;
  reenter(lookup.entries, std::move(node));
}

// Splits `r` around the stretch [m, stretchEnd): the head keeps the range's
// clip, the tail gets a new clip from the space. A refused tail stays empty.
void splitRange(CTCLookup& lookup, CTCLookup::EntrySet::iterator r, unsigned m,
                unsigned stretchEnd) {
  const unsigned e = r->start;
  const unsigned length = r->length;
  const unsigned c = r->start + r->length;
  CClip* const own = r->clip;

  CClip tail;
  tail.ClearClip();
  if (own) tail.SetClip(own);
  const CTCRange tailRange = normalisedRange(stretchEnd, c - stretchEnd);
  tail.start = tailRange.start;
  tail.length = tailRange.length;
  tail.srcIn = (stretchEnd - e) + (own ? own->srcIn : 0);
  CClip* const tailCopy =
      lookup.space ? lookup.space->__AddClipToList(0, &tail, tail.channel) : nullptr;

  CPlayClip tailEntry;
  if (tailCopy) tailEntry.Construct(tailCopy);
  // The add notification may have called back into the space: the range is
  // found again by its clip. When it is gone (its clip deleted) or was
  // changed meanwhile, that later edit stands: the range is left as it is
  // and the tail's clip, shown nowhere, is deleted again (announced).
  r = entryShowing(lookup.entries, own, e);
  if (r == lookup.entries.end() || r->start != e || r->length != length) {
    if (tailCopy) lookup.space->__DelClipFromList(tailCopy);
    return;
  }

  // The tail's entry is made while the range is still whole: when that
  // allocation fails, no frame has changed and the tail's clip goes again.
  // Cutting the head afterwards moves an existing node and allocates nothing.
  if (tailCopy) {
    try {
      lookup.InsertPlayClip(tailEntry);
    } catch (...) {
      lookup.space->__DelClipFromList(tailCopy);
      throw;
    }
  }
  const CTCRange head = rangeBetween(e, m);
  if (own) {
    own->start = head.start;
    own->length = head.length;
    own->srcOut = own->srcIn + head.length;
  }
  auto node = lookup.entries.extract(r);
  node.value().start = head.start;
  node.value().length = head.length;
  reenter(lookup.entries, std::move(node));
}

}  // namespace

void CTCLookup::BlankRange(const CTCRange& range) {
  const unsigned m = range.start;
  const unsigned o = range.length;
  const unsigned stretchEnd = m + o;
  // A stretch of length 0xFFFFFFFF ends past 2^32: the early stop compares
  // with its true end, so such a stretch runs to the timeline's end.
  const uint64_t trueEnd = uint64_t{m} + o;
  unsigned p = m;
  for (;;) {
    auto r = rangeAtOrAfter(entries, p);
    // Ranges starting at or after the stretch's end are never changed.
    if (r == entries.end() || r->start >= trueEnd) return;
    const unsigned e = r->start;
    const unsigned c = r->start + r->length;
    switch (classify(*r, m, o)) {
      case BlankAction::Keep: break;
      case BlankAction::Remove: removeRange(*this, r); break;
      case BlankAction::HeadCut: keepPiece(*this, r, stretchEnd, c, stretchEnd - e, false); break;
      case BlankAction::TailCut: keepPiece(*this, r, e, m, 0, true); break;
      case BlankAction::Split: splitRange(*this, r, m, stretchEnd); return;
    }
    // A range whose end wraps past 2^32 ends the walk: it cannot move it on.
    if (c <= p) return;
    p = c;
  }
}
