// Window classes, windows, subclassing and destruction.
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/win/kernel.h"
#include "platform/win/thread.h"
#include "test_window.h"

using namespace win;
using wintest::Log;
using wintest::MakeWindow;
using Entries = std::vector<std::string>;

namespace {

// Procedures that return wParam times 2 or times 3, so a result shows which one served the
// message.
LRESULT Twice(HWND, UINT, WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) * 2; }
LRESULT Thrice(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) * 3; }

TEST(WindowClasses, RegisterOncePerProcessAndLookUp) {
  WNDCLASS wc;
  wc.lpszClassName = "classesTest";
  wc.lpfnWndProc = Twice;
  wc.cbWndExtra = 4;
  // Looking up the class fails before it is registered; registering it twice fails with
  // ERROR_CLASS_ALREADY_EXISTS.
  EXPECT_FALSE(GetClassInfo("classesTest", nullptr));
  ASSERT_TRUE(RegisterClass(wc));
  EXPECT_FALSE(RegisterClass(wc));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASS found;
  ASSERT_TRUE(GetClassInfo("classesTest", &found));
  EXPECT_STREQ(found.lpszClassName, "classesTest");
  EXPECT_EQ(found.lpfnWndProc, &Twice);
  EXPECT_EQ(found.cbWndExtra, 4);

  HWND hwnd = CreateWindow("classesTest", "");
  // A class cannot be unregistered while any window of it exists; once it is unregistered,
  // CreateWindow gives 0.
  EXPECT_FALSE(UnregisterClass("classesTest"));  // a window of it still exists
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClass("classesTest"));
  EXPECT_EQ(CreateWindow("classesTest", ""), 0u);
}

TEST(Windows, ExtraSlotsHoldPointersAndSubclassingChainsToTheOldProcedure) {
  WNDCLASS wc;
  wc.lpszClassName = "slotsTest";
  wc.lpfnWndProc = Twice;
  wc.cbWndExtra = 4;
  RegisterClass(wc);
  HWND hwnd = CreateWindow("slotsTest", "");
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(GetWindowThreadId(hwnd), GetCurrentThreadId());

  int object = 0;
  const auto pointer = reinterpret_cast<LONG_PTR>(&object);
  EXPECT_EQ(SetWindowLongPtr(hwnd, 0, pointer), 0);
  EXPECT_EQ(GetWindowLongPtr(hwnd, 0), pointer);  // all 64 bits survive
  // Index 4 lies beyond the class's 4 extra bytes: the call returns 0 and sets
  // ERROR_INVALID_INDEX. GWLP_USERDATA is a slot of its own.
  EXPECT_EQ(GetWindowLongPtr(hwnd, 4), 0);        // beyond the declared bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  SetWindowLongPtr(hwnd, GWLP_USERDATA, 77);
  EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 77);

  // Replacing the procedure returns the old one: sends now reach Thrice (5 gives 15),
  // CallWindowProc still reaches Twice (5 gives 10), and the default procedure answers 0 to
  // WM_USER.
  auto old =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Thrice)));
  EXPECT_EQ(old, &Twice);
  EXPECT_EQ(SendMessage(hwnd, WM_USER, 5, 0), 15);
  EXPECT_EQ(CallWindowProc(old, hwnd, WM_USER, 5, 0), 10);
  EXPECT_EQ(DefWindowProc(hwnd, WM_USER, 5, 0), 0);
  DestroyWindow(hwnd);
}

