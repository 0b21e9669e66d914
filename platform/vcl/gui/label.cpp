// Labels and group boxes.
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

using detail::WidgetOf;

namespace {

// '&' marks an accelerator and is not shown; "&&" shows one '&'.
QString WithoutAccelerators(const std::string& text) {
  // Each byte is copied except '&': a lone '&' is dropped, and "&&" yields one '&' with the second
  // skipped, so "Save && &Exit" becomes "Save & Exit". A trailing '&' is dropped too.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return detail::ToQString(out);
}

// The platform's group box: an etched frame from half the caption's height down, the caption at
// x = 8 over the frame's top line.
class GroupFrame : public QWidget {
 public:
  // Only stores the caption and schedules a repaint; the caption is measured in paintEvent.
  void SetTitle(const QString& title) {
    title_ = title;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    // The frame starts half a text line down so the caption sits centred on its top line; with a
    // 13-pixel font, top is 6.
    const int top = fm.height() / 2;
    const QColor shadow = detail::ToQColor(clBtnShadow), light = detail::ToQColor(clBtnHighlight);
    // The shadow rectangle stops one pixel short of the right and bottom edges. The highlight
    // lines drawn one pixel inside it, and along the outer bottom and right, give the etched look.
    p.setPen(shadow);
    p.drawRect(0, top, width() - 2, height() - top - 2);
    p.setPen(light);
    p.drawLine(1, top + 1, width() - 3, top + 1);
    p.drawLine(1, top + 1, 1, height() - 3);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, top, width() - 1, height() - 1);
    // A blinking cursor in a child repaints a corner of the group many times a second: the caption's
    // text is measured and drawn only when the update reaches its row.
    if (title_.isEmpty() || !event->region().intersects(QRect(0, 0, width(), fm.height()))) return;
    // The caption box starts at x = 8 and is as wide as the text. Filling it with the window
    // colour erases the frame line under the text.
    const QRect text(8, 0, fm.horizontalAdvance(title_), fm.height());
    p.fillRect(text, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title_);
  }

 private:
  QString title_;
};

}  // namespace

// The QLabel uses plain text so markup in Text is shown literally. The widget is set before
// WidgetCreated, and ApplyLook comes last because it returns early while WidgetOf gives no widget.
TLabel::TLabel(TComponent* owner) : TControl(owner) {
  clicksFromMouse_ = true;
  SetParentColor(true);
  auto* w = new QLabel();
  w->setTextFormat(Qt::PlainText);
  w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  Native()->widget = w;
  SetBounds(0, 0, 65, 13);
  WidgetCreated();
  ApplyLook();
}

void TLabel::ApplyLook() {
  auto* w = static_cast<QLabel*>(WidgetOf(this));
  if (w == nullptr) return;
  Qt::Alignment a = alignment_ == taRightJustify ? Qt::AlignRight
                    : alignment_ == taCenter     ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
  // Horizontal: taRightJustify maps to right, taCenter to centred, anything else to left.
  // Vertical: tlCenter maps to centred, tlBottom to bottom, anything else to top.
  a |= layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  w->setAlignment(a);
  w->setWordWrap(wordWrap_);
  w->setText(showAccelChar_ ? WithoutAccelerators(Text()) : detail::ToQString(Text()));
  // The label paints its own background only when it is neither transparent nor using its parent's
  // colour; otherwise the parent shows through.
  w->setAutoFillBackground(!transparent_ && !ParentColor());
  // Zero margins and indent put the text at the widget's edge, so AdjustBounds' measured width
  // matches what is drawn.
  w->setContentsMargins(0, 0, 0, 0);
  w->setIndent(0);
}

void TLabel::AdjustBounds() {
  // A wrapping label keeps the size it was given. While loading nothing is measured; Loaded calls
  // this once the final text and font are in place.
  if (!autoSize_ || wordWrap_ || HasState(csLoading)) return;
  auto* w = static_cast<QLabel*>(WidgetOf(this));
  if (w == nullptr) return;
  const QFontMetrics fm(w->font());
  // The text is read back from the widget so the measured width is that of the shown text, after
  // any accelerator stripping.
  const QString shown = w->text();
  const int width = ClampCoordinate(fm.horizontalAdvance(shown.isEmpty() ? QString() : shown));
  const int height = fm.height();
  std::int64_t left = Left();
  // A right-justified label keeps its right edge: Left 100, Width 50 and a new width of 30 give
  // left 120. The sum is formed in 64 bits, then clamped.
  if (alignment_ == taRightJustify) left += Width() - width;
  SetBounds(ClampCoordinate(left), Top(), width, height);
}

void TLabel::Loaded() {
  TControl::Loaded();
  AdjustBounds();
}

void TLabel::TextChanged() {
  // ApplyLook puts the new text into the widget before AdjustBounds measures it.
  ApplyLook();
  AdjustBounds();
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  AdjustBounds();
}

void TLabel::ColorChanged() {
  if (QWidget* w = WidgetOf(this)) {
    QPalette pal = w->palette();
    // The colour lands in the palette's Window role. It is only painted when ApplyLook, called
    // next, turns auto-fill on.
    pal.setColor(QPalette::Window, detail::ToQColor(Color()));
    w->setPalette(pal);
  }
  ApplyLook();
}

void TLabel::SetAutoSize(bool value) {
  autoSize_ = value;
  AdjustBounds();
}
void TLabel::SetAlignment(TAlignment value) {
  alignment_ = value;
  ApplyLook();
}
void TLabel::SetLayout(TTextLayout value) {
  layout_ = value;
  ApplyLook();
}
void TLabel::SetWordWrap(bool value) {
  wordWrap_ = value;
  ApplyLook();
  AdjustBounds();
}
void TLabel::SetTransparent(bool value) {
  transparent_ = value;
  ApplyLook();
}
void TLabel::SetShowAccelChar(bool value) {
  showAccelChar_ = value;
  ApplyLook();
  AdjustBounds();
}

// ---- TGroupBox ---------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  SetParentColor(true);
  Native()->widget = new GroupFrame();
  SetBounds(0, 0, 185, 105);
  WidgetCreated();
}

void TGroupBox::TextChanged() {
  // Accelerator marks are always stripped from a group caption; unlike labels, there is no switch
  // for this.
  if (auto* w = static_cast<GroupFrame*>(WidgetOf(this))) w->SetTitle(WithoutAccelerators(Text()));
}

TRect TGroupBox::AlignRect() const {
  // 13 pixels is used when there is no widget to measure.
  int textHeight = 13;
  if (QWidget* w = WidgetOf(this)) textHeight = QFontMetrics(w->font()).height();
  TRect r = ClientRect();
  // The caption's height is reserved at the top and 2 pixels on every side. A client rectangle of
  // (0, 0, 185, 105) with a 13-pixel font gives (2, 15, 183, 103).
  r.Top += textHeight;
  r.Left += 2;
  r.Top += 2;
  r.Right -= 2;
  r.Bottom -= 2;
  return r;
}

}  // namespace vcl
