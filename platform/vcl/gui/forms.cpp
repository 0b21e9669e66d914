// TForm and the application object on Qt's event loop; Enter and Escape on dialog buttons.
#include "platform/vcl/gui/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/dialog_service_qt.h"

namespace vcl {

using detail::WidgetOf;

// A friend of TForm that lets the window class in the unnamed namespace call the private
// CloseRequested, without making FormWidget a friend.
class FormWidgetAccess {
 public:
  static void CloseRequested(TForm& f) { f.CloseRequested(); }
};

namespace {

// The top-level window of a form: the close box asks the form; a user's resize reaches it.
class FormWidget : public QWidget {
 public:
  // The widget has no parent and the Qt::Window flag, so it is a top-level window from the start.
  // It keeps a reference to the form, so the form must outlive its widget.
  explicit FormWidget(TForm& form) : QWidget(nullptr, Qt::Window), form_(form) {}

 protected:
  // The event is ignored, so Qt never closes the window on its own. The form's Close decides
  // whether to hide it, end a modal loop with mrCancel or end the program, and Guarded shows any
  // error from the handlers instead of letting it reach Qt's event dispatch.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    detail::Guarded([this] { FormWidgetAccess::CloseRequested(form_); });
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // Qt reports the client size, so the frame is added back before the form hears it. For
    // example, a sizeable form whose widget becomes 400x300 gets 408x327.
    detail::Guarded([&] {
      detail::ControlAccess::UserResized(form_, e->size().width() + form_.NonClientWidth(),
                                         e->size().height() + form_.NonClientHeight());
    });
  }

 private:
  TForm& form_;
};

// Depth first, in child order, the first visible and enabled button that `pick` accepts.
TButton* FindButton(const TWinControl& parent, bool (*pick)(const TButton&)) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    // A hidden or disabled container is skipped with its whole subtree.
    if (!c->Visible() || !c->Enabled()) continue;
    // A button that `pick` rejects is still searched into when it is also a container.
    if (auto* b = dynamic_cast<TButton*>(c); b != nullptr && pick(*b)) return b;
    if (auto* wc = dynamic_cast<TWinControl*>(c))
      if (TButton* found = FindButton(*wc, pick)) return found;
  }
  return nullptr;
}

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  // The widget must exist before SetBounds and WidgetCreated. The default client area is 320x240,
  // which makes a default sizeable form 328x267 outside.
  Native()->widget = new FormWidget(*this);
  SetParentFont(false);
  SetBounds(0, 0, 320 + NonClientWidth(), 240 + NonClientHeight());
  WidgetCreated();
  ApplyWindowFlags();
  SetVisible(false);
}

TForm::~TForm() {
  DestroyContents();
  // The application's main-form pointer is cleared so that it does not point at a destroyed form.
  if (Application != nullptr && Application->mainForm_ == this) Application->mainForm_ = nullptr;
}

void TForm::DestroyContents() {
  // The flag makes the second call, from ~TForm after a derived destructor has already called
  // this, do nothing.
  if (contentsDestroyed_) return;
  contentsDestroyed_ = true;
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    // An exception from OnDestroy is rethrown inside Guarded so it is shown, and the windows and
    // components are still torn down.
    detail::Guarded([e = std::current_exception()] { std::rethrow_exception(e); });
  }
  try {
    DestroyWindowTree();
    // Controls go first, newest first. The `i < ComponentCount()` check is there because one
    // delete can take more than one entry off the list.
    for (int i = ComponentCount() - 1; i >= 0; --i) {
      if (i < ComponentCount() && dynamic_cast<TControl*>(Components(i)) != nullptr) delete Components(i);
    }
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  } catch (...) {
    detail::Guarded([e = std::current_exception()] { std::rethrow_exception(e); });
  }
}

void TForm::DestroyWindowTree() {
  std::vector<TWinControl*> order{this};
  // The list grows while it is walked, so it is read by index rather than by iterator, which
  // push_back would invalidate. The result is breadth-first, with parents before their children.
  for (std::size_t i = 0; i < order.size(); ++i) {
    TWinControl* p = order[i];
    for (int k = 0; k < p->ControlCount(); ++k)
      if (auto* wc = dynamic_cast<TWinControl*>(p->Controls(k))) order.push_back(wc);
  }
  for (TWinControl* wc : order) {
    // Each window is destroyed under its own try, so one failure does not leave the rest standing.
    try {
      wc->DestroyWnd();
    } catch (...) {
      detail::Guarded([e = std::current_exception()] { std::rethrow_exception(e); });
    }
  }
  if (QWidget* w = WidgetOf(this)) w->hide();
}

