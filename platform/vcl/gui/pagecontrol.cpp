// Page control and tab sheets.
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/control_access_qt.h"

namespace vcl {

using detail::WidgetOf;

namespace {

// A page, sized by its tab widget; its size is passed back so that aligned children follow.
class SheetWidget : public QWidget {
 protected:
  // The tab widget sets a page's size. After Qt's own handling, the new size goes to the owning
  // control through UserResized, so the control's bounds and its aligned children follow. Guarded
  // keeps any exception from leaving Qt's event loop.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (TControl* c = detail::ControlOf(this))
      detail::Guarded([&] { detail::ControlAccess::UserResized(*c, e->size().width(), e->size().height()); });
  }
};

// The cast holds only for a TPageControl, whose constructor installs a QTabWidget as the native
// widget.
QTabWidget* Tabs(const TControl* c) { return static_cast<QTabWidget*>(WidgetOf(c)); }

}  // namespace

// ---- TTabSheet ---------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  // The widget is a SheetWidget rather than a plain QWidget so that sizes set by the tab widget
  // reach the control.
  Native()->widget = new SheetWidget();
  WidgetCreated();
}

// A sheet whose parent is any other kind of control reports nullptr here, as if it had no page
// control.
TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }
void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

// The index is the sheet's position in sheets_, which keeps insertion order and includes sheets
// whose tab is hidden. It is -1 outside a page control.
int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  if (pc == nullptr) return -1;
  auto it = std::find(pc->sheets_.begin(), pc->sheets_.end(), this);
  return static_cast<int>(it - pc->sheets_.begin());
}

// The flag is stored even without a page control, because ChildInserted reads TabVisible() when
// the sheet is added later. With a page control, the tab is updated at once.
void TTabSheet::SetTabVisible(bool value) {
  tabVisible_ = value;
  if (TPageControl* pc = PageControl()) pc->SheetVisibilityChanged(this);
}

// Forwards a caption change so the tab text follows it.
void TTabSheet::TextChanged() {
  if (TPageControl* pc = PageControl()) pc->SheetCaptionChanged(this);
}

// Applying the stored bounds inside a page control would fight the tab widget, whose resizes come
// back through SheetWidget. AlignControls runs in both cases so that children are laid out again.
void TTabSheet::BoundsChanged() {
  // Inside a page control the tab widget places the page.
  if (PageControl() == nullptr) ApplyGeometry();
  AlignControls();
}

// ---- TPageControl ------------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  auto* w = new QTabWidget();
  w->setDocumentMode(false);
  // When the tabs do not fit, they scroll with arrow buttons instead of squeezing.
  w->setUsesScrollButtons(true);
  Native()->widget = w;
  SetTabStop(true);
  SetBounds(0, 0, 289, 193);
  WidgetCreated();
  // changing_ is set around every change the code makes itself, so only the user switching tabs
  // raises OnChange.
  QObject::connect(w, &QTabWidget::currentChanged, [this](int) {
    if (changing_) return;
    detail::Guarded([this] {
      if (OnChange) OnChange(this);
    });
  });
}

int TPageControl::PageCount() const { return static_cast<int>(sheets_.size()); }

// Out-of-range indexes give nullptr, so SetActivePageIndex(-1) or an index past the end does
// nothing.
TTabSheet* TPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return sheets_[static_cast<std::size_t>(index)];
}

TTabSheet* TPageControl::ActivePage() const { return Pages(ActivePageIndex()); }

// Looks up the current widget among the sheets. An empty control has no current widget and gives
// -1.
int TPageControl::ActivePageIndex() const {
  QWidget* current = Tabs(this)->currentWidget();
  for (std::size_t i = 0; i < sheets_.size(); ++i)
    if (WidgetOf(sheets_[i]) == current) return static_cast<int>(i);
  return -1;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A null page, or a sheet of another page control, is ignored.
  if (page == nullptr || page->PageControl() != this) return;
  changing_ = true;
  Tabs(this)->setCurrentWidget(WidgetOf(page));
  changing_ = false;
}

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

void TPageControl::ChildInserted(TControl* child) {
  auto* sheet = dynamic_cast<TTabSheet*>(child);
  // Controls that are not sheets take the ordinary child path.
  if (sheet == nullptr) return TWinControl::ChildInserted(child);
  sheets_.push_back(sheet);
  // Adding the first tab makes it current, and changing_ keeps that from raising OnChange.
  changing_ = true;
  const int index = Tabs(this)->addTab(WidgetOf(sheet), detail::ToQString(sheet->Caption()));
  // The tab takes the visibility the sheet already had, which may have been set before it was
  // attached.
  Tabs(this)->setTabVisible(index, sheet->TabVisible());
  changing_ = false;
}

void TPageControl::ChildRemoved(TControl* child) {
  auto* sheet = dynamic_cast<TTabSheet*>(child);
  if (sheet == nullptr) return TWinControl::ChildRemoved(child);
  // Removing the current tab moves Qt to another tab, and changing_ keeps that from raising
  // OnChange.
  changing_ = true;
  const int index = Tabs(this)->indexOf(WidgetOf(sheet));
  if (index >= 0) Tabs(this)->removeTab(index);
  changing_ = false;
  // Every copy of the sheet is erased from sheets_ before the base class handles the removal.
  sheets_.erase(std::remove(sheets_.begin(), sheets_.end(), sheet), sheets_.end());
  TWinControl::ChildRemoved(child);
}

void TPageControl::SheetCaptionChanged(TTabSheet* sheet) {
  // indexOf gives -1 for a widget that is not a tab, and that case is ignored.
  const int index = Tabs(this)->indexOf(WidgetOf(sheet));
  if (index >= 0) Tabs(this)->setTabText(index, detail::ToQString(sheet->Caption()));
}

void TPageControl::SheetVisibilityChanged(TTabSheet* sheet) {
  const int index = Tabs(this)->indexOf(WidgetOf(sheet));
  if (index >= 0) Tabs(this)->setTabVisible(index, sheet->TabVisible());
}

}  // namespace vcl
