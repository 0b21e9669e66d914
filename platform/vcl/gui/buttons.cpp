// Buttons, bit buttons, check boxes and radio buttons over Qt widgets.
#include <QCheckBox>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

using detail::WidgetOf;

// ---- TButton -----------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  auto* w = new QPushButton();
  // Qt's auto-default is turned off, so which button looks default is decided only through
  // SetLooksDefault, which ShowEnterButton drives as the focus moves.
  w->setAutoDefault(false);
  w->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(w, &QPushButton::clicked, [this] { detail::Guarded([this] { Click(); }); });
  Native()->widget = w;
  SetTabStop(true);
  // A new button starts at 75 by 25 pixels; the widget is stored in Native() before WidgetCreated
  // is called.
  SetBounds(0, 0, 75, 25);
  WidgetCreated();
}

void TButton::TextChanged() {
  if (auto* w = static_cast<QPushButton*>(WidgetOf(this))) w->setText(detail::ToQString(Text()));
}

void TButton::SetDefault(bool value) {
  // default_ is the stored property, while the look set here can later change with the focus
  // without touching default_.
  default_ = value;
  SetLooksDefault(value);
}

void TButton::SetLooksDefault(bool value) {
  looksDefault_ = value;
  if (auto* w = static_cast<QPushButton*>(WidgetOf(this))) w->setDefault(value);
}

// Walks the parent's controls and, recursively, those of every nested windowed control. With
// focused null, each button looks default only if it is Default; otherwise only the focused button
// does. Example: OK is Default and Apply takes the focus, so Apply looks default and OK does not
// until the focus leaves Apply.
void TButton::ShowEnterButton(const TWinControl& parent, const TButton* focused) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c))
      b->SetLooksDefault(focused != nullptr ? b == focused : b->Default());
    if (auto* wc = dynamic_cast<TWinControl*>(c)) ShowEnterButton(*wc, focused);
  }
}

// The focus leaves a button before it reaches the next control: leaving gives the look back to the
// Default buttons, and a button that takes the focus then takes the look for itself alone.
void TButton::DoEnter() {
  if (TForm* form = ParentForm()) ShowEnterButton(*form, this);
  TWinControl::DoEnter();
}

void TButton::DoExit() {
  if (TForm* form = ParentForm()) ShowEnterButton(*form, nullptr);
  TWinControl::DoExit();
}

void TButton::Click() {
  // The form's modal result is set before the base Click runs; a button with mrNone leaves the
  // form's result as it was.
  if (modalResult_ != mrNone) {
    if (TForm* form = ParentForm()) form->SetModalResult(modalResult_);
  }
  TWinControl::Click();
}

// ---- TBitBtn -----------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), glyph_(std::make_unique<TBitmap>()) {}
TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(const TBitmap* bitmap) {
  glyph_->Assign(bitmap);
  ApplyGlyph();
}

void TBitBtn::SetNumGlyphs(int n) {
  // Out-of-range counts are clamped: 0 becomes 1 and 6 becomes 4.
  numGlyphs_ = std::clamp(n, 1, 4);
  ApplyGlyph();
}

void TBitBtn::ApplyGlyph() {
  auto* w = static_cast<QPushButton*>(WidgetOf(this));
  if (w == nullptr) return;
  if (glyph_->Empty()) {
    w->setIcon(QIcon());
    return;
  }
  // The first of the images side by side, its bottom-left pixel's colour transparent.
  const QImage& all = glyph_->Canvas().Surface().image;
  // The copy is converted to ARGB32 so that it has an alpha channel the key colour can be cleared
  // into. Example: a 64-pixel-wide glyph with numGlyphs_ 2 yields its left 32 columns.
  QImage first =
      all.copy(0, 0, all.width() / numGlyphs_, all.height()).convertToFormat(QImage::Format_ARGB32);
  const QRgb key = first.pixel(0, first.height() - 1);
  // Every pixel of the key colour, anywhere in the image and not only at the edges, becomes 0,
  // which is fully transparent.
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x)
      if (first.pixel(x, y) == key) first.setPixel(x, y, 0);
  w->setIcon(QIcon(QPixmap::fromImage(first)));
  // The icon size is set to the glyph's own size, so Qt does not scale it.
  w->setIconSize(first.size());
}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  struct Standard {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
  };
  static constexpr Standard kStandard[] = {
      {bkOK, "OK", mrOk},
      {bkCancel, "Cancel", mrCancel},
      {bkHelp, "&Help", mrNone},
      {bkYes, "&Yes", mrYes},
      {bkNo, "&No", mrNo},
      {bkClose, "&Close", mrNone},
      {bkAbort, "Abort", mrAbort},
      {bkRetry, "&Retry", mrRetry},
      {bkIgnore, "&Ignore", mrIgnore},
      {bkAll, "&All", mrNone},
  };
  // A kind that is not in the table changes only kind_.
  for (const Standard& s : kStandard) {
    if (s.kind != kind) continue;
    // While loading with a caption already read, the whole standard setup is skipped: the modal
    // result and the Default and Cancel flags stay as stored.
    if (HasState(csLoading) && !Text().empty()) break;  // a stored caption wins
    SetCaption(s.caption);
    SetModalResult(s.result);
    // OK and Yes become Default and Cancel and No become Cancel; every other kind leaves both
    // flags alone.
    if (kind == bkOK || kind == bkYes) SetDefault(true);
    if (kind == bkCancel || kind == bkNo) SetCancel(true);
  }
}

