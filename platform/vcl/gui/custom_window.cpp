// The window of a custom control: making and destroying it, the subclass that routes its messages
// through WndProc, the platform's class for controls, and the window's update area and scroll bars.
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/window_host_qt.h"
#include "platform/win/metrics.h"

namespace vcl {

namespace detail {

namespace {

// Name of the platform's own class. Handle substitutes it and registers it on demand when
// CreateParams leaves WinClassName empty.
constexpr const char* kControlClass = "TCustomControl";

// A rectangle with zero or negative width or height is empty. For example, {5,5,5,9} has no width.
bool Empty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

TRect Intersect(const TRect& a, const TRect& b) {
  // Overlap of the two rectangles. A non-overlapping result is normalised to TRect{}, so equality
  // tests elsewhere see one empty value. For example, {0,0,10,10} with {20,0,30,10} gives Left 20
  // > Right 10, which becomes TRect{}.
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  return Empty(r) ? TRect{} : r;
}

// Bounding box rather than an exact union: {0,0,10,10} and {20,20,30,30} give {0,0,30,30}. The
// update area can therefore grow over pixels nobody invalidated. An empty side returns the other
// side unchanged.
TRect Union(const TRect& a, const TRect& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// The platform's class: paints through the control's Paint.
win::LRESULT ControlClassProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  // Paint runs only when BeginPaint returns a context and the handle still maps to a control.
  // Returning 0 marks the message handled either way.
  if (msg == win::WM_PAINT) {
    PAINTSTRUCT ps;
    if (BeginPaint(hwnd, &ps) != nullptr) {
      if (TCustomControl* c = FindControl(hwnd)) ControlAccess::Paint(*c);
      EndPaint(hwnd, &ps);
    }
    return 0;
  }
  // Reports the background as erased without drawing anything, so the control's Paint alone fills
  // the client.
  if (msg == win::WM_ERASEBKGND) return 1;
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterControlClass() {
  // Function-local static, so registration runs once per process on the first call. A failed
  // registration is not tried again.
  static const bool registered = [] {
    win::WNDCLASS wc;
    wc.lpszClassName = kControlClass;
    wc.lpfnWndProc = &ControlClassProc;
    return win::RegisterClass(wc) != win::FALSE;
  }();
  (void)registered;
}

// Maps each live window handle to its host. Entries are added in Handle's creation callback and
// removed on WM_NCDESTROY or in DestroyHandle.
std::unordered_map<win::HWND, WindowHost*>& Hosts() {
  static std::unordered_map<win::HWND, WindowHost*> hosts;  // main thread only
  return hosts;
}

// Only Shift, Ctrl and the left and right buttons are carried over. ssAlt, ssMiddle and ssDouble
// are never set here.
TShiftState ShiftOfMouseKeys(win::WPARAM keys) {
  TShiftState s = 0;
  if (keys & win::MK_SHIFT) s |= ssShift;
  if (keys & win::MK_CONTROL) s |= ssCtrl;
  if (keys & win::MK_LBUTTON) s |= ssLeft;
  if (keys & win::MK_RBUTTON) s |= ssRight;
  return s;
}

}  // namespace

// Gives nullptr for a handle that is not, or no longer, registered. Callers use it after a
// SendMessage to check that this host still owns the window.
WindowHost* HostOf(win::HWND hwnd) {
  auto it = Hosts().find(hwnd);
  return it == Hosts().end() ? nullptr : it->second;
}
void AddHost(win::HWND hwnd, WindowHost* host) { Hosts()[hwnd] = host; }
void RemoveHost(win::HWND hwnd) { Hosts().erase(hwnd); }

// ---- WindowHost --------------------------------------------------------------------------------

WindowHost::WindowHost(TCustomControl& control) : control_(control) {}

// Deletes any scroll bar widgets this host created, although they are parented to the control's
// widget.
WindowHost::~WindowHost() {
  for (auto& b : bars_) delete b.widget.data();
}

// Only WS_BORDER and WS_EX_CLIENTEDGE are read from the creation styles. Every other bit is
// ignored here.
void WindowHost::SetFrame(win::DWORD style, win::DWORD exStyle) {
  border_ = (style & win::WS_BORDER) != 0;
  clientEdge_ = (exStyle & win::WS_EX_CLIENTEDGE) != 0;
}

void WindowHost::DrawFrame(QPainter& p) const {
  const QWidget* w = WidgetOf(&control_);
  if (w == nullptr) return;
  // The whole widget, frame included, in widget coordinates.
  QRect r = w->rect();
  // The line first, outermost; then the edge: shadow above a highlight, the dark shadow above the
  // light one, so the client lies sunk into the face.
  if (border_) {
    p.setPen(ToQColor(clWindowFrame));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // Shrinks by the one-pixel line so that the edge is drawn inside it.
    r.adjust(1, 1, -1, -1);
  }
  if (!clientEdge_) return;
  // Draws one pixel ring. The top and left lines stop one pixel short, and the bottom-right colour
  // takes the corners. For a rectangle spanning x 0..9, the top line runs x 0..8 and the right
  // line covers x 9.
  auto ring = [&](const QRect& at, TColor topLeft, TColor bottomRight) {
    p.setPen(ToQColor(topLeft));
    p.drawLine(at.left(), at.top(), at.right() - 1, at.top());
    p.drawLine(at.left(), at.top(), at.left(), at.bottom() - 1);
    p.setPen(ToQColor(bottomRight));
    p.drawLine(at.left(), at.bottom(), at.right(), at.bottom());
    p.drawLine(at.right(), at.top(), at.right(), at.bottom());
  };
  // Outer ring first, then the inner ring one pixel in, giving the two-pixel edge.
  ring(r, clBtnShadow, clBtnHighlight);
  ring(r.adjusted(1, 1, -1, -1), cl3DDkShadow, cl3DLight);
}

// bars_[1] is the vertical bar and bars_[0] the horizontal one, as in PlaceBars. For example,
// width 100, frame width 2 and a 17-pixel bar give 100 - 4 - 17 = 79. The result is clamped to 0.
int WindowHost::ClientWidth() const {
  return std::max(0, control_.Width() - 2 * FrameWidth() -
                         (bars_[1].shown ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0));
}
int WindowHost::ClientHeight() const {
  return std::max(0, control_.Height() - 2 * FrameWidth() -
                         (bars_[0].shown ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0));
}

// The rectangle is in client coordinates and is clipped to the client; nullptr means the whole
// client. Areas accumulate as one bounding box, and a requested erase stays set until a paint or
// Validate clears it.
void WindowHost::Invalidate(const TRect* rect, bool erase) {
  const TRect client = Rect(0, 0, ClientWidth(), ClientHeight());
  const TRect r = rect != nullptr ? Intersect(*rect, client) : client;
  if (Empty(r)) return;
  update_ = Union(update_, r);
  if (erase) erase_ = true;
  if (QWidget* w = WidgetOf(&control_)) w->update();
}

// Validation is all or nothing. Only nullptr or a rectangle covering the whole update area clears
// it. For example, with an area of {0,0,50,50}, the rectangle {0,0,20,50} leaves all of it
// pending.
void WindowHost::Validate(const TRect* rect) {
  if (rect == nullptr || (rect->Left <= update_.Left && rect->Top <= update_.Top &&
                          rect->Right >= update_.Right && rect->Bottom >= update_.Bottom)) {
    update_ = TRect{};
    erase_ = false;
  }
}

// Returns whether anything is pending. The rectangle receives the area, or TRect{} when there is
// none.
bool WindowHost::UpdateArea(TRect* rect) const {
  if (rect != nullptr) *rect = Empty(update_) ? TRect{} : update_;
  return !Empty(update_);
}

// The background is erased before WM_PAINT. The host lookup is checked before this host's fields
// are touched again, because painting may destroy the window, and WM_NCDESTROY then frees this
// host.
void WindowHost::PaintPending() {
  if (Empty(update_) || Handle() == 0) return;
  const win::HWND hwnd = Handle();
  if (erase_) {
    erase_ = false;
    win::SendMessage(hwnd, win::WM_ERASEBKGND, 0, 0);
  }
  const TRect before = update_;
  win::SendMessage(hwnd, win::WM_PAINT, 0, 0);
  // A procedure that painted nothing leaves the area: it counts as painted, as the default
  // procedure's validation does, so that no paint loop follows.
  if (HostOf(hwnd) == this && update_ == before) update_ = TRect{};
}

// Clips to the current client, which may have shrunk since the invalidation. Taking the area also
// clears it and the erase flag, so the caller is counted as having painted everything.
PAINTSTRUCT WindowHost::TakeUpdateArea() {
  PAINTSTRUCT ps;
  ps.rcPaint = Intersect(update_, Rect(0, 0, ClientWidth(), ClientHeight()));
  ps.fErase = erase_;
  update_ = TRect{};
  erase_ = false;
  return ps;
}

// Both rect and clip limit the scrolled area. Nothing happens when the result is empty or both
// offsets are zero.
void WindowHost::Scroll(int dx, int dy, const TRect* rect, const TRect* clip) {
  const TRect client = Rect(0, 0, ClientWidth(), ClientHeight());
  TRect r = rect != nullptr ? Intersect(*rect, client) : client;
  if (clip != nullptr) r = Intersect(r, *clip);
  if (Empty(r) || (dx == 0 && dy == 0)) return;
  ControlAccess::Host(control_).Canvas().ScrollRect(r, dx, dy);
  // The invalid part inside the rectangle moves with the pixels.
  const TRect inside = Intersect(update_, r);
  if (!Empty(inside)) {
    TRect moved = inside;
    OffsetRect(moved, dx, dy);
    moved = Intersect(moved, r);
    // If the whole update area lay inside, it moves with the pixels. Otherwise the moved copy is
    // added and the original part stays invalid. For example, update {0,0,10,10}, r {0,0,100,100}
    // and dy 20 give {0,20,10,30}.
    const bool allInside = inside == update_;
    update_ = allInside ? moved : Union(update_, moved);
  }
  // The strip the move uncovered.
  TRect strip = r;
  // With r {0,0,100,100}, dy -30 gives the rows 70..100 and dy 30 gives the rows 0..30. The clamp
  // makes an offset larger than r invalidate all of r.
  if (dy < 0) strip.Top = std::max(r.Top, r.Bottom + dy);
  if (dy > 0) strip.Bottom = std::min(r.Bottom, r.Top + dy);
  if (dy != 0) Invalidate(&strip, true);
  // The horizontal strip is computed separately. Each uncovered strip is invalidated with erase.
  strip = r;
  if (dx < 0) strip.Left = std::max(r.Left, r.Right + dx);
  if (dx > 0) strip.Right = std::min(r.Right, r.Left + dx);
  if (dx != 0) Invalidate(&strip, true);
  if (QWidget* w = WidgetOf(&control_)) w->update();
}

// WM_SIZE goes out only when the client size differs from the last size recorded. The size is
// recorded even when there is no window to send it to.
void WindowHost::SendSizeIfChanged() {
  const int w = ClientWidth(), h = ClientHeight();
  if (w == sentWidth_ && h == sentHeight_) return;
  sentWidth_ = w;
  sentHeight_ = h;
  if (Handle() != 0) win::SendMessage(Handle(), win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(w, h));
}

// A bar shows when its range exceeds its page, with nPage 0 treated as 1. For example, min 0 and
// max 100 with page 20 give 101 > 20, so the bar shows; page 101 hides it. keepShown keeps a bar
// visible, but disabled, while max > min. A change in visibility alters the client size, so the
// bars are placed again, the client is invalidated and WM_SIZE is sent.
void WindowHost::BarsChanged() {
  bool changed = false;
  for (int bar : {SB_HORZ, SB_VERT}) {
    ScrollBarState& b = Bar(bar);
    const int page = std::max<int>(1, static_cast<int>(b.info.nPage));
    const bool canScroll = b.info.nMax - b.info.nMin + 1 > page;
    const bool shown = canScroll || (b.keepShown && b.info.nMax > b.info.nMin);
    if (shown != b.shown) changed = true;
    b.shown = shown;
    SyncBarWidget(bar);
  }
  if (changed) {
    PlaceBars();
    Invalidate(nullptr, false);
    SendSizeIfChanged();
  }
}

// The widget is created lazily, only once the bar is shown. Slider actions are turned into
// WM_HSCROLL or WM_VSCROLL codes, with the position truncated to 16 bits in the high word. Any
// other action sends nothing.
void WindowHost::SyncBarWidget(int bar) {
  ScrollBarState& b = Bar(bar);
  QWidget* owner = WidgetOf(&control_);
  if (owner == nullptr) return;
  if (b.widget.isNull()) {
    if (!b.shown) return;
    auto* sb = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, owner);
    sb->setFocusPolicy(Qt::NoFocus);
    QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [this, bar, sb](int action) {
      win::WORD code = win::SB_ENDSCROLL;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
          code = win::SB_LINEDOWN;
          break;
        case QAbstractSlider::SliderSingleStepSub:
          code = win::SB_LINEUP;
          break;
        case QAbstractSlider::SliderPageStepAdd:
          code = win::SB_PAGEDOWN;
          break;
        case QAbstractSlider::SliderPageStepSub:
          code = win::SB_PAGEUP;
          break;
        case QAbstractSlider::SliderToMinimum:
          code = win::SB_TOP;
          break;
        case QAbstractSlider::SliderToMaximum:
          code = win::SB_BOTTOM;
          break;
        case QAbstractSlider::SliderMove:
          code = win::SB_THUMBTRACK;
          break;
        default:
          return;
      }
      const int pos = sb->sliderPosition();
      const win::HWND hwnd = Handle();
      Guarded([&] {
        win::SendMessage(hwnd, bar == SB_VERT ? win::WM_VSCROLL : win::WM_HSCROLL,
                         win::MAKELONG(code, static_cast<win::WORD>(pos)), 0);
      });
      // The bar moves only as the window sets it.
      if (HostOf(hwnd) == this) sb->setSliderPosition(Bar(bar).info.nPos);
    });
    b.widget = sb;
    PlaceBars();
  }
  QScrollBar* sb = b.widget.data();
  const int page = std::max<int>(1, static_cast<int>(b.info.nPage));
  // Blocks the slider's signals while the state is copied in. The slider maximum is the top
  // position of a full page: min 0, max 100 and page 20 give 0..81. The slider is disabled when
  // everything fits.
  const QSignalBlocker block(sb);
  sb->setRange(b.info.nMin, std::max(b.info.nMin, b.info.nMax - page + 1));
  sb->setPageStep(page);
  sb->setValue(b.info.nPos);
  sb->setEnabled(b.info.nMax - b.info.nMin + 1 > page);
  sb->setVisible(b.shown);
}

