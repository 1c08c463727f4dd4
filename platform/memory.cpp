// Memory calls.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

void qnOSZeroMemory(void* p, size_t n) {
  // memset needs a valid pointer even for zero bytes; the test lets a null one pass when `n` is 0.
  if (n) std::memset(p, 0, n);
}

// Overlap-safe, so callers need not care which way blocks overlap.
void qnOSCopyMemory(void* dst, const void* src, size_t n) {
  if (n) std::memmove(dst, src, n);
}

namespace {

std::atomic<QNAllocator> currentAllocator{nullptr};

}  // namespace

void* QNAlloc(size_t n) {
  const QNAllocator allocator = currentAllocator.load(std::memory_order_acquire);
  // Zero becomes one byte, since malloc(0) may return null, which callers take for out of memory.
  return allocator ? allocator(n ? n : 1) : std::malloc(n ? n : 1);
}

QNAllocator qnOSSetAllocator(QNAllocator allocator) {
  return currentAllocator.exchange(allocator, std::memory_order_acq_rel);
}

// A replacement allocator must therefore return memory that free accepts.
void QNFree(void* p) { std::free(p); }
