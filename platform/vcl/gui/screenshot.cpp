// Saves a picture of a window to PNG, for tests and documentation.
#include "platform/vcl/gui/screenshot.h"

#include <QApplication>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/dialog_service_qt.h"
#include "platform/vcl/gui/forms.h"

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

}  // namespace vcl