TEST(Windows, DestroySendsWmDestroyThenTheHandleIsDeadForGood) {
  Log log;
  HWND hwnd = MakeWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // Logs whether the window still counts as alive when each destroy message arrives; any other
    // message is logged as "proc".
    if (msg == WM_DESTROY)
      log.Add(IsWindow(h) ? "destroy while alive" : "destroy after death");
    else if (msg == WM_NCDESTROY)
      log.Add(IsWindow(h) ? "ncdestroy while alive" : "ncdestroy after death");
    else
      log.Add("proc");
    return 0;
  });
  // A queued post and a 10 ms timer that the destroy must take away.
  PostMessage(hwnd, WM_USER, 0, 0);
  SetTimer(hwnd, 1, 10);
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(hwnd));
  // Waits past the timer's period, so a timer that had survived would be due when the drain runs.
  Sleep(15);
  EXPECT_EQ(wintest::DrainQueue(), 0);  // the queued post and the timer went with the window
  EXPECT_EQ(log.Entries(), (Entries{"destroy while alive", "ncdestroy while alive"}));
  EXPECT_NE(MakeWindow(nullptr), hwnd);  // handles are not reused
}

// The creation hook runs before WM_CREATE, so a higher layer can tie the window to its object and
// see WM_CREATE through its own procedure; -1 from WM_CREATE undoes the window.
TEST(Windows, CreateWindowExRunsItsHookBeforeWmCreateAndKeepsTheStyle) {
  // Runs once with WM_CREATE answering 0, which keeps the window, and once with -1, which makes
  // CreateWindowEx return 0 and removes the window the hook saw. Both runs log hook, create,
  // destroy, ncdestroy, so a refused create still sends both destroy messages.
  for (const LRESULT answer : {LRESULT{0}, LRESULT{-1}}) {
    Log log;
    HWND made = 0;
    HWND hwnd = CreateWindowEx(wintest::TestClassName(), "", WS_VSCROLL | 0x12, [&](HWND h) {
      made = h;
      log.Add("hook");
      // The hook installs the window's handler in the test table before WM_CREATE arrives, which
      // is how the handler gets to see WM_CREATE.
      wintest::HandlerTable::Instance().Set(h, [&, answer](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_CREATE) log.Add("create");
        if (msg == WM_DESTROY) log.Add("destroy");
        if (msg == WM_NCDESTROY) log.Add("ncdestroy");
        return msg == WM_CREATE ? answer : 0;
      });
    });
    if (answer == 0) {
      ASSERT_NE(hwnd, 0u);
      // The style is kept exactly as passed, and GWL_STYLE can be overwritten afterwards.
      EXPECT_EQ(GetWindowLongPtr(hwnd, GWL_STYLE), LONG_PTR{WS_VSCROLL | 0x12});
      SetWindowLongPtr(hwnd, GWL_STYLE, 0x01);
      EXPECT_EQ(GetWindowLongPtr(hwnd, GWL_STYLE), 0x01);
      DestroyWindow(hwnd);
    } else {
      EXPECT_EQ(hwnd, 0u);
      EXPECT_FALSE(IsWindow(made));
    }
    EXPECT_EQ(log.Entries(), (Entries{"hook", "create", "destroy", "ncdestroy"}));
  }
}

TEST(Windows, OnlyTheOwnerThreadMayDestroy) {
  HWND hwnd = MakeWindow(nullptr);
  std::thread other([&] {
    // A thread other than the owner cannot destroy the window: the call fails with
    // ERROR_ACCESS_DENIED and the window survives.
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  });
  other.join();
  EXPECT_TRUE(IsWindow(hwnd));
  DestroyWindow(hwnd);
}

TEST(Posting, KeepsFifoOrderAcrossThreadsAndCarriesBothParameters) {
  Log log;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_USER) log.Add(std::to_string(w) + ":" + std::to_string(l));
    return 0;
  });
  // The parameters come through whole. lParam 0x7E0A0000 prints as 2114584576, -1 stays signed,
  // and wParam 0xFFFFFFFF prints as 4294967295.
  PostMessage(hwnd, WM_USER, 1, 0x7E0A0000);
  std::thread other([&] {
    PostMessage(hwnd, WM_USER, 2, -1);
    PostMessage(hwnd, WM_USER, 0xFFFFFFFFu, 3);
  });
  // The join puts both of the other thread's posts ahead of post 4, so FIFO order is 1, 2, 3, 4.
  other.join();
  PostMessage(hwnd, WM_USER, 4, 4);
  EXPECT_EQ(wintest::DrainQueue(), 4);
  EXPECT_EQ(log.Entries(), (Entries{"1:2114584576", "2:-1", "4294967295:3", "4:4"}));
  DestroyWindow(hwnd);
}

