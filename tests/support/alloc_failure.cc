// Replaces the global allocation functions with ones that count the armed
// thread's allocations and throw std::bad_alloc at the chosen one. Memory
// comes from malloc, so the sanitizers still see every block.
#include "support/alloc_failure.h"

#include <cstdlib>
#include <new>

namespace {

struct Counter {
  bool armed = false;
  bool fired = false;
  size_t failAt = 0;
  size_t seen = 0;
};

thread_local Counter counter;

// Throws when this is the armed allocation.
void count() {
  if (!counter.armed) return;
  if (++counter.seen == counter.failAt) {
    counter.armed = false;
    counter.fired = true;
    throw std::bad_alloc();
  }
}

void* allocate(size_t n) {
  count();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* allocateAligned(size_t n, std::align_val_t al) {
  count();
  const size_t align = static_cast<size_t>(al);
  const size_t rounded = (n + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) return p;
  throw std::bad_alloc();
}

}  // namespace

AllocFailure::AllocFailure(size_t n) { counter = Counter{n != 0, false, n, 0}; }
AllocFailure::~AllocFailure() { counter.armed = false; }
bool AllocFailure::Fired() const { return counter.fired; }
size_t AllocFailure::Counted() const { return counter.seen; }

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, std::align_val_t al) { return allocateAligned(n, al); }
void* operator new[](size_t n, std::align_val_t al) { return allocateAligned(n, al); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
