// Critical sections: a fair, re-entrant ticket lock living in the opaque
// storage of QN_CRITICAL_SECTION, so owners embed the lock without a heap
// block.
//
// Fairness matters more than raw speed here: a playout thread that looks up
// one frame must not wait behind an editing thread that leaves and takes the
// lock again in a loop. std::recursive_mutex (like glibc's mutexes) lets the
// releasing thread win that race; a ticket lock serves waiters strictly in
// the order they came, so a waiter waits for at most the holds of the threads
// that came before it.
//
// Invariants:
//  - `serving` is the ticket of the thread that owns the lock, or of the
//    next thread to own it; `next` is the ticket the next arrival draws.
//    The lock is free exactly when serving == next.
//  - `owner` and `depth` are written only by the owner while it owns the
//    lock; other threads read `owner` only to see that it is not them.
#include <atomic>
#include <cstdint>
#include <new>
#include <thread>

#include "platform/platform.h"

namespace {

struct TicketLock {
  std::atomic<uint32_t> next{0};
  std::atomic<uint32_t> serving{0};
  std::atomic<std::thread::id> owner{};
  uint32_t depth = 0;
};

static_assert(sizeof(TicketLock) <= sizeof(QN_CRITICAL_SECTION::opaque),
              "the ticket lock fits the critical section storage");
static_assert(alignof(TicketLock) <= alignof(QN_CRITICAL_SECTION),
              "the ticket lock's alignment fits the critical section storage");
static_assert(std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<std::thread::id>::is_always_lock_free,
              "the ticket lock's words are lock-free");

TicketLock* lockOf(QN_CRITICAL_SECTION* cs) {
  return std::launder(reinterpret_cast<TicketLock*>(cs->opaque));
}

bool ownedByThisThread(const TicketLock& l) {
  return l.owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void becomeOwner(TicketLock& l) {
  l.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  l.depth = 1;
}

// Waits for `ticket` to be served: a short spin for the common short hold,
// then a sleep in the kernel until a leave wakes the waiters.
void waitForTurn(TicketLock& l, uint32_t ticket) {
  for (int spin = 0; spin < 64; ++spin) {
    if (l.serving.load(std::memory_order_acquire) == ticket) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (;;) {
    const uint32_t now = l.serving.load(std::memory_order_acquire);
    if (now == ticket) return;
    l.serving.wait(now, std::memory_order_acquire);
  }
}

}  // namespace

void qnOSInitializeCriticalSection(QN_CRITICAL_SECTION* cs) { new (cs->opaque) TicketLock; }

void qnOSEnterCriticalSection(QN_CRITICAL_SECTION* cs) {
  TicketLock& l = *lockOf(cs);
  if (ownedByThisThread(l)) {
    ++l.depth;
    return;
  }
  waitForTurn(l, l.next.fetch_add(1, std::memory_order_relaxed));
  becomeOwner(l);
}

int qnOSTryEnterCriticalSection(QN_CRITICAL_SECTION* cs) {
  TicketLock& l = *lockOf(cs);
  if (ownedByThisThread(l)) {
    ++l.depth;
    return 1;
  }
  // Free means no owner and no waiter: draw the ticket only then.
  uint32_t ticket = l.serving.load(std::memory_order_acquire);
  if (!l.next.compare_exchange_strong(ticket, ticket + 1, std::memory_order_acquire,
                                      std::memory_order_relaxed))
    return 0;
  becomeOwner(l);
  return 1;
}

int qnOSCriticalSectionHeldHere(QN_CRITICAL_SECTION* cs) {
  return ownedByThisThread(*lockOf(cs)) ? 1 : 0;
}

void qnOSLeaveCriticalSection(QN_CRITICAL_SECTION* cs) {
  TicketLock& l = *lockOf(cs);
  if (--l.depth > 0) return;
  l.owner.store(std::thread::id(), std::memory_order_relaxed);
  l.serving.fetch_add(1, std::memory_order_release);
  // Only the thread holding the next ticket goes on; the others sleep again.
  l.serving.notify_all();
}

void qnOSDeleteCriticalSection(QN_CRITICAL_SECTION* cs) { lockOf(cs)->~TicketLock(); }
