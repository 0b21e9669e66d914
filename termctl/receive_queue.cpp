// TAdReceiveQueue: the bounded hand-over of received bytes from the dispatcher thread to the main
// thread.
#include "termctl/receive_queue.h"

#include <algorithm>

#include "engine/queue/int_range.h"

std::size_t TAdReceiveQueue::Put(std::size_t n,
                                 const std::function<std::int32_t(std::uint8_t*, std::int32_t)>& fill) {
  std::unique_lock<std::mutex> lock(lock_);
  // bound_ decides only whether to wait: a single call may carry the count past it by up to n.
  if (queue_.Count() >= bound_ && !released_) {
    ++waits_;
    // Tells Take that a Put is waiting, so Take notifies only in that case.
    putWaiting_ = true;
    room_.wait(lock, [this] { return queue_.Count() < bound_ || released_; });
    putWaiting_ = false;
  }
  // If the queue is released while still full, Put returns without calling fill.
  if (queue_.Count() >= bound_) return queue_.Count();
  std::uint8_t* tail = queue_.ReserveTail(n);
  // fill writes up to n bytes at the reserved tail. The clamp below commits nothing on a negative
  // result and at most n bytes otherwise.
  const std::int32_t got = fill(tail, std::int32_t(n));
  // A failed read (fewer waiting than asked) gives a negative code: nothing joins the queue.
  queue_.CommitTail(std::size_t(IntClamp(0, got, std::int32_t(n))));
  peak_ = std::max(peak_, queue_.Count());
  return queue_.Count();
}

std::size_t TAdReceiveQueue::Append(const void* bytes, std::size_t n) {
  std::lock_guard<std::mutex> lock(lock_);
  // Append never waits and never checks the bound.
  queue_.AppendBytes(bytes, n);
  peak_ = std::max(peak_, queue_.Count());
  return queue_.Count();
}

bool TAdReceiveQueue::RequestDrain() {
  std::lock_guard<std::mutex> lock(lock_);
  // Only one drain is requested at a time. The flag stays set until Take empties the queue or
  // ForgetDrain or Clear runs.
  if (drainUnderWay_ || queue_.Count() == 0) return false;
  drainUnderWay_ = true;
  return true;
}

std::size_t TAdReceiveQueue::Take(std::vector<std::uint8_t>& out, std::size_t max, bool& more) {
  bool wake = false;
  std::size_t n;
  {
    std::lock_guard<std::mutex> lock(lock_);
    n = std::min(queue_.Count(), max);
    if (n > 0) {
      const std::uint8_t* head = queue_.PeekHead(n);
      out.assign(head, head + n);
      queue_.DropHead(n);
    } else {
      out.clear();
    }
    // Once the queue is empty the drain request ends, so the next RequestDrain can succeed.
    more = queue_.Count() > 0;
    if (!more) drainUnderWay_ = false;
    wake = putWaiting_ && queue_.Count() < bound_;
  }
  // The notify comes after the lock is let go, so the woken Put does not block on it at once.
  if (wake) room_.notify_one();
  return n;
}

void TAdReceiveQueue::ForgetDrain() {
  std::lock_guard<std::mutex> lock(lock_);
  drainUnderWay_ = false;
}

void TAdReceiveQueue::Release() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Until Resume is called, Put no longer waits, and a Put that wakes to a full queue returns
    // without reading.
    released_ = true;
  }
  room_.notify_all();
}

void TAdReceiveQueue::Resume() {
  std::lock_guard<std::mutex> lock(lock_);
  released_ = false;
}

void TAdReceiveQueue::Clear() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    queue_.ClearQueue();
    drainUnderWay_ = false;
  }
  // A Put that is waiting now finds room.
  room_.notify_all();
}

std::size_t TAdReceiveQueue::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  return queue_.Count();
}

std::size_t TAdReceiveQueue::Peak() const {
  std::lock_guard<std::mutex> lock(lock_);
  return peak_;
}

std::uint64_t TAdReceiveQueue::Waits() const {
  std::lock_guard<std::mutex> lock(lock_);
  return waits_;
}
