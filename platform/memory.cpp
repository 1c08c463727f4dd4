// Memory calls.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

void qnOSZeroMemory(void* p, size_t n) {
  if (n) std::memset(p, 0, n);
}

// Overlap-safe, so callers need not care which way blocks overlap.
void qnOSCopyMemory(void* dst, const void* src, size_t n) {
  if (n) std::memmove(dst, src, n);
}

void* QNAlloc(size_t n) { return std::malloc(n ? n : 1); }

void QNFree(void* p) { std::free(p); }
