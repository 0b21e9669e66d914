// Kernel objects: a process-wide handle table, events, waits, thread-local last error, sleeping.
#pragma once

#include <memory>

#include "platform/win/types.h"

namespace win {

DWORD GetLastError();
void SetLastError(DWORD code);

// Base of every object that lives behind a HANDLE. CloseHandle removes the table entry and then
// calls OnClose() once; the object itself lives on while somebody still holds a shared_ptr to it
// (an operation in flight), so a racing call never touches freed memory.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual void OnClose() {}
};

// Registers an object and returns its new handle (> 0), or INVALID_HANDLE_VALUE when the table is full.
HANDLE RegisterKernelObject(std::shared_ptr<KernelObject> object);
// The live object behind a handle, or nullptr (closed, never existed, or of another type).
std::shared_ptr<KernelObject> LookupKernelObject(HANDLE h);
template <class T>
std::shared_ptr<T> LookupKernelObjectAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(LookupKernelObject(h));
}
// FALSE with ERROR_INVALID_HANDLE when the handle is not (or no longer) valid.
BOOL CloseHandle(HANDLE h);

// Events. CreateEvent returns 0 on failure (as Win32 does), else a valid handle.
HANDLE CreateEvent(BOOL manualReset, BOOL initialState);
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);

// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (invalid handle). An auto-reset event is consumed by
// the wait that returns it. Closing an event while a thread waits on it makes that wait fail at once
// (WAIT_FAILED, ERROR_INVALID_HANDLE); the object stays valid memory until the wait has left it.
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
// Waits for any of 1..MAXIMUM_WAIT_OBJECTS handles (waitAll must be FALSE); returns WAIT_OBJECT_0 +
// the lowest signalled index (only that object is consumed), WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// As WaitForMultipleObjects, but also returns WAIT_OBJECT_0 + count as soon as the calling thread
// has work in its message queue: a posted message, a pending cross-thread send, a synchronous call
// from a worker, or a window timer that is due. Nothing is consumed from the queue. It reports work
// that is present, not only work that is new, so a caller must take what it was woken for
// (PeekMessage with PM_REMOVE) before it waits again. count may be 0 (the queue alone).
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Sleep(0) yields the processor.
void Sleep(DWORD milliseconds);
// The kernel's thread id (gettid), also usable with setpriority.
DWORD GetCurrentThreadId();

}  // namespace win
