// Window calls on control handles: geometry, painting, scrolling, caret, scroll bars, focus and
// mouse, each reaching the control's window host.
#include "platform/vcl/gui/window_api.h"

#include <QCursor>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/window_host_qt.h"

namespace vcl {

using detail::HostOf;
using detail::WidgetOf;
using detail::WindowHost;

namespace {

// State of the single caret. An hwnd of 0 means no caret. The hides count is raised by each
// HideCaret and lowered by each ShowCaret, and the caret draws only while it is 0. blinkOn flips
// on each tick of the blink timer.
struct Caret {
  HWND hwnd = 0;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int hides = 1;  // created hidden
  bool blinkOn = true;
  QTimer* blink = nullptr;
};

Caret& TheCaret() {
  static Caret caret;
  return caret;
}

// Handles of the windows holding keyboard focus and mouse capture, with 0 meaning none. GetFocus
// and GetCapture answer from these.
HWND focusWindow = 0;
HWND captureWindow = 0;
// When set, GetCursorPos reports this point instead of the real mouse.
std::optional<TPoint> injectedCursor;

// Repaints only the caret's rectangle. The rectangle is shifted by the frame, because caret
// coordinates are client pixels and the widget includes the frame. A size of at least 1 still
// requests an update for a zero-sized caret. With a frame of 3, a 1x16 caret at (10,4) updates
// (13,7).
void UpdateCaretArea() {
  Caret& c = TheCaret();
  if (WindowHost* h = HostOf(c.hwnd))
    if (QWidget* w = WidgetOf(&h->Control()))
      w->update(c.x + h->FrameWidth(), c.y + h->FrameWidth(), std::max(1, c.width), std::max(1, c.height));
}

}  // namespace

namespace detail {

void DrawCaret(win::HWND hwnd, QPainter& painter) {
  Caret& c = TheCaret();
  // Draws only for the owning window, while unhidden, in the on phase of the blink, and at a
  // positive size.
  if (c.hwnd != hwnd || c.hides > 0 || !c.blinkOn || c.width <= 0 || c.height <= 0) return;
  // XOR with white inverts the pixels under the caret, so it stays visible on any background.
  // SourceOver is restored for whatever paints after it.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(c.x, c.y, c.width, c.height, Qt::white);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Clears any caret, focus or capture that still names the dying handle, so no later call sends
// messages to it.
void WindowGone(win::HWND hwnd) {
  if (TheCaret().hwnd == hwnd) DestroyCaret();
  if (focusWindow == hwnd) focusWindow = 0;
  if (captureWindow == hwnd) ReleaseCapture();
}

void FocusArrived(win::HWND hwnd) {
  if (focusWindow == hwnd) return;
  const HWND old = focusWindow;
  // focusWindow is set before the messages are sent. WM_SETFOCUS follows only if the WM_KILLFOCUS
  // handler did not move the focus elsewhere in the meantime.
  focusWindow = hwnd;
  if (old != 0) win::SendMessage(old, win::WM_KILLFOCUS, hwnd, 0);
  if (focusWindow == hwnd) win::SendMessage(hwnd, win::WM_SETFOCUS, old, 0);
}

void FocusLeft(win::HWND hwnd) {
  if (focusWindow != hwnd) return;
  // The focus is cleared before WM_KILLFOCUS, so GetFocus returns 0 inside that handler.
  focusWindow = 0;
  win::SendMessage(hwnd, win::WM_KILLFOCUS, 0, 0);
}

void CancelModeForModal() {
  const HWND held = captureWindow;
  if (held == 0) return;
  win::SendMessage(held, win::WM_CANCELMODE, 0, 0);
  // The WM_CANCELMODE handler may release the capture itself; it is released here only if the same
  // window still holds it.
  if (captureWindow == held) ReleaseCapture();
}

}  // namespace detail

// An unknown handle or a null rect fails and leaves the rect untouched.
BOOL GetClientRect(HWND hwnd, TRect* rect) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr || rect == nullptr) return win::FALSE;
  *rect = Rect(0, 0, h->ClientWidth(), h->ClientHeight());
  return win::TRUE;
}

