// Window calls on the handle of a custom control (TCustomControl::Handle): geometry, invalidation
// and painting, scrolling the window's image, the caret, scroll bars, focus and the mouse.
//
// Every call runs on the main thread and is harmless on a handle that names no control window
// (it fails with FALSE / 0). Rectangles are client pixels, right and bottom exclusive.
#pragma once

#include <cstdint>

#include "platform/vcl/gui/graphics.h"
#include "platform/win/messages.h"

namespace vcl {

using win::BOOL;
using win::HWND;
using win::UINT;

// ---- geometry -----------------------------------------------------------------------------------

// (0, 0, client width, client height); the client leaves out the visible scroll bars.
BOOL GetClientRect(HWND hwnd, TRect* rect);
// The window in its parent's client coordinates (scroll bars included).
BOOL GetWindowRect(HWND hwnd, TRect* rect);

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
// Moves and/or sizes the window. A change of the client size sends WM_SIZE (wParam SIZE_RESTORED,
// lParam = width | height << 16) before this returns; a WM_SIZE handler may size the window again.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// ---- painting -----------------------------------------------------------------------------------

// Adds the rectangle (nullptr: the whole client) to the window's update area; with `erase`, the
// paint that follows is preceded by WM_ERASEBKGND. The paint comes later, from the event loop or
// UpdateWindow.
BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const TRect* rect);
// The bounding box of the update area; FALSE (and an empty rectangle) when nothing is invalid.
BOOL GetUpdateRect(HWND hwnd, TRect* rect);
// Sends WM_PAINT now when part of the window is invalid (whether or not it is shown).
BOOL UpdateWindow(HWND hwnd);

struct PAINTSTRUCT {
  TRect rcPaint;  // the update area's bounding box, clipped to the client
  bool fErase = false;
};
// Inside WM_PAINT: takes the update area (it is valid from now on), hides the caret while painting,
// and returns the canvas of the window's image. EndPaint shows the caret again.
TCanvas* BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// The canvas of the window's image, for painting outside WM_PAINT (the screen shows it at the
// next paint of the widget).
TCanvas* GetWindowCanvas(HWND hwnd);

// Moves the pixels inside `rect` ∩ client (nullptr: the client) by (dx, dy), clipped to `clip`
// when given; the part of the update area inside the rectangle moves with them, the caret too.
// Exactly the strip that the move uncovered within the client is invalidated (with erase).
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const TRect* rect, const TRect* clip);

// ---- caret (one per thread; it belongs to the window that created it) ---------------------------

// A solid caret of width x height pixels, created hidden; replaces any other caret.
BOOL CreateCaret(HWND hwnd, int bitmap, int width, int height);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(TPoint* point);
// Show and hide count: the caret shows while the shows outnumber the hides (0 means shown).
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
// Tests: the window holding the caret (0 when none), and whether it is on screen now.
HWND CaretWindow();
bool CaretShown();

// ---- scroll bars -------------------------------------------------------------------------------

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS;
struct SCROLLINFO {
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
};
// A bar is shown while it can scroll: its range holds more than one page (a page of 0 counts as
// 1, so SetScrollRange with min < max shows it and min = max hides it). With SIF_DISABLENOSCROLL a
// bar that cannot scroll stays shown, disabled. Showing or hiding a bar changes the client and
// sends WM_SIZE. The user's actions on a bar arrive as WM_HSCROLL / WM_VSCROLL; the bar's position
// changes only through these calls. Results: the position set (SetScrollPos: the previous one).
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
// Tests: whether the bar is on screen.
bool ScrollBarShown(HWND hwnd, int bar);

// ---- focus and mouse ----------------------------------------------------------------------------

// Gives the window the keyboard focus (WM_KILLFOCUS to the one that had it, WM_SETFOCUS to it);
// returns the window that had it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// While captured, the window gets every mouse move and the button release, also outside it
// (coordinates outside the client, 16-bit two's complement in lParam).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// The mouse position on the screen, and converted to the window's client coordinates.
BOOL GetCursorPos(TPoint* point);
BOOL ScreenToClient(HWND hwnd, TPoint* point);
BOOL ClientToScreen(HWND hwnd, TPoint* point);
// Tests: GetCursorPos answers this screen position from now on (nullptr: the real mouse again).
void SetCursorPosForTest(const TPoint* screen);

// The control whose window this is, or nullptr.
class TCustomControl;
TCustomControl* FindControl(HWND hwnd);

}  // namespace vcl
