// The three handler lists and DispatchTrigger, which delivers one notice to all of them.
//
// While a notice is delivered (the dispatching flag, set and cleared under the main lock) entries
// are never removed, only marked; each walk covers the entries present when it starts, taken as a
// snapshot under the main lock, so an entry appended meanwhile is first called by the next notice.
#include <algorithm>
#include <exception>

#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/dispatcher_log_codes.h"
#include "engine/dispatcher/dispatcher_threads.h"
#include "engine/errors/error_codes.h"
#include "engine/helpers/timing.h"
#include "platform/win/kernel.h"
#include "platform/win/messages.h"
#include "platform/win/thread.h"

namespace {

constexpr win::UINT kWindowSendTimeoutMs = 3000;

// The first entry matching `same` that is not already marked (a second deregistration of a
// duplicate must reach the second entry).
template <class Entries, class Same>
auto FindLive(Entries& entries, Same same) {
  return std::find_if(entries.begin(), entries.end(),
                      [&](const auto& e) { return !e->Deleted.load() && same(*e); });
}

template <class Entry>
std::vector<Entry*> Snapshot(const std::vector<std::unique_ptr<Entry>>& entries) {
  std::vector<Entry*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.get());
  return out;
}

template <class Entries>
void SweepMarked(Entries& entries) {
  entries.erase(
      std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return e->Deleted.load(); }),
      entries.end());
}

}  // namespace

// ---- Registration ------------------------------------------------------------------------------

void TApdBaseDispatcher::RegisterWndHandler(win::HWND window) {
  win::CriticalSectionLock main(mainLock_);
  auto e = std::make_unique<TWndHandlerEntry>();
  e->Window = window;
  wndHandlers_.push_back(std::move(e));
  handlerService_ = true;
  LogTrigger(logcode::ltHandlerAlloc, logcode::lsWindow, window);
}

void TApdBaseDispatcher::RegisterProcHandler(TTriggerProcHandler proc) {
  win::CriticalSectionLock main(mainLock_);
  auto e = std::make_unique<TProcHandlerEntry>();
  e->Proc = proc;
  procHandlers_.push_back(std::move(e));
  handlerService_ = true;
  LogTrigger(logcode::ltHandlerAlloc, logcode::lsProcedure, 0);
}

void TApdBaseDispatcher::RegisterEventHandler(TTriggerEventHandler handler) {
  win::CriticalSectionLock main(mainLock_);
  auto e = std::make_unique<TEventHandlerEntry>();
  e->Handler = handler;
  eventHandlers_.push_back(std::move(e));
  handlerService_ = true;
  LogTrigger(logcode::ltHandlerAlloc, logcode::lsMethod, 0);
}

void TApdBaseDispatcher::AnnounceWaitingInput() {
  announceWaiting_ = true;
  WakeDispatcher();
}

template <class Entries>
void TApdBaseDispatcher::RemoveOrMark(Entries& entries, typename Entries::iterator it) {
  if (dispatching_.load()) {
    (*it)->Deleted = true;
    sweep_ = true;
  } else {
    entries.erase(it);
  }
}

void TApdBaseDispatcher::DeregisterWndHandler(win::HWND window) {
  win::CriticalSectionLock main(mainLock_);
  auto it = FindLive(wndHandlers_, [window](const TWndHandlerEntry& e) { return e.Window == window; });
  if (it != wndHandlers_.end()) {
    LogTrigger(logcode::ltHandlerDispose, logcode::lsWindow, window);
    RemoveOrMark(wndHandlers_, it);
  }
  UpdateHandlerFlags(fuRecompute);
}

void TApdBaseDispatcher::DeregisterProcHandler(TTriggerProcHandler proc) {
  win::CriticalSectionLock main(mainLock_);
  auto it = FindLive(procHandlers_, [proc](const TProcHandlerEntry& e) { return e.Proc == proc; });
  if (it != procHandlers_.end()) {
    LogTrigger(logcode::ltHandlerDispose, logcode::lsProcedure, 0);
    RemoveOrMark(procHandlers_, it);
  }
  UpdateHandlerFlags(fuRecompute);
}

