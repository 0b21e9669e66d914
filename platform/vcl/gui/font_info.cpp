// The family Qt actually draws a control's text in, and the room a control leaves its texts.
#include "platform/vcl/gui/font_info.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>

#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

using detail::WidgetOf;

std::string ShownFontFamily(const TControl& control) {
  QWidget* widget = detail::WidgetOf(&control);
  if (widget == nullptr) return {};
  return QFontInfo(widget->font()).family().toStdString();
}

namespace {

// Across, the text's advance (where the next text would start); up and down, its ink (a face's
// line height also holds room for marks that a text may not have).
TextRoom Need(const QWidget& w, const QString& text, const QRect& room) {
  const QFontMetrics fm(w.font());
  const int ink = text.isEmpty() ? 0 : fm.tightBoundingRect(text).height();
  return TextRoom{fm.horizontalAdvance(text), ink, room.width(), room.height()};
}

// A button's text as the style lays it out: a check or radio box beside its indicator, a push
// button inside its bevel.
QRect ButtonContents(const QAbstractButton& b) {
  QStyleOptionButton opt;
  opt.initFrom(&b);
  opt.text = b.text();
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(&b) != nullptr) element = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&b) != nullptr) element = QStyle::SE_RadioButtonContents;
  if (auto* push = qobject_cast<const QPushButton*>(&b); push != nullptr && push->autoDefault())
    opt.features |= QStyleOptionButton::AutoDefaultButton;
  return b.style()->subElementRect(element, &opt, &b);
}

}  // namespace

TextRoom CaptionRoom(const TControl& control) {
  QWidget* w = WidgetOf(&control);
  if (w == nullptr) return {};
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return Need(*b, b->text(), ButtonContents(*b));
  if (dynamic_cast<const TLabel*>(&control) != nullptr) {
    const std::string text = control.Text();
    QString shown = detail::ToQString(text);
    shown.remove(QLatin1Char('&'));
    return Need(*w, shown, w->contentsRect());
  }
  if (dynamic_cast<const TGroupBox*>(&control) != nullptr) {
    // The caption starts 8 pixels in and must end before the frame's right corner does.
    QString shown = detail::ToQString(control.Text());
    shown.remove(QLatin1Char('&'));
    return Need(*w, shown, QRect(8, 0, std::max(0, w->width() - 8 - 8), w->height()));
  }
  return {};
}

TextRoom PanelRoom(const TStatusBar& bar, int index, const std::string& text) {
  QWidget* w = WidgetOf(&bar);
  if (w == nullptr) return {};
  const TRect r = bar.PanelTextRect(index);
  return Need(*w, detail::ToQString(text), QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

TextRoom ItemRoom(const TComboBox& box, const std::string& item) {
  auto* w = qobject_cast<QComboBox*>(WidgetOf(&box));
  if (w == nullptr) return {};
  QStyleOptionComboBox opt;
  opt.initFrom(w);
  opt.editable = w->isEditable();
  opt.currentText = detail::ToQString(item);
  const QRect field = w->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, w);
  return Need(*w, opt.currentText, field);
}

TextRoom TabsRoom(const TPageControl& pages) {
  auto* w = qobject_cast<QTabWidget*>(WidgetOf(&pages));
  if (w == nullptr) return {};
  QTabBar* bar = w->tabBar();
  const QSize need = bar->sizeHint();  // every tab as wide as its caption asks
  return TextRoom{need.width(), need.height(), w->width(), w->height()};
}

}  // namespace vcl
