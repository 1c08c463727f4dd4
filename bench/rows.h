// The bodies of every row, by subject. Each factory prepares what its row
// needs (outside the timing) and returns the body that runs the row's
// operations; the same row name and size mean the same work for every
// subject (layout.h).
#ifndef TCSPACE_BENCH_ROWS_H
#define TCSPACE_BENCH_ROWS_H

#include <string>

#include "harness.h"

namespace tcsbench {

enum class Search { Exact, Nearest, Next };

// The lower bounds (bound_rows.cpp).
namespace bound {
// A binary search over n sorted starts plus the copy of one 4,128-byte
// record (the entry found) from an array of n records: the least a search
// that copies the entry it finds can do.
Body SearchWithCopy(Search kind, long n);
// Writing the start fields of the last `moved` clips of each of `channels`
// lanes: the least a ripple edit that moves them can do.
Body WriteStarts(long clips, unsigned channels, long moved);
// Allocating and filling, block by block, the records that laying n
// one-channel events makes: a clip copy and a lookup entry node each. No
// read of a list can lay its clips with less memory work; freeing is not
// timed.
Body LayRecords(long n);
// Runs LayRecords once for `records` clips outside any comparison: the
// floor of a tool run that lays that many (tcs_bench --lay-floor N).
void LayRecordsOnce(long records);
// Frees the bound's arrays of size n.
void Release();
}  // namespace bound

// The library (lib_rows.cpp). Rows on the shared space of one size.
namespace lib {
Body Build(long n);
Body Memory(long n);
Body SearchLookup(Search kind, long n);
Body TcsFind(long n);
Body Translate(long n);
Body Overwrite(long n);
Body Split(long n);
// Overwrites and splits half the clips of the shared space at random, so
// that its entries and clips no longer lie in build order.
void Scatter(long n);
Body Ripple(long n, long first, bool timeInsert);
Body ModeRipple(long n, long first);
Body Walk(long n, unsigned channels);
Body EdlWrite(long n, bool snapshot);
Body EdlRead(long n);
void Release();
}  // namespace lib

// The peer, MLT's playlist (peer_rows.cpp); empty bodies (no subject) when
// the benchmark is built without MLT.
namespace peer {
bool Available();
Body Build(long n);
Body Find(Search kind, long n);
Body Translate(long n);
Body Overwrite(long n);
Body Split(long n);
Body Ripple(long n, long first, bool timeInsert);
Body MultiRipple(long n, bool atStart);
Body Walk(long n);
void Release();
}  // namespace peer

}  // namespace tcsbench

#endif  // TCSPACE_BENCH_ROWS_H
