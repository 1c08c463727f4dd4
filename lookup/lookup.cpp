// Channel lookup: the ordered set of entries and its read-only queries.
//
// Terms, for a frame f:
//  - key: min(f, TCS_TC_MAX); the walks compare starts with the key.
//  - anchor entry: the last entry starting at or before the key; the first
//    entry when every entry starts after it. An empty lookup has none.
//  - following entry: the anchor when it covers f or ends after f, else the
//    entry after the anchor; none when the anchor is the last entry.
// Covering is tested with f itself, not its key, so a range starting before
// TCS_TC_MAX still covers frames past it.
#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "lookup/lookup_internal.h"
#include "lookup/range_rule.h"
#include "platform/platform.h"

using Entry = CTCLookup::EntrySet::const_iterator;

CPlayClip::CPlayClip() : clip(nullptr) {}

CPlayClip::~CPlayClip() = default;

void CPlayClip::Construct(CClip* from) {
  static_cast<CTCRange&>(*this) = static_cast<const CTCRange&>(*from);
  clip = from;
}

CTCLookup::CTCLookup(CTimeCodeSpace* owner) : space(owner) {}

CTCLookup::~CTCLookup() {
  try {
    // Hand each remaining clip to the space, finding the next entry only after
    // the space returns: its delete notification may call back into it.
    bool first = true;
    unsigned lastStart = 0;
    for (;;) {
      const auto it = first ? entries.begin() : entries.upper_bound(lastStart);
      if (it == entries.end()) break;
      first = false;
      lastStart = it->start;
      if (space && it->clip) space->__DelClipFromList(it->clip);
      qnOSSleepMicroseconds(1000);
    }
    entries.clear();
  } catch (...) {
    // A destructor lets nothing out; the entries go with the set.
  }
}

namespace {

Entry anchorOf(const CTCLookup::EntrySet& entries, unsigned tc) {
  if (entries.empty()) return entries.end();
  const auto after = entries.upper_bound(std::min(tc, TCS_TC_MAX));
  return after == entries.begin() ? after : std::prev(after);
}

Entry followingOf(const CTCLookup::EntrySet& entries, Entry anchor, unsigned tc) {
  if (anchor == entries.end()) return anchor;
  if (covers(*anchor, tc) || endsAfter(*anchor, tc)) return anchor;
  return std::next(anchor);
}

// The nearest entry: the anchor or its following entry, by the smaller gap
// (a tie goes to the following entry).
Entry nearestOf(const CTCLookup::EntrySet& entries, unsigned tc) {
  const Entry before = anchorOf(entries, tc);
  const Entry after = followingOf(entries, before, tc);
  if (after == entries.end()) return before;
  const unsigned gapAfterBefore = tc - (before->start + before->length);
  const unsigned gapBeforeAfter = after->start - tc;
  return gapAfterBefore < gapBeforeAfter ? before : after;
}

// The entry a miss falls back to, by the direction and nearest bits.
Entry missFallback(const CTCLookup::EntrySet& entries, Entry anchor, unsigned flags, unsigned tc) {
  const bool nearest = (flags & TCS_FIND_NEAREST_MASK) != 0;
  switch (flags & (TCS_FIND_NEXT_ALT | TCS_FIND_NEXT | TCS_FIND_PREV | TCS_FIND_NEAREST_MASK)) {
    case 0x000: return entries.end();
    case 0x004:
    case 0x005: return anchor;
    case 0x008:
    case 0x009:
    case 0x100:
    case 0x101: {
      const Entry next = followingOf(entries, anchor, tc);
      if (next != entries.end()) return next;
      return nearest ? nearestOf(entries, tc) : entries.end();
    }
    default: return nearest ? nearestOf(entries, tc) : entries.end();
  }
}

unsigned selectResult(const CPlayClip& found, unsigned flags, unsigned tc) {
  switch (flags & TCS_FIND_RESULT_MASK) {
    case TCS_RESULT_START: return found.start;
    case TCS_RESULT_LAST: return found.start + found.length - 1;
    case TCS_RESULT_LENGTH: return found.length;
    case TCS_RESULT_FRAME: return tc;
    case TCS_RESULT_SOURCE: return tc - found.start + (found.clip ? found.clip->srcIn : 0);
    default:  // TCS_RESULT_END and the unnamed selectors 0x50, 0x60
      return found.start + found.length;
  }
}

}  // namespace

