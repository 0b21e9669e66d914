// TControl and TWinControl: geometry, visibility, fonts, and Qt events turned into ours.
#include "platform/vcl/gui/controls.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/window_host_qt.h"

namespace vcl {

namespace detail {

namespace {

// Buttons other than right and middle are all reported as mbLeft.
TMouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return mbRight;
  if (b == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

// Passes a widget's mouse and focus events to its control.
class EventBridge : public QObject {
 public:
  // The bridge is a child of the widget, so it is destroyed with the widget.
  EventBridge(TControl& control, QObject* parent) : QObject(parent), control_(control) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A custom control with a window handle gets its mouse and focus input as window messages
    // instead of the event calls below.
    if (auto* cc = dynamic_cast<TCustomControl*>(&control_); cc != nullptr && cc->HandleAllocated())
      return ToWindow(*cc, watched, event);
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = LocalPos(watched, me);
        Guarded([&] {
          ControlAccess::MouseDown(control_, ButtonOf(me->button()), ShiftOf(me->modifiers(), me->buttons()),
                                   p.x(), p.y());
        });
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = LocalPos(watched, me);
        // Decided from the release position in control pixels: a release outside the control's
        // Width and Height makes no Click.
        const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < control_.Width() && p.y() < control_.Height();
        Guarded([&] {
          ControlAccess::MouseUp(control_, ButtonOf(me->button()), ShiftOf(me->modifiers(), me->buttons()),
                                 p.x(), p.y());
        });
        // Click follows MouseUp only for a left button released inside a control that takes clicks
        // from the mouse, which graphic controls set in their constructor.
        if (me->button() == Qt::LeftButton && inside && ControlAccess::ClicksFromMouse(control_))
          Guarded([&] { control_.Click(); });
        break;
      }
      case QEvent::MouseButtonDblClick:
        Guarded([&] { ControlAccess::DblClick(control_); });
        break;
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = LocalPos(watched, me);
        Guarded([&] {
          ControlAccess::MouseMove(control_, ShiftOf(me->modifiers(), me->buttons()), p.x(), p.y());
        });
        break;
      }
      case QEvent::FocusIn:
        // Focus events matter only to windowed controls; a graphic control ignores them.
        if (auto* wc = dynamic_cast<TWinControl*>(&control_)) Guarded([&] { ControlAccess::DoEnter(*wc); });
        break;
      case QEvent::FocusOut:
        if (auto* wc = dynamic_cast<TWinControl*>(&control_)) Guarded([&] { ControlAccess::DoExit(*wc); });
        break;
      default:
        break;
    }
    // Returning false lets the widget handle the event as usual after the control has seen it.
    return false;
  }

