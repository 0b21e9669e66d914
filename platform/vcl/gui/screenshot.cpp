// Saves a picture of a window to PNG, for tests and documentation.
#include "platform/vcl/gui/screenshot.h"

#include <QApplication>
#include <QRegion>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/dialog_service_qt.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/graphics.h"

namespace vcl {

// Posted events are delivered and processed first, so pending layout, resize and caption changes
// are in place before drawing. Only a TForm passes its caption, which SaveWidgetPng uses for the
// window frame. Other controls pass nullptr.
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
  // A control with no widget gives an empty picture.
  if (w == nullptr) return picture.Assign(nullptr);
  // grab() draws the widget with its children. Converting to RGB32 gives the bitmap a fixed pixel
  // format to read.
  const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  picture.SetSize(shown.width(), shown.height());
  picture.Canvas().Surface().image = shown;
}

void ShownParts(TControl& control, const std::vector<TRect>& parts, TColor background, TBitmap& picture) {
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  QWidget* w = detail::WidgetOf(&control);
  if (w == nullptr) return picture.Assign(nullptr);
  QImage shown(w->size(), QImage::Format_RGB32);
  shown.fill(detail::ToQColor(background));
  QRegion region;
  // Example: parts (10,10,20,20) and (50,5,60,15) have bounding box top-left (10,5), so that
  // offset puts each part back at its own control coordinates. Pixels outside the parts keep the
  // background colour.
  for (const TRect& r : parts) region += QRect(r.Left, r.Top, r.Width(), r.Height());
  // render() puts the region's bounding box at the offset given.
  w->render(&shown, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
  picture.SetSize(shown.width(), shown.height());
  picture.Canvas().Surface().image = shown;
}

}  // namespace vcl
