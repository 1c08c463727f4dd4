// Helpers shared by the lookup's edit files.
#ifndef TCSPACE_LOOKUP_INTERNAL_H
#define TCSPACE_LOOKUP_INTERNAL_H

#include <cstddef>
#include <vector>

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

// The entries a ripple edit over lookups will move, read before the edit
// while nothing may change the lookups but nothing stops searches (the space
// frozen, its lock not held). Reading them is the slow part of the edit:
// stepping through a set is a chain of dependent cache misses. With the
// entries and their clips read, the edit under the lock only writes.
class RipplePlan {
 public:
  // What one lookup's moves write: an entry and the clip it shows.
  struct Target {
    CPlayClip* entry;
    CClip* clip;
  };

  RipplePlan() = default;  // fits no edit
  // Reads what the ripple edit (inTc, outTc, flags) would move on each of
  // the lookups into this plan, reusing the storage of what it held: for
  // an insert every entry from the stretch's start on, for a delete or
  // erase every entry starting after the stretch's end, which blanking the
  // stretch leaves as they are. A lookup whose moves could not be made in
  // place gets no targets. Changes no lookup; an allocation failure
  // propagates and leaves the plan fitting no edit.
  void Read(CTCLookup* const* lookups, std::size_t count, unsigned inTc, unsigned outTc,
            unsigned flags);

  // Whether the plan was read for these lookups.
  bool Fits(CTCLookup* const* lookups, std::size_t count) const;
  // The targets of the k-th lookup, in start order; null when its moves
  // are to be made without the plan.
  const std::vector<Target>* TargetsOf(std::size_t k) const;

 private:
  struct Run {
    CTCLookup* lookup = nullptr;
    bool inPlace = false;
    std::vector<Target> targets;
  };
  std::vector<Run> runs_;  // kept, with their lists, from read to read
  std::size_t used_ = 0;   // the runs of the last read
};

// CTCLookup::ModifyRange(inTc, outTc, flags) on each of `count` lookups of
// one space, in the order given, with the same result. A ripple edit blanks
// every lookup first, in that order, and then moves their entries side by
// side, which takes a fraction of the time of moving them one lookup after
// the other. With a `plan` read for these lookups and this edit, and no host
// code run on this thread while blanking (a notification may change
// anything), the moves write the planned targets instead of stepping
// through the sets; the result is the same.
void modifyLookupsTogether(CTCLookup* const* lookups, std::size_t count, unsigned inTc,
                           unsigned outTc, unsigned flags, const RipplePlan* plan = nullptr);

#endif  // TCSPACE_LOOKUP_INTERNAL_H
