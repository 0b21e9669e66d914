// Event objects and waits on one or several of them.
#include "platform/win/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/win/messages.h"
#include "platform/win/thread.h"
#include "test_window.h"

using namespace win;

namespace {

// Owns an event for one test scope and closes it when the scope ends; the HANDLE conversion lets
// it go straight into wait calls and handle arrays. The arguments are manual reset, then initial
// state.
struct EventHandle {
  HANDLE h;
  EventHandle(BOOL manual, BOOL initial) : h(CreateEvent(manual, initial)) {}
  ~EventHandle() { CloseHandle(h); }
  operator HANDLE() const { return h; }
};

// A manual-reset event stays signalled over any number of waits until ResetEvent, while an
// auto-reset event's signal is used up by the first wait.
TEST(Events, ManualResetStaysSignalledAutoResetIsConsumedByOneWait) {
  EventHandle manual(TRUE, FALSE), automatic(FALSE, TRUE);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // created signalled
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
}

TEST(Events, WaitForMultipleReturnsLowestSignalledIndexAndConsumesOnlyIt) {
  EventHandle work(FALSE, FALSE), flush(FALSE, FALSE);
  HANDLE both[] = {work, flush};
  SetEvent(flush);
  SetEvent(work);
  // Both events are set, flush first, yet the wait returns index 0, work, and resets only work;
  // the next wait gets flush at 1, and a third times out.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);
}

TEST(Events, SetFromAnotherThreadWakesAnInfiniteWait) {
  EventHandle ready(FALSE, FALSE);
  std::thread setter([&] { SetEvent(ready); });
  EXPECT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
  setter.join();
}

// Two waiters with 300 ms time-outs and one set: whether the set comes before or after they start
// waiting, one of them gets the signal and the other times out. The count is atomic because both
// threads reach the increment check.
TEST(Events, OneSetReleasesExactlyOneOfTwoAutoResetWaiters) {
  EventHandle ev(FALSE, FALSE);
  std::atomic<int> released{0};
  auto waiter = [&] {
    if (WaitForSingleObject(ev, 300) == WAIT_OBJECT_0) ++released;
  };
  std::thread a(waiter), b(waiter);
  SetEvent(ev);
  a.join();
  b.join();
  EXPECT_EQ(released, 1);
}

// A set wakes its sleeper after letting go of the event's lock, when that sleeper's wait may have
// ended already: hand-overs back and forth, by waits that begin and end each round and by threads
// that end right after their wait, lose no wake-up.
TEST(Events, HandOversBackAndForthLoseNoWakeUp) {
  // Each side waits at most 5000 ms, so a lost wake-up ends the loop early and shows as a lower
  // answered count rather than a hang.
  EventHandle ping(FALSE, FALSE), pong(FALSE, FALSE);
  constexpr int kRounds = 3000;
  std::thread partner([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (WaitForSingleObject(ping, 5000) != WAIT_OBJECT_0) return;
      SetEvent(pong);
    }
  });
  int answered = 0;
  for (int i = 0; i < kRounds; ++i) {
    SetEvent(ping);
    if (WaitForSingleObject(pong, 5000) != WAIT_OBJECT_0) break;
    ++answered;
  }
  partner.join();
  EXPECT_EQ(answered, kRounds);

  // In the second phase a new thread waits once and ends right away, 200 times, and the set may
  // come before or after its wait begins.
  for (int i = 0; i < 200; ++i) {
    std::thread shortLived([&] { EXPECT_EQ(WaitForSingleObject(ping, 5000), WAIT_OBJECT_0); });
    SetEvent(ping);
    shortLived.join();
  }
}

// A closed handle stays dead even after a new event is made: closing it again fails with
// ERROR_INVALID_HANDLE, setting it fails, and waiting on it gives WAIT_FAILED.
TEST(Handles, ClosedHandleIsDeadAndNeverNamesANewerObject) {
  HANDLE first = CreateEvent(TRUE, TRUE);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(CloseHandle(first));
  HANDLE second = CreateEvent(TRUE, TRUE);
  EXPECT_NE(second, first);
  // Clears the last error first, so that the check below sees only what the failed close sets.
  SetLastError(0);
  EXPECT_EQ(CloseHandle(first), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetEvent(first), FALSE);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // the newer object is untouched
  CloseHandle(second);
}

// Threads registering and closing at once never share an id, and each finds its own object.
TEST(Handles, MadeOnSeveralThreadsAtOnceAreDistinctAndFindTheirOwnObject) {
  constexpr int kThreads = 8;
  constexpr int kEach = 300;
  std::vector<std::vector<HANDLE>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) {
        // Manual-reset events whose initial state alternates: odd i starts signalled. Every third
        // (i % 3 == 0) is closed at once.
        HANDLE h = CreateEvent(TRUE, i % 2);
        made[t].push_back(h);
        if (i % 3 == 0) CloseHandle(h);  // closes interleave with the others' registrations
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<HANDLE> all;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      HANDLE h = made[t][i];
      ASSERT_GT(h, 0);
      EXPECT_TRUE(all.insert(h).second) << "handle " << h << " made twice";
      // Closed handles fail the wait; the rest report their initial state. For example, i = 1
      // gives WAIT_OBJECT_0 and i = 2 gives WAIT_TIMEOUT, while i = 3 is one of the closed ones.
      // Manual reset means these zero-time waits consume nothing.
      if (i % 3 == 0) {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
      } else {
        EXPECT_EQ(WaitForSingleObject(h, 0), i % 2 ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        CloseHandle(h);
      }
    }
  }
}