 private:
  // A control with a window gets the mouse and the focus as window messages.
  bool ToWindow(TCustomControl& cc, QObject* watched, QEvent* event) {
    const win::HWND hwnd = cc.Handle();
    auto keys = [](QMouseEvent* me) {
      // Builds the message's key-state word from the buttons held and the Shift and Ctrl
      // modifiers.
      win::WPARAM k = 0;
      if (me->buttons() & Qt::LeftButton) k |= win::MK_LBUTTON;
      if (me->buttons() & Qt::RightButton) k |= win::MK_RBUTTON;
      if (me->modifiers() & Qt::ShiftModifier) k |= win::MK_SHIFT;
      if (me->modifiers() & Qt::ControlModifier) k |= win::MK_CONTROL;
      return k;
    };
    WindowHost* window = ControlAccess::Window(cc);
    // Mouse positions are measured from the widget's corner, but messages use client pixels inside
    // the frame.
    const int frame = window != nullptr ? window->FrameWidth() : 0;
    auto pos = [&](QMouseEvent* me) {
      const QPoint p = LocalPos(watched, me) - QPoint(frame, frame);  // client pixels
      // Each coordinate is clamped to the signed 16-bit range MAKELPARAM packs. For example, x =
      // -40000 is sent as -32768.
      return win::MAKELPARAM(std::clamp(p.x(), -32768, 32767), std::clamp(p.y(), -32768, 32767));
    };
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Only left and right buttons become messages; other buttons are dropped.
        if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton) break;
        Guarded([&] {
          // The activation message goes before the button-down, as the window system orders them.
          win::SendMessage(hwnd, win::WM_MOUSEACTIVATE, 0, 0);
          win::SendMessage(hwnd, me->button() == Qt::LeftButton ? win::WM_LBUTTONDOWN : win::WM_RBUTTONDOWN,
                           keys(me), pos(me));
        });
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton) break;
        const QPoint p = LocalPos(watched, me);
        const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < control_.Width() && p.y() < control_.Height();
        Guarded([&] {
          win::SendMessage(hwnd, me->button() == Qt::LeftButton ? win::WM_LBUTTONUP : win::WM_RBUTTONUP,
                           keys(me), pos(me));
        });
        if (me->button() == Qt::LeftButton && inside && ControlAccess::ClicksFromMouse(control_))
          Guarded([&] { control_.Click(); });
        break;
      }
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Only a left double click has a message here.
        if (me->button() == Qt::LeftButton)
          Guarded([&] { win::SendMessage(hwnd, win::WM_LBUTTONDBLCLK, keys(me), pos(me)); });
        break;
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        Guarded([&] { win::SendMessage(hwnd, win::WM_MOUSEMOVE, keys(me), pos(me)); });
        break;
      }
      case QEvent::FocusIn:
        Guarded([&] {
          // The window side learns of focus before the control's OnEnter runs; FocusLeft likewise
          // precedes DoExit.
          FocusArrived(hwnd);
          ControlAccess::DoEnter(cc);
        });
        break;
      case QEvent::FocusOut:
        Guarded([&] {
          FocusLeft(hwnd);
          ControlAccess::DoExit(cc);
        });
        break;
      default:
        break;
    }
    return false;
  }

  // Events can come from a child widget, so positions are mapped into the control's own widget.
  // For example, a press at (3,4) in a child placed at (10,20) becomes (13,24).
  QPoint LocalPos(QObject* watched, QMouseEvent* me) const {
    QWidget* own = WidgetOf(&control_);
    auto* from = qobject_cast<QWidget*>(watched);
    QPoint p = me->position().toPoint();
    if (from != nullptr && own != nullptr && from != own) p = from->mapTo(own, p);
    return p;
  }
  TControl& control_;
};

}  // namespace

// Keyboard-only callers pass no buttons (the header's default), so only the Shift, Alt and Ctrl
// bits can be set.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

win::WORD VirtualKeyOf(const QKeyEvent& e) {
  const int k = e.key();
  // Letters map to 'A'..'Z' whatever the Shift state. Digits map to '0'..'9', or to the numpad
  // keys when they come from the keypad: keypad 5 gives VK_NUMPAD0 + 5.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<win::WORD>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    if (e.modifiers() & Qt::KeypadModifier) return static_cast<win::WORD>(VK_NUMPAD0 + (k - Qt::Key_0));
    return static_cast<win::WORD>('0' + (k - Qt::Key_0));
  }
  // Function keys are consecutive on both sides, so F3 gives VK_F1 + 2.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<win::WORD>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_CapsLock:
      return VK_CAPITAL;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_NumLock:
      return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
      return VK_SCROLL;
    case Qt::Key_Asterisk:
      // Operator keys count only from the keypad. On the main keyboard they give 0, which means no
      // key-down message, only the character.
      return (e.modifiers() & Qt::KeypadModifier) ? VK_MULTIPLY : 0;
    case Qt::Key_Plus:
      return (e.modifiers() & Qt::KeypadModifier) ? VK_ADD : 0;
    case Qt::Key_Minus:
      return (e.modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : 0;
    case Qt::Key_Slash:
      return (e.modifiers() & Qt::KeypadModifier) ? VK_DIVIDE : 0;
    default:
      return 0;
  }
}

