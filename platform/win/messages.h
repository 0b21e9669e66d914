// Window classes, hidden windows and per-thread message queues.
//
// Every window belongs to the thread that created it. A send from another thread waits in the
// owner's queue and is served whenever the owner pumps (GetMessage, PeekMessage, MsgWait..., every
// modal loop built on them). Pending sends and worker synchronous calls are always served before
// posted messages. A send with a time-out that the owner has not started when the time runs out is
// withdrawn and never delivered late; one that has started runs to its end. A post or send to a
// destroyed window fails at once. When a thread ends, its windows die with it (without WM_DESTROY)
// and sends still waiting for it are released undelivered.
#pragma once

#include <functional>

#include "platform/win/types.h"

namespace win {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Indexes for Get/SetWindowLongPtr. Index 0 and up address the class's extra window bytes,
// one pointer-sized slot per 4 bytes declared.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_USERDATA = -21;

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
  const char* lpszClassName = nullptr;
  WNDPROC lpfnWndProc = nullptr;
  int cbWndExtra = 0;
};

// Class registration is per process. RegisterClass fails (FALSE) when the name is taken.
BOOL RegisterClass(const WNDCLASS& wc);
BOOL GetClassInfo(const char* className, WNDCLASS* out);
BOOL UnregisterClass(const char* className);

// A hidden top-level window of a registered class, owned by the calling thread; 0 on failure.
HWND CreateWindow(const char* className, const char* windowName);
// Sends WM_DESTROY to the procedure, then the handle is dead and its posted messages and timers are
// dropped. Only the owner thread may destroy (else FALSE, ERROR_ACCESS_DENIED).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
DWORD GetWindowThreadId(HWND hwnd);

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Returns the previous value; GWLP_WNDPROC replaces the window procedure (subclassing).
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// FIFO per thread; FALSE for a dead window (nothing is queued). hwnd 0 posts a thread message to
// the calling thread's own queue.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Same thread: a direct call of the procedure. Another thread: queued to the owner, the caller
// blocks until it has run (while blocked the caller serves sends made to its own windows).
// A dead window: returns 0 at once.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage with a limit. Returns non-zero when the procedure ran (its result in *result),
// 0 on time-out or a dead window. SMTO_BLOCK: the caller serves no incoming sends while it waits.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           LRESULT* result);

// hwnd 0 = any window of the thread (and thread messages); min = max = 0 = any message.
// Serves pending sends and synchronous calls first, then looks at posted messages (a due timer joins
// them at the back of the FIFO, so self-posting cannot starve timers), then the quit request, which
// comes only once no posted message matches. A window procedure that throws while serving a send
// releases its sender (with 0) and the exception propagates out of the pumping call.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax, UINT removeFlags);
// Blocks (serving sends) until a message that the filter takes arrives; returns 0 for WM_QUIT
// (msg->wParam = its exit code), else non-zero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT msgFilterMin, UINT msgFilterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);

// Window timers: WM_TIMER (wParam = id) is generated while the owner pumps and the timer is due;
// at most one pending per timer, the next period counted from when it was queued. Periods below
// 10 ms become 10 ms. Setting an existing (hwnd, id) again restarts it with the new period.
// Returns the id (non-zero) or 0 on failure; hwnd 0 with id 0 makes a thread timer with a new id.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The thread that runs the program's message loop. Set once by the program (or the test) at start;
// until then it is the process's initial thread (the one that ran static initialisation).
void SetMainThread();
bool IsMainThread();
DWORD MainThreadId();

// A simple message loop for programs and tests without a GUI: GetMessage / TranslateMessage /
// DispatchMessage until WM_QUIT; returns the exit code.
int RunMessageLoop();

// Work for a thread's queue arrived from anywhere (post, send, synchronous call, a timer set).
// The GUI backend installs a hook for the main thread so that its own event loop (and every nested
// modal loop) drains our queues. Called from arbitrary threads, the main thread included (a post to
// itself), never with a lock of this layer held; must be cheap and non-blocking. Also called when a
// timer of the main thread is set, so the backend can re-arm its own timer from
// MillisecondsUntilNextTimer(). A drain should take only what was queued when it began (a window
// that re-posts to itself would otherwise keep the drain going for ever). nullptr removes the hook.
void SetMainQueueWakeHook(std::function<void()> hook);
// Milliseconds until the calling thread's next window timer is due (0 if one is due now), or -1.
// A timer whose WM_TIMER already waits in the queue does not count until that message is taken.
int MillisecondsUntilNextTimer();

}  // namespace win
