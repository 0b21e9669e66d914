// DispatcherList: the process-wide table of dispatchers. A dispatcher's index is its Handle, which
// trigger notices carry in the high word of their second parameter.
//
// The table has a fixed capacity, so its slots never move: DispatcherAt may be called without the
// lock (it reads one atomic slot). Taking and freeing slots, and a look-up that must stay valid
// while the caller works with the dispatcher (the port window), hold the lock, which is re-entrant.
#pragma once

#include <cstdint>

class TApdBaseDispatcher;

inline constexpr std::int32_t MaxDispatchers = 1024;

void LockDispatcherList();
void UnlockDispatcherList();

// Scope guard for the table's lock.
class TDispatcherListLock {
 public:
  TDispatcherListLock() { LockDispatcherList(); }
  ~TDispatcherListLock() { UnlockDispatcherList(); }
  TDispatcherListLock(const TDispatcherListLock&) = delete;
  TDispatcherListLock& operator=(const TDispatcherListLock&) = delete;
};

// Entries in use, up to and including the last occupied one (the list never ends in a free entry).
std::int32_t DispatcherListCount();
// The dispatcher whose Handle is `index`, or nullptr (free entry or out of range).
TApdBaseDispatcher* DispatcherAt(std::int32_t index);

// Takes the first free entry and returns its index; -1 when the table is full.
std::int32_t DispatcherListAdd(TApdBaseDispatcher* dispatcher);
// Frees the entry (only when it holds this dispatcher) and drops free entries at the end.
void DispatcherListRemove(std::int32_t index, TApdBaseDispatcher* dispatcher);
