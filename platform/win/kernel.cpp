// Handle table, last error, sleeping and thread ids.
#include "platform/win/kernel.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/win/waiter.h"

namespace win {

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// Process-wide and never destroyed, so threads still running at exit find it intact.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects;
  HANDLE lastId = 0;  // ids only grow: a closed handle never names a newer object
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
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (table.lastId == std::numeric_limits<HANDLE>::max()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = ++table.lastId;
  table.objects.emplace(h, std::move(object));
  return h;
}

std::shared_ptr<KernelObject> LookupKernelObject(HANDLE h) {
  if (h <= 0) return nullptr;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.objects.find(h);
  return it == table.objects.end() ? nullptr : it->second;
}

BOOL CloseHandle(HANDLE h) {
  std::shared_ptr<KernelObject> object;
  if (h > 0) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.objects.find(h);
    if (it != table.objects.end()) {
      object = std::move(it->second);
      table.objects.erase(it);
    }
  }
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