// Both bars sit inside the frame along the right and bottom edges, and SM_CXVSCROLL sets both
// thicknesses. When both bars show, each is shortened by the other's thickness, so the corner
// square stays free.
void WindowHost::PlaceBars() {
  const int thick = win::GetSystemMetrics(win::SM_CXVSCROLL);
  const int f = FrameWidth();
  const int w = control_.Width() - 2 * f, h = control_.Height() - 2 * f;
  if (QScrollBar* v = bars_[1].widget.data())
    v->setGeometry(f + w - thick, f, thick, std::max(0, h - (bars_[0].shown ? thick : 0)));
  if (QScrollBar* hb = bars_[0].widget.data())
    hb->setGeometry(f, f + h - thick, std::max(0, w - (bars_[1].shown ? thick : 0)), thick);
}

}  // namespace detail

using detail::ControlAccess;
using detail::WidgetOf;

// Gives nullptr for any handle without a registered host.
TCustomControl* FindControl(HWND hwnd) {
  detail::WindowHost* host = detail::HostOf(hwnd);
  return host != nullptr ? &host->Control() : nullptr;
}

// ---- TCustomControl: the window ----------------------------------------------------------------

void TCustomControl::CreateParams(TCreateParams& params) {
  // By default the control uses the platform's class and creates a plain child window with no
  // frame and no scroll bars.
  params.WinClassName.clear();
  params.Style = win::WS_CHILD;
}

