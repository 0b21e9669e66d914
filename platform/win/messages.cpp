// Posting, sending, pumping, timers and the main thread.
#include "platform/win/messages.h"

#include <algorithm>
#include <atomic>

#include "platform/win/kernel.h"
#include "platform/win/shared_hook.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_table.h"

namespace win {

namespace {

// 0 stands for "not known yet"; MainThreadId claims it for the first thread that asks if it is
// still 0.
std::atomic<DWORD> mainThread{0};
// The thread that runs static initialisation is the process's initial thread: the default main.
[[maybe_unused]] const bool mainThreadKnown = (mainThread = GetCurrentThreadId(), true);

SharedHook<void()>& MainWakeHook() {
  static auto* hook = new SharedHook<void()>;  // never destroyed: workers may post during exit
  return *hook;
}

// Wakes the calling thread's waits in GetMessage until a message the filter takes arrives (or a
// send, which is served on the spot).
void WaitForMessage(ThreadQueue& queue, const MessageFilter& filter) {
  // The waiter is registered before the first check, and Clear runs before each check: a poke that
  // lands between the check and Sleep makes Sleep return at once, so no wake-up is lost.
  Waiter waiter;
  queue.AddWaiter(&waiter, QueueInterest::Any);
  struct Unregister {
    ThreadQueue& queue;
    Waiter& waiter;
    ~Unregister() { queue.RemoveWaiter(&waiter); }
  } unregister{queue, waiter};
  for (;;) {
    waiter.Clear();
    if (queue.HasSends() || queue.HasMessage(filter)) return;
    // With no timer the deadline is empty and the sleep lasts until a poke; otherwise the loop
    // checks again when the filter's next timer falls due.
    waiter.Sleep(queue.NextTimerDue(filter));
  }
}

enum class SendOutcome { Ran, TimedOut, DeadWindow };

// A send to a window of the calling thread runs the procedure directly; any other send is queued
// as a SentMessage in the owner's queue. The window reference is dropped before waiting, so only
// the queue is held while the caller is blocked.
SendOutcome Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool block, const Deadline& deadline,
                 LRESULT* result) {
  auto window = LookupWindow(hwnd);
  if (!window) return SendOutcome::DeadWindow;
  if (window->ownerThread == GetCurrentThreadId()) {
    bool delivered = false;
    *result = DeliverToWindow(hwnd, msg, wParam, lParam, &delivered);
    return delivered ? SendOutcome::Ran : SendOutcome::DeadWindow;
  }
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  std::shared_ptr<ThreadQueue> queue = window->queue;
  window.reset();
  if (!SendAndWait(*queue, sent, block, deadline)) {
    // A failed wait is a time-out only if the window still exists afterwards; a window that died
    // meanwhile counts as dead.
    return IsWindow(hwnd) ? SendOutcome::TimedOut : SendOutcome::DeadWindow;
  }
  // The wait ended, but the owner released the send without running the procedure, as happens when
  // the window or its thread goes away.
  if (!sent->delivered) return SendOutcome::DeadWindow;
  *result = sent->result;
  return SendOutcome::Ran;
}

}  // namespace

void CallMainQueueWakeHook() {
  if (auto hook = MainWakeHook().Get()) (*hook)();
}

void SetMainQueueWakeHook(std::function<void()> hook) { MainWakeHook().Set(std::move(hook)); }

void SetMainThread() { mainThread = GetCurrentThreadId(); }

DWORD MainThreadId() {
  DWORD id = mainThread.load();
  if (id == 0) {
    DWORD none = 0;
    // Only one compare-exchange can replace 0, and every caller reloads afterwards, so racing
    // first callers all get the same id.
    mainThread.compare_exchange_strong(none, GetCurrentThreadId());
    id = mainThread.load();
  }
  return id;
}

bool IsMainThread() { return MainThreadId() == GetCurrentThreadId(); }

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A thread message goes to the calling thread's queue; if that post fails, FALSE is returned
  // without setting the last error.
  if (hwnd == 0) return CurrentThreadQueue()->Post(MSG{0, msg, wParam, lParam}) ? TRUE : FALSE;
  auto window = LookupWindow(hwnd);
  if (!window || !window->queue->Post(MSG{hwnd, msg, wParam, lParam})) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // No deadline and no SMTO_BLOCK: the caller keeps serving sends to its own windows and waits
  // without limit, so the only failure is a dead window.
  if (Send(hwnd, msg, wParam, lParam, false, std::nullopt, &result) != SendOutcome::Ran) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           LRESULT* result) {
  LRESULT value = 0;
  const bool block = (flags & SMTO_BLOCK) != 0;
  // The time-out goes through DeadlineAfter, so INFINITE means no limit here as well.
  switch (Send(hwnd, msg, wParam, lParam, block, DeadlineAfter(timeoutMs), &value)) {
    case SendOutcome::Ran:
      if (result) *result = value;
      return TRUE;
    case SendOutcome::TimedOut:
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    case SendOutcome::DeadWindow:
      break;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeFlags) {
  auto queue = CurrentThreadQueue();
  // Pending sends are served before the queue is looked at, so they always come before posted
  // messages.
  queue->ServeSends();
  MSG taken;
  if (!queue->Take(&taken, MessageFilter{hwnd, msgFilterMin, msgFilterMax}, (removeFlags & PM_REMOVE) != 0))
    return FALSE;
  if (msg) *msg = taken;
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax) {
  auto queue = CurrentThreadQueue();
  const MessageFilter filter{hwnd, msgFilterMin, msgFilterMax};
  MSG taken;
  for (;;) {
    queue->ServeSends();
    if (queue->Take(&taken, filter, true)) break;
    // WaitForMessage also returns when a send arrives; it is served at the top of the next round,
    // and the loop goes on until a message the filter takes is removed.
    WaitForMessage(*queue, filter);
  }
  if (msg) *msg = taken;
  return taken.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no keyboard messages in this layer

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || msg->hwnd == 0) return 0;
  auto window = LookupWindow(msg->hwnd);
  // Only the owner thread runs a window's procedure here; a thread message, a dead window or a
  // foreign window gives 0.
  if (!window || window->ownerThread != GetCurrentThreadId()) return 0;
  return window->procedure.load()(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) { CurrentThreadQueue()->PostQuit(exitCode); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  // A thread timer passes id 0 on to the queue, which picks a new id; a window timer must name its
  // id.
  if (hwnd == 0) return CurrentThreadQueue()->SetTimer(0, id, elapseMs);
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (id == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return window->queue->SetTimer(hwnd, id, elapseMs);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> queue;
  if (hwnd == 0) {
    queue = CurrentThreadQueue();
  } else if (auto window = LookupWindow(hwnd)) {
    queue = window->queue;
  }
  // An unknown window and an unknown timer both fail with ERROR_INVALID_PARAMETER.
  if (!queue || !queue->KillTimer(hwnd, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

int MillisecondsUntilNextTimer() {
  const Deadline due = CurrentThreadQueue()->NextTimerDue(MessageFilter{});
  if (!due) return -1;
  // Rounding up keeps the backend from firing early: 2.3 ms left gives 3. A timer already past due
  // gives a negative count, which the clamp turns into 0, and a very distant one is capped at the
  // int maximum.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - WaitClock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 0x7FFFFFFF));
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // GetMessage stopped on WM_QUIT, whose wParam holds the exit code given to PostQuitMessage.
  return static_cast<int>(msg.wParam);
}

}  // namespace win
