// Critical sections: re-entrant for the owner, exclusive against others.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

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

// A thread that leaves and enters again at once must not overtake one that
// was already waiting: waiters are served in the order they came.
TEST(CriticalSection, WaitersAreServedInTheOrderTheyCame) {
  QN_CRITICAL_SECTION cs;
  qnOSInitializeCriticalSection(&cs);
  std::atomic<int> order{0};
  int waiterTurn = 0, ownerTurn = 0;

  qnOSEnterCriticalSection(&cs);
  std::thread waiter([&] {
    CriticalSectionLock hold(&cs);
    waiterTurn = ++order;
  });
  // Give the waiter time to queue up behind the owner.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int round = 0; round < 3; ++round) {
    qnOSLeaveCriticalSection(&cs);
    qnOSEnterCriticalSection(&cs);
  }
  ownerTurn = ++order;
  qnOSLeaveCriticalSection(&cs);
  waiter.join();
  EXPECT_EQ(waiterTurn, 1);
  EXPECT_EQ(ownerTurn, 2);
  qnOSDeleteCriticalSection(&cs);
}

TEST(CriticalSection, TryEnterTakesOnlyAFreeLockOrOneItOwns) {
  QN_CRITICAL_SECTION cs;
  qnOSInitializeCriticalSection(&cs);
  EXPECT_EQ(qnOSTryEnterCriticalSection(&cs), 1);
  EXPECT_EQ(qnOSTryEnterCriticalSection(&cs), 1);  // owner re-enters
  EXPECT_EQ(std::async(std::launch::async, [&] { return qnOSTryEnterCriticalSection(&cs); }).get(),
            0);
  qnOSLeaveCriticalSection(&cs);
  qnOSLeaveCriticalSection(&cs);
  EXPECT_EQ(std::async(std::launch::async,
                       [&] {
                         const int taken = qnOSTryEnterCriticalSection(&cs);
                         if (taken) qnOSLeaveCriticalSection(&cs);
                         return taken;
                       })
                .get(),
            1);
  qnOSDeleteCriticalSection(&cs);
}

// Many threads entering and leaving, each re-entering once: no two are ever
// inside at the same time, and every thread gets its turns.
TEST(CriticalSection, ExcludesUnderContention) {
  QN_CRITICAL_SECTION cs;
  qnOSInitializeCriticalSection(&cs);
  int inside = 0, overlaps = 0;
  long total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        CriticalSectionLock outer(&cs);
        CriticalSectionLock inner(&cs);
        if (++inside != 1) ++overlaps;
        ++total;
        --inside;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(total, 6 * 2000);
  qnOSDeleteCriticalSection(&cs);
}

}  // namespace