void TApdBaseDispatcher::DeregisterEventHandler(TTriggerEventHandler handler) {
  TEventHandlerEntry* marked = nullptr;
  {
    win::CriticalSectionLock main(mainLock_);
    auto it =
        FindLive(eventHandlers_, [&handler](const TEventHandlerEntry& e) { return e.Handler == handler; });
    if (it != eventHandlers_.end()) {
      LogTrigger(logcode::ltHandlerDispose, logcode::lsMethod, 0);
      if (dispatching_.load()) marked = it->get();
      RemoveOrMark(eventHandlers_, it);
    }
    UpdateHandlerFlags(fuRecompute);
  }
  if (marked != nullptr) WaitForHandlerCall(marked);
}

// Waits until the dispatcher thread has left a call of `entry` that may be running now. The
// dispatcher thread publishes the entry before it tests the mark, and the mark was set before this
// test, so a call that has not yet started will see the mark and not start.
void TApdBaseDispatcher::WaitForHandlerCall(const TEventHandlerEntry* entry) {
  if (OnDispatcherThread()) return;
  if (inLock_.OwnedByCurrentThread() || mainLock_.OwnedByCurrentThread() || outLock_.OwnedByCurrentThread())
    return;
  struct Waiting {
    std::atomic<int>& n;
    explicit Waiting(std::atomic<int>& count) : n(count) { ++n; }
    ~Waiting() { --n; }
  } waiting(handlerWaiters_);
  while (callingEntry_.load() == entry) {
    // The handler is waiting in Synchronize for a thread (possibly this one, from inside that
    // call): waiting here could never end, so the caller keeps its own responsibility.
    if (syncDepth_.load() > 0) return;
    win::HANDLE h = handlerDoneSignal_.Get();
    win::DWORD r = h > 0 ? win::MsgWaitForMultipleObjects(1, &h, win::FALSE, 50) : win::WAIT_TIMEOUT;
    if (r == win::WAIT_OBJECT_0 + 1) PumpOneMessage();
    if (h <= 0) win::Sleep(1);
  }
}

void TApdBaseDispatcher::UpdateHandlerFlags(int mode) {
  win::CriticalSectionLock main(mainLock_);
  bool any = wndHandlers_.size() > 1 || !procHandlers_.empty() || !eventHandlers_.empty();
  switch (mode) {
    case fuRecompute:
      handlerService_ = any || portHandler_.load();
      break;
    case fuEnablePort:
      portHandler_ = true;
      handlerService_ = true;
      break;
    case fuDisablePort:
      portHandler_ = false;
      handlerService_ = any;
      break;
    default:
      break;
  }
}

void TApdBaseDispatcher::SetPortWindowListeners(win::HWND window, bool hearsAvail, bool hearsData) {
  win::CriticalSectionLock main(mainLock_);
  portWindow_ = window;
  portHearsAvail_ = hearsAvail;
  portHearsData_ = hearsData;
}

// ---- Dispatch ----------------------------------------------------------------------------------

// A handler's exception is reported and the walk goes on: it must never end the dispatcher thread.
void TApdBaseDispatcher::ReportHandlerException() {
  std::exception_ptr error = std::current_exception();
  win::ReportThreadException(error);
}

void TApdBaseDispatcher::BeginHandlerCall() {
  win::CriticalSectionLock in(inLock_);
  handlerReadCount_ = 0;
}

// False when the close became pending: the walk stops.
bool TApdBaseDispatcher::EndHandlerCall() {
  if (closePending_.load()) return false;
  win::CriticalSectionLock in(inLock_);
  largestReadCount_ = std::max(largestReadCount_, handlerReadCount_);
  return true;
}

