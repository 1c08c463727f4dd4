// Critical sections: a std::recursive_mutex living in the opaque storage of
// QN_CRITICAL_SECTION, so owners embed the lock without a heap block.
#include <mutex>
#include <new>

#include "platform/platform.h"

namespace {

static_assert(sizeof(std::recursive_mutex) <= sizeof(QN_CRITICAL_SECTION::opaque),
              "recursive_mutex fits the critical section storage");
static_assert(alignof(std::recursive_mutex) <= alignof(QN_CRITICAL_SECTION),
              "recursive_mutex alignment fits the critical section storage");

std::recursive_mutex* mutexOf(QN_CRITICAL_SECTION* cs) {
  return std::launder(reinterpret_cast<std::recursive_mutex*>(cs->opaque));
}

}  // namespace

void qnOSInitializeCriticalSection(QN_CRITICAL_SECTION* cs) {
  new (cs->opaque) std::recursive_mutex;
}

void qnOSEnterCriticalSection(QN_CRITICAL_SECTION* cs) { mutexOf(cs)->lock(); }

int qnOSTryEnterCriticalSection(QN_CRITICAL_SECTION* cs) { return mutexOf(cs)->try_lock() ? 1 : 0; }

void qnOSLeaveCriticalSection(QN_CRITICAL_SECTION* cs) { mutexOf(cs)->unlock(); }

void qnOSDeleteCriticalSection(QN_CRITICAL_SECTION* cs) {
  using Mutex = std::recursive_mutex;
  mutexOf(cs)->~Mutex();
}