int CharOfKey(const QKeyEvent& e) {
  const int k = e.key();
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 0x0D;
    case Qt::Key_Backspace:
      return (e.modifiers() & Qt::ControlModifier) ? 0x7F : 0x08;
    case Qt::Key_Delete:
      return -1;  // X11 gives it the text DEL; the key makes no character
    case Qt::Key_Tab:
      return 0x09;
    case Qt::Key_Escape:
      return 0x1B;
    default:
      break;
  }
  // Ctrl with a letter and without Alt gives the control code by position. For example, Ctrl+C
  // gives 3.
  if ((e.modifiers() & Qt::ControlModifier) && !(e.modifiers() & Qt::AltModifier) && k >= Qt::Key_A &&
      k <= Qt::Key_Z)
    return 1 + (k - Qt::Key_A);
  // The typed text is converted to the code page. Anything but exactly one byte, including empty
  // text, makes no character.
  const std::string bytes = rtl::Utf8ToAnsi(e.text().toStdString());
  if (bytes.size() != 1) return -1;
  // A control character comes only with Ctrl (Ctrl+[ is ESC, Ctrl+] 0x1D).
  if (static_cast<unsigned char>(bytes[0]) < 0x20 && !(e.modifiers() & Qt::ControlModifier)) return -1;
  return static_cast<unsigned char>(bytes[0]);
}

// This sets the size fields directly, leaving Left and Top alone, and skips BoundsChanged when the
// clamped size is unchanged.
void ControlAccess::UserResized(TControl& c, int w, int h) {
  w = ClampCoordinate(w);
  h = ClampCoordinate(h);
  if (w == c.width_ && h == c.height_) return;
  c.width_ = w;
  c.height_ = h;
  c.BoundsChanged();
}

// ---- CanvasHost / CanvasWidget -----------------------------------------------------------------

CanvasHost::CanvasHost(TControl& control, std::function<void()> paint, bool transparent)
    : control_(control),
      paint_(std::move(paint)),
      transparent_(transparent),
      surface_(std::make_shared<Surface>()),
      canvas_(std::make_unique<TCanvas>(surface_)) {
  // When the picture changes, the whole widget is scheduled for repaint except the areas of its
  // visible scroll-bar children.
  surface_->changed = [this] {
    QWidget* w = WidgetOf(&control_);
    if (w == nullptr) return;
    // A window's scroll bars lie over its picture and paint themselves: a change of the picture
    // leaves them alone (a terminal changes its picture ten times a second).
    QRegion area(w->rect());
    for (QObject* child : w->children())
      if (auto* bar = qobject_cast<QScrollBar*>(child); bar != nullptr && bar->isVisible())
        area -= bar->geometry();
    w->update(area);
  };
}

namespace {

// The backing image covers at most this much of a control each way, more than any screen shows:
// a control stored far larger must not take gigabytes for pixels nobody can see.
constexpr int kMaxImageSide = 4096;

// Keeps each image side between 1 and 4096. For example, width 0 gives 1 and width 10000 gives
// 4096.
int ImageSide(int size) { return std::clamp(size, 1, kMaxImageSide); }

}  // namespace

