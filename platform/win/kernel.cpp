// Handle table, last error, sleeping and thread ids.
#include "platform/win/kernel.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/win/waiter.h"

namespace win {

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// Process-wide and never destroyed, so threads still running at exit find it intact. Split into
// shards by id, each with its own lock: every SetEvent, wait and device call looks its handle up,
// and threads working on different objects should not queue behind one another.
class HandleTable {
 public:
  HANDLE Register(std::shared_ptr<KernelObject> object) {
    HANDLE h = NextId();
    if (h == INVALID_HANDLE_VALUE) return h;
    Shard& shard = ShardOf(h);
    std::lock_guard<std::mutex> lock(shard.mutex);
    shard.objects.emplace(h, std::move(object));
    return h;
  }
  std::shared_ptr<KernelObject> Find(HANDLE h) {
    Shard& shard = ShardOf(h);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto it = shard.objects.find(h);
    return it == shard.objects.end() ? nullptr : it->second;
  }
  std::shared_ptr<KernelObject> Remove(HANDLE h) {
    Shard& shard = ShardOf(h);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto it = shard.objects.find(h);
    if (it == shard.objects.end()) return nullptr;
    std::shared_ptr<KernelObject> object = std::move(it->second);
    shard.objects.erase(it);
    return object;
  }

 private:
  static constexpr std::size_t kShards = 64;
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects;
  };

  // Ids only grow: a closed handle never names a newer object.
  HANDLE NextId() {
    HANDLE last = lastId_.load(std::memory_order_relaxed);
    do {
      if (last == std::numeric_limits<HANDLE>::max()) return INVALID_HANDLE_VALUE;
    } while (!lastId_.compare_exchange_weak(last, last + 1, std::memory_order_relaxed));
    return last + 1;
  }
  Shard& ShardOf(HANDLE h) { return shards_[static_cast<std::size_t>(h) % kShards]; }

  std::atomic<HANDLE> lastId_{0};
  Shard shards_[kShards];
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> object) {
  if (!object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = Table().Register(std::move(object));
  if (h == INVALID_HANDLE_VALUE) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

std::shared_ptr<KernelObject> LookupKernelObject(HANDLE h) {
  if (h <= 0) return nullptr;
  return Table().Find(h);
}

BOOL CloseHandle(HANDLE h) {
  std::shared_ptr<KernelObject> object;
  if (h > 0) object = Table().Remove(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->OnClose();  // outside the table lock: it may wake or wait for other threads
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

bool Waiter::Sleep(const Deadline& deadline) {
  std::uint32_t expected = kClear;
  // Poked since the last Clear: no sleep at all.
  if (!state_.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel)) return true;
  for (;;) {
    timespec until{};
    const timespec* limit = nullptr;
    if (deadline) {
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch()).count();
      until.tv_sec = static_cast<time_t>(ns / 1000000000);
      until.tv_nsec = static_cast<long>(ns % 1000000000);
      limit = &until;
    }
    // An absolute time on the monotonic clock, which steady_clock reads.
    long r = ::syscall(SYS_futex, &state_, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, kSleeping, limit, nullptr,
                       FUTEX_BITSET_MATCH_ANY);
    if (state_.load(std::memory_order_acquire) == kPoked) return true;
    if ((r != 0 && errno == ETIMEDOUT) || DeadlinePassed(deadline)) {
      expected = kSleeping;
      // A poke that lands now still counts.
      return !state_.compare_exchange_strong(expected, kClear, std::memory_order_acq_rel);
    }
  }
}

void Waiter::WakeSleeper() { WakeAt(&state_); }

void Waiter::WakeAt(const void* address) {
  ::syscall(SYS_futex, address, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1, nullptr, nullptr, 0);
}

Deadline DeadlineAfter(unsigned long milliseconds) {
  if (milliseconds == INFINITE) return std::nullopt;
  return WaitClock::now() + std::chrono::milliseconds(milliseconds);
}

bool DeadlinePassed(const Deadline& deadline) { return deadline && WaitClock::now() >= *deadline; }

Deadline EarlierOf(const Deadline& a, const Deadline& b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace win
