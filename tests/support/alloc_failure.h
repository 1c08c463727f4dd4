// Allocation-failure injection for the allocation tests only: this file's
// .cc replaces the global operator new and new[] and is linked into
// alloc_failure_test alone (tests/alloc_failure.cmake). While armed it also
// stands behind the platform allocator QNAlloc, whose failure is a null
// block rather than an exception.
//
//   {
//     AllocFailure fail(3);      // the 3rd allocation of this thread from now fails
//     EXPECT_THROW(op(), std::bad_alloc);
//   }
//   // ... or loop n = 1, 2, ... until an operation completes with !fail.Fired().
//
// Only the armed thread's allocations count, and only the n-th one fails;
// the allocations after it (made while unwinding, say) succeed.
#ifndef TCS_TEST_SUPPORT_ALLOC_FAILURE_H
#define TCS_TEST_SUPPORT_ALLOC_FAILURE_H

#include <cstddef>

class AllocFailure {
 public:
  explicit AllocFailure(size_t n);  // arms the counter
  ~AllocFailure();                  // disarms it
  AllocFailure(const AllocFailure&) = delete;
  AllocFailure& operator=(const AllocFailure&) = delete;

  bool Fired() const;            // the n-th allocation was reached and failed
  bool FiredInPlatform() const;  // ... and it was a QNAlloc (null, no exception)
  size_t Counted() const;        // allocations seen since arming
};

// Suspends the count on this thread for one scope: a test builds the
// inputs of the call under test inside it, so that only the call's own
// allocations fail.
class AllocPause {
 public:
  AllocPause();
  ~AllocPause();
  AllocPause(const AllocPause&) = delete;
  AllocPause& operator=(const AllocPause&) = delete;

 private:
  bool wasPaused_;
};

// Blocks from operator new and new[] not yet deleted, over all threads: a
// leak check that works without LeakSanitizer.
long LiveBlocks();

#endif  // TCS_TEST_SUPPORT_ALLOC_FAILURE_H
