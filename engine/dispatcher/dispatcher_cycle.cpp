// One cycle of the dispatcher thread: after each comm event or wake-up, and at least every 50 ms
// while something can come due without one.
#include <algorithm>

#include "engine/dispatcher/dispatcher.h"

namespace {

constexpr win::DWORD kModemEvents = 0x2138;   // CTS, DSR, RLSD, RING, ring trailing edge
constexpr win::DWORD kLineEvents = 0x00C0;    // break, line error
constexpr win::DWORD kArrivalEvent = 0x0001;  // EV_RXCHAR
constexpr int kReadRoundsPerCycle = 8;

}  // namespace

bool TApdBaseDispatcher::StatusPass(bool resetHits) {
  while (CheckStatusTriggers()) {
    if (closePending_.load()) return false;
  }
  if (resetHits && StatusHitPending()) ResetStatusHits();
  return true;
}

bool TApdBaseDispatcher::RingIsFull() {
  win::CriticalSectionLock in(inLock_);
  return in_.Full();
}

bool TApdBaseDispatcher::StatusHitPending() {
  win::CriticalSectionLock main(mainLock_);
  return statusHit_;
}

std::int32_t TApdBaseDispatcher::TakeLineErrors() {
  win::COMSTAT stat{};
  return GetComError(stat);
}

void TApdBaseDispatcher::ProcessComEvent(win::DWORD eventWord) {
  if (eventWord & kModemEvents) {
    RefreshModemStatus();
    if (!dispatching_.load() && !StatusPass(true)) return;
  }
  // The line errors are refreshed once a cycle, whatever the event (the reads below do not).
  lineErrors_.fetch_or(static_cast<std::uint32_t>(TakeLineErrors()) & 0x1F);
  if (eventWord & kLineEvents) {
    if (!dispatching_.load() && !StatusPass(true)) return;
  }
  // One read finds what the device holds (asking for a count first would cost as much). A read
  // that got all the room it asked for may have left bytes behind: those, and bytes that arrive
  // while their predecessors are being dispatched, are read in the same cycle; a short read means
  // the device had no more, and whatever comes later is news of its own. The rounds are bounded so
  // that timers and status checks keep their pace under a constant stream.
  // The device reports every arrival, so a cycle without that news reads only where bytes may
  // be left: behind the last cycle's rounds, behind a full ring, or with no comm-event thread.
  const bool left = inputLeft_.exchange(false);
  const bool mayHaveBytes =
      left || (eventWord & kArrivalEvent) || RingIsFull() || comThread_.load() == nullptr;
  for (int round = 0; mayHaveBytes && round < kReadRoundsPerCycle; ++round) {
    bool roomFilled = false;
    if (!ReadInput(roomFilled)) break;
    if (dispatching_.load()) break;
    if (!StatusPass(false)) return;
    while (CheckDataTriggers()) {
      if (closePending_.load()) return;
    }
    if (closePending_.load()) return;
    if (RingIsFull() || !roomFilled) break;
    if (round + 1 == kReadRoundsPerCycle) inputLeft_ = true;
  }
  // Bytes already in the ring, announced again for a handler that came after their notice (taken
  // up only between notices, so the one under way cannot swallow it).
  if (!dispatching_.load() && announceWaiting_.exchange(false)) {
    rxArrived_ = true;
    while (CheckDataTriggers()) {
      if (closePending_.load()) return;
    }
  }
  if (StatusHitPending()) ResetStatusHits();
  dispatchDoneSignal_.Set();
}

bool TApdBaseDispatcher::CycleCanComeDue() {
  if (inputLeft_.load() || announceWaiting_.load() || RingIsFull() || comThread_.load() == nullptr)
    return true;
  win::CriticalSectionLock main(mainLock_);
  if (std::any_of(timerTriggers_.begin(), timerTriggers_.end(),
                  [](const TTimerTrigger& t) { return t.Active; }))
    return true;
  // Free and used change as the output thread drains (it wakes the dispatcher too, but a count
  // can also move by a flush or a failed write); sent is set only by a write, which wakes it.
  return outputWatched_.load();
}

void TApdBaseDispatcher::CheckTimersAndStatus() {
  if (closePending_.load() || dispatching_.load()) return;
  {
    win::CriticalSectionLock main(mainLock_);
    statusHit_ = false;
  }
  bool fired;
  do {
    fired = CheckStatusTriggers();
    if (!fired) fired = CheckTimerTriggers();
  } while (fired && !closePending_.load());
  if (StatusHitPending()) ResetStatusHits();
}