win::HWND TCustomControl::Handle() {
  // creatingHandle_ stops recursion. A call made while creation is under way returns the handle
  // set so far instead of starting a second window.
  if (handle_ != 0 || creatingHandle_) return handle_;
  TCreateParams params;
  CreateParams(params);
  if (params.WinClassName.empty()) {
    detail::RegisterControlClass();
    params.WinClassName = detail::kControlClass;
  }
  creatingHandle_ = true;
  window_ = std::make_unique<detail::WindowHost>(*this);
  window_->SetFrame(params.Style, params.ExStyle);
  // A scroll bar style starts that bar at range 0..100 with page 0, which BarsChanged treats as 1,
  // so the bar shows.
  if (params.Style & win::WS_VSCROLL) window_->Bar(SB_VERT).info.nMax = 100;
  if (params.Style & win::WS_HSCROLL) window_->Bar(SB_HORZ).info.nMax = 100;
  const win::HWND h =
      win::CreateWindowEx(params.WinClassName.c_str(), Name().c_str(), params.Style, [this](win::HWND hwnd) {
        // The host table entry and the user data are set before the procedure is swapped, so
        // SubclassProc can find this control for every message it routes. classProc_ keeps the
        // class procedure for DefaultHandler.
        handle_ = hwnd;
        detail::AddHost(hwnd, window_.get());
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
        classProc_ = reinterpret_cast<win::WNDPROC>(
            win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&SubclassProc)));
        window_->BarsChanged();
      });
  creatingHandle_ = false;
  // Undoes whatever the callback registered and drops the host before throwing.
  if (h == 0) {
    if (handle_ != 0) detail::RemoveHost(handle_);
    handle_ = 0;
    window_.reset();
    throw rtl::Exception("Error creating window class " + params.WinClassName);
  }
  // Mouse tracking makes moves arrive with no button held, so WM_MOUSEMOVE reaches WndProc then
  // too.
  if (QWidget* w = WidgetOf(this)) w->setMouseTracking(true);
  // Sends the first WM_SIZE and invalidates the whole client with erase. CreateWnd runs last, once
  // the window is complete.
  window_->SendSizeIfChanged();
  window_->Invalidate(nullptr, true);
  CreateWnd();
  return handle_;
}