void CanvasHost::Resized() {
  const int w = ImageSide(control_.Width()), h = ImageSide(control_.Height());
  // A new image is made only when the clamped size differs; in any case the control is marked for
  // painting again.
  if (surface_->image.width() != w || surface_->image.height() != h) {
    QImage next(w, h, transparent_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // An opaque image starts in the parent's colour, or in the control's own colour when it has no
    // parent.
    const TColor background = control_.Parent() != nullptr ? control_.Parent()->Color() : control_.Color();
    if (transparent_)
      next.fill(Qt::transparent);
    else
      next.fill(ToQColor(background));
    surface_->image = next;
  }
  Invalidate();
}

void CanvasHost::PaintNow() {
  // The size may have changed since the last Resized, so the image is brought up to date before
  // drawing.
  if (surface_->image.width() != ImageSide(control_.Width()) ||
      surface_->image.height() != ImageSide(control_.Height()))
    Resized();
  // Cleared before Paint runs, so an Invalidate made from inside Paint marks another paint as due.
  dirty_ = false;
  paint_();
  surface_->Changed();
}

void CanvasHost::Repaint() {
  // A control that is not showing only remembers the paint; PaintIfDirty does it when the widget
  // next needs a picture.
  if (!control_.Showing()) {
    dirty_ = true;
    return;
  }
  PaintNow();
}

void CanvasHost::Invalidate() {
  dirty_ = true;
  if (QWidget* w = WidgetOf(&control_)) w->update();
}

void CanvasHost::PaintIfDirty() {
  if (dirty_ && control_.Showing()) PaintNow();
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
  // A paint raising inside a paint event must not open the error box there (no nested loop while
  // painting): report it once the event is done.
  auto* cc = dynamic_cast<TCustomControl*>(ControlOf(this));
  // A custom control with a handle paints its pending window areas; other controls repaint their
  // image only if it is dirty.
  WindowHost* window = cc != nullptr && cc->HandleAllocated() ? ControlAccess::Window(*cc) : nullptr;
  try {
    if (window != nullptr)
      window->PaintPending();
    else
      host_.PaintIfDirty();
  } catch (...) {
    std::exception_ptr e = std::current_exception();
    // The exception is rethrown on the next event loop turn, where Guarded reports it outside the
    // paint event.
    QTimer::singleShot(0, [e] { Guarded([e] { std::rethrow_exception(e); }); });
  }
  QPainter p(this);
  const QImage& image = host_.Image().image;
  // The window is looked up again after painting, since painting ran control code.
  window = cc != nullptr && cc->HandleAllocated() ? ControlAccess::Window(*cc) : nullptr;
  // A window's client sits inside its frame; the image holds the client from its top left.
  const int frame = window != nullptr ? window->FrameWidth() : 0;
  const QRect inside = rect().adjusted(frame, frame, -frame, -frame);
  // The image is placed at the client's top left and clipped to the client. For example, a client
  // 5000 wide with a 4096-wide image shows 4096 pixels.
  const QRect shown = QRect(inside.topLeft(), image.size()).intersected(inside);
  // One rectangle of the update at a time, each as the only clip: over a clip of several rectangles
  // Qt blends through span fills it spreads over its thread pool (a few threads woken per paint).
  for (const QRect& r : event->region()) {
    const QRect part = r.intersected(shown);
    if (part.isEmpty()) continue;
    p.setClipRect(part);
    p.drawImage(part.topLeft(), image, part.translated(-shown.topLeft()));
  }
  p.setClipping(false);
  // A control larger than its image (the image is at most a screen): the rest in the background.
  if (testAttribute(Qt::WA_OpaquePaintEvent) && shown != inside) {
    const QRegion rest = QRegion(inside) - QRegion(shown);
    for (const QRect& r : rest) p.fillRect(r, palette().window());
  }
  if (window != nullptr) {
    p.save();
    p.setClipRect(inside);
    // The caret is drawn in client coordinates within the client clip; the frame is drawn
    // afterwards outside it.
    p.translate(frame, frame);
    DrawCaret(cc->Handle(), p);
    p.restore();
    window->DrawFrame(p);
  }
}

bool CanvasWidget::event(QEvent* event) {
  // A custom control that takes every key gets Tab too, instead of the focus moving on.
  if (event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Qt's base event handling would use Tab to move focus, so Tab goes to keyPressEvent when the
    // control wants it.
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
      auto* cc = dynamic_cast<TCustomControl*>(ControlOf(this));
      if (cc != nullptr && cc->WantsKey(VK_TAB)) {
        keyPressEvent(ke);
        return true;
      }
    }
  }
  return QWidget::event(event);
}

void CanvasWidget::keyPressEvent(QKeyEvent* event) {
  auto* cc = dynamic_cast<TCustomControl*>(ControlOf(this));
  // A widget whose control is not a custom control gets Qt's default key handling.
  if (cc == nullptr) return QWidget::keyPressEvent(event);
  if (cc->HandleAllocated()) {
    // As the window system delivers keys: the key-down message, then the character it makes.
    const win::HWND hwnd = cc->Handle();
    const win::WORD key = VirtualKeyOf(*event);
    const int ch = CharOfKey(*event);
    Guarded([&] {
      // WM_KEYDOWN is sent only for keys with a virtual key. WM_CHAR follows only if the key-down
      // handler left the window alive.
      if (key != 0) win::SendMessage(hwnd, win::WM_KEYDOWN, key, 0);
      if (ch >= 0 && win::IsWindow(hwnd))
        win::SendMessage(hwnd, win::WM_CHAR, static_cast<win::WPARAM>(ch), 0);
    });
    return;
  }
  // Without a handle the control's KeyDown runs first, with the virtual key and shift state, and
  // its KeyPress then gets the typed byte.
  win::WORD key = VirtualKeyOf(*event);
  const TShiftState shift = ShiftOf(event->modifiers());
  Guarded([&] {
    if (key != 0) ControlAccess::KeyDown(*cc, key, shift);
    // A KeyDown handler that set the key to 0 has consumed it, so no KeyPress follows.
    if (key == 0 && VirtualKeyOf(*event) != 0) return;  // the key-down handler swallowed it
    const std::string bytes = rtl::Utf8ToAnsi(event->text().toStdString());
    // KeyPress runs only when the text converts to exactly one code-page byte.
    if (bytes.size() == 1) {
      char ch = bytes[0];
      ControlAccess::KeyPress(*cc, ch);
    }
  });
}