BOOL GetWindowRect(HWND hwnd, TRect* rect) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr || rect == nullptr) return win::FALSE;
  *rect = h->Control().BoundsRect();
  return win::TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr) return win::FALSE;
  TCustomControl& c = h->Control();
  // Each flag keeps the control's current value. Negative sizes become 0: SWP_NOMOVE with (50, 60,
  // -5, 20) keeps Left and Top and sets width 0 and height 20.
  const int left = (flags & SWP_NOMOVE) ? c.Left() : x;
  const int top = (flags & SWP_NOMOVE) ? c.Top() : y;
  const int width = (flags & SWP_NOSIZE) ? c.Width() : std::max(0, cx);
  const int height = (flags & SWP_NOSIZE) ? c.Height() : std::max(0, cy);
  c.SetBounds(left, top, width, height);
  return win::TRUE;
}

BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL erase) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr) return win::FALSE;
  h->Invalidate(rect, erase != win::FALSE);
  return win::TRUE;
}

BOOL ValidateRect(HWND hwnd, const TRect* rect) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr) return win::FALSE;
  h->Validate(rect);
  return win::TRUE;
}

BOOL GetUpdateRect(HWND hwnd, TRect* rect) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr) {
    // For an unknown handle, the rect is emptied to match the "nothing invalid" result.
    if (rect != nullptr) *rect = TRect{};
    return win::FALSE;
  }
  return h->UpdateArea(rect) ? win::TRUE : win::FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr) return win::FALSE;
  h->PaintPending();
  return win::TRUE;
}

TCanvas* BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr) return nullptr;
  // Taking the update area validates it. The caret is hidden before the canvas is handed out, and
  // EndPaint's ShowCaret restores the count.
  const PAINTSTRUCT taken = h->TakeUpdateArea();
  if (ps != nullptr) *ps = taken;
  HideCaret(hwnd);
  return &detail::ControlAccess::Host(h->Control()).Canvas();
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT*) {
  if (HostOf(hwnd) == nullptr) return win::FALSE;
  ShowCaret(hwnd);
  // Schedules a repaint of the widget, so the painted image reaches the screen.
  if (QWidget* w = WidgetOf(&HostOf(hwnd)->Control())) w->update();
  return win::TRUE;
}

TCanvas* GetWindowCanvas(HWND hwnd) {
  WindowHost* h = HostOf(hwnd);
  return h != nullptr ? &detail::ControlAccess::Host(h->Control()).Canvas() : nullptr;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const TRect* rect, const TRect* clip) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr) return win::FALSE;
  h->Scroll(dx, dy, rect, clip);
  Caret& c = TheCaret();
  // Repaints the caret's old area, moves the caret with the pixels and repaints its new area: a
  // caret at (10,20) scrolled with dy = -16 ends at (10,4).
  if (c.hwnd == hwnd) {
    UpdateCaretArea();
    c.x += dx;
    c.y += dy;
    UpdateCaretArea();
  }
  return win::TRUE;
}

// ---- caret -------------------------------------------------------------------------------------

BOOL CreateCaret(HWND hwnd, int, int width, int height) {
  if (HostOf(hwnd) == nullptr) return win::FALSE;
  // Destroying first repaints the old caret's area, wherever it was.
  DestroyCaret();
  Caret& c = TheCaret();
  c.hwnd = hwnd;
  c.width = width;
  c.height = height;
  c.x = c.y = 0;
  c.hides = 1;
  c.blinkOn = true;
  // The timer is created once and reused by every later caret. Its slot toggles the blink phase
  // and repaints the caret's area.
  if (c.blink == nullptr) {
    c.blink = new QTimer;  // lives for the process: one caret per thread
    QObject::connect(c.blink, &QTimer::timeout, [] {
      TheCaret().blinkOn = !TheCaret().blinkOn;
      UpdateCaretArea();
    });
  }
  // Restarting the timer gives each new caret a fresh blink period.
  c.blink->start(530);
  return win::TRUE;
}

