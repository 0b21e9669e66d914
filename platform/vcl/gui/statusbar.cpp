// The status bar and its panels.
#include <QPainter>
#include <algorithm>

#include "platform/vcl/gui/comctrls.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/forms.h"

namespace vcl {

using detail::WidgetOf;

namespace {

// The field of panel `index` (-1: the simple panel), bevel included.
QRect FieldOf(const TStatusBar& bar, int index) {
  // Each field runs from y 2 down to y Height()-2; the simple panel takes the bar's whole width
  // less one pixel.
  const int top = 2, bottom = bar.Height() - 1;
  if (index < 0) return QRect(0, top, bar.Width() - 1, bottom - top);
  int x = 0;
  // The loop has no end test and stops only on reaching `index`, so the index must lie in
  // 0..Count()-1; PanelTextRect checks this and paintEvent loops only below Count().
  for (int i = 0;; ++i) {
    const TStatusPanel& panel = bar.Panels()[i];
    const bool last = i == bar.Panels().Count() - 1;
    // The last panel reaches to the bar's right end, so its text is not cut at its stored width.
    const int w = last ? std::max(panel.Width(), bar.Width() - x) : panel.Width();
    // Two pixels come off the width to leave a gap before the next panel. Example on a 200-wide
    // bar with widths 50 and 80: panel 0 is at x 0 with width 48; panel 1 is last, so w = max(80,
    // 150) = 150, at x 50 with width 148.
    if (i == index) return QRect(x, top, w - 2, bottom - top);
    // The sum is formed in 64 bits before ClampCoordinate, so large stored widths cannot overflow
    // int.
    x = ClampCoordinate(std::int64_t{x} + w);
  }
}

// Where a field's text is drawn, and clipped.
QRect InnerOf(const QRect& field) { return field.adjusted(2, 1, -2, -1); }

// Draws the panels as sunken (or raised) fields with their texts, clipped to the panel.
class StatusWidget : public QWidget {
 public:
  explicit StatusWidget(TStatusBar& bar) : bar_(bar) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), detail::ToQColor(bar_.Color()));
    p.setFont(font());
    const QColor shadow = detail::ToQColor(clBtnShadow), light = detail::ToQColor(clBtnHighlight);
    const QColor text = detail::ToQColor(bar_.Font().Color());
    // pbLowered puts the shadow colour on the top and left edges and the highlight on the bottom
    // and right, so the field looks sunken; any other bevel but pbNone swaps them and looks
    // raised.
    auto field = [&](QRect r, TStatusPanelBevel bevel, TAlignment align, const std::string& caption) {
      if (bevel != pbNone) {
        const QColor& tl = bevel == pbLowered ? shadow : light;
        const QColor& br = bevel == pbLowered ? light : shadow;
        p.setPen(tl);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(br);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
      }
      const QRect inner = InnerOf(r);
      // save and restore keep this panel's clip and pen from reaching the next field and the size
      // grip.
      p.save();
      p.setClipRect(inner);
      p.setPen(text);
      const Qt::Alignment h = align == taRightJustify ? Qt::AlignRight
                              : align == taCenter     ? Qt::AlignHCenter
                                                      : Qt::AlignLeft;
      p.drawText(inner, static_cast<int>(h | Qt::AlignVCenter), detail::ToQString(caption));
      p.restore();
    };
    // In simple mode one lowered, left-justified field with SimpleText replaces every panel.
    if (bar_.SimplePanel()) {
      field(FieldOf(bar_, -1), pbLowered, taLeftJustify, bar_.SimpleText());
    } else {
      for (int i = 0; i < bar_.Panels().Count(); ++i) {
        const TStatusPanel& panel = bar_.Panels()[i];
        field(FieldOf(bar_, i), panel.Bevel(), panel.Alignment(), panel.Text());
      }
    }
    TForm* form = bar_.ParentForm();
    // The grip is drawn only when the bar is a direct child of a sizeable form.
    if (bar_.SizeGrip && form != nullptr && bar_.Parent() == form && form->BorderStyle() == bsSizeable) {
      for (int i = 0; i < 3; ++i) {
        // d is 3, 7 and 11: three diagonals ending at the bottom-right corner, each a highlight
        // line with two shadow lines just inside it.
        const int d = 4 * i + 3;
        p.setPen(light);
        p.drawLine(width() - d - 1, height() - 1, width() - 1, height() - d - 1);
        p.setPen(shadow);
        p.drawLine(width() - d, height() - 1, width() - 1, height() - d);
        p.drawLine(width() - d + 1, height() - 1, width() - 1, height() - d + 1);
      }
    }
  }

 private:
  TStatusBar& bar_;
};

}  // namespace

TRect TStatusBar::PanelTextRect(int index) const {
  // Items raises for an index out of range before FieldOf can run past the panels; in simple mode
  // the index is ignored.
  if (!simplePanel_) (void)panels_->Items(index);  // an index out of range raises
  const QRect r = InnerOf(FieldOf(*this, simplePanel_ ? -1 : index));
  // QRect's right and bottom are the last pixels inside, so +1 gives the edges one past them.
  return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

void TStatusPanel::SetText(const std::string& text) {
  // Equal text skips the repaint; the other setters always repaint.
  if (text == text_) return;
  text_ = text;
  owner_.PanelsChanged();
}
void TStatusPanel::SetWidth(int width) {
  width_ = ClampCoordinate(width);
  owner_.PanelsChanged();
}
void TStatusPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  owner_.PanelsChanged();
}
void TStatusPanel::SetBevel(TStatusPanelBevel b) {
  bevel_ = b;
  owner_.PanelsChanged();
}

TStatusPanel& TStatusPanels::Items(int index) const {
  if (index < 0 || index >= Count())
    throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
  return *panels_[static_cast<std::size_t>(index)];
}

TStatusPanel& TStatusPanels::Add() {
  // Each panel keeps its owning bar so that its setters can repaint it.
  panels_.push_back(std::make_unique<TStatusPanel>(owner_));
  owner_.PanelsChanged();
  return *panels_.back();
}

void TStatusPanels::Clear() {
  panels_.clear();
  owner_.PanelsChanged();
}

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), panels_(std::make_unique<TStatusPanels>(*this)) {
  // The widget must exist before SetBounds and WidgetCreated act on it.
  Native()->widget = new StatusWidget(*this);
  SetBounds(0, 0, 200, 19);
  WidgetCreated();
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool value) {
  simplePanel_ = value;
  PanelsChanged();
}

void TStatusBar::SetSimpleText(const std::string& text) {
  simpleText_ = text;
  PanelsChanged();
}

// Fields are worked out from the stored widths at paint time, so a repaint is all that any change
// needs.
void TStatusBar::PanelsChanged() { Invalidate(); }

}  // namespace vcl
