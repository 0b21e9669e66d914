// CriticalSection: a re-entrant lock with an owner and a recursion count.
#include "platform/win/critical_section.h"

namespace win {

void CriticalSection::Enter() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mutex_);
  if (owner_.load(std::memory_order_relaxed) == me) {
    ++depth_;
    return;
  }
  released_.wait(lock, [this] { return owner_.load(std::memory_order_relaxed) == std::thread::id(); });
  owner_.store(me, std::memory_order_relaxed);
  depth_ = 1;
}

bool CriticalSection::TryEnter() {
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(mutex_);
  const std::thread::id owner = owner_.load(std::memory_order_relaxed);
  if (owner == me) {
    ++depth_;
    return true;
  }
  if (owner != std::thread::id()) return false;
  owner_.store(me, std::memory_order_relaxed);
  depth_ = 1;
  return true;
}

void CriticalSection::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A Leave by a thread that does not own the lock is a caller's bug; ignoring it keeps the
  // real owner's lock intact.
  if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  if (--depth_ == 0) {
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    released_.notify_one();
  }
}

bool CriticalSection::OwnedByCurrentThread() const {
  // Only the calling thread can make itself the owner, so this read needs no lock.
  return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int CriticalSection::LeaveAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id()) return 0;
  const int depth = depth_;
  depth_ = 0;
  owner_.store(std::thread::id(), std::memory_order_relaxed);
  released_.notify_one();
  return depth;
}

void CriticalSection::EnterDepth(int depth) {
  if (depth <= 0) return;
  Enter();
  std::lock_guard<std::mutex> lock(mutex_);
  depth_ += depth - 1;
}

}  // namespace win
