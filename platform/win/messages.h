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

#include <cstdint>
#include <functional>

#include "platform/win/types.h"

namespace win {

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
// Mouse message wParam bits.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
// WM_MOUSEACTIVATE answer.
inline constexpr LRESULT MA_ACTIVATE = 1;
// Scroll requests (low word of WM_HSCROLL / WM_VSCROLL wParam; the position is the high word).
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINELEFT = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_LINERIGHT = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGELEFT = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_PAGERIGHT = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_LEFT = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_RIGHT = 7;
inline constexpr WORD SB_ENDSCROLL = 8;

// Window styles (GWL_STYLE). The low 16 bits belong to the window's class.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Extended window styles (GWL_EXSTYLE).
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
// Signed client coordinates of a mouse message's lParam (16-bit two's complement each).
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lp))); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Indexes for Get/SetWindowLongPtr. Index 0 and up address the class's extra window bytes,
// one pointer-sized slot per 4 bytes declared.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWL_STYLE = -16;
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
// The procedure gets WM_CREATE (wParam = lParam = 0) as its first message; a result of -1 destroys
// the window again and CreateWindow returns 0.
HWND CreateWindow(const char* className, const char* windowName);
// As CreateWindow with a style (GWL_STYLE) and a hook that runs once the handle exists, before
// WM_CREATE: the place to subclass the window or tie it to an object of a higher layer.
HWND CreateWindowEx(const char* className, const char* windowName, DWORD style,
                    const std::function<void(HWND)>& beforeCreate);
// Sends WM_DESTROY, then WM_NCDESTROY (the last message the procedure gets), then the handle is
// dead and its posted messages and timers are dropped. Only the owner thread may destroy (else
// FALSE, ERROR_ACCESS_DENIED).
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
