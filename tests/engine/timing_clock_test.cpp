// The millisecond clock and the tick timers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "engine/helpers/timing.h"

namespace {

TEST(ClockDivisor, RoundsTheRemainderAbove500Up) {
  struct Case {
    std::uint64_t frequency;
    std::uint32_t divisor;
  } cases[] = {
      {1'000'000'000, 1'000'000},                    // the nanosecond counter the clock runs on
      {3'579'545, 3'580},                            // remainder 545
      {1'193'182, 1'193},                            // remainder 182
      {2'000'500, 2'000},                            // exactly 500 rounds down
      {2'000'501, 2'001},         {999, 1}, {0, 0},  // no counter: plain milliseconds
      {0x1'0000'0000ull, 0},                         // does not fit in 32 bits
  };
  for (const Case& c : cases) EXPECT_EQ(ClockDivisor(c.frequency), c.divisor) << c.frequency;
}

TEST(TickTimer, ExpiryElapsedAndRemainingFromAGivenTickCount) {
  struct Case {
    std::int32_t start, length, now;
    bool expired;
    std::int32_t elapsed, remaining;
  } cases[] = {
      {1000, 10, 1000, false, 0, 10},
      {1000, 10, 1010, false, 10, 0},
      {1000, 10, 1011, true, 11, 0},
      {1000, 0, 1000, false, 0, 0},  // 0 expires at the next tick
      {1000, 0, 1001, true, 1, 0},
      {1000, -5, 1000, true, 0, 0},  // negative: expired already
      // Across the 32-bit wrap of the tick value the differences stay right.
      {INT32_MAX - 20, 100, INT32_MAX, false, 20, 80},
      {INT32_MAX - 20, 100, INT32_MIN + 79, false, 100, 0},
      {INT32_MAX - 20, 100, INT32_MIN + 80, true, 101, 0},
      {-10, 30, 15, false, 25, 5},
  };
  for (const Case& c : cases) {
    EventTimer t;
    StartTimerAt(t, c.length, c.start);
    EXPECT_EQ(TimerExpiredAt(t, c.now), c.expired) << c.start << " " << c.length << " " << c.now;
    EXPECT_EQ(TicksElapsedAt(t, c.now), c.elapsed) << c.start << " " << c.length << " " << c.now;
    EXPECT_EQ(TicksRemainingAt(t, c.now), c.remaining) << c.start << " " << c.length << " " << c.now;
  }
}

TEST(TickTimer, LengthsAboveTheCapStopAtIt) {
  for (std::int32_t length : {MaxTicks, MaxTicks + 1, INT32_MAX}) {
    EventTimer t;
    StartTimerAt(t, length, 500);
    EXPECT_EQ(t.StartTicks, 500);
    EXPECT_EQ(t.ExpireTicks, 500 + MaxTicks) << length;
  }
}

TEST(TickTimer, SecondsAndTicks) {
  struct Case {
    std::int32_t ticks, secs;
  } toSecs[] = {{0, 0}, {9, 0}, {18, 1}, {182, 10}}, toTicks[] = {{0, 0}, {18, 1}, {182, 10}, {1092, 60}};
  for (const Case& c : toSecs) EXPECT_EQ(TicksToSecs(c.ticks), c.secs) << c.ticks;
  for (const Case& c : toTicks) EXPECT_EQ(SecsToTicks(c.secs), c.ticks) << c.secs;
}

std::atomic<std::uint64_t> fakeMs{0};
std::uint64_t FakeClock() { return fakeMs.load(); }

class InjectedClock : public testing::Test {
 protected:
  void SetUp() override { SetMsClockSource(&FakeClock); }
  void TearDown() override { SetMsClockSource(nullptr); }
};

TEST_F(InjectedClock, MsClockWrapsAt32BitsWhileTicksCarryOn) {
  fakeMs = (1ull << 32) + 5;
  EXPECT_EQ(MsClock(), 5u);
  EXPECT_EQ(MsClock64(), (1ull << 32) + 5);
  EXPECT_EQ(CurrentTicks(), static_cast<std::int32_t>(((1ull << 32) + 5) / 55));
}

TEST_F(InjectedClock, ATimerRunningAcrossTheMillisecondWrapFiresOnTime) {
  // Started 100 ms before the 32-bit millisecond clock turns over; a tick count taken from that
  // 32-bit value would fall back to near 0 here and the timer would fire weeks late.
  fakeMs = (1ull << 32) - 100;
  EventTimer t;
  StartTimer(t, 10);
  fakeMs += 5 * 55;
  EXPECT_FALSE(TimerExpired(t));
  EXPECT_EQ(TicksElapsed(t), 5);
  EXPECT_EQ(TicksRemaining(t), 5);
  fakeMs += 6 * 55;
  EXPECT_TRUE(TimerExpired(t));
  EXPECT_EQ(TicksRemaining(t), 0);
  EXPECT_EQ(SecsElapsed(t), 1);  // (11 + 9) * 92 / 1675
  fakeMs += 182 * 55;
  EXPECT_EQ(SecsElapsed(t), 11);
}

TEST(RealClock, CountsMillisecondsSinceProcessStartWithoutGoingBack) {
  std::uint64_t first = MsClock64();
  EXPECT_LT(first, 24ull * 3600 * 1000);  // from process start, not from boot
  std::uint64_t previous = first;
  for (int i = 0; i < 1000; ++i) {
    std::uint64_t now = MsClock64();
    ASSERT_GE(now, previous);
    previous = now;
  }
  EXPECT_EQ(CurrentTicks(), static_cast<std::int32_t>(MsClock64() / 55));
}

}  // namespace