void CanvasWidget::keyReleaseEvent(QKeyEvent* event) {
  auto* cc = dynamic_cast<TCustomControl*>(ControlOf(this));
  if (cc == nullptr) return QWidget::keyReleaseEvent(event);
  win::WORD key = VirtualKeyOf(*event);
  // Keys without a virtual key produce no key-up at all.
  if (key == 0) return;
  if (cc->HandleAllocated()) {
    const win::HWND hwnd = cc->Handle();
    Guarded([&] { win::SendMessage(hwnd, win::WM_KEYUP, key, 0); });
    return;
  }
  Guarded([&] { ControlAccess::KeyUp(*cc, key, ShiftOf(event->modifiers())); });
}

}  // namespace detail

using detail::WidgetOf;

// ---- TControl ----------------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner), native_(std::make_unique<detail::Native>()) {
  // Every font change goes through FontPropertyChanged, which turns ParentFont off unless the
  // parent itself is applying its font.
  font_.OnChange = [this] { FontPropertyChanged(); };
}

TControl::~TControl() {
  // Leaving the parent first keeps the parent's child and tab lists from holding this control.
  if (parent_ != nullptr) parent_->RemoveControl(this);
  parent_ = nullptr;
  if (QWidget* w = WidgetOf(this)) {
    // Signals are cut before the widget is deleted, so none of its connections reach the control
    // during deletion.
    QObject::disconnect(w, nullptr, nullptr, nullptr);
    w->hide();
    delete w;
  }
}

void TControl::WidgetCreated() {
  // Must run after Native()->widget is set. It links the widget to this control, installs the
  // event bridge and pushes every current property to the widget. The widget stays hidden until a
  // parent takes it.
  QWidget* w = WidgetOf(this);
  detail::SetControlOf(w, this);
  w->installEventFilter(new detail::EventBridge(*this, w));
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  FontChanged();
  ColorChanged();
  TextChanged();
  EnabledChanged();
  SetCursor(cursor_);
  ApplyGeometry();
  w->setVisible(false);
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw rtl::Exception("A control cannot be its own parent");
  if (parent_ != nullptr) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->InsertControl(this);
    // A control that follows its parent's font or colour takes it on arrival, and aligned controls
    // make the new parent lay out again.
    if (parentFont_) TakeParentFont();
    if (parentColor_) TakeParentColor();
    if (align_ != alNone) parent_->AlignControls();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  left = ClampCoordinate(left);
  top = ClampCoordinate(top);
  width = ClampCoordinate(width);
  height = ClampCoordinate(height);
  // Comparison happens after clamping, so values that clamp to the current bounds cause no
  // BoundsChanged.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  BoundsChanged();
}

void TControl::SetClientWidth(int w) {
  // Adds the frame part (Width minus ClientWidth) in 64 bits before clamping. For example, Width
  // 100 with ClientWidth 96 and SetClientWidth(200) gives Width 204.
  SetWidth(ClampCoordinate(std::int64_t{w} + (width_ - ClientWidth())));
}
void TControl::SetClientHeight(int h) {
  SetHeight(ClampCoordinate(std::int64_t{h} + (height_ - ClientHeight())));
}

void TControl::ApplyGeometry() {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  // A negative size reaches Qt as 0.
  w->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
}

