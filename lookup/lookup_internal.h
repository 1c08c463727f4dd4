// Helpers shared by the lookup's edit files.
#ifndef TCSPACE_LOOKUP_INTERNAL_H
#define TCSPACE_LOOKUP_INTERNAL_H

#include <cstddef>

#include "tcspace.h"

// The range that contains frame p (the last one starting at or before p, if
// it covers p), else the first range starting after p; end() when none.
CTCLookup::EntrySet::iterator rangeAtOrAfter(CTCLookup::EntrySet& entries, unsigned p);
// The same, given `after`: the first range starting after p.
CTCLookup::EntrySet::iterator rangeAtOrAfter(CTCLookup::EntrySet& entries,
                                             CTCLookup::EntrySet::iterator after, unsigned p);

// Enters an extracted entry again under its (changed) start; when that start
// is held, the extracted entry is dropped.
void reenter(CTCLookup::EntrySet& entries, CTCLookup::EntrySet::node_type&& node);

// What CTCLookup::FindPlayClip finds, without copying it: the anchor entry
// of the frame, the entry found (end() when the search gives TCS_NOT_FOUND)
// and the value the flags select. Positions stay valid until the lookup
// changes.
struct EntrySearch {
  CTCLookup::EntrySet::const_iterator anchor;
  CTCLookup::EntrySet::const_iterator found;
  unsigned result;
};
// The search of CTCLookup::FindPlayClip. `near` (end() for none) is an entry
// close to the frame, such as an earlier search's anchor: the anchor is then
// found by stepping from it instead of walking from the root.
EntrySearch searchEntries(const CTCLookup& lookup, unsigned searchFlags, unsigned tc,
                          CTCLookup::EntrySet::const_iterator near);

// CTCLookup::ModifyRange(inTc, outTc, flags) on each of `count` lookups of
// one space, in the order given, with the same result. A ripple edit blanks
// every lookup first, in that order, and then moves their entries side by
// side, which takes a fraction of the time of moving them one lookup after
// the other.
void modifyLookupsTogether(CTCLookup* const* lookups, std::size_t count, unsigned inTc,
                           unsigned outTc, unsigned flags);

#endif  // TCSPACE_LOOKUP_INTERNAL_H
