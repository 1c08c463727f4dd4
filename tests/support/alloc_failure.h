// Allocation-failure injection for the allocation tests only: this file's
// .cc replaces the global operator new and new[] and is linked into
// alloc_failure_test alone (tests/alloc_failure.cmake).
//
//   {
//     AllocFailure fail(3);      // the 3rd allocation of this thread from now throws
//     EXPECT_THROW(op(), std::bad_alloc);
//   }
//   // ... or loop n = 1, 2, ... until an operation completes with !fail.Fired().
//
// Only the armed thread's allocations count, and only the n-th one throws;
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

  bool Fired() const;      // the n-th allocation was reached and threw
  size_t Counted() const;  // allocations seen since arming
};

#endif  // TCS_TEST_SUPPORT_ALLOC_FAILURE_H