BOOL DestroyCaret() {
  Caret& c = TheCaret();
  if (c.hwnd == 0) return win::FALSE;
  // The repaint happens while c.hwnd still names the window, because UpdateCaretArea finds the
  // widget through it.
  UpdateCaretArea();
  c.hwnd = 0;
  c.hides = 1;
  if (c.blink != nullptr) c.blink->stop();
  return win::TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Caret& c = TheCaret();
  if (c.hwnd == 0) return win::FALSE;
  // When the position is unchanged, nothing is repainted and the blink phase is left as it is.
  if (c.x == x && c.y == y) return win::TRUE;
  UpdateCaretArea();
  c.x = x;
  c.y = y;
  // Forcing the on phase makes the caret visible at once at its new place.
  c.blinkOn = true;
  UpdateCaretArea();
  return win::TRUE;
}

BOOL GetCaretPos(TPoint* point) {
  Caret& c = TheCaret();
  if (c.hwnd == 0 || point == nullptr) return win::FALSE;
  *point = TPoint{c.x, c.y};
  return win::TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  Caret& c = TheCaret();
  // An hwnd of 0 means the caret's own window. A ShowCaret while already shown fails, so the count
  // never goes below 0. Only reaching 0 repaints: two HideCaret calls then one ShowCaret still
  // leave the caret hidden.
  if (c.hwnd == 0 || (hwnd != 0 && hwnd != c.hwnd) || c.hides == 0) return win::FALSE;
  if (--c.hides == 0) UpdateCaretArea();
  return win::TRUE;
}

BOOL HideCaret(HWND hwnd) {
  Caret& c = TheCaret();
  if (c.hwnd == 0 || (hwnd != 0 && hwnd != c.hwnd)) return win::FALSE;
  // Only the first hide repaints; further hides just raise the count.
  if (c.hides++ == 0) UpdateCaretArea();
  return win::TRUE;
}

HWND CaretWindow() { return TheCaret().hwnd; }
bool CaretShown() { return TheCaret().hwnd != 0 && TheCaret().hides == 0; }

// ---- scroll bars -------------------------------------------------------------------------------

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr || info == nullptr) return 0;
  detail::ScrollBarState& b = h->Bar(bar);
  // Only the fields selected by fMask change.
  if (info->fMask & SIF_RANGE) {
    b.info.nMin = info->nMin;
    b.info.nMax = info->nMax;
  }
  if (info->fMask & SIF_PAGE) b.info.nPage = info->nPage;
  if (info->fMask & SIF_POS) b.info.nPos = info->nPos;
  // keepShown is updated only when the range or the page is given.
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) b.keepShown = (info->fMask & SIF_DISABLENOSCROLL) != 0;
  // The highest position is nMax - (nPage - 1), with a page of 0 treated like 1. With nMin 0, nMax
  // 99 and nPage 10, maxPos is 90, so a position of 95 becomes 90. The max with nMin keeps the
  // bounds ordered when the page exceeds the range.
  const int maxPos = b.info.nMax - std::max<int>(0, static_cast<int>(b.info.nPage) - 1);
  b.info.nPos = std::clamp(b.info.nPos, b.info.nMin, std::max(b.info.nMin, maxPos));
  // The position is read before BarsChanged, because its WM_SIZE handlers may change the bar
  // again.
  const int pos = b.info.nPos;
  h->BarsChanged();  // may resize the window (WM_SIZE)
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr || info == nullptr) return win::FALSE;
  // Only the fields the caller's mask asks for are filled; the rest keep what the caller put
  // there.
  const UINT mask = info->fMask;
  const SCROLLINFO& s = h->Bar(bar).info;
  if (mask & SIF_RANGE) {
    info->nMin = s.nMin;
    info->nMax = s.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = s.nPage;
  if (mask & SIF_POS) info->nPos = s.nPos;
  return win::TRUE;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (HostOf(hwnd) == nullptr) return win::FALSE;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return win::TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return win::FALSE;
  if (minPos != nullptr) *minPos = si.nMin;
  if (maxPos != nullptr) *maxPos = si.nMax;
  return win::TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  // The previous position is read before the change; an unknown handle gives 0.
  const int previous = GetScrollPos(hwnd, bar);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  // 0 is returned both on failure and for a real position of 0.
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

bool ScrollBarShown(HWND hwnd, int bar) {
  WindowHost* h = HostOf(hwnd);
  return h != nullptr && h->Bar(bar).shown;
}

// ---- focus and mouse ---------------------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
  const HWND old = focusWindow;
  WindowHost* h = HostOf(hwnd);
  // An unknown handle leaves the focus as it was and returns its current holder.
  if (h == nullptr) return old;
  if (QWidget* w = WidgetOf(&h->Control())) w->setFocus(Qt::OtherFocusReason);
  // A window that is not active takes no focus from the window system yet; the focus is ours.
  detail::FocusArrived(hwnd);
  return old;
}

