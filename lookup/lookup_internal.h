// Helpers shared by the lookup's edit files.
#ifndef TCSPACE_LOOKUP_INTERNAL_H
#define TCSPACE_LOOKUP_INTERNAL_H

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

// The entry that CTCLookup::FindPlayClip finds, without copying it: null when
// that search gives TCS_NOT_FOUND, else the entry, with `result` set to the
// value the flags select. The entry stays valid until the lookup changes.
const CPlayClip* findEntry(const CTCLookup& lookup, unsigned searchFlags, unsigned tc,
                           unsigned& result);

#endif  // TCSPACE_LOOKUP_INTERNAL_H