TEST(Posting, PeekWithFilterTakesOnlyMatchingMessagesAndNoRemoveLeavesThem) {
  HWND a = MakeWindow(nullptr), b = MakeWindow(nullptr);
  PostMessage(a, WM_USER, 1, 0);
  PostMessage(b, WM_USER + 5, 2, 0);
  MSG msg;
  // A filter by window sees only b's message; PM_NOREMOVE leaves it queued for the range filter,
  // which then takes it.
  ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 5, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, b);
  EXPECT_FALSE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, a);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(Quit, CarriesItsExitCodeAndComesAfterPostedMessages) {
  Log log;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == WM_USER) log.Add("user");
    return 0;
  });
  // The quit is posted first, yet the peek returns WM_USER: the quit waits behind the posted
  // messages, and the loop dispatches "user" before returning the quit's code of 42.
  PostQuitMessage(42);
  PostMessage(hwnd, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_EQ(RunMessageLoop(), 42);
  EXPECT_EQ(log.Entries(), Entries{"user"});
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));  // taken by the loop
  DestroyWindow(hwnd);
}

TEST(Queues, PeekOnAThreadWithoutWindowsFindsNothingAndLeavesTheMainQueueAlone) {
  HWND mainWindow = MakeWindow(nullptr);
  PostMessage(mainWindow, WM_USER, 0, 0);
  std::thread worker([] {
    MSG msg;
    // A thread that owns no windows finds nothing, and the main thread's post stays in place for
    // the drain.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  });
  worker.join();
  EXPECT_EQ(wintest::DrainQueue(), 1);
  DestroyWindow(mainWindow);
}

TEST(Queues, AThreadThatEndsTakesItsWindowsAndReleasesSendsWaitingForIt) {
  std::atomic<HWND> hwnd{0};
  HANDLE created = CreateEvent(FALSE, FALSE);
  std::thread owner([&] {
    hwnd = MakeWindow(nullptr);
    SetEvent(created);
    // The owner thread ends with a send still unserved, which takes its window with it.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000);  // a send has arrived; leave without serving it
  });
  WaitForSingleObject(created, 5000);
  LRESULT result = 1;
  // Without the owner's exit, this send would wait up to 10 s. It returns 0 instead (result starts
  // at 1, so 0 was written), and afterwards the window is gone.
  std::thread sender([&] { result = SendMessageTimeout(hwnd, WM_USER, 0, 0, SMTO_BLOCK, 10000, nullptr); });
  owner.join();
  sender.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
  CloseHandle(created);
}

// ---- sends from a worker to a main-thread window ----

class Sends : public ::testing::Test {
 protected:
  void TearDown() override {
    // The hook is cleared before the workers are joined, so it stops touching this fixture; a
    // window a test has already destroyed is skipped.
    SetMainQueueWakeHook(nullptr);
    for (auto& t : workers_) t.join();
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  // Each worker thread is kept until TearDown joins it; tests that join one earlier pop it off the
  // list.
  template <class F>
  void Worker(F f) {
    workers_.emplace_back(f);
  }
  // A wake hook that counts how often the main queue got work.
  void CountWakeUps() {
    // Counts each wake-up of the main queue under the mutex and notifies, so AwaitWakeUps can wait
    // for a given count.
    SetMainQueueWakeHook([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++wakeUps_;
      changed_.notify_all();
    });
  }
  // Waits until at least n wake-ups have come, and fails the test after 5 s.
  void AwaitWakeUps(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(5), [&] { return wakeUps_ >= n; }));
  }
  HWND hwnd_ = 0;
  Log log_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int wakeUps_ = 0;
};

TEST_F(Sends, AreServedByTheMainLoopAndByANestedModalLoopInsideAHandler) {
  // The WM_USER handler starts a worker and then pumps its own nested loop. The worker's first
  // send (20 gives 21) is served inside that loop, and its second send posts a quit of 0 that ends
  // it. The handler then posts a quit of 7 for the outer loop.
  hwnd_ = MakeWindow([&](HWND h, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == WM_USER) {  // a handler that runs a modal loop until the worker's send has come
      Worker([h] {
        EXPECT_EQ(SendMessage(h, WM_USER + 1, 20, 0), 21);
        EXPECT_EQ(SendMessage(h, WM_USER + 2, 0, 0), 0);
      });
      MSG m;
      while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
      log_.Add("modal loop ended");
      PostQuitMessage(7);  // re-post for the outer loop
    } else if (msg == WM_USER + 1) {
      log_.Add("send in modal loop");
      return static_cast<LRESULT>(w) + 1;
    } else if (msg == WM_USER + 2) {
      PostQuitMessage(0);
    }
    return 0;
  });
  PostMessage(hwnd_, WM_USER, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_EQ(log_.Entries(), (Entries{"send in modal loop", "modal loop ended"}));
}

TEST_F(Sends, AreServedByAWaitThatPumpsLikeAThreadStop) {
  hwnd_ = MakeWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == WM_USER) log_.Add("served " + std::to_string(w));
    return 0;
  });
  // Manual reset, so the event stays set for the loop's check after the worker has ended.
  HANDLE threadGone = CreateEvent(TRUE, FALSE);
  Worker([&] {
    for (WPARAM i = 1; i <= 3; ++i) SendMessageTimeout(hwnd_, WM_USER, i, 0, SMTO_BLOCK, 3000, nullptr);
    SetEvent(threadGone);
  });
  // Each wake-up that is not the event leads to one peek and dispatch. The sends are served in
  // order 1, 2, 3, and the loop ends once the worker sets threadGone after its third send returns.
  while (MsgWaitForMultipleObjects(1, &threadGone, FALSE, INFINITE) != WAIT_OBJECT_0) {
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  EXPECT_EQ(log_.Entries(), (Entries{"served 1", "served 2", "served 3"}));
  CloseHandle(threadGone);
}

