// The per-thread message queue: posts, cross-thread sends, synchronous calls and window timers.
#include "platform/win/thread_queue.h"

#include <algorithm>
#include <unordered_map>

#include "platform/win/kernel.h"
#include "platform/win/window_table.h"

namespace win {

namespace {

// An Any waiter takes every kind and a Sends waiter only sends; the kinds passed here are Any and
// Sends, so a None waiter is never poked.
bool Wants(QueueInterest interest, QueueInterest kind) {
  return interest == QueueInterest::Any || interest == kind;
}

}  // namespace

// The result depends only on whose queue this is, not on whether a waiter was poked, so every
// post, send, quit or timer change on the main queue runs the wake hook.
bool ThreadQueue::PokeWaiters(QueueInterest kind, LaterWakes& wakes) {
  for (auto& [waiter, interest] : waiters_) {
    if (Wants(interest, kind)) wakes.Poke(waiter);
  }
  return threadId_ == MainThreadId();
}

void ThreadQueue::AfterWork(bool wakeMain) {
  if (wakeMain) CallMainQueueWakeHook();
}

bool ThreadQueue::Post(const MSG& msg) {
  bool wakeMain;
  {
    LaterWakes wakes;  // made once the lock is released
    // The guard is declared after `wakes`; locals are destroyed in reverse order, so the mutex is
    // unlocked before the sleepers are woken.
    std::lock_guard<std::mutex> lock(mutex_);
    // After Shutdown the message is dropped and the caller sees false.
    if (ended_) return false;
    posted_.push_back(msg);
    wakeMain = PokeWaiters(QueueInterest::Any, wakes);
  }
  // The hook runs without `mutex_` held.
  AfterWork(wakeMain);
  return true;
}

bool ThreadQueue::PushSend(std::shared_ptr<SentMessage> sent) {
  bool wakeMain;
  {
    LaterWakes wakes;  // made once the lock is released
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return false;
    sends_.push_back(std::move(sent));
    // A send pokes Sends waiters as well as Any waiters, while a post pokes only Any waiters.
    wakeMain = PokeWaiters(QueueInterest::Sends, wakes);
  }
  AfterWork(wakeMain);
  return true;
}

bool ThreadQueue::Withdraw(SentMessage& sent) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Running, Done and an earlier Withdrawn all refuse, so a send is withdrawn at most once and
  // never while it runs.
  if (sent.state != SentMessage::State::Pending) return false;
  auto it = std::find_if(sends_.begin(), sends_.end(), [&](const auto& p) { return p.get() == &sent; });
  if (it != sends_.end()) sends_.erase(it);
  sent.state = SentMessage::State::Withdrawn;
  return true;
}

void ThreadQueue::PostQuit(int exitCode) {
  bool wakeMain;
  {
    LaterWakes wakes;  // made once the lock is released
    std::lock_guard<std::mutex> lock(mutex_);
    // Quit is a flag, not a queued message: a second PostQuit only replaces the code, and Take
    // reports it only once no matching posted message is left.
    quit_ = true;
    quitCode_ = exitCode;
    wakeMain = PokeWaiters(QueueInterest::Any, wakes);
  }
  AfterWork(wakeMain);
}

// One send at a time is taken under the lock and run without it, so sends arriving meanwhile are
// served by the same loop; marking it Running makes a concurrent Withdraw fail.
void ThreadQueue::ServeSends() {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (sends_.empty()) return;
      sent = std::move(sends_.front());
      sends_.pop_front();
      sent->state = SentMessage::State::Running;
    }
    std::exception_ptr procedureError;
    if (sent->call) {
      try {
        (*sent->call)();
      } catch (...) {
        sent->error = std::current_exception();
      }
      sent->delivered = true;
    } else {
      try {
        sent->result =
            DeliverToWindow(sent->hwnd, sent->message, sent->wParam, sent->lParam, &sent->delivered);
      } catch (...) {
        // The procedure was entered, so the send counts as delivered even though it threw.
        sent->delivered = true;
        procedureError = std::current_exception();
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Done is set under the lock, ahead of `done`, so Withdraw and Shutdown see a consistent
      // state.
      sent->state = SentMessage::State::Done;
    }
    sent->done.Set();
    // The sender is already released; sends still queued stay for a later ServeSends.
    if (procedureError) std::rethrow_exception(procedureError);
  }
}

