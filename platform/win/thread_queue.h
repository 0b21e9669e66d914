// The per-thread message queue: posted messages, pending cross-thread sends (and the worker threads'
// synchronous calls, which travel the same way), the quit request and the window timers.
// Internal to the layer; the public face is messages.h.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win/event_object.h"
#include "platform/win/messages.h"
#include "platform/win/waiter.h"

namespace win {

// A message sent from another thread (or a synchronous call when `call` is set), waiting in the
// receiver's queue. `state` is guarded by the receiving queue; the outcome fields are written by the
// receiver before it sets `done`.
struct SentMessage {
  enum class State { Pending, Running, Done, Withdrawn };

  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  const std::function<void()>* call = nullptr;

  State state = State::Pending;
  LRESULT result = 0;
  bool delivered = false;    // the procedure (or the call) ran
  std::exception_ptr error;  // of a synchronous call, for the caller
  Event done{true, false};
};

// What a waiter on the queue wants to be woken for.
enum class QueueInterest { None, Sends, Any };

// The window and message range a GetMessage / PeekMessage looks for (zeros: everything).
struct MessageFilter {
  HWND hwnd = 0;
  UINT min = 0;
  UINT max = 0;
  bool Matches(HWND messageWindow, UINT message) const {
    if (hwnd != 0 && messageWindow != hwnd) return false;
    return (min == 0 && max == 0) || (message >= min && message <= max);
  }
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD threadId) : threadId_(threadId) {}
  DWORD ThreadId() const { return threadId_; }

  // Any thread. FALSE once the owner thread has ended.
  bool Post(const MSG& msg);
  bool PushSend(std::shared_ptr<SentMessage> sent);
  // Removes a send the owner has not started; false when it runs or ran already.
  bool Withdraw(SentMessage& sent);
  // Owner thread only.
  void PostQuit(int exitCode);
  // Runs every pending send and synchronous call in arrival order. A window procedure's exception
  // is re-thrown here once its sender has been released.
  void ServeSends();
  // Looks at posted messages (due timers join them first), then the quit request.
  bool Take(MSG* out, const MessageFilter& filter, bool remove);
  bool HasSends();
  // A posted message or a due timer that the filter takes. The quit request does not count: only
  // the owner posts it, so it never arrives during a wait, and counting it would make a pumping
  // wait spin while it is pending.
  bool HasMessage(const MessageFilter& filter);
  // When the earliest timer that the filter takes and that has no WM_TIMER waiting falls due.
  Deadline NextTimerDue(const MessageFilter& filter);

  void AddWaiter(Waiter* waiter, QueueInterest interest);
  void RemoveWaiter(Waiter* waiter);

  UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
  bool KillTimer(HWND hwnd, UINT_PTR id);
  // A destroyed window: its posted messages and timers go.
  void ForgetWindow(HWND hwnd);
  // The owner thread ends: later posts and sends fail, pending sends are released undelivered.
  void Shutdown();

 private:
  struct Timer {
    HWND hwnd;
    UINT_PTR id;
    WaitClock::duration interval;
    WaitClock::time_point due;
    bool pending;  // its WM_TIMER waits in `posted_`
  };

  // Called with the lock held: the sleepers go into `wakes`, woken once the lock is released.
  // Returns whether the main-thread wake hook must run after unlocking.
  bool PokeWaiters(QueueInterest kind, LaterWakes& wakes);
  void QueueDueTimers(WaitClock::time_point now);
  void AfterWork(bool wakeMain);

  const DWORD threadId_;
  std::mutex mutex_;
  bool ended_ = false;
  std::deque<std::shared_ptr<SentMessage>> sends_;
  std::deque<MSG> posted_;
  bool quit_ = false;
  int quitCode_ = 0;
  std::vector<Timer> timers_;
  UINT_PTR nextThreadTimerId_ = 1;
  std::vector<std::pair<Waiter*, QueueInterest>> waiters_;
};

// The calling thread's queue, made on first use and shut down when the thread ends.
std::shared_ptr<ThreadQueue> CurrentThreadQueue();
// Another thread's queue; `create` makes it when that thread has none yet (the main queue may be
// needed by a worker before the main thread touched the layer). nullptr when absent.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId, bool create);

// Queues the send (or synchronous call) to the receiver and waits until it has run (true) or the
// deadline passed (false; withdrawn unless it had started). Without `block` the caller serves sends
// made to its own thread meanwhile. False at once when the receiver's thread has ended.
bool SendAndWait(ThreadQueue& receiver, const std::shared_ptr<SentMessage>& sent, bool block,
                 const Deadline& deadline);

// Waits for the first of `events` (its index), for queue work of the calling thread (returns
// `count`; any message for Any, a send for Sends), until the deadline (WAIT_TIMEOUT), or fails (WAIT_FAILED,
// a closed event). With serveSends, incoming sends are served on the spot and the wait goes on.
DWORD WaitForEvents(Event* const* events, DWORD count, QueueInterest interest, bool serveSends,
                    const Deadline& deadline);

// The main thread's wake hook, if one is installed.
void CallMainQueueWakeHook();

}  // namespace win
