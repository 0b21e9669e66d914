// Bodies of the comm-event, dispatcher and output threads.
#include "engine/dispatcher/dispatcher_threads.h"

#include "engine/dispatcher/win32_dispatcher.h"
#include "platform/comm/comm.h"
#include "platform/win/kernel.h"

namespace {

constexpr win::DWORD kCommEventMask = 0x01F9;  // RXCHAR, CTS, DSR, RLSD, BREAK, ERR, RING
constexpr win::DWORD kRingEvents = 0x2100;     // RING and the ring trailing edge
constexpr win::DWORD kCyclePeriodMs = 50;

}  // namespace

TApdDispatcherThread::TApdDispatcherThread(TApdWin32Dispatcher* dispatcher)
    : win::TThread(true), dispatcher_(dispatcher) {
  FreeOnTerminate = true;
}

void TApdDispatcherThread::SyncEvent(win::UINT msg, win::UINT wParam, win::LPARAM lParam,
                                     TTriggerEventHandler handler) {
  dispatcher_->Synchronize([&] { handler(msg, wParam, lParam); });
}

void TApdDispatcherThread::EndBody(std::exception_ptr error) {
  if (error) win::ReportThreadException(error);
  dispatcher_->ThreadGone(this);  // last use of the dispatcher; the object frees itself after
}

void TComThread::Execute() {
  TApdWin32Dispatcher* d = dispatcher_;
  std::exception_ptr error;
  try {
    win::SetCommMask(d->ComHandle(), kCommEventMask);
    win::COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = win::MAXDWORD;
    win::SetCommTimeouts(d->ComHandle(), &timeouts);
    d->threadAckSignal_.Set();

    // One cycle per event: an event is announced only once the cycle of the one before has ended.
    // The next wait is placed before that end rather than after it, so that on a line that brings
    // an event at a time the cycle has long ended when the event comes: neither thread then waits
    // for the other, and the cycle's end wakes nobody. Events during a cycle are kept by the
    // device and by the event word, so they merge into the next cycle as before.
    bool cycleOwed = false;
    for (;;) {
      win::DWORD mask = 0;
      // Waited for on this thread, which is all an overlapped wait would do next: the device
      // serves the wait here without a hand-over (a close's SetCommMask(0) ends it all the same).
      const bool got = d->WaitComEvent(mask, nullptr);
      if (got && (mask & kRingEvents)) d->ringSeen_ = true;
      if (d->stopThreads_.load()) break;
      if (cycleOwed) {
        win::WaitForSingleObject(d->dispatchDoneSignal_.Get(), win::INFINITE);
        if (d->stopThreads_.load()) break;
      }
      if (got) d->eventWord_.fetch_or(mask);
      d->comEventSignal_.Set();
      cycleOwed = true;
    }
  } catch (...) {
    error = std::current_exception();
  }
  d->threadAckSignal_.Set();
  EndBody(error);
}

void TDispThread::Execute() {
  TApdWin32Dispatcher* d = dispatcher_;
  std::exception_ptr error;
  d->dispThreadId_ = win::GetCurrentThreadId();
  d->threadAckSignal_.Set();
  try {
    for (;;) {
      // News from the device comes by the comm-event thread; anything that can make a trigger due
      // wakes the thread itself. Only while something can come due without either is it woken
      // every 50 ms, so an idle port costs nothing.
      win::HANDLE wakeups[2] = {d->comEventSignal_.Get(), d->wakeSignal_.Get()};
      win::WaitForMultipleObjects(2, wakeups, win::FALSE,
                                  d->CycleCanComeDue() ? kCyclePeriodMs : win::INFINITE);
      if (d->stopThreads_.load()) break;
      d->ProcessComEvent(d->eventWord_.exchange(0));
      d->CheckTimersAndStatus();
      if (d->stopThreads_.load() || d->closePending_.load()) {
        d->threadAckSignal_.Set();
        break;
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (d->closePending_.load()) d->finishCloseRequest_ = true;
  EndBody(error);
}

void TOutThread::Execute() {
  TApdWin32Dispatcher* d = dispatcher_;
  std::exception_ptr error;
  try {
    win::OVERLAPPED ov{};
    ov.hEvent = d->writeDoneSignal_.Get();
    d->threadAckSignal_.Set();
    for (;;) {
      win::HANDLE waits[2] = {d->outputSignal_.Get(), d->outputFlushSignal_.Get()};
      win::DWORD r = win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE);
      if (r == win::WAIT_OBJECT_0) {
        if (d->stopThreads_.load()) break;
        d->WriteOutput(ov);
      } else if (r == win::WAIT_OBJECT_0 + 1) {
        d->AnswerFlush();
      } else {
        break;  // the events are gone
      }
      if (d->stopThreads_.load() || d->closePending_.load()) break;
    }
  } catch (...) {
    error = std::current_exception();
  }
  EndBody(error);
}