// ---- TCheckBox ---------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
  SetParentColor(true);
  auto* w = new QCheckBox();
  w->setBackgroundRole(QPalette::Window);  // Qt's buttons fill with the button face
  QObject::connect(w, &QCheckBox::clicked, [this] { detail::Guarded([this] { Click(); }); });
  Native()->widget = w;
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
  WidgetCreated();
}

void TCheckBox::TextChanged() {
  if (auto* w = static_cast<QCheckBox*>(WidgetOf(this))) w->setText(detail::ToQString(Text()));
}

bool TCheckBox::Checked() const { return State() == cbChecked; }

void TCheckBox::SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }

TCheckBoxState TCheckBox::State() const {
  auto* w = static_cast<QCheckBox*>(WidgetOf(this));
  // Qt's three check states map one to one; any other value reads as unchecked.
  switch (w->checkState()) {
    case Qt::Checked:
      return cbChecked;
    case Qt::PartiallyChecked:
      return cbGrayed;
    default:
      return cbUnchecked;
  }
}

void TCheckBox::SetState(TCheckBoxState state) {
  // An unchanged state returns here, so it never fires Click.
  if (state == State()) return;
  auto* w = static_cast<QCheckBox*>(WidgetOf(this));
  // Qt accepts PartiallyChecked only on a tristate box, so grayed turns tristate on first.
  if (state == cbGrayed) w->setTristate(true);
  w->setCheckState(state == cbChecked  ? Qt::Checked
                   : state == cbGrayed ? Qt::PartiallyChecked
                                       : Qt::Unchecked);
  // Click fires for each change except while loading, when stored values are being applied.
  if (!HasState(csLoading)) Click();
}

void TCheckBox::SetAllowGrayed(bool value) {
  allowGrayed_ = value;
  static_cast<QCheckBox*>(WidgetOf(this))->setTristate(value);
}

// ---- TRadioButton ------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
  SetParentColor(true);
  auto* w = new QRadioButton();
  w->setBackgroundRole(QPalette::Window);
  // With auto-exclusive on, radio buttons under the same parent widget form one group in which
  // checking one unchecks the others.
  w->setAutoExclusive(true);
  QObject::connect(w, &QRadioButton::clicked, [this] { detail::Guarded([this] { Click(); }); });
  Native()->widget = w;
  SetBounds(0, 0, 113, 17);
  WidgetCreated();
}

void TRadioButton::TextChanged() {
  if (auto* w = static_cast<QRadioButton*>(WidgetOf(this))) w->setText(detail::ToQString(Text()));
}

bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(WidgetOf(this))->isChecked(); }

void TRadioButton::SetChecked(bool value) {
  // An unchanged value returns here without a Click.
  if (value == Checked()) return;
  auto* w = static_cast<QRadioButton*>(WidgetOf(this));
  if (value) {
    w->setChecked(true);  // unchecks the siblings
    if (!HasState(csLoading)) Click();
  } else {
    // Qt refuses to uncheck the checked member of an exclusive group; the platform allows it.
    w->setAutoExclusive(false);
    w->setChecked(false);
    // Exclusivity comes back at once, so the group keeps behaving as one.
    w->setAutoExclusive(true);
  }
}

}  // namespace vcl