// A timer whose WM_TIMER still waits is skipped, so at most one per timer is queued. The next due
// time counts from now: with a 100 ms interval due at 1000 and checked at 1250, one WM_TIMER is
// queued and the next falls due at 1350, not in a burst.
void ThreadQueue::QueueDueTimers(WaitClock::time_point now) {
  for (Timer& timer : timers_) {
    if (timer.pending || timer.due > now) continue;
    posted_.push_back(MSG{timer.hwnd, WM_TIMER, static_cast<WPARAM>(timer.id), 0});
    timer.pending = true;
    timer.due = now + timer.interval;
  }
}

bool ThreadQueue::Take(MSG* out, const MessageFilter& filter, bool remove) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Due timers join the FIFO, so a window that keeps posting to itself cannot starve them.
  QueueDueTimers(WaitClock::now());
  auto it = std::find_if(posted_.begin(), posted_.end(),
                         [&](const MSG& m) { return filter.Matches(m.hwnd, m.message); });
  if (it != posted_.end()) {
    *out = *it;
    // A peek copies the message but leaves it and its timer's pending mark in place.
    if (remove) {
      posted_.erase(it);
      if (out->message == WM_TIMER) {
        for (Timer& timer : timers_) {
          // Clearing `pending` lets this timer be queued again once it falls due.
          if (timer.hwnd == out->hwnd && timer.id == out->wParam) timer.pending = false;
        }
      }
    }
    return true;
  }
  if (quit_) {
    *out = MSG{0, WM_QUIT, static_cast<WPARAM>(quitCode_), 0};
    // Removing it clears the flag, so a second Take does not report WM_QUIT again.
    if (remove) quit_ = false;
    return true;
  }
  return false;
}

bool ThreadQueue::HasSends() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !sends_.empty();
}

bool ThreadQueue::HasMessage(const MessageFilter& filter) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::any_of(posted_.begin(), posted_.end(),
                  [&](const MSG& m) { return filter.Matches(m.hwnd, m.message); }))
    return true;
  // Due timers are counted here without being queued, so this check changes nothing.
  const auto now = WaitClock::now();
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
    return !t.pending && t.due <= now && filter.Matches(t.hwnd, WM_TIMER);
  });
}

Deadline ThreadQueue::NextTimerDue(const MessageFilter& filter) {
  std::lock_guard<std::mutex> lock(mutex_);
  Deadline next;
  for (const Timer& timer : timers_) {
    // A pending timer is skipped because its WM_TIMER already waits in `posted_`.
    if (!timer.pending && filter.Matches(timer.hwnd, WM_TIMER)) next = EarlierOf(next, timer.due);
  }
  return next;
}

void ThreadQueue::AddWaiter(Waiter* waiter, QueueInterest interest) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The same waiter may be added twice; RemoveWaiter removes one entry per call.
  waiters_.emplace_back(waiter, interest);
}

void ThreadQueue::RemoveWaiter(Waiter* waiter) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(waiters_.begin(), waiters_.end(), [&](const auto& w) { return w.first == waiter; });
  if (it != waiters_.end()) waiters_.erase(it);
}

