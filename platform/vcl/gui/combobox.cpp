// TComboBox over a Qt combo box, with its Items as a string list.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

using detail::WidgetOf;

namespace {
// Casts the control's widget to QComboBox. The constructor always installs a QComboBox as this
// control's widget, and this is only called with the owning combo box.
QComboBox* Combo(const TControl* c) { return static_cast<QComboBox*>(WidgetOf(c)); }

// Reports a bad list index with the index in the message. For example, Get(5) on a three-item list
// throws "List index out of bounds (5)".
[[noreturn]] void IndexError(int index) {
  throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

// The items, kept in the widget itself.
class TComboBox::Strings : public TStrings {
 public:
  explicit Strings(TComboBox& owner) : owner_(owner) {}
  int Count() const override { return Combo(&owner_)->count(); }
  std::string Get(int index) const override {
    // Readable indexes run from 0 to Count()-1, so both -1 and Count() throw.
    if (index < 0 || index >= Count()) IndexError(index);
    return detail::FromQString(Combo(&owner_)->itemText(index));
  }
  void Put(int index, const std::string& s) override {
    if (index < 0 || index >= Count()) IndexError(index);
    Combo(&owner_)->setItemText(index, detail::ToQString(s));
  }
  void Insert(int index, const std::string& s) override {
    // Insert also accepts index == Count() and appends there. For example, Insert(3, s) on three
    // items adds a fourth.
    if (index < 0 || index > Count()) IndexError(index);
    // Inserting into an empty list would make Qt select the new item, so the insert runs under
    // KeepSelection.
    KeepSelection([&] { Combo(&owner_)->insertItem(index, detail::ToQString(s)); });
  }
  void Delete(int index) override {
    if (index < 0 || index >= Count()) IndexError(index);
    // Removing an item can move Qt's selection or change the shown text; KeepSelection puts back
    // what this control promises.
    KeepSelection([&] { Combo(&owner_)->removeItem(index); });
  }
  void Clear() override {
    KeepSelection([&] { Combo(&owner_)->clear(); });
  }

 private:
  // Qt selects the first item put into an empty list and may move the selection on removal;
  // the platform leaves "no selection" and the edit text alone.
  template <class F>
  void KeepSelection(F change) {
    // Notes whether nothing was selected and the shown text before the change. The blocker keeps
    // the widget's own signals quiet while Qt adjusts the selection.
    QComboBox* w = Combo(&owner_);
    const bool none = w->currentIndex() < 0;
    const QString text = w->currentText();
    const QSignalBlocker block(w);
    change();
    // Restores "no selection" when Qt picked an item during the change, such as the first Insert
    // into an empty list.
    if (none && w->currentIndex() >= 0) w->setCurrentIndex(-1);
    // In an editable box, the old text comes back if the change altered it and either nothing was
    // selected or the user had typed it. This way typed text outlives edits to Items.
    if (w->isEditable() && w->currentText() != text && (none || owner_.typed_)) w->setEditText(text);
  }
  TComboBox& owner_;
};

// The widget is created and set before SetStyle and the other setters, because they all reach it
// through Combo. NoInsert stops Enter from adding the typed text as a new item.
TComboBox::TComboBox(TComponent* owner) : TWinControl(owner), items_(std::make_unique<Strings>(*this)) {
  auto* w = new QComboBox();
  w->setInsertPolicy(QComboBox::NoInsert);
  w->setMaxVisibleItems(dropDownCount_);
  Native()->widget = w;
  SetStyle(csDropDown);
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
  WidgetCreated();
  // activated fires when the user picks an item. It clears typed_ so ItemIndex reports the pick
  // again, then raises OnChange with any exception reported by Guarded.
  QObject::connect(w, &QComboBox::activated, [this](int) {
    typed_ = false;
    detail::Guarded([this] { Change(); });
  });
}

TComboBox::~TComboBox() = default;

TStrings& TComboBox::Items() { return *items_; }

void TComboBox::Connect() {
  QComboBox* w = Combo(this);
  // Only an editable box has a line edit. User edits there set typed_, which makes ItemIndex
  // report -1, and then raise OnChange. SetStyle calls this each time the box turns editable.
  if (QLineEdit* e = w->lineEdit()) {
    QObject::connect(e, &QLineEdit::textEdited, [this] {
      typed_ = true;
      detail::Guarded([this] { Change(); });
    });
  }
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  style_ = style;
  QComboBox* w = Combo(this);
  // csDropDownList and the two owner-draw styles have no line edit; any other style, such as
  // csDropDown, is editable.
  const bool editable = style != csDropDownList && style != csOwnerDrawFixed && style != csOwnerDrawVariable;
  // If editability is unchanged, the widget is left alone; only the stored style changes.
  if (w->isEditable() == editable) return;
  // The current index is saved here and restored after setEditable, so the selection survives the
  // switch.
  const int index = w->currentIndex();
  w->setEditable(editable);
  if (editable) {
    w->setInsertPolicy(QComboBox::NoInsert);
    // A MaxLength of 0 means no limit, which is passed to the line edit as 32767 characters.
    w->lineEdit()->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    // Opaque (it fills its box with the entry colour the combo box shows there anyway), so its
    // blinking cursor repaints the edit alone, not the combo box and the group and form beneath.
    w->lineEdit()->setAutoFillBackground(true);
    Connect();
  }
  w->setCurrentIndex(index);
  // Font and colour are applied again so that a newly made line edit gets them too.
  FontChanged();
  ColorChanged();
}

// While the text came from typing, ItemIndex is -1 even if the text happens to match an item.
int TComboBox::ItemIndex() const { return typed_ ? -1 : Combo(this)->currentIndex(); }

void TComboBox::SetItemIndex(int index) {
  QComboBox* w = Combo(this);
  // Indexes out of range, such as 7 on three items or -5, become -1, which clears the selection.
  if (index < -1 || index >= w->count()) index = -1;
  typed_ = false;
  const QSignalBlocker block(w);
  w->setCurrentIndex(index);
  // With no selection, an editable box also empties its text.
  if (index < 0 && w->isEditable()) w->setEditText(QString());
}

std::string TComboBox::Text() const { return detail::FromQString(Combo(this)->currentText()); }

void TComboBox::SetText(const std::string& text) {
  QComboBox* w = Combo(this);
  const QString q = detail::ToQString(text);
  // findText gives -1 when no item matches exactly. Text that is not in the list therefore clears
  // the selection but still shows in an editable box.
  const int match = w->findText(q, Qt::MatchExactly);
  const QSignalBlocker block(w);
  w->setCurrentIndex(match);
  if (w->isEditable()) w->setEditText(q);
  typed_ = false;
}

void TComboBox::SetDropDownCount(int n) {
  // The count is stored as given, but the widget shows at least one row; for example,
  // SetDropDownCount(0) shows one.
  dropDownCount_ = n;
  Combo(this)->setMaxVisibleItems(std::max(1, n));
}

void TComboBox::SetMaxLength(int n) {
  // A negative value becomes 0, meaning no limit. It reaches Qt only when a line edit exists;
  // otherwise SetStyle applies it later.
  maxLength_ = std::max(0, n);
  if (QLineEdit* e = Combo(this)->lineEdit()) e->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

bool TComboBox::DroppedDown() const { return Combo(this)->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool value) {
  if (value) {
    // OnDropDown runs before the popup opens, so a handler can still fill Items.
    if (OnDropDown) OnDropDown(this);
    Combo(this)->showPopup();
  } else {
    Combo(this)->hidePopup();
  }
}

// While the list is open the combo box takes every key, so the list gets them rather than focus
// navigation.
bool TComboBox::WantsKey(win::WORD) const { return DroppedDown(); }

void TComboBox::ColorChanged() { detail::SetEntryColor(WidgetOf(this), Color()); }

void TComboBox::Change() {
  if (OnChange) OnChange(this);
}

}  // namespace vcl
