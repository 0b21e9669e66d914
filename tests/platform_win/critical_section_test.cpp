// The re-entrant lock: recursion, exclusion, LeaveAll and contention.
#include "platform/win/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win/kernel.h"

using namespace win;

namespace {

TEST(CriticalSection, IsReentrantAndExcludesOtherThreadsUntilFullyLeft) {
  CriticalSection cs;
  cs.Enter();
  cs.Enter();
  EXPECT_TRUE(cs.OwnedByCurrentThread());
  // Tries the lock from a fresh thread without blocking and leaves at once on success, so each
  // probe leaves the state unchanged; the other thread is never reported as owner.
  auto otherCanEnter = [&] {
    bool entered = false;
    std::thread other([&] {
      entered = cs.TryEnter();
      if (entered) cs.Leave();
      EXPECT_FALSE(cs.OwnedByCurrentThread());
    });
    other.join();
    return entered;
  };
  // After two Enters one Leave keeps a depth of one, so the lock still excludes others until the
  // second Leave.
  EXPECT_FALSE(otherCanEnter());
  cs.Leave();
  EXPECT_FALSE(otherCanEnter());
  cs.Leave();
  EXPECT_FALSE(cs.OwnedByCurrentThread());
  EXPECT_TRUE(otherCanEnter());
}

TEST(CriticalSection, LeaveAllLetsAnotherThreadInAndEnterDepthRestoresTheDepth) {
  CriticalSection cs;
  cs.Enter();
  cs.Enter();
  cs.Enter();
  // Two auto-reset events, created unsignalled: otherInside tells that the other thread holds the
  // lock, release lets it leave.
  HANDLE otherInside = CreateEvent(FALSE, FALSE);
  HANDLE release = CreateEvent(FALSE, FALSE);
  std::thread other([&] {
    CriticalSectionLock lock(cs);
    SetEvent(otherInside);
    WaitForSingleObject(release, 5000);
  });
  // While we hold it the other thread cannot get in.
  EXPECT_EQ(WaitForSingleObject(otherInside, 30), WAIT_TIMEOUT);
  // LeaveAll frees every level at once and returns how many there were, three here, so the other
  // thread can get in.
  const int depth = cs.LeaveAll();
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(WaitForSingleObject(otherInside, 5000), WAIT_OBJECT_0);
  SetEvent(release);
  // EnterDepth takes the lock back at the saved depth: after it, two Leaves still keep it owned
  // and only the third frees it.
  cs.EnterDepth(depth);  // waits for the other thread to leave
  other.join();
  cs.Leave();
  cs.Leave();
  EXPECT_TRUE(cs.OwnedByCurrentThread());
  cs.Leave();
  EXPECT_FALSE(cs.OwnedByCurrentThread());
  // Called when the lock is not held, LeaveAll returns 0.
  EXPECT_EQ(cs.LeaveAll(), 0);  // not held: nothing to release
  CloseHandle(otherInside);
  CloseHandle(release);
}

// Three threads each take the lock twice, nested through std::lock_guard, for 20000 increments, so
// 3 × 20000 = 60000 only if no increment overlaps another.
TEST(CriticalSection, KeepsACounterConsistentUnderContention) {
  CriticalSection cs;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      std::lock_guard<CriticalSection> outer(cs);
      std::lock_guard<CriticalSection> inner(cs);
      ++counter;
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
}

// A Leave from a thread that does not own the lock changes nothing: the intruder still cannot
// TryEnter, and the first thread stays owner until its own Leave.
TEST(CriticalSection, LeaveByANonOwnerDoesNotReleaseIt) {
  CriticalSection cs;
  cs.Enter();
  std::thread intruder([&] {
    cs.Leave();
    EXPECT_FALSE(cs.TryEnter());
  });
  intruder.join();
  EXPECT_TRUE(cs.OwnedByCurrentThread());
  cs.Leave();
}

}  // namespace
