// One cycle of the dispatcher thread: after each comm event and at least every 50 ms.
#include "engine/dispatcher/dispatcher.h"

namespace {

constexpr win::DWORD kModemEvents = 0x2138;  // CTS, DSR, RLSD, RING, ring trailing edge
constexpr win::DWORD kLineEvents = 0x00C0;   // break, line error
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
  return inBuffFull_;
}

bool TApdBaseDispatcher::StatusHitPending() {
  win::CriticalSectionLock main(mainLock_);
  return statusHit_;
}

void TApdBaseDispatcher::ProcessComEvent(win::DWORD eventWord) {
  if (eventWord & kModemEvents) {
    RefreshModemStatus();
    if (!dispatching_.load() && !StatusPass(true)) return;
  }
  // The line errors are refreshed once a cycle, whatever the event (the reads below do not), and
  // the count of waiting bytes that comes with them spares an idle cycle its read.
  win::COMSTAT stat{};
  lineErrors_.fetch_or(static_cast<std::uint32_t>(GetComError(stat)) & 0x1F);
  if (eventWord & kLineEvents) {
    if (!dispatching_.load() && !StatusPass(true)) return;
  }
  const bool bytesWaiting = stat.cbInQue > 0 || RingIsFull();
  // Bytes that arrive while their predecessors are being dispatched are read in the same cycle,
  // without a round trip through the comm-event thread; the rounds are bounded so that timers and
  // status checks keep their pace under a constant stream.
  for (int round = 0; bytesWaiting && round < kReadRoundsPerCycle; ++round) {
    if (!ReadInput()) break;
    if (dispatching_.load()) break;
    if (!StatusPass(false)) return;
    while (CheckDataTriggers()) {
      if (closePending_.load()) return;
    }
    if (closePending_.load()) return;
    if (RingIsFull()) break;
  }
  if (StatusHitPending()) ResetStatusHits();
  dispatchDoneSignal_.Set();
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
