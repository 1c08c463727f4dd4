/*
 * Puts counting wrappers in front of glibc's malloc, calloc and realloc, all feeding one shared
 * counter, while the bytes in use come from glibc's own statistics instead.
 */
#include "alloc_count.h"

#include <malloc.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TCS_BENCH_NO_COUNTING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TCS_BENCH_NO_COUNTING 1
#endif
#endif

namespace {
// Constant-initialised, so allocations made by static constructors before main are counted
// correctly.
std::atomic<uint64_t> g_allocations{0};
}

#ifndef TCS_BENCH_NO_COUNTING
// glibc's allocator under its own names; the replacements below count and
// forward, so blocks stay compatible with free.
extern "C" void* __libc_malloc(std::size_t n);
extern "C" void* __libc_calloc(std::size_t count, std::size_t n);
extern "C" void* __libc_realloc(void* p, std::size_t n);

extern "C" void* malloc(std::size_t n) {
  // Relaxed order keeps the total exact across threads but orders no other memory.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}

extern "C" void* calloc(std::size_t count, std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, n);
}

extern "C" void* realloc(void* p, std::size_t n) {
  // Counts every call, even one that resizes in place or fails.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
#endif

namespace tcsbench {

bool CountingAllocations() {
#ifdef TCS_BENCH_NO_COUNTING
  return false;
#else
  return true;
#endif
}

uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

std::size_t HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  // uordblks leaves out blocks obtained by mmap, so hblkhd adds them.
  return info.uordblks + info.hblkhd;
}

}  // namespace tcsbench