UINT_PTR ThreadQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  constexpr UINT kMinimumElapse = 10;  // shorter periods are raised to it, as timer users expect
  // An elapse of 0 or 5 gives 10 ms; 250 stays 250 ms.
  const auto interval = std::chrono::milliseconds(std::max(elapseMs, kMinimumElapse));
  bool wakeMain;
  {
    LaterWakes wakes;  // made once the lock is released
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return 0;
    // Only a thread timer with id 0 gets a fresh id, counting from 1; a given id is kept. 0 is
    // returned only for an ended queue.
    if (hwnd == 0 && id == 0) id = nextThreadTimerId_++;
    const auto due = WaitClock::now() + interval;
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // Resetting a timer restarts its due time from now and leaves `pending`, so a WM_TIMER already
    // queued still arrives.
    if (it != timers_.end()) {
      it->interval = interval;
      it->due = due;
    } else {
      timers_.push_back(Timer{hwnd, id, interval, due, false});
    }
    // Sleeping waits must recompute their wake-up time.
    wakeMain = PokeWaiters(QueueInterest::Any, wakes);
  }
  AfterWork(wakeMain);
  return id;
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  // A WM_TIMER already queued is dropped too, so none arrives after the kill.
  std::erase_if(posted_,
                [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; });
  return true;
}

void ThreadQueue::ForgetWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
  // Sends to the window stay queued; only posts and timers go.
  std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == hwnd; });
}

void ThreadQueue::Shutdown() {
  std::deque<std::shared_ptr<SentMessage>> abandoned;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    abandoned.swap(sends_);
    // They are marked Done under the lock so Withdraw fails, and `delivered` stays false; they are
    // released after unlocking.
    for (auto& sent : abandoned) sent->state = SentMessage::State::Done;
    posted_.clear();
    timers_.clear();
  }
  for (auto& sent : abandoned) sent->done.Set();
}

bool SendAndWait(ThreadQueue& receiver, const std::shared_ptr<SentMessage>& sent, bool block,
                 const Deadline& deadline) {
  if (!receiver.PushSend(sent)) return false;
  Event* done = &sent->done;
  DWORD outcome;
  try {
    // When blocking, nothing is served. Otherwise sends to this thread are served while it waits,
    // so two threads sending to each other do not deadlock.
    outcome = WaitForEvents(&done, 1, block ? QueueInterest::None : QueueInterest::Sends, !block, deadline);
  } catch (...) {
    receiver.Withdraw(*sent);  // a send served meanwhile threw: ours must not run late
    throw;
  }
  // Index 0 is `done`; any other outcome is a timeout or a failure.
  if (outcome == WAIT_OBJECT_0) return true;
  receiver.Withdraw(*sent);  // one that has started runs to its end while we go on
  return false;
}

// ---- queues of threads ----

namespace {

struct QueueRegistry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueRegistry& Registry() {
  static QueueRegistry* registry = new QueueRegistry;  // never destroyed: workers may outlive exit
  return *registry;
}

// Shuts the thread's queue down when the thread ends.
struct QueueOwner {
  std::shared_ptr<ThreadQueue> queue;
  // A queue set up with Shutdown is removed only when its owning thread ends. Posts and sends fail
  // first; then the registry entry goes, then the thread's windows.
  ~QueueOwner() {
    if (!queue) return;
    queue->Shutdown();
    {
      QueueRegistry& registry = Registry();
      std::lock_guard<std::mutex> lock(registry.mutex);
      auto it = registry.queues.find(queue->ThreadId());
      // Only the entry that still holds this queue is erased, so a different queue registered
      // under the same id is left alone.
      if (it != registry.queues.end() && it->second == queue) registry.queues.erase(it);
    }
    ForgetWindowsOfThread(queue->ThreadId());
  }
};

}  // namespace

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId, bool create) {
  QueueRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.queues.find(threadId);
  if (it != registry.queues.end()) return it->second;
  if (!create) return nullptr;
  auto queue = std::make_shared<ThreadQueue>(threadId);
  registry.queues.emplace(threadId, queue);
  return queue;
}

std::shared_ptr<ThreadQueue> CurrentThreadQueue() {
  // This destructor runs as the thread exits and shuts its queue down.
  thread_local QueueOwner owner;
  // It picks up a queue another thread made earlier through QueueOfThread, so that queue gets its
  // owner here.
  if (!owner.queue) owner.queue = QueueOfThread(GetCurrentThreadId(), true);
  return owner.queue;
}

}  // namespace win