void TCustomControl::DestroyHandle() {
  if (handle_ == 0) return;
  const win::HWND h = handle_;
  win::DestroyWindow(h);
  // Normally WM_NCDESTROY has let go of the window already.
  if (handle_ == h) {
    detail::WindowGone(h);
    detail::RemoveHost(h);
    handle_ = 0;
    window_.reset();
  }
}

// Handle calls CreateParams again and builds a new host, so the styles and scroll bar state start
// over.
void TCustomControl::RecreateWnd() {
  DestroyHandle();
  Handle();
}

win::LRESULT TCustomControl::SubclassProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                          win::LPARAM lParam) {
  // Messages for a window that is not this control's current handle go straight to DefWindowProc,
  // bypassing both WndProc and the class procedure.
  auto* self = reinterpret_cast<TCustomControl*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
  if (self == nullptr || self->handle_ != hwnd) return win::DefWindowProc(hwnd, msg, wParam, lParam);
  const win::LRESULT result = self->WndProc(msg, wParam, lParam);
  // After WndProc has seen WM_NCDESTROY, the window is unregistered and dropped. Invalidate then
  // lets the control repaint without a window, through Paint.
  if (msg == win::WM_NCDESTROY && self->handle_ == hwnd) {
    detail::WindowGone(hwnd);
    detail::RemoveHost(hwnd);
    win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
    self->handle_ = 0;
    self->window_.reset();
    self->Invalidate();
  }
  return result;
}