// The 10 s time-out is far beyond the test's length, so WAIT_FAILED with ERROR_INVALID_HANDLE
// shows that the close ended the wait.
TEST(Handles, ClosingAnEventEndsAWaitOnItWithFailure) {
  HANDLE ev = CreateEvent(FALSE, FALSE);
  std::atomic<DWORD> outcome{0};
  std::atomic<DWORD> error{0};
  std::thread waiter([&] {
    outcome = WaitForSingleObject(ev, 10000);
    error = GetLastError();
  });
  // Let the waiter get to sleep on the event; either order must end the wait.
  Sleep(20);
  CloseHandle(ev);
  waiter.join();
  EXPECT_EQ(outcome, WAIT_FAILED);
  EXPECT_EQ(error, ERROR_INVALID_HANDLE);
}

TEST(Handles, WaitArgumentsOutsideTheContractFail) {
  EventHandle ev(TRUE, TRUE);
  HANDLE one[] = {ev};
  // Only the last call's error is checked: a count above MAXIMUM_WAIT_OBJECTS sets
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(WaitForMultipleObjects(1, one, TRUE, 0), WAIT_FAILED);  // wait-all is not offered
  EXPECT_EQ(WaitForMultipleObjects(0, one, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, one, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A new thread starts with ERROR_SUCCESS, and its own SetLastError does not reach the main
// thread's value.
TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::thread other([] {
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    SetLastError(ERROR_FILE_NOT_FOUND);
  });
  other.join();
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// MsgWaitForMultipleObjects on a worker thread that owns a window: each kind of queue work wakes it,
// and nothing is consumed by the wait.
class MsgWait : public ::testing::Test {
 protected:
  // The worker makes its window, signals created_ and then waits up to 5 s on stop_ or queue work.
  // Before draining, it records whether a message is still queued, which shows whether the wait
  // took it. The procedure logs every message except the two destroy ones, so the log holds
  // exactly what the drain delivered.
  void SetUp() override {
    worker_ = std::thread([this] {
      hwnd_ = wintest::MakeWindow([this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg != WM_DESTROY && msg != WM_NCDESTROY) log_.Add("proc " + std::to_string(msg));
        return 0;
      });
      SetEvent(created_);
      outcome_ = MsgWaitForMultipleObjects(1, &stop_.h, FALSE, 5000);
      stillQueued_ = PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE) != FALSE;
      wintest::DrainQueue();
      DestroyWindow(hwnd_);
    });
    // SetUp returns only once the window exists, so each test can address hwnd_ at once.
    ASSERT_EQ(WaitForSingleObject(created_, 5000), WAIT_OBJECT_0);
  }
  void TearDown() override {
    // Joins only if the test has not joined the worker already.
    if (worker_.joinable()) worker_.join();
  }
  EventHandle created_{FALSE, FALSE};
  EventHandle stop_{TRUE, FALSE};
  std::thread worker_;
  std::atomic<HWND> hwnd_{0};
  std::atomic<DWORD> outcome_{0};
  std::atomic<bool> stillQueued_{false};
  wintest::Log log_;
};

TEST_F(MsgWait, WakesForAPostWithoutTakingIt) {
  PostMessage(hwnd_, WM_USER, 0, 0);
  worker_.join();
  // With one handle, the queue's index is WAIT_OBJECT_0 + 1, one past the last handle. The post is
  // still queued afterwards and is delivered by the drain, logged as 1024 (WM_USER).
  EXPECT_EQ(outcome_, WAIT_OBJECT_0 + 1);
  EXPECT_TRUE(stillQueued_);
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{"proc 1024"});
}

TEST_F(MsgWait, WakesForACrossThreadSend) {
  // The main thread blocks in SendMessage until the worker's drain serves the send, and gets the
  // procedure's 0.
  EXPECT_EQ(SendMessage(hwnd_, WM_USER + 1, 0, 0), 0);  // served by the worker's drain
  worker_.join();
  EXPECT_EQ(outcome_, WAIT_OBJECT_0 + 1);
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{"proc 1025"});
}

TEST_F(MsgWait, WakesForADueTimer) {
  // Timer id 3 with a 20 ms period wakes the wait once it is due.
  SetTimer(hwnd_, 3, 20);
  worker_.join();
  EXPECT_EQ(outcome_, WAIT_OBJECT_0 + 1);
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{"proc 275"});  // WM_TIMER
}

TEST_F(MsgWait, ReturnsTheEventIndexWhenTheEventComesFirst) {
  // The manually reset stop event ends the wait at index 0, with nothing left queued.
  SetEvent(stop_);
  worker_.join();
  EXPECT_EQ(outcome_, WAIT_OBJECT_0);
  EXPECT_FALSE(stillQueued_);
}

TEST(MsgWaitMain, WakesTheMainThreadForASynchronizeCall) {
  std::atomic<bool> ran{false};
  std::thread worker([&] { TThread::Synchronize([&] { ran = true; }); });
  // With no handles, queue work is index 0: the Synchronize request wakes the wait, but its call
  // runs only inside the PeekMessage below.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000), WAIT_OBJECT_0);
  EXPECT_FALSE(ran);  // waiting consumed nothing
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));  // served the call; no posted message
  EXPECT_TRUE(ran);
  worker.join();
}

TEST(MsgWaitMain, TimesOutOnAnIdleQueue) {
  // With no handles and an idle queue, the wait runs its 20 ms and times out.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20), WAIT_TIMEOUT);
}

}  // namespace
