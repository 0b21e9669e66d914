// TEdit over a Qt line edit, with MaxLength that never cuts existing text.
#include <QLineEdit>
#include <QValidator>

#include <limits>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

using detail::WidgetOf;

namespace {

// Limits typing to MaxLength characters without ever cutting what is there: an edit that makes
// the text longer than the limit (and longer than it was) loses the excess of what was inserted.
class LengthLimit : public QValidator {
 public:
  // lastLength_ follows every change, including setText, so validate knows the text's length
  // before the edit being checked.
  explicit LengthLimit(QLineEdit* edit) : QValidator(edit) {
    QObject::connect(edit, &QLineEdit::textChanged, this,
                     [this](const QString& t) { lastLength_ = t.length(); });
  }
  void SetLimit(int limit) { limit_ = limit; }
  // Text set in code passes whole (Qt validates setText too).
  void SetText(QLineEdit& edit, const QString& text) {
    bypass_ = true;
    edit.setText(text);
    bypass_ = false;
  }

  // Example: limit 5, text "abcd", pasting "xyz" at the end gives input "abcdxyz" with pos 7. The
  // excess of 2 removes positions 5 to 6, leaving "abcdx" with pos 5. If code had set 8
  // characters, allowed is 8, so deleting works and typing a ninth is undone.
  State validate(QString& input, int& pos) const override {
    // A limit of zero means no limit.
    if (limit_ <= 0 || bypass_) return Acceptable;
    const int allowed = std::max(limit_, lastLength_);
    const int excess = static_cast<int>(input.length()) - allowed;
    if (excess > 0) {
      const int from = std::max(0, pos - excess);
      input.remove(from, pos - from);
      pos = from;
    }
    return Acceptable;
  }

 private:
  int limit_ = 0;
  int lastLength_ = 0;
  bool bypass_ = false;
};

QLineEdit* LineEdit(const TControl* c) { return static_cast<QLineEdit*>(WidgetOf(c)); }
LengthLimit* LimitOf(const TControl* c) {
  // Null when the edit has no validator or another kind; SetText and SetMaxLength then skip the
  // limiter.
  return dynamic_cast<LengthLimit*>(const_cast<QValidator*>(LineEdit(c)->validator()));
}

}  // namespace

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  Native()->widget = new QLineEdit();
  InitEdit();
}

TEdit::TEdit(TComponent* owner, NoWidget) : TWinControl(owner) {}

void TEdit::InitEdit() {
  QLineEdit* w = LineEdit(this);
  // Qt's own limit is set as high as it goes so it never truncates; LengthLimit alone applies
  // MaxLength.
  w->setMaxLength(std::numeric_limits<int>::max());
  w->setValidator(new LengthLimit(w));
  w->setFrame(true);
  QObject::connect(w, &QLineEdit::textChanged, [this] { detail::Guarded([this] { Change(); }); });
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
  WidgetCreated();
}

std::string TEdit::Text() const { return detail::FromQString(LineEdit(this)->text()); }

void TEdit::SetText(const std::string& text) {
  QLineEdit* w = LineEdit(this);
  const QString q = detail::ToQString(text);
  // Unchanged text returns early, so no textChanged and no OnChange fire.
  if (w->text() == q) return;
  if (LengthLimit* limit = LimitOf(this))
    limit->SetText(*w, q);
  else
    w->setText(q);
}

void TEdit::SetMaxLength(int value) {
  // Negative values become 0, which turns the limit off.
  maxLength_ = std::max(0, value);
  if (LengthLimit* limit = LimitOf(this)) limit->SetLimit(maxLength_);
}

bool TEdit::ReadOnly() const { return LineEdit(this)->isReadOnly(); }
void TEdit::SetReadOnly(bool value) { LineEdit(this)->setReadOnly(value); }

void TEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  LineEdit(this)->setEchoMode(c == 0 ? QLineEdit::Normal : QLineEdit::Password);
}

int TEdit::SelStart() const {
  QLineEdit* w = LineEdit(this);
  return w->hasSelectedText() ? w->selectionStart() : w->cursorPosition();
}
void TEdit::SetSelStart(int pos) { LineEdit(this)->setCursorPosition(pos); }
int TEdit::SelLength() const { return static_cast<int>(LineEdit(this)->selectedText().length()); }
void TEdit::SetSelLength(int length) {
  QLineEdit* w = LineEdit(this);
  // Selects from the caret, so set SelStart before SelLength.
  w->setSelection(w->cursorPosition(), length);
}
void TEdit::SelectAll() { LineEdit(this)->selectAll(); }

void TEdit::ColorChanged() { detail::SetEntryColor(WidgetOf(this), Color()); }

void TEdit::Change() {
  if (OnChange) OnChange(this);
}

}  // namespace vcl