TEST_F(Sends, AndSynchronizeCallsAreServedBeforePostedMessagesInArrivalOrder) {
  CountWakeUps();
  hwnd_ = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    log_.Add(msg == WM_USER ? "posted" : "sent");
    return 0;
  });
  // The post, the send and the Synchronize call each wait for their wake-up, so they arrive in
  // that order.
  PostMessage(hwnd_, WM_USER, 0, 0);
  AwaitWakeUps(1);
  Worker([&] { SendMessage(hwnd_, WM_USER + 1, 0, 0); });
  AwaitWakeUps(2);
  Worker([&] { TThread::Synchronize([&] { log_.Add("synchronized"); }); });
  AwaitWakeUps(3);
  MSG msg;
  // A single PeekMessage first serves the send and the Synchronize call, then returns the post
  // without dispatching it; "posted" is logged only by the DispatchMessage that follows.
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(log_.Entries(), (Entries{"sent", "synchronized"}));
  EXPECT_EQ(msg.message, WM_USER);
  DispatchMessage(&msg);
  EXPECT_EQ(log_.Entries().back(), "posted");
}

TEST_F(Sends, ThatTimedOutBeforeTheyStartedAreNeverDeliveredLate) {
  hwnd_ = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_USER) log_.Add("delivered");
    return 0;
  });
  HANDLE returned = CreateEvent(TRUE, FALSE);
  LRESULT sent = 1;
  DWORD error = 0;
  Worker([&] {
    // A 30 ms send while the main thread is not pumping: it returns 0 with ERROR_TIMEOUT, and the
    // drain afterwards delivers nothing.
    sent = SendMessageTimeout(hwnd_, WM_USER, 0, 0, SMTO_BLOCK, 30, nullptr);
    error = GetLastError();
    SetEvent(returned);
  });
  ASSERT_EQ(WaitForSingleObject(returned, 5000), WAIT_OBJECT_0);  // not pumping meanwhile
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, ERROR_TIMEOUT);
  EXPECT_EQ(wintest::DrainQueue(), 0);
  EXPECT_TRUE(log_.Entries().empty());
  CloseHandle(returned);
}

