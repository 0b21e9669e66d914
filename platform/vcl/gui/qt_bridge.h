// Private to the GUI backend (includes Qt): conversions between our types and Qt's, the backing
// surface of canvases, the native side of controls, and the guard that keeps exceptions out of
// Qt's event loop.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "platform/vcl/gui/graphics.h"

namespace vcl {
class TControl;
}

namespace vcl::detail {

// The image a canvas draws into. `changed` tells the widget that shows it to update the screen.
struct Surface {
  QImage image;
  std::function<void()> changed;
  void Changed() {
    if (changed) changed();
  }
};

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
QRgb ToQRgb(TColor color);

// Bytes in the code page <-> Qt text.
QString ToQString(std::string_view ansi);
std::string FromQString(const QString& text);

// The Qt font for one of ours: face mapped (fixed faces to DejaVu Sans Mono, UI faces to DejaVu
// Sans Condensed fully hinted, Thai faces and the Thai character set to a Thai face), pixel size
// from Height.
QFont ToQFont(const TFont& font);
int FontPixelSize(const TFont& font);

// The background of a text-entry widget (an edit, a combo box).
void SetEntryColor(QWidget* widget, TColor color);

// Brings a top-level window to the front (where the window system can).
void RaiseWindow(QWidget* window);

// Runs fn; an exception escaping it goes to the application's exception handler (the error box),
// because Qt lets no exception cross its event loop.
void Guarded(const std::function<void()>& fn);

// The native side of a control: its widget (deleted with the control, or earlier with its parent
// widget, hence the guarded pointer).
struct Native {
  QPointer<QWidget> widget;
  QPointer<QWidget> client;  // where children go, when not the widget itself
};

// The control a widget stands for (walking up from a child widget such as a combo box's editor).
TControl* ControlOf(const QWidget* widget);
void SetControlOf(QWidget* widget, TControl* control);

}  // namespace vcl::detail