bool TApdBaseDispatcher::DispatchTrigger(win::UINT msg, win::UINT wParam, std::int32_t data) {
  if (!handlerService_.load()) return true;
  bool result = true;
  bool complete = false;
  {
    win::CriticalSectionLock main(mainLock_);
    dispatching_ = true;
  }
  const bool dataNotice = msg == TRG_AVAIL || msg == TRG_DATA;
  {
    win::CriticalSectionLock in(inLock_);
    largestReadCount_ = 0;
    inFlushed_ = false;
    dataDispatch_ = dataNotice;
  }
  const win::LPARAM lParam =
      static_cast<win::LPARAM>(static_cast<std::uint32_t>(handle_) << 16) + static_cast<win::LPARAM>(data);

  try {
    complete = [&] {
      std::vector<TEventHandlerEntry*> events;
      {
        win::CriticalSectionLock main(mainLock_);
        events = Snapshot(eventHandlers_);
      }
      for (TEventHandlerEntry* e : events) {
        BeginHandlerCall();
        callingEntry_.store(e);
        if (!e->Deleted.load()) {
          try {
            if (e->Synchronize) {
              if (TDispThread* t = dispThread_.load())
                t->SyncEvent(msg, wParam, lParam, e->Handler);
              else
                e->Handler(msg, wParam, lParam);
            } else {
              e->Handler(msg, wParam, lParam);
            }
          } catch (...) {
            ReportHandlerException();
          }
        }
        callingEntry_.store(nullptr);
        if (handlerWaiters_.load() > 0) handlerDoneSignal_.Set();
        if (!EndHandlerCall()) return false;
      }

      std::vector<TProcHandlerEntry*> procs;
      {
        win::CriticalSectionLock main(mainLock_);
        procs = Snapshot(procHandlers_);
      }
      for (TProcHandlerEntry* e : procs) {
        BeginHandlerCall();
        if (!e->Deleted.load() && e->Proc != nullptr) {
          try {
            e->Proc(msg, wParam, lParam);
          } catch (...) {
            ReportHandlerException();
          }
        }
        if (!EndHandlerCall()) return false;
      }

      std::vector<TWndHandlerEntry*> windows;
      win::HWND unheard = 0;  // the port's window, when nothing behind it hears this notice
      {
        win::CriticalSectionLock main(mainLock_);
        if (wndHandlers_.size() > 1 || portHandler_.load()) windows = Snapshot(wndHandlers_);
        if ((msg == TRG_AVAIL && !portHearsAvail_) || (msg == TRG_DATA && !portHearsData_))
          unheard = portWindow_;
      }
      for (TWndHandlerEntry* e : windows) {
        BeginHandlerCall();
        if (!e->Deleted.load() && (unheard == 0 || e->Window != unheard)) {
          win::LRESULT answer = 0;
          win::SendMessageTimeout(e->Window, msg, wParam, lParam, win::SMTO_BLOCK, kWindowSendTimeoutMs,
                                  &answer);
        }
        if (!EndHandlerCall()) return false;
      }
      return true;
    }();
  } catch (...) {
    // Only the bookkeeping above can throw (out of memory): report it, and finish the notice.
    ReportHandlerException();
    complete = !closePending_.load();
  }

  if (!complete) result = false;
  {
    win::CriticalSectionLock in(inLock_);
    if (complete && dataDispatch_.load()) {
      in_.Consumed(largestReadCount_);
      if (msg == TRG_AVAIL && largestReadCount_ != wParam) result = false;
    }
    dataDispatch_ = false;
    inFlushed_ = false;
    if (complete) handlerReadCount_ = 0;
  }
  {
    win::CriticalSectionLock main(mainLock_);
    dispatching_ = false;
    if (sweep_) {
      SweepMarked(wndHandlers_);
      SweepMarked(procHandlers_);
      SweepMarked(eventHandlers_);
      sweep_ = false;
      UpdateHandlerFlags(fuRecompute);
    }
  }
  return result;
}
