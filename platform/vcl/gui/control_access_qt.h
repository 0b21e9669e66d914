// Private to the GUI backend: how widgets reach the protected side of controls, and the widget
// that shows a canvas.
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/vcl/gui/controls.h"
#include "platform/vcl/gui/qt_bridge.h"

class QKeyEvent;

namespace vcl::detail {

// The widget of a control.
inline QWidget* WidgetOf(const TControl* control) {
  return control != nullptr && control->Native() != nullptr ? control->Native()->widget.data() : nullptr;
}

class ControlAccess {
 public:
  static void MouseDown(TControl& c, TMouseButton b, TShiftState s, int x, int y) { c.MouseDown(b, s, x, y); }
  static void MouseUp(TControl& c, TMouseButton b, TShiftState s, int x, int y) { c.MouseUp(b, s, x, y); }
  static void MouseMove(TControl& c, TShiftState s, int x, int y) { c.MouseMove(s, x, y); }
  static void DblClick(TControl& c) { c.DblClick(); }
  static void DoEnter(TWinControl& c) { c.DoEnter(); }
  static void DoExit(TWinControl& c) { c.DoExit(); }
  static void KeyDown(TCustomControl& c, win::WORD& k, TShiftState s) { c.KeyDown(k, s); }
  static void KeyPress(TCustomControl& c, char& k) { c.KeyPress(k); }
  static void KeyUp(TCustomControl& c, win::WORD& k, TShiftState s) { c.KeyUp(k, s); }
  static void Paint(TCustomControl& c) { c.Paint(); }
  static WindowHost* Window(TCustomControl& c) { return c.window_.get(); }
  static CanvasHost& Host(TCustomControl& c) { return *c.host_; }
  static void UserResized(TControl& c, int w, int h);
  static bool ClicksFromMouse(const TControl& c) { return c.clicksFromMouse_; }
};

// The backing image of a graphic or custom control, its canvas and whether it must be painted
// again. `paint` runs the control's Paint.
class CanvasHost {
 public:
  // A transparent host starts each image see-through (graphic controls paint only what they
  // draw); an opaque one starts it in the parent's colour.
  CanvasHost(TControl& control, std::function<void()> paint, bool transparent);
  TCanvas& Canvas() { return *canvas_; }
  Surface& Image() { return *surface_; }
  // Paints now when showing; else remembers that a paint is due.
  void Repaint();
  void Invalidate();
  // The widget needs a picture: paints first when one is due.
  void PaintIfDirty();
  void Resized();

 private:
  void PaintNow();
  TControl& control_;
  std::function<void()> paint_;
  bool transparent_;
  std::shared_ptr<Surface> surface_;
  std::unique_ptr<TCanvas> canvas_;
  bool dirty_ = true;
};

// Shows a CanvasHost's image; passes keys to a custom control.
class CanvasWidget : public QWidget {
 public:
  explicit CanvasWidget(CanvasHost& host) : host_(host) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  CanvasHost& host_;
};

// The character message a key event makes (WM_CHAR's byte), or -1: Enter 0x0D, Backspace 0x08,
// Ctrl+Backspace 0x7F, Tab 0x09, Escape 0x1B, Ctrl+A..Ctrl+Z 0x01..0x1A, none for Delete, else the
// typed character in the code page (none when it has no byte there; a control character only with
// Ctrl, as Ctrl+[ makes ESC).
int CharOfKey(const QKeyEvent& event);

// Virtual key and shift state of a Qt key event (0 when it has none).
win::WORD VirtualKeyOf(const QKeyEvent& event);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

}  // namespace vcl::detail
