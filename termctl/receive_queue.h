// The bytes received for a terminal control on their way from the port's dispatcher thread to the
// main thread: a first-in first-out queue with a bound, so a flood cannot outgrow memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/queue/byte_queue.h"

// Threads: Put runs on the dispatcher thread, everything else on the main thread (any thread is
// safe). While the queue holds the bound, Put waits for the main thread to take bytes: the rest
// stays with the port (its ring and the device fill up, and the far end is held back), so nothing
// is lost or reordered. Release ends that wait at once and keeps Put from waiting until Resume, so
// a deregistration that waits for a running handler never waits for one that waits for the main
// thread. The queue's lock is never held while the bytes are fed to an emulator.
class TAdReceiveQueue {
 public:
  static constexpr std::size_t kDefaultBound = 256 * 1024;

  explicit TAdReceiveQueue(std::size_t bound = kDefaultBound) : bound_(bound) {}

  // Dispatcher thread. Waits while the queue holds the bound, then lets fill write up to n bytes
  // at the queue's tail and keeps the count it returns (a negative count keeps nothing). The count
  // queued afterwards; nothing is taken when the queue was released full.
  std::size_t Put(std::size_t n, const std::function<std::int32_t(std::uint8_t*, std::int32_t)>& fill);
  // Appends without waiting (text the program itself feeds in); the count queued afterwards.
  std::size_t Append(const void* bytes, std::size_t n);
  // True when bytes wait and no drain is under way: the caller arranges one now, and the drain is
  // under way until a Take empties the queue.
  bool RequestDrain();
  // Moves up to max bytes from the head into out (its content replaced) and wakes a waiting Put
  // when that leaves room. more: bytes are left, and the drain stays under way (the caller
  // arranges the next pass).
  std::size_t Take(std::vector<std::uint8_t>& out, std::size_t max, bool& more);
  // The drain that was asked for cannot come (its message went with a window).
  void ForgetDrain();

  void Release();
  void Resume();
  void Clear();

  std::size_t Count() const;
  std::size_t Bound() const { return bound_; }
  // The most the queue has held since it was made.
  std::size_t Peak() const;
  // Calls of Put that had to wait for room.
  std::uint64_t Waits() const;

 private:
  const std::size_t bound_;
  mutable std::mutex lock_;
  std::condition_variable room_;
  TaaByteQueue queue_;
  bool released_ = false;
  bool drainUnderWay_ = false;
  bool putWaiting_ = false;
  std::size_t peak_ = 0;
  std::uint64_t waits_ = 0;
};