Entry CTCLookup::find(unsigned tc) const {
  const Entry anchor = anchorOf(entries, tc);
  return anchor != entries.end() && covers(*anchor, tc) ? anchor : entries.end();
}

Entry CTCLookup::findle(unsigned tc) const { return anchorOf(entries, tc); }

Entry CTCLookup::findge(unsigned tc) const {
  return followingOf(entries, anchorOf(entries, tc), tc);
}

namespace {

// The anchor entry of `tc`, found by stepping from `near` when it lies within
// a few entries of it, else by a walk from the root.
Entry anchorNear(const CTCLookup::EntrySet& entries, Entry near, unsigned tc) {
  constexpr int kSteps = 8;
  if (near == entries.end()) return anchorOf(entries, tc);
  const unsigned key = std::min(tc, TCS_TC_MAX);
  Entry it = near;
  for (int k = 0; k < kSteps; ++k) {
    if (it->start > key) {
      // Every entry starting after the key: the first entry is the anchor.
      if (it == entries.begin()) return it;
      --it;
      continue;
    }
    const Entry next = std::next(it);
    if (next == entries.end() || next->start > key) return it;
    it = next;
  }
  return anchorOf(entries, tc);
}

}  // namespace

EntrySearch searchEntries(const CTCLookup& lookup, unsigned searchFlags, unsigned tc, Entry near) {
  const CTCLookup::EntrySet& entries = lookup.entries;
  EntrySearch s{entries.end(), entries.end(), TCS_NOT_FOUND};
  s.anchor = anchorNear(entries, near, tc);
  if (s.anchor == entries.end()) return s;
  s.found = covers(*s.anchor, tc) ? s.anchor : missFallback(entries, s.anchor, searchFlags, tc);
  if (s.found != entries.end()) s.result = selectResult(*s.found, searchFlags, tc);
  return s;
}

unsigned CTCLookup::FindPlayClip(unsigned searchFlags, unsigned tc, CPlayClip& out) const {
  const EntrySearch s = searchEntries(*this, searchFlags, tc, entries.end());
  if (s.found == entries.end()) return TCS_NOT_FOUND;
  out = *s.found;
  return s.result;
}

unsigned CTCLookup::Translate(unsigned tc, CPlayClip& out) const {
  const Entry anchor = anchorOf(entries, tc);
  if (anchor == entries.end() || !covers(*anchor, tc)) return TCS_NOT_FOUND;
  out = *anchor;
  const CClip* clip = anchor->clip;
  if (!clip) return TCS_NOT_FOUND;
  // The entry selects the clip; the clip's own range decides the offset.
  const unsigned offset = tc - clip->start;
  if (offset >= clip->length) return TCS_NOT_FOUND;
  const unsigned first = clip->srcFirst;
  const unsigned in = clip->srcIn;
  return offset + (in < first ? first - in : in - first);
}

CPlayClip* CTCLookup::RemoveClip(CPlayClip& entry) {
  auto after = entries.upper_bound(entry.start);
  if (after == entries.begin()) return nullptr;
  entries.erase(std::prev(after));
  return &entry;
}

void CTCLookup::dbgDumpTree() const {}

void CTCLookup::InsertPlayClip(const CPlayClip& entry) { entries.insert(entry); }

void CTCLookup::ErasePlayClip(unsigned start) {
  const auto it = entries.find(start);
  if (it != entries.end()) entries.erase(it);
}
