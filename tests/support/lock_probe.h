// Whether another thread can take a space's lock at once: a call that
// returns with the lock still held (an early return that skips the release,
// say) makes this false, deterministically and without waiting.
#ifndef TCS_TEST_SUPPORT_LOCK_PROBE_H
#define TCS_TEST_SUPPORT_LOCK_PROBE_H

#include "tcspace.h"

bool lockFreeForAnotherThread(CTimeCodeSpace* space);

#endif  // TCS_TEST_SUPPORT_LOCK_PROBE_H