win::LRESULT TCustomControl::DefaultHandler(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  // Without a window, nothing is passed on and the result is 0. Without a captured class
  // procedure, DefWindowProc handles the message.
  if (handle_ == 0) return 0;
  return win::CallWindowProc(classProc_ != nullptr ? classProc_ : &win::DefWindowProc, handle_, msg, wParam,
                             lParam);
}

win::LRESULT TCustomControl::WndProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  // Key messages carry no modifiers, so the shift state comes from Qt's current keyboard state.
  const TShiftState keys = detail::ShiftOf(QGuiApplication::keyboardModifiers());
  switch (msg) {
    case win::WM_KEYDOWN:
    case win::WM_KEYUP: {
      win::WORD key = static_cast<win::WORD>(wParam);
      if (msg == win::WM_KEYDOWN)
        KeyDown(key, keys);
      else
        KeyUp(key, keys);
      if (key == 0) return 0;
      // A key replaced by OnKeyDown or OnKeyUp reaches the class procedure as its new value.
      wParam = key;
      break;
    }
    case win::WM_CHAR: {
      char ch = static_cast<char>(wParam & 0xFF);
      KeyPress(ch);
      if (ch == 0) return 0;
      // Going through unsigned char keeps characters above 127 from being sign-extended into a
      // large wParam.
      wParam = static_cast<unsigned char>(ch);
      break;
    }
    // Only the left and right buttons raise events here. Middle-button messages pass through
    // untouched.
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
      MouseDown(msg == win::WM_LBUTTONDOWN ? mbLeft : mbRight, detail::ShiftOfMouseKeys(wParam),
                win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
      break;
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONUP:
      MouseUp(msg == win::WM_LBUTTONUP ? mbLeft : mbRight, detail::ShiftOfMouseKeys(wParam),
              win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
      break;
    case win::WM_MOUSEMOVE:
      MouseMove(detail::ShiftOfMouseKeys(wParam), win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
      break;
    case win::WM_LBUTTONDBLCLK:
      DblClick();
      break;
    default:
      break;
  }
  return DefaultHandler(msg, wParam, lParam);
}

// Without a window there is no frame or bar, so the whole control is client.
int TCustomControl::ClientWidth() const {
  return window_ ? window_->ClientWidth() : TWinControl::ClientWidth();
}
int TCustomControl::ClientHeight() const {
  return window_ ? window_->ClientHeight() : TWinControl::ClientHeight();
}

bool TCustomControl::WantsKey(win::WORD key) const {
  // Without a window, wantAllKeys_ decides for every key. With a window, WM_GETDLGCODE decides:
  // Tab needs DLGC_WANTTAB and any other key needs DLGC_WANTALLKEYS.
  if (handle_ == 0) return wantAllKeys_;
  const win::LRESULT code = win::SendMessage(handle_, win::WM_GETDLGCODE, key, 0);
  if (key == VK_TAB) return (code & win::DLGC_WANTTAB) != 0;
  return (code & win::DLGC_WANTALLKEYS) != 0;
}

void TCustomControl::SetFocus() {
  if (handle_ == 0) return TWinControl::SetFocus();
  // The top-level window is activated only if it is visible, and then the focus goes to the
  // handle.
  if (QWidget* w = WidgetOf(this))
    if (QWidget* win = w->window(); win != nullptr && win->isVisible()) win->activateWindow();
  vcl::SetFocus(handle_);
}

void TCustomControl::EnabledChanged() {
  TWinControl::EnabledChanged();
  // The base handling runs first, then the window gets WM_ENABLE with 1 or 0.
  if (handle_ != 0) win::SendMessage(handle_, win::WM_ENABLE, Enabled() ? 1 : 0, 0);
}

}  // namespace vcl
