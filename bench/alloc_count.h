// Heap counters of a benchmark program: how many allocations were made, and
// how many heap bytes are in use. Counting replaces malloc, calloc and
// realloc of the program (operator new reaches malloc too); it is off in
// builds under a sanitizer, which brings its own allocator.
#ifndef TCSPACE_BENCH_ALLOC_COUNT_H
#define TCSPACE_BENCH_ALLOC_COUNT_H

#include <cstddef>
#include <cstdint>

namespace tcsbench {

// False when the program runs without its counting allocator.
bool CountingAllocations();
// Allocations made so far by the whole program.
uint64_t AllocationCount();
// Bytes of heap memory in use (small blocks and mapped blocks).
std::size_t HeapBytesInUse();

}  // namespace tcsbench

#endif  // TCSPACE_BENCH_ALLOC_COUNT_H