void TControl::BoundsChanged() {
  ApplyGeometry();
  // Moving an aligned control makes its parent lay out all aligned children again.
  if (parent_ != nullptr && align_ != alNone) parent_->AlignControls();
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_ != nullptr) parent_->AlignControls();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  VisibleChanged();
  if (parent_ != nullptr && align_ != alNone) parent_->AlignControls();
}

void TControl::VisibleChanged() {
  // The widget follows Visible only while the control has a parent; ChildInserted sets the
  // widget's visibility on arrival.
  if (QWidget* w = WidgetOf(this); w != nullptr && parent_ != nullptr) w->setVisible(visible_);
}

bool TControl::Showing() const {
  QWidget* w = WidgetOf(this);
  // Qt's isVisible also requires every ancestor widget to be shown, so a visible control on a
  // hidden form is not showing.
  return w != nullptr && visible_ && w->isVisible();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  EnabledChanged();
}

void TControl::EnabledChanged() {
  if (QWidget* w = WidgetOf(this)) w->setEnabled(enabled_);
}

void TControl::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  TextChanged();
}

void TControl::TextChanged() {}

void TControl::SetColor(TColor color) {
  // An explicit colour stops the control following its parent, even when the colour is the same.
  parentColor_ = false;
  if (color == color_) return;
  color_ = color;
  ColorChanged();
}

void TControl::SetParentColor(bool value) {
  parentColor_ = value;
  if (value) TakeParentColor();
}

void TControl::TakeParentColor() {
  // No notice is raised when the parent's colour already matches.
  if (parent_ == nullptr || parent_->Color() == color_) return;
  color_ = parent_->Color();
  ColorChanged();
}

void TControl::ColorChanged() {}

void TControl::FontPropertyChanged() {
  // The flag tells a change made by TakeParentFont apart from one made by the program, which ends
  // parent following.
  if (!applyingParentFont_) parentFont_ = false;
  FontChanged();
}

void TControl::SetParentFont(bool value) {
  parentFont_ = value;
  if (value) TakeParentFont();
}

void TControl::TakeParentFont() {
  if (parent_ == nullptr) return;
  // The flag is set around Assign, so any change notice from it keeps ParentFont on.
  applyingParentFont_ = true;
  font_.Assign(parent_->Font());
  applyingParentFont_ = false;
}

void TControl::FontChanged() {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  w->setFont(detail::ToQFont(font_));
  QPalette pal = w->palette();
  const QColor text = detail::ToQColor(font_.Color());
  // Only the active and inactive colour groups take the font colour; disabled widgets keep Qt's
  // disabled text colour.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(g, QPalette::WindowText, text);
    pal.setColor(g, QPalette::ButtonText, text);
    pal.setColor(g, QPalette::Text, text);
  }
  w->setPalette(pal);
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  switch (cursor) {
    case crHandPoint:
      w->setCursor(Qt::PointingHandCursor);
      break;
    case crIBeam:
      w->setCursor(Qt::IBeamCursor);
      break;
    case crCross:
      w->setCursor(Qt::CrossCursor);
      break;
    case crHourGlass:
      w->setCursor(Qt::WaitCursor);
      break;
    case crNone:
      w->setCursor(Qt::BlankCursor);
      break;
    case crArrow:
      w->setCursor(Qt::ArrowCursor);
      break;
    default:
      // Any other cursor, including the default, unsets the widget's cursor, so it shows its
      // parent's.
      w->unsetCursor();
      break;
  }
}

void TControl::SetHint(const std::string& hint) {
  hint_ = hint;
  // With ShowHint off the tooltip is empty, but the hint is kept so that turning ShowHint on shows
  // it.
  if (QWidget* w = WidgetOf(this)) w->setToolTip(showHint_ ? detail::ToQString(hint_) : QString());
}

