// Saves a picture of a window to PNG, for tests and documentation.
#include "platform/vcl/gui/screenshot.h"

#include <QApplication>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/dialog_service_qt.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/graphics.h"

namespace vcl {

bool SaveScreenshot(TControl& control, const std::string& path) {
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  control.Repaint();
  QWidget* w = detail::WidgetOf(&control);
  if (auto* form = dynamic_cast<TForm*>(&control)) {
    const std::string caption = form->Caption();
    return detail::SaveWidgetPng(w, path, &caption);
  }
  return detail::SaveWidgetPng(w, path, nullptr);
}

void ShownPicture(TControl& control, TBitmap& picture) {
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  control.Repaint();
  QWidget* w = detail::WidgetOf(&control);
  if (w == nullptr) return picture.Assign(nullptr);
  const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  picture.SetSize(shown.width(), shown.height());
  picture.Canvas().Surface().image = shown;
}

}  // namespace vcl
