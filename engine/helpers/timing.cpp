// The millisecond clock, 55-ms tick timers, busy and tick waits and the one-message pump.
#include "engine/helpers/timing.h"

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <atomic>

#include "platform/win/kernel.h"
#include "platform/win/messages.h"

namespace {

constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

// CLOCK_MONOTONIC never steps back when the wall clock is set.
std::uint64_t MonotonicNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * kNanosPerSecond + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The counter counts nanoseconds since process start; its divisor turns counts into milliseconds.
struct RealClock {
  // The zero of RealMs and of the deadlines SleepUntilRealMs sleeps to.
  std::uint64_t originNanos = MonotonicNanos();
  // ClockDivisor of 1,000,000,000 is 1,000,000, so counts divide straight to milliseconds.
  std::uint32_t divisor = ClockDivisor(kNanosPerSecond);
};

const RealClock& Real() {
  // A function-local static is initialized once, even when first called from several threads.
  static const RealClock clock;
  return clock;
}

// Fix the origin at start-up rather than at the first reading.
[[maybe_unused]] const RealClock& realClockAtStart = Real();

std::uint64_t RealMs() {
  const RealClock& c = Real();
  std::uint64_t counts = MonotonicNanos() - c.originNanos;
  return c.divisor != 0 ? counts / c.divisor : counts / 1'000'000;
}

// The source set by SetMsClockSource; null means RealMs. The release store pairs with the acquire
// load in MsClock64.
std::atomic<MsClockSource> clockSource{nullptr};

// Difference of two tick counts taken as 32-bit values; right across a wrap of the tick value.
std::int32_t TickDiff(std::int32_t later, std::int32_t earlier) {
  // Unsigned subtraction wraps modulo 2^32 and is read back as signed: later -2147483643 and
  // earlier 2147483646 give 7 instead of a signed overflow.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

std::int32_t TimerLength(const EventTimer& t) { return TickDiff(t.ExpireTicks, t.StartTicks); }

void SleepUntilNanos(std::uint64_t deadlineNanos) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadlineNanos / kNanosPerSecond);
  ts.tv_nsec = static_cast<long>(deadlineNanos % kNanosPerSecond);
  // The deadline is absolute, so after a signal (EINTR) the same call resumes without drift.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void SleepUntilRealMs(std::uint64_t deadlineMs) {
  // Built on the real origin, so a test clock source never shortens or lengthens these sleeps.
  SleepUntilNanos(Real().originNanos + deadlineMs * 1'000'000);
}

}  // namespace

std::uint32_t ClockDivisor(std::uint64_t countsPerSecond) {
  if (countsPerSecond == 0 || (countsPerSecond >> 32) != 0) return 0;
  auto divisor = static_cast<std::uint32_t>(countsPerSecond / 1000);
  // E.g. 1,000,501 counts per second give 1000 + 1 = 1001; 1,000,500 stays 1000.
  if (countsPerSecond % 1000 > 500) ++divisor;
  return divisor;
}

std::uint64_t MsClock64() {
  MsClockSource source = clockSource.load(std::memory_order_acquire);
  return source != nullptr ? source() : RealMs();
}

std::uint32_t MsClock() { return static_cast<std::uint32_t>(MsClock64()); }

std::int32_t CurrentTicks() {
  // E.g. 110 ms gives tick 2.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(MsClock64() / MsPerTick));
}

void SetMsClockSource(MsClockSource source) { clockSource.store(source, std::memory_order_release); }

void StartTimerAt(EventTimer& timer, std::int32_t ticks, std::int32_t nowTicks) {
  // Only the upper end is capped; a negative length passes through and puts ExpireTicks behind
  // StartTicks.
  ticks = std::min(ticks, MaxTicks);
  timer.StartTicks = nowTicks;
  timer.ExpireTicks =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(nowTicks) + static_cast<std::uint32_t>(ticks));
}

bool TimerExpiredAt(const EventTimer& timer, std::int32_t nowTicks) {
  // Expired only once elapsed exceeds the length: a 0-tick timer started at tick 100 is still
  // running at 100 and expires at 101; a length of -1 expires at once.
  return TickDiff(nowTicks, timer.StartTicks) > TimerLength(timer);
}

std::int32_t TicksElapsedAt(const EventTimer& timer, std::int32_t nowTicks) {
  return TickDiff(nowTicks, timer.StartTicks);
}

std::int32_t TicksRemainingAt(const EventTimer& timer, std::int32_t nowTicks) {
  // After expiry the difference is negative and is clamped to 0.
  return std::max(TickDiff(timer.ExpireTicks, nowTicks), 0);
}

void StartTimer(EventTimer& timer, std::int32_t ticks) { StartTimerAt(timer, ticks, CurrentTicks()); }
bool TimerExpired(const EventTimer& timer) { return TimerExpiredAt(timer, CurrentTicks()); }
std::int32_t TicksElapsed(const EventTimer& timer) { return TicksElapsedAt(timer, CurrentTicks()); }
std::int32_t TicksRemaining(const EventTimer& timer) { return TicksRemainingAt(timer, CurrentTicks()); }
std::int32_t SecsElapsed(const EventTimer& timer) { return TicksToSecs(TicksElapsed(timer)); }

std::int32_t TicksToSecs(std::int32_t ticks) { return (ticks + 9) * 92 / 1675; }
// SecsToTicks(1) is 18 and TicksToSecs(18) is 1; TicksToSecs(9) is 0 and TicksToSecs(10) is 1.
std::int32_t SecsToTicks(std::int32_t secs) { return secs * 1675 / 92; }

std::uint32_t PumpOneMessage() {
  win::MSG msg;
  if (!win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) return 0;
  if (msg.message == win::WM_QUIT) {
    win::PostQuitMessage(static_cast<int>(msg.wParam));
  } else {
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  // E.g. message 0x0100 on window 0x12345 gives 0x23450100.
  return (msg.message & 0xFFFFu) | ((msg.hwnd & 0xFFFFu) << 16);
}

std::uint32_t DelayTicks(std::int32_t ticks, bool pumpMessages) {
  if (ticks <= 0) return 0;
  ticks = std::min(ticks, MaxTicks);
  // The wait ends once the tick count has moved past start + ticks, as a started timer would.
  const std::uint64_t startTick = RealMs() / MsPerTick;
  // The + 1 waits for the tick after start + ticks to begin: at 100 ms (tick 1) with 2 ticks the
  // deadline is (1 + 2 + 1) * 55 = 220 ms.
  const std::uint64_t deadlineMs = (startTick + static_cast<std::uint64_t>(ticks) + 1) * MsPerTick;
  if (!pumpMessages) {
    SleepUntilRealMs(deadlineMs);
    return 0;
  }
  std::uint32_t result = 0;
  for (;;) {
    result = PumpOneMessage();
    if (result == win::WM_QUIT) break;
    const std::uint64_t now = RealMs();
    // The deadline is tested after each message, so a busy queue is served one message at a time
    // until the time is up.
    if (now >= deadlineMs) break;
    // Nothing left to hand on: sleep until a message (or send, or synchronous call) arrives.
    if (result == 0)
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, static_cast<win::DWORD>(deadlineMs - now));
  }
  return result;
}

std::uint32_t BusyWaitMs(std::uint32_t ms) {
  // ms widens to 64 bits before the multiply, so even 4,294,967,295 ms cannot overflow; 0 returns
  // without reading the clock.
  if (ms != 0) SleepUntilNanos(MonotonicNanos() + std::uint64_t{ms} * 1'000'000);
  return ms;
}
