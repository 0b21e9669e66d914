// Drives controls as a user would: clicks, keys and typing delivered through Qt.
#include "platform/vcl/gui/user_input.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>

#include <cctype>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/forms.h"

namespace vcl::input {

namespace {

// Every action first resolves the control to its Qt widget and throws when it has none, so no
// event is built for a control without a window.
QWidget* Target(TControl& control) {
  QWidget* w = detail::WidgetOf(&control);
  if (w == nullptr) throw rtl::Exception("The control has no window");
  return w;
}

// Each shift bit maps to its Qt modifier on its own: ssShift | kKeypad gives Shift plus Keypad.
Qt::KeyboardModifiers Modifiers(unsigned shift) {
  Qt::KeyboardModifiers m;
  if (shift & ssShift) m |= Qt::ShiftModifier;
  if (shift & ssCtrl) m |= Qt::ControlModifier;
  if (shift & ssAlt) m |= Qt::AltModifier;
  if (shift & kKeypad) m |= Qt::KeypadModifier;
  return m;
}

// Letters, digits and F1 to F24 map by offset: 'C' gives Key_A + 2 and VK_F1 + 3 gives Key_F4.
// Codes not listed give Key_unknown.
int QtKeyOf(win::WORD vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
  switch (vk) {
    case VK_BACK:
      return Qt::Key_Backspace;
    case VK_TAB:
      return Qt::Key_Tab;
    case VK_RETURN:
      return Qt::Key_Return;
    case VK_ESCAPE:
      return Qt::Key_Escape;
    case VK_SPACE:
      return Qt::Key_Space;
    case VK_PRIOR:
      return Qt::Key_PageUp;
    case VK_NEXT:
      return Qt::Key_PageDown;
    case VK_END:
      return Qt::Key_End;
    case VK_HOME:
      return Qt::Key_Home;
    case VK_LEFT:
      return Qt::Key_Left;
    case VK_UP:
      return Qt::Key_Up;
    case VK_RIGHT:
      return Qt::Key_Right;
    case VK_DOWN:
      return Qt::Key_Down;
    case VK_INSERT:
      return Qt::Key_Insert;
    case VK_DELETE:
      return Qt::Key_Delete;
    case VK_OEM_4:
      return Qt::Key_BracketLeft;
    case VK_OEM_5:
      return Qt::Key_Backslash;
    case VK_OEM_6:
      return Qt::Key_BracketRight;
    default:
      return Qt::Key_unknown;
  }
}

// Builds the text the key event carries, which widgets use for typing, separately from the key
// code.
QString TextOf(win::WORD vk, unsigned shift) {
  // With Ctrl, X11 gives these keys the control character of their punctuation.
  if ((shift & (ssCtrl | ssAlt)) == ssCtrl && vk >= VK_OEM_4 && vk <= VK_OEM_6)
    return QString(QChar(0x1B + (vk - VK_OEM_4)));
  // Any other Ctrl or Alt combination carries no text, so the widget sees a shortcut rather than a
  // typed character.
  if (shift & (ssCtrl | ssAlt)) return QString();
  // Letters are lower case unless Shift is held: 'Q' alone gives "q" and with ssShift gives "Q".
  // Digits ignore Shift.
  if (vk >= 'A' && vk <= 'Z') return QString(QChar((shift & ssShift) ? vk : std::tolower(vk)));
  if (vk >= '0' && vk <= '9') return QString(QChar(vk));
  switch (vk) {
    case VK_BACK:
      return QStringLiteral("\b");
    case VK_TAB:
      return QStringLiteral("\t");
    case VK_RETURN:
      return QStringLiteral("\r");
    case VK_ESCAPE:
      return QStringLiteral("\x1b");
    case VK_SPACE:
      return QStringLiteral(" ");
    case VK_DELETE:
      return QStringLiteral("\x7f");  // as the X11 display gives it
    default:
      return QString();
  }
}

// Press and release both go through sendEvent, which delivers synchronously, so the widget has
// handled both when this returns.
void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

// A left-button event at a point of the control, to the child widget under it if any.
void SendMouse(TControl& control, QEvent::Type type, int x, int y, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QWidget* w = Target(control);
  QPoint local(x, y);
  // The event goes to the child under the point when there is one. The point is remapped into that
  // child's coordinates, and its global position is computed from there.
  QWidget* target = w->childAt(local);
  if (target == nullptr) target = w;
  const QPoint at = target->mapFrom(w, local);
  QMouseEvent e(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

}  // namespace

void ClickAt(TControl& control, int x, int y) {
  ButtonDownAt(control, x, y);
  ButtonUpAt(control, x, y);
}

void ButtonDownAt(TControl& control, int x, int y) {
  SendMouse(control, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
}

void DragTo(TControl& control, int x, int y) {
  SendMouse(control, QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton);
}

void ButtonUpAt(TControl& control, int x, int y) {
  SendMouse(control, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

// Check and radio boxes are clicked near their left edge at mid-height; any other control is
// clicked at its centre.
void Click(TControl& control) {
  QWidget* w = Target(control);
  if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
    ClickAt(control, 6, w->height() / 2);  // on the box itself
    return;
  }
  ClickAt(control, w->width() / 2, w->height() / 2);
}

void PressKey(TControl& control, win::WORD key, unsigned shift) {
  QWidget* w = Target(control);
  // Focus is set before the keys are sent, so the widget receives them as the focused widget.
  w->setFocus(Qt::OtherFocusReason);
  // Return with kKeypad becomes Key_Enter, the keypad's Enter; every other key goes through
  // QtKeyOf.
  const int qtKey = key == VK_RETURN && (shift & kKeypad) ? Qt::Key_Enter : QtKeyOf(key);
  SendKey(w, qtKey, Modifiers(shift), TextOf(key, shift));
}

void TypeText(TControl& control, const std::string& text) {
  QWidget* w = Target(control);
  w->setFocus(Qt::OtherFocusReason);
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    int key = 0;
    // Letters get Key_A onwards whatever their case, so 'a' and 'A' are both Key_A and the case
    // travels in the text. Digits get Key_0 onwards and a space gets Key_Space; any other byte is
    // sent with key 0 and only its text.
    if (std::isalpha(u))
      key = Qt::Key_A + (std::toupper(u) - 'A');
    else if (std::isdigit(u))
      key = Qt::Key_0 + (u - '0');
    else if (u == ' ')
      key = Qt::Key_Space;
    // Each byte becomes its own press and release pair.
    SendKey(w, key, Qt::NoModifier, detail::ToQString(std::string_view(&c, 1)));
  }
}

void PickItem(TComboBox& combo, int index) {
  auto* w = static_cast<QComboBox*>(Target(combo));
  // The popup is opened and the chosen row made current. Return on the view then commits the item
  // through the combo box's own handling, as a user's choice would.
  w->showPopup();
  QAbstractItemView* view = w->view();
  view->setCurrentIndex(w->model()->index(index, w->modelColumn(), w->rootModelIndex()));
  SendKey(view, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  // If Return left the list open, it is closed here so no popup stays on screen.
  if (view->isVisible()) w->hidePopup();
}

// With an Application, its ProcessMessages serves Qt's events and the platform's queues; without
// one, only Qt's events are processed.
void ProcessMessages() {
  if (Application != nullptr)
    Application->ProcessMessages();
  else
    QApplication::processEvents();
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // On timeout, done is asked one last time, so a condition met during the last wait still
    // counts as success.
    if (clock.elapsed() >= timeoutMs) return done();
    QEventLoop loop;
    // A nested event loop runs about 5 ms at a time, so events, timers and posted work can
    // progress between checks.
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

}  // namespace vcl::input
