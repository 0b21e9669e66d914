// A thread's wake-up slot for waits on several sources at once (events, its message queue).
// Sources keep a list of registered waiters and poke them when their state changes; the waiting
// thread re-checks every source after each poke. Clearing the flag before the checks means a change
// that lands between a check and the sleep still wakes the sleep.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace win {

using WaitClock = std::chrono::steady_clock;
using Deadline = std::optional<WaitClock::time_point>;  // nullopt: no limit

// The deadline `milliseconds` from now (INFINITE: none).
Deadline DeadlineAfter(unsigned long milliseconds);
bool DeadlinePassed(const Deadline& deadline);
Deadline EarlierOf(const Deadline& a, const Deadline& b);

class Waiter {
 public:
  void Poke() {
    std::lock_guard<std::mutex> lock(mutex_);
    poked_ = true;
    wake_.notify_one();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    poked_ = false;
  }
  // Sleeps until poked or the deadline passes; true when poked.
  bool Sleep(const Deadline& deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!deadline) {
      wake_.wait(lock, [this] { return poked_; });
      return true;
    }
    return wake_.wait_until(lock, *deadline, [this] { return poked_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool poked_ = false;
};

}  // namespace win
