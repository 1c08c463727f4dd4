// Calls in progress into a space, and the boundary of the C functions.
//
// A notification runs in the middle of an operation on its space and may
// call back into it, even to close or empty it. Every operation that can
// notify opens a SpaceCall for its space; the frames of one thread form a
// stack. Closing or emptying a space while this thread is inside a call into
// it only marks the outermost frame of that space, and the space is emptied
// (and, when closed, destroyed) as that frame ends, after the operations
// that were under way have finished on a space that still exists. Calls
// from other threads are not counted: they hold or wait for the lock.
//
// The C functions run their whole body inside CallBoundary: no exception
// leaves them. Nested C calls made by the library itself (tcsReadEdl laying
// lines, say) let exceptions pass to the outermost boundary, so a failure
// is reported once; host code run from a notification starts afresh, since
// no exception may travel through the host's frames.
#ifndef TCSPACE_SPACE_CALL_SCOPE_H
#define TCSPACE_SPACE_CALL_SCOPE_H

#include <exception>
#include <new>

#include "tcspace.h"

class SpaceCall {
 public:
  explicit SpaceCall(CTimeCodeSpace* space) noexcept;
  // The outermost frame of its space runs what was deferred to it.
  ~SpaceCall();
  SpaceCall(const SpaceCall&) = delete;
  SpaceCall& operator=(const SpaceCall&) = delete;

  // Defers emptying `space` (Destroy) to the end of the outermost call into
  // it on this thread. False when this thread is in no call into `space`:
  // the caller empties it now.
  static bool DeferDestroy(const CTimeCodeSpace* space) noexcept;
  // Defers emptying and deleting `space` the same way (a close).
  static bool DeferDelete(const CTimeCodeSpace* space) noexcept;

 private:
  static SpaceCall* Outermost(const CTimeCodeSpace* space) noexcept;

  CTimeCodeSpace* space_;
  SpaceCall* outer_;
  bool outermost_;
  bool destroyPending_ = false;
  bool deletePending_ = false;
};

// Runs host code (a notification): exceptions are the host's again, and C
// calls it makes are outermost boundaries.
class HostCode {
 public:
  HostCode() noexcept;
  ~HostCode();
  HostCode(const HostCode&) = delete;
  HostCode& operator=(const HostCode&) = delete;

  // How many times host code has begun to run on this thread: an operation
  // that compares the count before and after a step knows whether the host
  // may have changed anything in between.
  static unsigned long Runs() noexcept;

 private:
  unsigned saved_;
};

namespace boundary_detail {

// C boundaries entered by library code on this thread, since the last entry
// into host code.
unsigned& depth() noexcept;
void reportOutOfMemory(const char* function) noexcept;
void reportFailure(const char* function, const char* what) noexcept;

struct Depth {
  Depth() noexcept { ++depth(); }
  ~Depth() { --depth(); }
};

}  // namespace boundary_detail

// Runs `body`, the whole work of the C function `function`, on `space` (may
// be null or any pointer; it is only counted, never read). An allocation
// failure is reported once and gives `outOfMemory`; any other exception is
// reported with its text and gives `failed`.
template <typename Result, typename Body>
Result CallBoundary(const char* function, CTimeCodeSpace* space, Result outOfMemory, Result failed,
                    Body&& body) {
  boundary_detail::Depth depth;
  if (boundary_detail::depth() > 1) {
    SpaceCall call(space);
    return body();
  }
  try {
    SpaceCall call(space);
    return body();
  } catch (const std::bad_alloc&) {
    boundary_detail::reportOutOfMemory(function);
    return outOfMemory;
  } catch (const std::exception& e) {
    boundary_detail::reportFailure(function, e.what());
  } catch (...) {
    boundary_detail::reportFailure(function, "unknown exception");
  }
  return failed;
}

// The boundary of a C function with an unsigned result code.
template <typename Body>
unsigned CallBoundary(const char* function, CTimeCodeSpace* space, Body&& body) {
  return CallBoundary<unsigned>(function, space, TCSERR_OUT_OF_MEMORY, TCSERR_BAD_PARAMETER,
                                static_cast<Body&&>(body));
}

#endif  // TCSPACE_SPACE_CALL_SCOPE_H
