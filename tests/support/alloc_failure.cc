// Replaces the global allocation functions with ones that count the armed
// thread's allocations and throw std::bad_alloc at the chosen one, and
// installs the same count behind QNAlloc while armed. Memory comes from
// malloc, so the sanitizers still see every block.
#include "support/alloc_failure.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/platform.h"

namespace {

struct Counter {
  bool armed = false;
  bool fired = false;
  bool firedInPlatform = false;
  bool paused = false;
  size_t failAt = 0;
  size_t seen = 0;
};

thread_local Counter counter;
std::atomic<long> liveBlocks{0};

// True when this is the armed allocation (which then fails).
bool failsNow() {
  if (!counter.armed || counter.paused) return false;
  if (++counter.seen != counter.failAt) return false;
  counter.armed = false;
  counter.fired = true;
  return true;
}

void* allocate(size_t n) {
  if (failsNow()) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) {
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
  }
  throw std::bad_alloc();
}

void* allocateAligned(size_t n, std::align_val_t al) {
  if (failsNow()) throw std::bad_alloc();
  const size_t align = static_cast<size_t>(al);
  const size_t rounded = (n + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) {
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
  }
  throw std::bad_alloc();
}

void release(void* p) {
  if (!p) return;
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

// The platform allocator while armed: counted with operator new, failing
// with a null block.
void* platformAllocate(size_t n) {
  if (failsNow()) {
    counter.firedInPlatform = true;
    return nullptr;
  }
  return std::malloc(n);
}

}  // namespace

AllocFailure::AllocFailure(size_t n) {
  counter = Counter{n != 0, false, false, false, n, 0};
  qnOSSetAllocator(platformAllocate);
}
AllocFailure::~AllocFailure() {
  counter.armed = false;
  qnOSSetAllocator(nullptr);
}
bool AllocFailure::Fired() const { return counter.fired; }
bool AllocFailure::FiredInPlatform() const { return counter.firedInPlatform; }
size_t AllocFailure::Counted() const { return counter.seen; }

AllocPause::AllocPause() : wasPaused_(counter.paused) { counter.paused = true; }
AllocPause::~AllocPause() { counter.paused = wasPaused_; }

long LiveBlocks() { return liveBlocks.load(); }

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, std::align_val_t al) { return allocateAligned(n, al); }
void* operator new[](size_t n, std::align_val_t al) { return allocateAligned(n, al); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