HWND GetFocus() { return focusWindow; }

HWND SetCapture(HWND hwnd) {
  const HWND old = captureWindow;
  WindowHost* h = HostOf(hwnd);
  if (h == nullptr) return old;
  // captureWindow is recorded even for a hidden widget, but the Qt mouse grab is taken only while
  // the widget is visible.
  captureWindow = hwnd;
  if (QWidget* w = WidgetOf(&h->Control()); w != nullptr && w->isVisible()) w->grabMouse();
  return old;
}

BOOL ReleaseCapture() {
  if (captureWindow == 0) return win::FALSE;
  // The Qt grab is released if the window still has a host; captureWindow is cleared in either
  // case.
  if (WindowHost* h = HostOf(captureWindow))
    if (QWidget* w = WidgetOf(&h->Control())) w->releaseMouse();
  captureWindow = 0;
  return win::TRUE;
}

HWND GetCapture() { return captureWindow; }

BOOL GetCursorPos(TPoint* point) {
  if (point == nullptr) return win::FALSE;
  if (injectedCursor) {
    *point = *injectedCursor;
  } else {
    const QPoint p = QCursor::pos();
    *point = TPoint{p.x(), p.y()};
  }
  return win::TRUE;
}

BOOL ScreenToClient(HWND hwnd, TPoint* point) {
  WindowHost* h = HostOf(hwnd);
  QWidget* w = h != nullptr ? WidgetOf(&h->Control()) : nullptr;
  if (w == nullptr || point == nullptr) return win::FALSE;
  // Widget coordinates include the frame, and the client starts at (FrameWidth, FrameWidth).
  // Subtracting it here and adding it in ClientToScreen makes the two calls inverse: with a frame
  // of 2, client (0,0) is widget (2,2).
  const QPoint p = w->mapFromGlobal(QPoint(point->X, point->Y)) - QPoint(h->FrameWidth(), h->FrameWidth());
  *point = TPoint{p.x(), p.y()};
  return win::TRUE;
}

BOOL ClientToScreen(HWND hwnd, TPoint* point) {
  WindowHost* h = HostOf(hwnd);
  QWidget* w = h != nullptr ? WidgetOf(&h->Control()) : nullptr;
  if (w == nullptr || point == nullptr) return win::FALSE;
  const QPoint p = w->mapToGlobal(QPoint(point->X + h->FrameWidth(), point->Y + h->FrameWidth()));
  *point = TPoint{p.x(), p.y()};
  return win::TRUE;
}

void SetCursorPosForTest(const TPoint* screen) {
  if (screen != nullptr)
    injectedCursor = *screen;
  else
    injectedCursor.reset();
}

}  // namespace vcl
