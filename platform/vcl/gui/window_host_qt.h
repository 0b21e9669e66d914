// Private to the GUI backend: the window side of a custom control with a handle (its update area,
// scroll bars and the widgets that show them), the table from handles to controls, and the one
// caret of the main thread.
#pragma once

#include <QPointer>
#include <QScrollBar>

#include "platform/vcl/gui/controls.h"
#include "platform/vcl/gui/window_api.h"

class QPainter;

namespace vcl::detail {

struct ScrollBarState {
  SCROLLINFO info;         // nMin, nMax, nPage, nPos
  bool keepShown = false;  // SIF_DISABLENOSCROLL was asked for
  bool shown = false;
  QPointer<QScrollBar> widget;
};

class WindowHost {
 public:
  explicit WindowHost(TCustomControl& control);
  ~WindowHost();

  TCustomControl& Control() { return control_; }
  win::HWND Handle() const { return control_.handle_; }

  // The frame that the window's styles ask for, inside the control's box around the client and its
  // scroll bars: WS_BORDER a one-pixel line, WS_EX_CLIENTEDGE a sunken two-pixel edge (both: three).
  void SetFrame(win::DWORD style, win::DWORD exStyle);
  int FrameWidth() const { return (border_ ? 1 : 0) + (clientEdge_ ? 2 : 0); }
  void DrawFrame(QPainter& painter) const;

  // Client size: the control less its frame and the shown scroll bars. The client's top left is
  // (FrameWidth, FrameWidth) in the control's widget.
  int ClientWidth() const;
  int ClientHeight() const;

  void Invalidate(const TRect* rect, bool erase);
  void Validate(const TRect* rect);
  bool UpdateArea(TRect* rect) const;
  // Sends WM_ERASEBKGND / WM_PAINT when part of the window is invalid.
  void PaintPending();
  // Inside WM_PAINT: the update area, now valid.
  PAINTSTRUCT TakeUpdateArea();
  void Scroll(int dx, int dy, const TRect* rect, const TRect* clip);

  ScrollBarState& Bar(int bar) { return bars_[bar == SB_VERT ? 1 : 0]; }
  // The bars' shown state follows their ranges; a change of the client sends WM_SIZE.
  void BarsChanged();
  // The client size last announced with WM_SIZE.
  void SendSizeIfChanged();
  void PlaceBars();

 private:
  void SyncBarWidget(int bar);
  TCustomControl& control_;
  TRect update_;  // empty when Left >= Right or Top >= Bottom
  bool erase_ = false;
  ScrollBarState bars_[2];
  int sentWidth_ = -1;
  int sentHeight_ = -1;
  bool border_ = false;
  bool clientEdge_ = false;
};

// Handle -> host of a live control window.
WindowHost* HostOf(win::HWND hwnd);
void AddHost(win::HWND hwnd, WindowHost* host);
void RemoveHost(win::HWND hwnd);

// The caret over a window's image, drawn by the widget that shows it while blinking on.
void DrawCaret(win::HWND hwnd, QPainter& painter);
// The window is going: its caret, focus and capture go with it.
void WindowGone(win::HWND hwnd);
// The widget took or lost the keyboard focus.
void FocusArrived(win::HWND hwnd);
void FocusLeft(win::HWND hwnd);
// A modal window opens: the window holding the mouse capture is told (WM_CANCELMODE) that what
// it does with the mouse ends, and the capture, if it still holds it, is taken back.
void CancelModeForModal();

}  // namespace vcl::detail