TEST_F(Sends, ThatStartedRunToTheirEndWhileTheSenderGoesOnAtItsTimeOut) {
  HANDLE senderBack = CreateEvent(TRUE, FALSE);
  // The handler logs "started", then waits for the sender to return before it finishes with 5.
  hwnd_ = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    log_.Add("started");
    EXPECT_EQ(WaitForSingleObject(senderBack, 5000), WAIT_OBJECT_0);
    log_.Add("finished");
    return 5;
  });
  LRESULT sent = 1;
  LRESULT result = 0;
  Worker([&] {
    // The 300 ms time-out ends while the handler is still waiting. The sender gets 0 (sent starts
    // at 1) and not the handler's 5, then sets senderBack so the handler can finish.
    sent = SendMessageTimeout(hwnd_, WM_USER, 0, 0, SMTO_BLOCK, 300, &result);
    log_.Add("sender back");
    SetEvent(senderBack);
  });
  // With no handles, index 0 means queue work: the send has arrived.
  ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000), WAIT_OBJECT_0);
  wintest::DrainQueue();  // starts the send at once; the handler outlasts the sender's time-out
  // The sender is joined before the log is checked, so "sender back" is in place; popping it keeps
  // TearDown from joining it again.
  workers_.back().join();
  workers_.pop_back();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(log_.Entries(), (Entries{"started", "sender back", "finished"}));
  CloseHandle(senderBack);
}

TEST_F(Sends, ToAWindowDestroyedBeforeServingFailWithoutReachingIt) {
  CountWakeUps();
  hwnd_ = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_USER) log_.Add("delivered");
    return 0;
  });
  LRESULT sent = 1;
  DWORD error = 0;
  Worker([&] {
    sent = SendMessageTimeout(hwnd_, WM_USER, 0, 0, SMTO_BLOCK, 10000, nullptr);
    error = GetLastError();
  });
  // The wake-up shows the send is queued before the window is destroyed. The send then fails with
  // ERROR_INVALID_WINDOW_HANDLE, and the handler never sees it.
  AwaitWakeUps(1);
  DestroyWindow(hwnd_);
  wintest::DrainQueue();
  workers_.back().join();
  workers_.pop_back();
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_TRUE(log_.Entries().empty());
}

// A worker with its own window sends to the main thread, which sends back while serving: a
// normal send serves that nested send, SMTO_BLOCK does not (the inner send then times out).
TEST_F(Sends, WhileWaitingASenderServesSendsToItsOwnWindowsUnlessBlocked) {
  struct Case {
    UINT flags;
    LRESULT innerResult;
  };
  // Each case gives the flags of the worker's outer send and the value the inner send should
  // leave: 9 when it returned nonzero, 0 when it did not.
  for (const Case c : {Case{SMTO_NORMAL, 9}, Case{SMTO_BLOCK, 0}}) {
    SCOPED_TRACE(c.flags);
    std::atomic<HWND> workerWindow{0};
    LRESULT inner = -1;
    hwnd_ = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
      if (msg == WM_USER)
        inner = SendMessageTimeout(workerWindow, WM_USER, 0, 0, SMTO_BLOCK, 500, nullptr) ? 9 : 0;
      return 0;
    });
    HANDLE done = CreateEvent(TRUE, FALSE);
    Worker([&] {
      workerWindow = MakeWindow(nullptr);
      SendMessageTimeout(hwnd_, WM_USER, 0, 0, c.flags, 5000, nullptr);
      DestroyWindow(workerWindow);
      SetEvent(done);
    });
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE) != WAIT_OBJECT_0) wintest::DrainQueue();
    EXPECT_EQ(inner, c.innerResult);
    CloseHandle(done);
    DestroyWindow(hwnd_);
  }
}

