// Window classes, windows, their extra slots and procedures.
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/thread_queue.h"
#include "platform/win/window_table.h"

namespace win {

namespace {

// A class as registered: the procedure each new window starts with and the extra bytes it asks
// for, which are rounded up to slots only when a window is made.
struct WindowClass {
  WNDPROC procedure;
  int extraBytes;
};

// One mutex guards both maps and the handle counter. Every function here holds it only briefly and
// never while a window procedure runs.
struct Tables {
  std::mutex mutex;
  std::map<std::string, WindowClass> classes;
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  HWND lastHandle = 0;  // handles only grow: a stale handle never names a newer window
};

Tables& TheTables() {
  static Tables* tables = new Tables;  // never destroyed: workers may outlive exit
  return *tables;
}

// The registered class, or end() with ERROR_CLASS_DOES_NOT_EXIST. Called with the tables locked.
std::map<std::string, WindowClass>::iterator FindClass(Tables& tables, const char* className) {
  // A null name finds nothing, so it fails just as an unknown name does.
  auto it = className ? tables.classes.find(className) : tables.classes.end();
  if (it == tables.classes.end()) SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return it;
}

constexpr int kSlotBytes = 4;  // one pointer-sized slot per 4 declared bytes

// Maps a window-long index to its atomic cell. The two named indexes are matched first; any other
// index is a byte offset into the extra slots and must be a non-negative multiple of 4 below 4 *
// extraSlots. Example: cbWndExtra 10 gives 3 slots, so offsets 0, 4 and 8 work, while 2 or 12 give
// nullptr.
std::atomic<LONG_PTR>* Slot(Window& window, int index) {
  switch (index) {
    case GWLP_USERDATA:
      return &window.userData;
    case GWL_STYLE:
      return &window.style;
    default:
      if (index < 0 || index % kSlotBytes != 0 || index / kSlotBytes >= window.extraSlots) return nullptr;
      return &window.extra[index / kSlotBytes];
  }
}

}  // namespace

BOOL RegisterClass(const WNDCLASS& wc) {
  // An empty name, a missing procedure or a negative extra size is refused before the lock is
  // taken.
  if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc || wc.cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> lock(tables.mutex);
  // emplace leaves an existing entry untouched, so a second registration of a name fails and keeps
  // the first class.
  if (!tables.classes.emplace(wc.lpszClassName, WindowClass{wc.lpfnWndProc, wc.cbWndExtra}).second) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return FALSE;
  }
  return TRUE;
}

BOOL GetClassInfo(const char* className, WNDCLASS* out) {
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> lock(tables.mutex);
  auto it = FindClass(tables, className);
  if (it == tables.classes.end()) return FALSE;
  if (out) {
    out->lpszClassName = it->first.c_str();  // the table keeps the name for the process's life
    out->lpfnWndProc = it->second.procedure;
    out->cbWndExtra = it->second.extraBytes;
  }
  return TRUE;
}

