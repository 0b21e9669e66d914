// The engine's clock, its 55-ms tick timers, waits, and the one-message pump.
//
// The clock counts milliseconds since process start on a monotonic 64-bit source. MsClock() is its
// low 32 bits (wrapping after 49.7 days, as callers that subtract two readings expect). Tick counts
// are taken from the 64-bit value and compared by modular difference, so a timer stays right across
// any wrap of the 32-bit tick value.
#pragma once

#include <cstdint>

// Milliseconds per tick and the longest timer, in ticks, that StartTimer accepts.
inline constexpr std::uint32_t MsPerTick = 55;
inline constexpr std::int32_t MaxTicks = 39045157;

// A tick timer: the tick count when it was started and start plus its length.
struct EventTimer {
  std::int32_t StartTicks = 0;
  std::int32_t ExpireTicks = 0;
};

// Counts per millisecond of a counter of the given frequency (counts per second), or 0 when the
// frequency is 0 or does not fit in 32 bits (then the clock falls back to plain milliseconds).
// A remainder above 500 rounds up; exactly 500 rounds down.
std::uint32_t ClockDivisor(std::uint64_t countsPerSecond);

// Milliseconds since process start, all 64 bits, and their low 32 bits.
std::uint64_t MsClock64();
std::uint32_t MsClock();
// The current tick count: MsClock64() / 55, truncated to 32 bits.
std::int32_t CurrentTicks();

// Tests replace the clock with their own millisecond source (nullptr restores the real one).
// It drives MsClock, CurrentTicks and the timers; the waits below always sleep on real time.
using MsClockSource = std::uint64_t (*)();
void SetMsClockSource(MsClockSource source);

// Starts a timer of `ticks` ticks (capped at MaxTicks) from now. 0 expires at the next tick; a
// negative length gives a timer that has expired already.
void StartTimer(EventTimer& timer, std::int32_t ticks);
bool TimerExpired(const EventTimer& timer);
std::int32_t TicksElapsed(const EventTimer& timer);
// Never negative.
std::int32_t TicksRemaining(const EventTimer& timer);
std::int32_t SecsElapsed(const EventTimer& timer);

// The same against a given tick count.
void StartTimerAt(EventTimer& timer, std::int32_t ticks, std::int32_t nowTicks);
bool TimerExpiredAt(const EventTimer& timer, std::int32_t nowTicks);
std::int32_t TicksElapsedAt(const EventTimer& timer, std::int32_t nowTicks);
std::int32_t TicksRemainingAt(const EventTimer& timer, std::int32_t nowTicks);

// (t + 9) * 92 / 1675 and s * 1675 / 92: 1675/92 is the tick rate of about 18.2 a second.
std::int32_t TicksToSecs(std::int32_t ticks);
std::int32_t SecsToTicks(std::int32_t secs);

// Takes one message of the calling thread's queue, if any, after the queue has served pending
// cross-thread sends and synchronous calls. WM_QUIT is posted again (so the message loop still sees
// it); any other message is translated and dispatched. Returns 0 when nothing was waiting, else the
// message number in the low 16 bits and the low 16 bits of its window handle in the high 16 bits
// (WM_QUIT gives 0x12).
std::uint32_t PumpOneMessage();

// Waits `ticks` ticks (capped at MaxTicks; 0 or less returns 0 at once). With pumpMessages the
// calling thread's messages are handed on while it waits, and a WM_QUIT ends the wait early (it
// stays queued). Returns the last PumpOneMessage result (0 without pumping). The thread sleeps
// until a message arrives or the time is up; it never spins.
std::uint32_t DelayTicks(std::int32_t ticks, bool pumpMessages);

// Waits at least `ms` milliseconds without processing messages; returns ms. Sleeps to the deadline.
std::uint32_t BusyWaitMs(std::uint32_t ms);
