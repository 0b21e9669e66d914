// The busy wait, the tick wait that pumps messages, and the one-message pump.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/helpers/timing.h"
#include "platform/win/kernel.h"
#include "platform/win/messages.h"

namespace {

// A private message number above WM_USER, so it cannot clash with system messages.
constexpr win::UINT kPing = win::WM_USER + 1;

// Appended by RecordingProc on whichever thread dispatches to the window; SetUp clears it, and
// tests read it only after any other thread is joined.
std::vector<win::UINT> delivered;

// Records kPing and answers 77, which the cross-thread SendMessage test expects back; every other
// message goes to the default procedure.
win::LRESULT RecordingProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (msg == kPing) {
    delivered.push_back(msg);
    return 77;
  }
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// CPU time used by the calling thread, in ms. Comparing it with wall time shows whether a wait
// slept or spun.
std::uint64_t ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000;
}

class Waits : public testing::Test {
 protected:
  void SetUp() override {
    // Marks this thread as the main one; PumpOneMessage called on another thread returns 0.
    win::SetMainThread();
    win::WNDCLASS wc;
    wc.lpszClassName = "timingTestWindow";
    wc.lpfnWndProc = &RecordingProc;
    win::RegisterClass(wc);  // FALSE after the first test: already registered
    window_ = win::CreateWindow("timingTestWindow", "");
    ASSERT_NE(window_, 0u);
    // Cleared after the window exists, so each test sees only its own deliveries.
    delivered.clear();
  }
  void TearDown() override {
    win::DestroyWindow(window_);
    win::MSG msg;
    // Drains what is left, WM_QUIT included, so the next test starts with an empty queue.
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
    }
  }
  win::HWND window_ = 0;
};

TEST_F(Waits, PumpOneMessageDispatchesOneAndEncodesWindowAndMessage) {
  // An empty queue gives 0.
  EXPECT_EQ(PumpOneMessage(), 0u);
  win::PostMessage(window_, kPing, 0, 0);
  win::PostMessage(window_, kPing, 0, 0);
  // The message number sits in the low 16 bits and the window handle's low 16 bits sit in the high
  // half. Only one of the two posted pings is dispatched per call.
  EXPECT_EQ(PumpOneMessage(), kPing | (window_ & 0xFFFFu) << 16);
  EXPECT_EQ(delivered.size(), 1u);
  PumpOneMessage();
  EXPECT_EQ(delivered.size(), 2u);
  EXPECT_EQ(PumpOneMessage(), 0u);
}

TEST_F(Waits, PumpOneMessageLeavesAQuitRequestQueued) {
  win::PostQuitMessage(3);
  // WM_QUIT is reported but left queued; the PeekMessage below still finds it with exit code 3.
  EXPECT_EQ(PumpOneMessage(), win::WM_QUIT);
  win::MSG msg;
  ASSERT_TRUE(win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE));
  EXPECT_EQ(msg.message, win::WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Waits, PumpOneMessageOnAThreadWithoutWindowsReturnsZero) {
  win::PostMessage(window_, kPing, 0, 0);
  std::uint32_t result = 1;
  // The second thread has no window and no queue of its own, so the pump returns 0 and the ping
  // posted to the main window stays undelivered.
  std::thread([&] { result = PumpOneMessage(); }).join();
  EXPECT_EQ(result, 0u);
  EXPECT_TRUE(delivered.empty());  // the main queue is untouched
}

TEST_F(Waits, DelayTicksOfZeroReturnsAtOnceWithoutPumping) {
  win::PostMessage(window_, kPing, 0, 0);
  // Zero or negative ticks return 0 at once without dispatching the posted ping.
  EXPECT_EQ(DelayTicks(0, true), 0u);
  EXPECT_EQ(DelayTicks(-3, true), 0u);
  EXPECT_TRUE(delivered.empty());
}

TEST_F(Waits, DelayTicksEndsEarlyOnAQuitRequestWhichStaysQueued) {
  win::PostMessage(window_, kPing, 0, 0);
  win::PostQuitMessage(9);
  std::uint64_t start = MsClock64();
  // MaxTicks would be a very long wait; the quit request ends it within 5 s. The ping posted
  // before it is dispatched first, and WM_QUIT stays queued.
  EXPECT_EQ(DelayTicks(MaxTicks, true), win::WM_QUIT);
  EXPECT_LT(MsClock64() - start, 5000u);
  EXPECT_EQ(delivered.size(), 1u);  // posted messages come first
  win::MSG msg;
  ASSERT_TRUE(win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE));
  EXPECT_EQ(msg.message, win::WM_QUIT);
  EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(Waits, DelayTicksServesSendsFromOtherThreadsAndSleepsMeanwhile) {
  std::atomic<win::LRESULT> answer{0};
  std::uint64_t start = MsClock64();
  std::uint64_t cpuStart = ThreadCpuMs();
  // The sender waits 30 ms, then blocks in SendMessage until the main thread, inside DelayTicks,
  // dispatches it.
  std::thread sender([&] {
    win::Sleep(30);
    answer = win::SendMessage(window_, kPing, 0, 0);
  });
  EXPECT_EQ(DelayTicks(4, true), 0u);  // the last pump found nothing
  std::uint64_t cpu = ThreadCpuMs() - cpuStart;
  sender.join();
  EXPECT_EQ(answer.load(), 77);
  EXPECT_EQ(delivered.size(), 1u);
  // 4 ticks is 4 * 55 = 220 ms of wall time.
  EXPECT_GE(MsClock64() - start, 4u * MsPerTick);
  EXPECT_LT(cpu, 100u);  // about 220 ms of waiting, asleep
}

TEST_F(Waits, DelayTicksWithoutPumpingLeavesMessagesAlone) {
  win::PostMessage(window_, kPing, 0, 0);
  std::uint64_t start = MsClock64();
  // Without pumping, the ping stays queued; TearDown drains it.
  EXPECT_EQ(DelayTicks(2, false), 0u);
  EXPECT_GE(MsClock64() - start, 2u * MsPerTick);
  EXPECT_TRUE(delivered.empty());
}

TEST(BusyWaitMs, WaitsAtLeastTheTimeAsleep) {
  // The return is the millisecond count asked for, so 0 returns 0 at once.
  EXPECT_EQ(BusyWaitMs(0), 0u);
  timespec before{}, after{};
  clock_gettime(CLOCK_MONOTONIC, &before);
  std::uint64_t cpuStart = ThreadCpuMs();
  EXPECT_EQ(BusyWaitMs(60), 60u);
  clock_gettime(CLOCK_MONOTONIC, &after);
  // The seconds term absorbs a negative tv_nsec difference.
  std::int64_t waitedUs =
      (after.tv_sec - before.tv_sec) * 1'000'000 + (after.tv_nsec - before.tv_nsec) / 1000;
  EXPECT_GE(waitedUs, 60'000);
  // Under 30 ms of CPU for 60 ms of wall time shows the wait sleeps.
  EXPECT_LT(ThreadCpuMs() - cpuStart, 30u);
}

}  // namespace