void TControl::SetShowHint(bool value) {
  showHint_ = value;
  SetHint(hint_);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::Invalidate() {
  if (QWidget* w = WidgetOf(this)) w->update();
}

void TControl::Repaint() {
  // Paints at once, and only when the control is showing.
  if (QWidget* w = WidgetOf(this); w != nullptr && Showing()) w->repaint();
}

void TControl::BringToFront() {
  if (QWidget* w = WidgetOf(this)) w->raise();
}

void TControl::SendToBack() {
  if (QWidget* w = WidgetOf(this)) w->lower();
}

// ---- TWinControl -------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Children outlive their parent only when owned elsewhere; they are detached, not freed.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    RemoveControl(child);
    child->parent_ = nullptr;
  }
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  // Windowed children join the tab order in the order they were inserted.
  if (auto* wc = dynamic_cast<TWinControl*>(control)) tabList_.push_back(wc);
  ChildInserted(control);
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  // A control that is not a child is ignored, so a second removal does nothing.
  if (it == controls_.end()) return;
  controls_.erase(it);
  auto t = std::find(tabList_.begin(), tabList_.end(), control);
  if (t != tabList_.end()) tabList_.erase(t);
  ChildRemoved(control);
  // An aligned child that leaves frees its room, so the rest are laid out again.
  if (control->Align() != alNone) AlignControls();
}

void TWinControl::ChildInserted(TControl* child) {
  QWidget* w = WidgetOf(child);
  // Children go into the separate client widget when the native side has one, otherwise into this
  // control's own widget.
  QWidget* client = Native()->client ? Native()->client.data() : WidgetOf(this);
  if (w == nullptr || client == nullptr) return;
  w->setParent(client);
  // A graphic control is stacked under the first windowed sibling in child order.
  if (!child->IsWindowed()) {
    // Graphic controls lie beneath the windowed controls of the same parent.
    for (TControl* sibling : controls_) {
      if (sibling != child && sibling->IsWindowed() && WidgetOf(sibling) != nullptr) {
        w->stackUnder(WidgetOf(sibling));
        break;
      }
    }
  } else {
    w->raise();
  }
  child->ApplyGeometry();
  // Visibility is applied here because VisibleChanged acts only once the control has a parent.
  w->setVisible(child->Visible());
}

void TWinControl::ChildRemoved(TControl* child) {
  if (QWidget* w = WidgetOf(child)) {
    w->hide();
    // The widget is hidden and unparented but still belongs to the control, which deletes it
    // itself.
    w->setParent(nullptr);
  }
}

int TWinControl::TabOrder() const {
  if (Parent() == nullptr) return -1;
  const auto& list = Parent()->tabList_;
  // The position in the parent's tab list.
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (Parent() == nullptr) return;
  auto& list = Parent()->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The order is clamped into the list. For example, order 10 with three other controls puts this
  // control last, at 3.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
  if (TForm* f = ParentForm()) f->TabOrderChanged();
}