BOOL UnregisterClass(const char* className) {
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> lock(tables.mutex);
  auto it = FindClass(tables, className);
  if (it == tables.classes.end()) return FALSE;
  // This scans every live window while the lock is held, so no window of the class can appear
  // between the check and the erase.
  for (const auto& [handle, window] : tables.windows) {
    if (window->className == it->first) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  tables.classes.erase(it);
  return TRUE;
}

namespace {

// Enters a new window into the table; no message is sent yet.
HWND AddWindow(const char* className, DWORD style) {
  // The window object is built before the lock is taken; the lock is needed only to check the
  // class and number the window. On any failure the object, never entered in the table, is simply
  // dropped.
  auto window = std::make_shared<Window>();
  window->style = static_cast<LONG_PTR>(style);
  window->ownerThread = GetCurrentThreadId();
  window->queue = CurrentThreadQueue();
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> lock(tables.mutex);
  auto it = FindClass(tables, className);
  if (it == tables.classes.end()) return 0;
  // Once the counter reaches its largest value no more windows can be made, so handles never wrap
  // round to an old number.
  if (tables.lastHandle == ~HWND{0}) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  window->handle = ++tables.lastHandle;
  window->className = it->first;
  window->procedure = it->second.procedure;
  window->extraSlots = (it->second.extraBytes + kSlotBytes - 1) / kSlotBytes;
  window->extra = std::make_unique<std::atomic<LONG_PTR>[]>(window->extraSlots);
  tables.windows.emplace(window->handle, window);
  return window->handle;
}

}  // namespace

HWND CreateWindow(const char* className, const char* windowName) {
  return CreateWindowEx(className, windowName, 0, {});
}

HWND CreateWindowEx(const char* className, const char*, DWORD style,
                    const std::function<void(HWND)>& beforeCreate) {
  const HWND hwnd = AddWindow(className, style);
  if (hwnd == 0) return 0;
  // The hook runs after the handle exists but before WM_CREATE, for example to set slots the
  // procedure reads. It may also destroy the window, which is why the window is looked up again.
  if (beforeCreate) beforeCreate(hwnd);
  auto window = LookupWindow(hwnd);
  if (!window) return 0;
  // Returning -1 from WM_CREATE cancels the creation. The procedure can also destroy the window
  // itself, and the IsWindow check then gives 0.
  if (window->procedure.load()(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  return IsWindow(hwnd) ? hwnd : 0;
}

std::shared_ptr<Window> LookupWindow(HWND hwnd) {
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> lock(tables.mutex);
  auto it = tables.windows.find(hwnd);
  return it == tables.windows.end() ? nullptr : it->second;
}

BOOL DestroyWindow(HWND hwnd) {
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the owner thread may destroy a window, so DefWindowProc's WM_CLOSE on any other thread
  // fails with ERROR_ACCESS_DENIED.
  if (window->ownerThread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The procedure sees WM_DESTROY while the window still exists, so it can still use the window.
  window->procedure.load()(hwnd, WM_DESTROY, 0, 0);
  // WM_NCDESTROY is skipped here when the window already died during WM_DESTROY.
  if (IsWindow(hwnd)) window->procedure.load()(hwnd, WM_NCDESTROY, 0, 0);
  {
    Tables& tables = TheTables();
    std::lock_guard<std::mutex> lock(tables.mutex);
    if (tables.windows.erase(hwnd) == 0) return TRUE;  // destroyed again from inside WM_DESTROY
  }
  // The owner's queue is told only after the tables lock is let go. `window` still holds the
  // object, so its queue is reachable although the table entry is gone.
  window->queue->ForgetWindow(hwnd);
  return TRUE;
}

void ForgetWindowsOfThread(DWORD threadId) {
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> lock(tables.mutex);
  // The windows are dropped without any message, and their queue is not told.
  std::erase_if(tables.windows, [&](const auto& entry) { return entry.second->ownerThread == threadId; });
}

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) ? TRUE : FALSE; }

DWORD GetWindowThreadId(HWND hwnd) {
  auto window = LookupWindow(hwnd);
  return window ? window->ownerThread : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWLP_WNDPROC) return reinterpret_cast<LONG_PTR>(window->procedure.load());
  auto* slot = Slot(*window, index);
  if (!slot) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return slot->load();
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  auto window = LookupWindow(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWLP_WNDPROC) {
    // A null procedure is refused so that every live window keeps one. CreateWindowEx,
    // DestroyWindow and DeliverToWindow all call the procedure without checking it.
    if (value == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Returns the previous procedure, ready to pass to CallWindowProc.
    return reinterpret_cast<LONG_PTR>(window->procedure.exchange(reinterpret_cast<WNDPROC>(value)));
  }
  auto* slot = Slot(*window, index);
  if (!slot) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return slot->exchange(value);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // With a null procedure nothing is called and the result is 0.
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The result is 0 for every message, WM_CLOSE included.
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

LRESULT DeliverToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool* delivered) {
  auto window = LookupWindow(hwnd);
  *delivered = window != nullptr;
  if (!window) return 0;
  // The procedure runs outside the tables lock, and `window` keeps the object alive even if the
  // procedure destroys it during the call.
  return window->procedure.load()(hwnd, message, wParam, lParam);
}

}  // namespace win
