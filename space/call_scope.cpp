// Calls in progress into a space, per thread, and the C boundary's reports.
#include "space/call_scope.h"

#include "platform/platform.h"

namespace {

// The innermost frame of this thread; each frame links to the one outside.
thread_local SpaceCall* innermostFrame = nullptr;
thread_local unsigned boundaryDepth = 0;
thread_local unsigned long hostRuns = 0;

}  // namespace

SpaceCall::SpaceCall(CTimeCodeSpace* space) noexcept
    : space_(space), outer_(innermostFrame), outermost_(Outermost(space) == nullptr) {
  innermostFrame = this;
}

SpaceCall::~SpaceCall() {
  innermostFrame = outer_;
  if (!outermost_ || !(destroyPending_ || deletePending_)) return;
  // The operations that ran inside this call have all returned: nothing of
  // the library uses the space any more, so it can go now.
  try {
    if (deletePending_) {
      space_->Destroy();
      delete space_;
    } else {
      space_->Destroy();
    }
  } catch (...) {
    // Emptying failed part way (an allocation inside a notification, say);
    // the space is left as it is rather than letting anything escape.
    ErrOut("TCSpace: emptying the space failed");
  }
}

SpaceCall* SpaceCall::Outermost(const CTimeCodeSpace* space) noexcept {
  SpaceCall* found = nullptr;
  for (SpaceCall* frame = innermostFrame; frame; frame = frame->outer_)
    if (frame->space_ == space) found = frame;
  return found;
}

bool SpaceCall::DeferDestroy(const CTimeCodeSpace* space) noexcept {
  SpaceCall* frame = Outermost(space);
  if (!frame) return false;
  frame->destroyPending_ = true;
  return true;
}

bool SpaceCall::DeferDelete(const CTimeCodeSpace* space) noexcept {
  SpaceCall* frame = Outermost(space);
  if (!frame) return false;
  frame->deletePending_ = true;
  return true;
}

HostCode::HostCode() noexcept : saved_(boundaryDepth) {
  boundaryDepth = 0;
  ++hostRuns;
}

unsigned long HostCode::Runs() noexcept { return hostRuns; }

HostCode::~HostCode() { boundaryDepth = saved_; }

namespace boundary_detail {

unsigned& depth() noexcept { return boundaryDepth; }

void reportOutOfMemory(const char*) noexcept {
  try {
    ReportError(TCSERR_OUT_OF_MEMORY);
  } catch (...) {
    // A handler that cannot take the report leaves the result code alone.
  }
}

void reportFailure(const char* function, const char* what) noexcept {
  try {
    ErrOut("TCSpace: %s failed: %s", function, what ? what : "");
  } catch (...) {
  }
}

}  // namespace boundary_detail