void TWinControl::SetTabStop(bool value) {
  tabStop_ = value;
  if (QWidget* w = WidgetOf(this)) {
    // A widget that takes no focus stays that way. Otherwise a tab stop means Tab and click focus;
    // without one, the widget can only get focus by click.
    if (w->focusPolicy() != Qt::NoFocus) w->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

bool TWinControl::Focused() const {
  QWidget* w = WidgetOf(this);
  return w != nullptr && w->hasFocus();
}

bool TWinControl::CanFocus() const {
  // Every control up the parent chain must be visible and enabled.
  for (const TControl* c = this; c != nullptr; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  QWidget* w = WidgetOf(this);
  return w != nullptr && w->focusPolicy() != Qt::NoFocus;
}

void TWinControl::SetFocus() {
  if (QWidget* w = WidgetOf(this)) {
    // The window is activated first so that the focus lands in the active window.
    if (QWidget* win = w->window(); win != nullptr && win->isVisible()) win->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
}

TBrush& TWinControl::Brush() {
  // The brush colour is refreshed from Color on each call.
  brush_.Color = Color();
  return brush_;
}

void TWinControl::ColorChanged() {
  if (QWidget* w = WidgetOf(this)) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, detail::ToQColor(Color()));
    w->setPalette(pal);
    // Qt fills the background with the Window colour only when auto-fill is on.
    w->setAutoFillBackground(true);
  }
  // Children that follow the parent's colour take the new one.
  for (TControl* c : controls_)
    if (c->ParentColor()) c->TakeParentColor();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* c : controls_)
    if (c->ParentFont()) c->TakeParentFont();
}

void TWinControl::BoundsChanged() {
  TControl::BoundsChanged();
  // A new size for this control means new room for its aligned children.
  AlignControls();
}

void TWinControl::AlignControls() {
  // Children's SetBounds calls lead back here through BoundsChanged; the flag makes those nested
  // calls return at once.
  if (aligning_) return;
  aligning_ = true;
  TRect r = AlignRect();
  // Each control placed takes its size off the room left; many huge ones must not overflow it.
  auto shrink = [](int& edge, std::int64_t by) { edge = ClampCoordinate(edge + by); };
  auto place = [&](TAlign which) {
    for (TControl* c : controls_) {
      if (c->Align() != which || !c->Visible()) continue;
      switch (which) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
          shrink(r.Top, c->Height());
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
          shrink(r.Bottom, -std::int64_t{c->Height()});
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
          shrink(r.Left, c->Width());
          break;
        case alRight:
          c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
          shrink(r.Right, -std::int64_t{c->Width()});
          break;
        case alClient:
          c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
          break;
        case alNone:
          break;
      }
    }
  };
  try {
    // Edges are placed in this order, each taking room from the rest. For example, with a room 300
    // high, a 30-high alTop control sits at 0 and a 19-high alBottom control at 281, leaving
    // alClient 30 to 281, 251 pixels high.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
  } catch (...) {
    // The flag is reset when a child throws, so later alignment is not blocked for good.
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// ---- TGraphicControl ---------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner),
      host_(std::make_unique<detail::CanvasHost>(
          *this, [this] { Paint(); }, true)) {
  // Graphic controls get Click from the mouse-release handling in the event bridge and follow the
  // parent's colour by default.
  clicksFromMouse_ = true;
  SetParentColor(true);
  Native()->widget = new detail::CanvasWidget(*host_);
  WidgetCreated();
}

TGraphicControl::~TGraphicControl() {
  // The widget refers to the host; it goes first.
  if (QWidget* w = WidgetOf(this)) {
    // Deleted here in the body, before the host member it refers to is destroyed.
    delete w;
  }
}

TCanvas& TGraphicControl::Canvas() { return host_->Canvas(); }
void TGraphicControl::Repaint() { host_->Repaint(); }
void TGraphicControl::Invalidate() { host_->Invalidate(); }

void TGraphicControl::BoundsChanged() {
  TControl::BoundsChanged();
  host_->Resized();
}

// ---- TCustomControl ----------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner),
      host_(std::make_unique<detail::CanvasHost>(
          *this, [this] { Paint(); }, false)) {
  auto* w = new detail::CanvasWidget(*host_);
  // The image covers the control: no background to fill before each paint.
  w->setAttribute(Qt::WA_OpaquePaintEvent, true);
  // A custom control takes focus by Tab or click and accepts input-method text.
  w->setFocusPolicy(Qt::StrongFocus);
  w->setAttribute(Qt::WA_InputMethodEnabled, true);
  Native()->widget = w;
  SetTabStop(true);
  WidgetCreated();
}

TCustomControl::~TCustomControl() {
  // The handle and its window are destroyed before the widget that shows them.
  DestroyHandle();
  if (QWidget* w = WidgetOf(this)) {
    delete w;
  }
}

TCanvas& TCustomControl::Canvas() { return host_->Canvas(); }

void TCustomControl::Repaint() {
  if (handle_ == 0) return host_->Repaint();
  // With a handle, the whole client (nullptr) is invalidated, the pending paint runs now and the
  // image is reported as changed.
  window_->Invalidate(nullptr, false);
  window_->PaintPending();
  host_->Image().Changed();
}

void TCustomControl::Invalidate() {
  if (handle_ == 0) return host_->Invalidate();
  window_->Invalidate(nullptr, false);
}

void TCustomControl::BoundsChanged() {
  TWinControl::BoundsChanged();
  host_->Resized();
  // Once the image is resized, a control with a handle repositions its scroll bars, repaints its
  // client and reports the new size if it changed.
  if (handle_ != 0) {
    window_->PlaceBars();
    window_->Invalidate(nullptr, false);
    window_->SendSizeIfChanged();
  }
}

void TCustomControl::KeyDown(win::WORD& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TCustomControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
void TCustomControl::KeyUp(win::WORD& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

}  // namespace vcl
