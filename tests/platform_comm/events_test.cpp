// Comm-event waits: edge-like reports, ending a pending wait, hang-up, idle cost.
#include <sys/resource.h>

#include <functional>
#include <future>
#include <thread>

#include "tests/platform_comm/comm_fixture.h"

namespace {

using commtest::OverlappedWithEvent;
using std::chrono::milliseconds;

class CommEvents : public commtest::OpenPty {
 protected:
  void SetUp() override {
    OpenPty::SetUp();
    ASSERT_TRUE(win::SetCommMask(h(), kEngineMask));
  }

  // Starts a wait; true when it is pending.
  bool StartWait() {
    eventMask_ = 0xDEAD;
    if (win::WaitCommEvent(h(), &eventMask_, &wait_.ov)) return false;
    EXPECT_EQ(win::GetLastError(), win::ERROR_IO_PENDING);
    return true;
  }
  // The events of the pending wait once it completes within `ms`, or nullopt.
  std::optional<win::DWORD> Completed(win::DWORD ms) {
    if (!wait_.Signalled(ms)) return std::nullopt;
    win::DWORD ignored = 0;
    EXPECT_TRUE(win::GetOverlappedResult(h(), &wait_.ov, &ignored, win::FALSE));
    return eventMask_;
  }

  static constexpr win::DWORD kEngineMask = 0x01F9;
  OverlappedWithEvent wait_;
  win::DWORD eventMask_ = 0;
};

// "New bytes since the last report": bytes left unread do not keep the wait firing.
TEST_F(CommEvents, RxCharReportsNewBytesOnlyOnce) {
  ASSERT_TRUE(StartWait());
  pty_.write("a");
  EXPECT_EQ(Completed(2000), win::EV_RXCHAR);

  ASSERT_TRUE(StartWait());  // "a" is still unread
  EXPECT_EQ(Completed(100), std::nullopt);
  pty_.write("b");
  EXPECT_EQ(Completed(2000), win::EV_RXCHAR);
  EXPECT_EQ(ReadFromPort(2), "ab");

  // Bytes that came and were read while no wait was pending are no news to the next one.
  pty_.write("c");
  EXPECT_EQ(ReadFromPort(1), "c");
  ASSERT_TRUE(StartWait());
  EXPECT_EQ(Completed(100), std::nullopt);
}

TEST_F(CommEvents, EventsWithoutAWaitAreHeldForTheNextOne) {
  pty_.write("x");
  win::Sleep(50);
  win::DWORD events = 0;
  OverlappedWithEvent w;
  ASSERT_TRUE(win::WaitCommEvent(h(), &events, &w.ov));
  EXPECT_EQ(events, win::EV_RXCHAR);
  EXPECT_TRUE(w.Signalled());
}

TEST_F(CommEvents, SetCommMaskFromAnotherThreadEndsThePendingWaitWithNoEvents) {
  for (win::DWORD newMask : {kEngineMask, win::DWORD{0}}) {
    ASSERT_TRUE(StartWait());
    std::thread other([&] { win::SetCommMask(h(), newMask); });
    other.join();
    EXPECT_EQ(Completed(0), 0u) << newMask;
  }
  // With the mask 0 a wait fails at once rather than hanging.
  ASSERT_TRUE(win::SetCommMask(h(), 0));
  EXPECT_FALSE(win::WaitCommEvent(h(), &eventMask_, &wait_.ov));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

TEST_F(CommEvents, CloseEndsThePendingWaitAndAWaiterInGetOverlappedResult) {
  ASSERT_TRUE(StartWait());
  win::BOOL result = win::FALSE;
  std::thread waiter([&] {
    win::DWORD ignored = 0;
    result = win::GetOverlappedResult(h(), &wait_.ov, &ignored, win::TRUE);
  });
  win::Sleep(20);
  port_->Close();
  waiter.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(eventMask_, 0u);
  EXPECT_TRUE(wait_.Signalled());
}

// A thread blocked in GetOverlappedResult takes the arrivals itself; every other end of the wait
// must still reach it.
TEST_F(CommEvents, AWaiterInGetOverlappedResultIsReleasedByEveryEnd) {
  struct End {
    const char* what;
    std::function<void()> cause;
    win::DWORD events;
  };
  const End ends[] = {
      {"the mask is set from another thread", [&] { win::SetCommMask(h(), kEngineMask); }, 0},
      {"a modem line changes", [&] { win::ScriptModemLines(pty_.slavePath(), win::MS_CTS_ON); }, win::EV_CTS},
      {"bytes arrive", [&] { pty_.write("x"); }, win::EV_RXCHAR},
      {"the far end hangs up", [&] { pty_.closeMaster(); }, win::EV_RLSD},
  };
  for (const End& end : ends) {
    ASSERT_TRUE(StartWait()) << end.what;
    auto waiter = std::async(std::launch::async, [&] {
      win::DWORD ignored = 0;
      return win::GetOverlappedResult(h(), &wait_.ov, &ignored, win::TRUE);
    });
    win::Sleep(20);  // let it fall asleep first
    end.cause();
    if (waiter.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
      port_->Close();  // releases the waiter, so the test can end
      FAIL() << "still waiting after: " << end.what;
    }
    EXPECT_TRUE(waiter.get()) << end.what;
    EXPECT_EQ(eventMask_, end.events) << end.what;
    EXPECT_TRUE(wait_.Signalled()) << end.what;
  }
}

TEST_F(CommEvents, OnlyOneWaitAtATime) {
  ASSERT_TRUE(StartWait());
  OverlappedWithEvent second;
  win::DWORD events = 0;
  EXPECT_FALSE(win::WaitCommEvent(h(), &events, &second.ov));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
}

TEST_F(CommEvents, HangUpIsReportedOnceAsCarrierLoss) {
  ASSERT_TRUE(StartWait());
  pty_.closeMaster();
  EXPECT_EQ(Completed(2000), win::EV_RLSD);

  ASSERT_TRUE(StartWait());
  EXPECT_EQ(Completed(200), std::nullopt);
  char buf[8];
  win::DWORD n = 1;
  win::OVERLAPPED ov;
  win::ReadFile(h(), buf, sizeof buf, &n, &ov);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(Completed(50), std::nullopt);
}

// A spinning wait would burn the whole interval; an idle one costs next to nothing.
TEST_F(CommEvents, IdlePendingWaitCostsNoCpu) {
  ASSERT_TRUE(StartWait());
  auto cpuNow = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000LL + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
  };
  long long before = cpuNow();
  EXPECT_EQ(Completed(500), std::nullopt);
  long long usedUs = cpuNow() - before;
  EXPECT_LT(usedUs, 50000) << "CPU use of an idle pending wait over 500 ms";
}

}  // namespace
