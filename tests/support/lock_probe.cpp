/*
 * Tries the lock from a new thread, since a critical section would let its owner in again.
 */
#include "support/lock_probe.h"

#include <thread>

#include "platform/platform.h"

bool lockFreeForAnotherThread(CTimeCodeSpace* space) {
  bool taken = false;
  std::thread probe([&] {
    taken = qnOSTryEnterCriticalSection(&space->lock) != 0;
    if (taken) qnOSLeaveCriticalSection(&space->lock);
  });
  probe.join();
  return taken;
}