// The frame's width over both sides: 4 pixels a side for sizeable frames and 3 for the others.
int TForm::NonClientWidth() const {
  switch (borderStyle_) {
    case bsNone:
      return 0;
    case bsSizeable:
    case bsSizeToolWin:
      return 8;
    default:
      return 6;
  }
}

int TForm::NonClientHeight() const {
  if (borderStyle_ == bsNone) return 0;
  // The caption plus the bottom and top frame. This gives bsSizeable 27, bsSingle and bsDialog 25,
  // bsToolWindow 22 and bsSizeToolWin 24.
  const int caption = borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin ? 16 : 19;
  return caption + NonClientWidth();
}

int TForm::ClientWidth() const { return std::max(0, Width() - NonClientWidth()); }
int TForm::ClientHeight() const { return std::max(0, Height() - NonClientHeight()); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  // The client size is read before the style changes, so the inside stays the same. For example, a
  // sizeable form of 328x267 (client 320x240) becomes 326x265 as bsDialog.
  const int cw = ClientWidth(), ch = ClientHeight();
  borderStyle_ = style;
  ApplyWindowFlags();
  SetBounds(Left(), Top(), cw + NonClientWidth(), ch + NonClientHeight());
  BoundsChanged();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  Qt::WindowFlags flags = Qt::Window;
  if (borderStyle_ == bsDialog) flags = Qt::Dialog;
  // The base type is chosen first, and the hints below are added to it.
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) flags = Qt::Tool;
  if (borderStyle_ == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Only bsSizeable and bsSingle get minimize and maximize buttons, so dialogs and tool windows
    // never do.
    const bool plain = borderStyle_ == bsSizeable || borderStyle_ == bsSingle;
    if (plain && (borderIcons_ & biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (plain && (borderIcons_ & biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
  }
  const bool wasVisible = w->isVisible();
  // In Qt, setWindowFlags hides a widget, so a form that was showing is shown again.
  w->setWindowFlags(flags);
  if (wasVisible) w->show();
}

void TForm::SetWindowState(TWindowState s) {
  // The state is kept even before a widget exists.
  windowState_ = s;
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  w->setWindowState(s == wsMaximized   ? Qt::WindowMaximized
                    : s == wsMinimized ? Qt::WindowMinimized
                                       : Qt::WindowNoState);
}

void TForm::TextChanged() {
  if (QWidget* w = WidgetOf(this)) w->setWindowTitle(detail::ToQString(Text()));
}

void TForm::BoundsChanged() {
  QWidget* w = WidgetOf(this);
  if (w != nullptr) {
    // A form that is not sizeable is pinned to its client size. The sizeable branch first undoes
    // any earlier fixed size by resetting the minimum and maximum, and only then resizes.
    const bool fixed = borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin;
    if (fixed) {
      w->setFixedSize(ClientWidth(), ClientHeight());
    } else {
      w->setMinimumSize(0, 0);
      w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      w->resize(ClientWidth(), ClientHeight());
    }
    w->move(Left(), Top());
  }
  AlignControls();
  // OnResize is held back while the form is being read.
  if (OnResize && !HasState(csLoading)) OnResize(this);
}

void TForm::PlaceOnScreen() {
  // Placement happens on the first show only, so later shows keep wherever the form was moved. For
  // example, a 328x267 form on a 1920x1040 area at 0,0 goes to 796,386.
  if (placed_) return;
  placed_ = true;
  // This area is the fallback when Qt reports no primary screen.
  QRect area(0, 0, 800, 600);
  if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  auto center = [&](QRect over) {
    SetBounds(over.left() + (over.width() - Width()) / 2, over.top() + (over.height() - Height()) / 2,
              Width(), Height());
  };
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
      center(area);
      break;
    case poMainFormCenter:
    case poOwnerFormCenter:
      // Both owner-centred positions centre on the main form, and fall back to the screen when
      // this form is the main form or there is none.
      if (Application != nullptr && Application->MainForm() != nullptr && Application->MainForm() != this) {
        TForm* m = Application->MainForm();
        center(QRect(m->Left(), m->Top(), m->Width(), m->Height()));
      } else {
        center(area);
      }
      break;
    default:
      break;
  }
}

void TForm::VisibleChanged() {
  QWidget* w = WidgetOf(this);
  if (w == nullptr) return;
  if (Visible()) {
    PlaceOnScreen();
    ApplyTabOrder();
    w->show();
    detail::RaiseWindow(w);
    // Focus moves only when it is not already inside this window, so a control focused before
    // showing keeps it.
    if (QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != w) SelectFirst();
    if (OnShow) OnShow(this);
  } else {
    const bool was = w->isVisible();
    w->hide();
    // OnHide fires only when the window was actually showing.
    if (was && OnHide) OnHide(this);
  }
}

void TForm::SetActiveControl(TWinControl* control) {
  // The control is kept even when it cannot take the focus now, and SelectFirst uses it on the
  // next show.
  activeControl_ = control;
  if (control != nullptr && Showing() && control->CanFocus()) control->SetFocus();
}

void TForm::Loaded() {
  TWinControl::Loaded();
  // Reading the form may reorder tab lists, so the chain is rebuilt on the next show.
  tabOrderDirty_ = true;
}

void TForm::DoCreate() {
  detail::Guarded([this] {
    if (OnCreate) OnCreate(this);
  });
}

void TForm::TabOrderChanged() {
  tabOrderDirty_ = true;
  // When the form is hidden, the chain is rebuilt later, by VisibleChanged.
  if (Showing()) ApplyTabOrder();
}

void TForm::ApplyTabOrder() {
  if (!tabOrderDirty_) return;
  tabOrderDirty_ = false;
  std::vector<QWidget*> chain;
  // Depth first, each control comes before its descendants. A NoFocus widget is left out of the
  // chain, but its children are still walked.
  std::function<void(const TWinControl&)> walk = [&](const TWinControl& parent) {
    for (TWinControl* c : parent.tabList_) {
      if (QWidget* w = WidgetOf(c); w != nullptr && w->focusPolicy() != Qt::NoFocus) chain.push_back(w);
      walk(*c);
    }
  };
  walk(*this);
  // Pairs are linked one after another, so a, b, c gives a→b and b→c.
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm::SelectFirst() {
  if (activeControl_ != nullptr && activeControl_->CanFocus()) {
    activeControl_->SetFocus();
    return;
  }
  // The first visible, enabled tab stop in depth-first tab order; a control is tried before its
  // own children.
  std::function<TWinControl*(const TWinControl&)> first = [&](const TWinControl& parent) -> TWinControl* {
    for (TWinControl* c : parent.tabList_) {
      if (!c->Visible() || !c->Enabled()) continue;
      if (c->TabStop() && c->CanFocus()) return c;
      if (TWinControl* inner = first(*c)) return inner;
    }
    return nullptr;
  };
  if (TWinControl* c = first(*this)) c->SetFocus();
}

bool TForm::DialogKey(win::WORD key, TControl* focused) {
  TButton* button = nullptr;
  if (key == VK_RETURN) {
    if (auto* focusedButton = dynamic_cast<TButton*>(focused);
        focusedButton != nullptr && focusedButton->Visible() && focusedButton->Enabled())
      button = focusedButton;
    else
      button = FindButton(*this, [](const TButton& b) { return b.Default(); });
  } else if (key == VK_ESCAPE) {
    button = FindButton(*this, [](const TButton& b) { return b.Cancel(); });
  }
  // Keys other than Enter and Escape, and cases where no button is found, return false so the key
  // goes on.
  if (button == nullptr) return false;
  // The key is spent on the button even when its click fails: the failure is shown here, once,
  // instead of the key going on to the parent controls, each of which would press the button again.
  detail::Guarded([button] { button->Click(); });
  return true;
}

int TForm::ShowModal() {
  // Reentering ShowModal throws.
  if (modal_) throw rtl::Exception("Cannot make a visible window modal");
  modalResult_ = mrNone;
  modal_ = true;
  // The guard clears modal_ even when the nested loop throws.
  struct Reset {
    TForm& f;
    ~Reset() { f.modal_ = false; }
  } reset{*this};
  detail::RunModalForm(*this);
  SetVisible(false);
  return modalResult_;
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  // Setting mrNone only stores the value and does not end the loop.
  if (modal_ && result != mrNone) detail::ModalFormAnswered(*this);
}

void TForm::CloseRequested() { Close(); }

void TForm::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  const bool isMain = Application != nullptr && Application->MainForm() == this;
  // The default action is caFree for the main form and caHide otherwise; OnClose may change it,
  // and caNone cancels the close.
  TCloseAction action = modal_ ? caHide : isMain ? caFree : caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (modal_) {
    // A modal form is not hidden here; ShowModal hides it after the loop. A result already set,
    // for example by a button, is kept.
    if (modalResult_ == mrNone) SetModalResult(mrCancel);
    return;
  }
  // Any action other than caNone ends the program for the main form and hides any other form.
  if (isMain)
    Application->Terminate();
  else
    SetVisible(false);
}

TComponent* FindComponent(const TComponent& owner, const std::string& name) {
  // An empty name never matches, even a component whose name is empty.
  if (name.empty()) return nullptr;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    TComponent* c = owner.Components(i);
    const std::string& n = c->Name();
    // Only the owner's direct components are searched, and the first match wins. The sizes are
    // compared first, and each byte is cast to unsigned char so that tolower gets a valid value.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return c;
  }
  return nullptr;
}

}  // namespace vcl
