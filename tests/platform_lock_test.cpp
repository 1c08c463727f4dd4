// Critical sections: re-entrant for the owner, exclusive against others.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/platform.h"

namespace {

TEST(CriticalSection, OwnerReentersAndOthersWaitForTheLastLeave) {
  QN_CRITICAL_SECTION cs;
  qnOSInitializeCriticalSection(&cs);
  qnOSEnterCriticalSection(&cs);
  qnOSEnterCriticalSection(&cs);  // the owner enters again without blocking

  std::atomic<bool> entered{false};
  std::promise<void> started;
  std::thread other([&] {
    started.set_value();
    CriticalSectionLock hold(&cs);
    entered = true;
  });
  started.get_future().wait();
  qnOSLeaveCriticalSection(&cs);
  // Still owned once: the other thread cannot have entered. (A short look,
  // which can only miss a fault, never report a false one.)
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  qnOSLeaveCriticalSection(&cs);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!entered && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(entered);
  other.join();
  qnOSDeleteCriticalSection(&cs);
}

TEST(CriticalSection, ScopedLockLeavesOnException) {
  QN_CRITICAL_SECTION cs;
  qnOSInitializeCriticalSection(&cs);
  try {
    CriticalSectionLock hold(&cs);
    throw 1;
  } catch (int) {
  }
  bool free = std::async(std::launch::async, [&] {
                CriticalSectionLock hold(&cs);
                return true;
              }).get();
  EXPECT_TRUE(free);
  qnOSDeleteCriticalSection(&cs);
}

}  // namespace
