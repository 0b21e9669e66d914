// Events and the waits on them.
#include <algorithm>
#include <array>

#include "platform/win/event_object.h"
#include "platform/win/thread_queue.h"

namespace win {

// The sleepers are woken after the lock is left: a thread woken under it would take the signal
// only after running into the lock, two more system calls and a switch for each hand-over.
void Event::Set() {
  LaterWakes wakes;  // declared first, so its wake-ups run after the lock is released
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  for (Waiter* waiter : waiters_) wakes.Poke(waiter);
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

Event::Probe Event::TryTake() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return Probe::Closed;
  if (!signalled_) return Probe::NotSignalled;
  if (!manualReset_) signalled_ = false;
  return Probe::Taken;
}

void Event::AddWaiter(Waiter* waiter) {
  std::lock_guard<std::mutex> lock(mutex_);
  waiters_.push_back(waiter);
}

void Event::RemoveWaiter(Waiter* waiter) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find(waiters_.begin(), waiters_.end(), waiter);
  if (it != waiters_.end()) waiters_.erase(it);
}

void Event::OnClose() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  for (Waiter* waiter : waiters_) waiter->Poke();
}

HANDLE CreateEvent(BOOL manualReset, BOOL initialState) {
  HANDLE h = RegisterKernelObject(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
  return h == INVALID_HANDLE_VALUE ? 0 : h;
}

namespace {

std::shared_ptr<Event> LookupEvent(HANDLE h) {
  auto event = LookupKernelObjectAs<Event>(h);
  if (!event) SetLastError(ERROR_INVALID_HANDLE);
  return event;
}

// Keeps the events alive for the wait even if another thread closes their handles meanwhile.
DWORD WaitForHandles(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                     QueueInterest interest) {
  if (waitAll || count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles) ||
      (count == 0 && interest == QueueInterest::None)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // On the stack: the dispatcher thread waits here at least 20 times a second.
  std::array<std::shared_ptr<Event>, MAXIMUM_WAIT_OBJECTS> events;
  std::array<Event*, MAXIMUM_WAIT_OBJECTS> raw{};
  for (DWORD i = 0; i < count; ++i) {
    events[i] = LookupEvent(handles[i]);
    if (!events[i]) return WAIT_FAILED;
    raw[i] = events[i].get();
  }
  return WaitForEvents(raw.data(), count, interest, false, DeadlineAfter(milliseconds));
}

// Unregisters the waiter from every source however the wait ends (a served send may throw).
class WaitRegistration {
 public:
  WaitRegistration(Waiter& waiter, Event* const* events, DWORD count, ThreadQueue* queue,
                   QueueInterest interest)
      : waiter_(waiter), events_(events), count_(count), queue_(queue) {
    for (DWORD i = 0; i < count_; ++i) events_[i]->AddWaiter(&waiter_);
    if (queue_) queue_->AddWaiter(&waiter_, interest);
  }
  ~WaitRegistration() {
    for (DWORD i = 0; i < count_; ++i) events_[i]->RemoveWaiter(&waiter_);
    if (queue_) queue_->RemoveWaiter(&waiter_);
  }
  WaitRegistration(const WaitRegistration&) = delete;
  WaitRegistration& operator=(const WaitRegistration&) = delete;

 private:
  Waiter& waiter_;
  Event* const* events_;
  DWORD count_;
  ThreadQueue* queue_;
};

}  // namespace

DWORD WaitForEvents(Event* const* events, DWORD count, QueueInterest interest, bool serveSends,
                    const Deadline& deadline) {
  std::shared_ptr<ThreadQueue> queue;
  if (interest != QueueInterest::None) queue = CurrentThreadQueue();
  Waiter waiter;
  WaitRegistration registration(waiter, events, count, queue.get(), interest);
  for (;;) {
    waiter.Clear();
    for (DWORD i = 0; i < count; ++i) {
      switch (events[i]->TryTake()) {
        case Event::Probe::Taken:
          return WAIT_OBJECT_0 + i;
        case Event::Probe::Closed:
          SetLastError(ERROR_INVALID_HANDLE);
          return WAIT_FAILED;
        case Event::Probe::NotSignalled:
          break;
      }
    }
    Deadline wake = deadline;
    if (queue) {
      if (queue->HasSends()) {
        if (!serveSends) return WAIT_OBJECT_0 + count;
        queue->ServeSends();
        continue;
      }
      if (interest == QueueInterest::Any) {
        if (queue->HasMessage(MessageFilter{})) return WAIT_OBJECT_0 + count;
        wake = EarlierOf(wake, queue->NextTimerDue(MessageFilter{}));
      }
    }
    if (DeadlinePassed(deadline)) return WAIT_TIMEOUT;
    waiter.Sleep(wake);
  }
}

BOOL SetEvent(HANDLE h) {
  auto event = LookupEvent(h);
  if (!event) return FALSE;
  event->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  auto event = LookupEvent(h);
  if (!event) return FALSE;
  event->Reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
  return WaitForHandles(1, &h, FALSE, milliseconds, QueueInterest::None);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return WaitForHandles(count, handles, waitAll, milliseconds, QueueInterest::None);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return WaitForHandles(count, handles, waitAll, milliseconds, QueueInterest::Any);
}

}  // namespace win