TEST_F(Sends, AThrowingProcedureReleasesItsSenderAndThrowsInTheServingPump) {
  hwnd_ = MakeWindow([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // A procedure that throws while it serves a send from another thread.
    if (msg == WM_USER) throw std::runtime_error("handler failed");
    return 0;
  });
  CountWakeUps();
  LRESULT sent = 1;
  Worker([&] { sent = SendMessage(hwnd_, WM_USER, 0, 0); });
  AwaitWakeUps(1);
  MSG msg;
  // The exception comes out of the PeekMessage that served the send, and the sender is still
  // released, with 0.
  EXPECT_THROW(PeekMessage(&msg, 0, 0, 0, PM_REMOVE), std::runtime_error);
  workers_.back().join();
  workers_.pop_back();
  EXPECT_EQ(sent, 0);
}

TEST_F(Sends, WakeTheMainQueueHookFromAnyThreadForPostsSendsSynchronizeAndTimers) {
  CountWakeUps();
  hwnd_ = MakeWindow(nullptr);
  Worker([&] { PostMessage(hwnd_, WM_USER, 0, 0); });
  AwaitWakeUps(1);
  Worker([&] { SendMessage(hwnd_, WM_USER, 0, 0); });
  AwaitWakeUps(2);
  Worker([&] { TThread::Synchronize([] {}); });
  AwaitWakeUps(3);
  // A timer set on the main thread also wakes the hook, though its 1000 ms period is not over.
  SetTimer(hwnd_, 1, 1000);
  AwaitWakeUps(4);
  // A backend drain, as from the hook: sends and calls first, then the post.
  EXPECT_EQ(wintest::DrainQueue(), 1);
}

// ---- timers ----

TEST(Timers, FireWhilePumpingWithAtMostOnePendingAndStopWhenKilled) {
  Log log;
  HWND hwnd = MakeWindow([&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (msg == WM_TIMER) log.Add("timer " + std::to_string(w));
    return 0;
  });
  // -1 means no timer is set. SetTimer returns the id, 9, and the first one falls due within 0 to
  // 15 ms, which GetMessage waits for.
  EXPECT_EQ(MillisecondsUntilNextTimer(), -1);
  ASSERT_EQ(SetTimer(hwnd, 9, 15), 9u);
  const int untilDue = MillisecondsUntilNextTimer();
  EXPECT_GE(untilDue, 0);
  EXPECT_LE(untilDue, 15);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 9u);
  DispatchMessage(&msg);
  // About four periods pass unpumped, yet only one WM_TIMER is waiting.
  Sleep(60);  // several periods pass unpumped: still only one WM_TIMER waits
  EXPECT_EQ(wintest::DrainQueue(), 1);
  EXPECT_EQ(log.Entries(), (Entries{"timer 9", "timer 9"}));
  // Waits past another period, so a due timer is pending when KillTimer runs; the drain of 0 shows
  // the kill removed it. A second kill of the same id fails.
  Sleep(20);
  EXPECT_TRUE(KillTimer(hwnd, 9));
  EXPECT_EQ(wintest::DrainQueue(), 0);
  EXPECT_EQ(MillisecondsUntilNextTimer(), -1);
  EXPECT_FALSE(KillTimer(hwnd, 9));
  DestroyWindow(hwnd);
}

TEST(Timers, AreNotStarvedByAWindowThatKeepsPostingToItself) {
  bool timerSeen = false;
  HWND hwnd = MakeWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // Each WM_USER posts another, so the queue is never empty; the loop can end only when a
    // WM_TIMER is dispatched between the posts.
    if (msg == WM_USER) PostMessage(h, WM_USER, 0, 0);
    if (msg == WM_TIMER) timerSeen = true;
    return 0;
  });
  SetTimer(hwnd, 1, 10);
  PostMessage(hwnd, WM_USER, 0, 0);
  MSG msg;
  while (!timerSeen && GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
  EXPECT_TRUE(timerSeen);
  DestroyWindow(hwnd);
}

}  // namespace
