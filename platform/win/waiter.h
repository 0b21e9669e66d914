// A thread's wake-up slot for waits on several sources at once (events, its message queue).
// Sources keep a list of registered waiters and poke them when their state changes; the waiting
// thread re-checks every source after each poke. Clearing the slot before the checks means a change
// that lands between a check and the sleep still wakes the sleep.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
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
  // Every source pokes under its own lock, which the waiter's unregistration takes too, so the
  // waiter outlives the call. Only a waiter that sleeps is woken by a system call.
  void Poke() {
    if (MarkPoked()) WakeSleeper();
  }
  // A poke whose system call is made later, by WakeAt(address) once the source has let go of its
  // lock, so that the woken thread does not run straight into it. Returns the address to wake, or
  // nullptr when the waiter does not sleep.
  const void* PokeLater() { return MarkPoked() ? &state_ : nullptr; }
  // The wake-up of a PokeLater. It uses the address only, so it is harmless once the waiter has
  // gone: the kernel finds no sleeper there, or wakes whatever sleeps there now, and every futex
  // user (this one included) takes such a wake-up as spurious and sleeps again.
  static void WakeAt(const void* address);
  void Clear() { state_.store(kClear, std::memory_order_relaxed); }
  // Sleeps until poked or the deadline passes; true when poked.
  bool Sleep(const Deadline& deadline);

 private:
  bool MarkPoked() { return state_.exchange(kPoked, std::memory_order_acq_rel) == kSleeping; }
  // A futex of its own rather than a mutex and condition variable: a hand-over costs the waker
  // one call and the sleeper one, with no lock for the woken thread to take back.
  static constexpr std::uint32_t kClear = 0;
  static constexpr std::uint32_t kPoked = 1;
  static constexpr std::uint32_t kSleeping = 2;
  void WakeSleeper();
  std::atomic<std::uint32_t> state_{kClear};
};

// The wake-ups a source collects under its lock and makes after leaving it. Past its capacity a
// waiter is woken at once, under the lock, as a plain Poke would.
class LaterWakes {
 public:
  void Poke(Waiter* waiter) {
    if (count_ == kCapacity) {
      waiter->Poke();
      return;
    }
    if (const void* address = waiter->PokeLater()) addresses_[count_++] = address;
  }
  // Called with the source's lock left.
  ~LaterWakes() {
    for (int i = 0; i < count_; ++i) Waiter::WakeAt(addresses_[i]);
  }

 private:
  static constexpr int kCapacity = 8;
  const void* addresses_[kCapacity];
  int count_ = 0;
};

}  // namespace win
