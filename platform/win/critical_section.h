// Re-entrant lock with an owner and a recursion count.
// Beyond Enter/Leave it can be released completely and re-taken to the same depth, for a thread that
// must let go of a lock it holds several times while it waits for another thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace win {

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter();
  bool TryEnter();
  void Leave();  // by a thread that does not own it: ignored
  bool OwnedByCurrentThread() const;

  // Releases every level held by the calling thread and returns the depth (0 if it held none).
  int LeaveAll();
  // Takes the lock again to the given depth.
  void EnterDepth(int depth);

  // BasicLockable, so std::lock_guard / std::unique_lock work.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;
};

// Scope guard.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~CriticalSectionLock() { cs_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

}  // namespace win
