// The process-wide table of dispatchers, whose index is each dispatcher's Handle.
#include "engine/dispatcher/dispatcher_list.h"

#include <array>
#include <atomic>

#include "platform/win/critical_section.h"

namespace {

// Function-local statics: the table exists before any dispatcher of any module's start-up.
win::CriticalSection& ListLock() {
  // Constructed on first use, so the lock exists before any caller needs it.
  static win::CriticalSection lock;
  return lock;
}

struct Table {
  // The fixed-size array never moves, so DispatcherAt can read one slot without the lock.
  std::array<std::atomic<TApdBaseDispatcher*>, MaxDispatchers> slots{};
  // One past the highest occupied slot.
  std::atomic<std::int32_t> count{0};
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

void LockDispatcherList() { ListLock().Enter(); }
void UnlockDispatcherList() { ListLock().Leave(); }

std::int32_t DispatcherListCount() { return TheTable().count.load(std::memory_order_acquire); }

TApdBaseDispatcher* DispatcherAt(std::int32_t index) {
  if (index < 0 || index >= MaxDispatchers) return nullptr;
  return TheTable().slots[static_cast<std::size_t>(index)].load(std::memory_order_acquire);
}

// The slot is published before count grows, so a reader that sees the new count also finds the
// slot filled.
std::int32_t DispatcherListAdd(TApdBaseDispatcher* dispatcher) {
  TDispatcherListLock lock;
  Table& t = TheTable();
  for (std::int32_t i = 0; i < MaxDispatchers; ++i) {
    auto& slot = t.slots[static_cast<std::size_t>(i)];
    if (slot.load(std::memory_order_relaxed) == nullptr) {
      slot.store(dispatcher, std::memory_order_release);
      if (i >= t.count.load(std::memory_order_relaxed)) t.count.store(i + 1, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void DispatcherListRemove(std::int32_t index, TApdBaseDispatcher* dispatcher) {
  if (index < 0 || index >= MaxDispatchers) return;
  TDispatcherListLock lock;
  Table& t = TheTable();
  auto& slot = t.slots[static_cast<std::size_t>(index)];
  // A stale index or another dispatcher leaves the slot alone.
  if (slot.load(std::memory_order_relaxed) != dispatcher) return;
  slot.store(nullptr, std::memory_order_release);
  std::int32_t count = t.count.load(std::memory_order_relaxed);
  // Trims free slots at the end. Example: count 5, slots 3 and 4 free, slot 2 used: count becomes
  // 3.
  while (count > 0 && t.slots[static_cast<std::size_t>(count - 1)].load(std::memory_order_relaxed) == nullptr)
    --count;
  t.count.store(count, std::memory_order_release);
}
