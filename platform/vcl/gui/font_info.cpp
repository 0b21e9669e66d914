// The family Qt actually draws a control's text in.
#include "platform/vcl/gui/font_info.h"

#include <QFontInfo>

#include "platform/vcl/gui/control_access_qt.h"

namespace vcl {

std::string ShownFontFamily(const TControl& control) {
  QWidget* widget = detail::WidgetOf(&control);
  if (widget == nullptr) return {};
  return QFontInfo(widget->font()).family().toStdString();
}

}  // namespace vcl
