// The masked edit and its mask language, for example "!999;1;_".
#include "platform/vcl/gui/mask.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cctype>

#include "platform/rtl/codepage.h"
#include "platform/vcl/gui/control_access_qt.h"

namespace vcl {

using detail::WidgetOf;

// ---- MaskRules ---------------------------------------------------------------------------------

namespace {

// The fields of "mask;saveLiterals;blank", split at ';' that are not escaped.
std::vector<std::string> Fields(const std::string& text) {
  // Splitting starts with one empty field, so empty text gives one empty mask. A backslash and the
  // next byte are copied together, so an escaped ';' stays in the mask for the MaskRules
  // constructor to read as a literal. "!999;1;_" gives {"!999", "1", "_"}.
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out.back() += text[i];
      out.back() += text[++i];
    } else if (text[i] == ';') {
      out.emplace_back();
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

// Bytes 0xA1 and above count as letters, so code-page letters outside ASCII are accepted.
bool IsLetter(unsigned char c) { return std::isalpha(c) != 0 || c >= 0xA1; }

}  // namespace

MaskRules::MaskRules(const std::string& mask) {
  const std::vector<std::string> fields = Fields(mask);
  // A missing or empty field keeps the default. A second field of "0" turns saveLiterals_ off and
  // any other value turns it on. Only the first byte of the third field becomes the blank
  // character.
  if (fields.size() > 1 && !fields[1].empty()) saveLiterals_ = fields[1] != "0";
  if (fields.size() > 2 && !fields[2].empty()) blank_ = fields[2][0];
  const std::string& m = fields[0];
  // caseMode is 1 after '>', -1 after '<' and 0 after "<>". It is stored in each later place, so
  // case changes apply from that point on.
  int caseMode = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const char c = m[i];
    Place p;
    p.caseMode = caseMode;
    switch (c) {
      // '!', '>' and '<' only change state; continue skips adding a place for them.
      case '!':
        leadingBlanks_ = true;
        continue;
      case '>':
        caseMode = 1;
        continue;
      case '<':
        if (i + 1 < m.size() && m[i + 1] == '>') {
          caseMode = 0;
          ++i;
        } else {
          caseMode = -1;
        }
        continue;
      case '\\':
        // A backslash at the very end of the mask is ignored.
        if (i + 1 >= m.size()) continue;
        p.literal = true;
        p.ch = m[++i];
        break;
      case '0':
      case '9':
      case '#':
      case 'L':
      case 'l':
      case 'A':
      case 'a':
      case 'C':
      case 'c':
        p.ch = c;
        // '0', 'L', 'A' and 'C' make a place required; their lowercase or '9'/'#' forms make it
        // optional.
        p.required = c == '0' || c == 'L' || c == 'A' || c == 'C';
        break;
      case '_':
        p.literal = true;
        p.ch = ' ';
        break;
      default:
        p.literal = true;
        p.ch = c;
        break;
    }
    places_.push_back(p);
  }
}

bool MaskRules::Fits(const Place& p, char ch) const {
  const auto c = static_cast<unsigned char>(ch);
  // A space can only leave an optional place empty; a required place rejects it.
  if (c == ' ') return !p.required;
  switch (p.ch) {
    case '0':
    case '9':
      return std::isdigit(c) != 0;
    case '#':
      return std::isdigit(c) != 0 || c == '+' || c == '-';
    case 'L':
    case 'l':
      return IsLetter(c);
    case 'A':
    case 'a':
      return IsLetter(c) || std::isdigit(c) != 0;
    // 'C' and 'c' places take any byte from 0x20 up.
    default:
      return c >= 0x20;
  }
}

char MaskRules::Convert(const Place& p, char c) const {
  // An empty place is stored as the blank character, not a space, whatever its case mode.
  if (c == ' ') return blank_;
  if (p.caseMode > 0) return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (p.caseMode < 0) return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c;
}

std::string MaskRules::BlankEditText() const {
  std::string out;
  for (const Place& p : places_) out += p.literal ? p.ch : blank_;
  return out;
}

// Data places between literals form runs. Within a run, empty places (blank or space) are gathered
// at the front when '!' was given and at the end otherwise. With mask "!999;1;_", edit text "_4_"
// gives "  4"; without '!' it gives "4  ".
std::string MaskRules::TextOf(const std::string& editText) const {
  std::string out;
  std::string filled;
  int blanks = 0;
  auto flush = [&] {
    if (leadingBlanks_)
      out += std::string(static_cast<std::size_t>(blanks), ' ') + filled;
    else
      out += filled + std::string(static_cast<std::size_t>(blanks), ' ');
    filled.clear();
    blanks = 0;
  };
  for (std::size_t i = 0; i < places_.size(); ++i) {
    const Place& p = places_[i];
    if (p.literal) {
      flush();
      // Flushing before the literal keeps each run's padding on its own side of the literal.
      if (saveLiterals_) out += p.ch;
      continue;
    }
    // Edit text shorter than the mask counts its missing places as empty.
    const char c = i < editText.size() ? editText[i] : blank_;
    if (c == blank_ || c == ' ')
      ++blanks;
    else
      filled += c;
  }
  flush();
  return out;
}

std::string MaskRules::EditTextFor(const std::string& text) const {
  std::string edit = BlankEditText();
  const bool hasLiterals =
      std::any_of(places_.begin(), places_.end(), [](const Place& p) { return p.literal; });
  // Spaces and bytes that do not fit a place leave it blank.
  auto put = [&](std::size_t place, char c) {
    if (c != ' ' && Fits(places_[place], c)) edit[place] = Convert(places_[place], c);
  };
  // A value as long as the mask, with literals saved, is taken place by place. Any other value has
  // its literal characters removed and is packed into the data places.
  if (hasLiterals && saveLiterals_ && text.size() == places_.size()) {
    for (std::size_t i = 0; i < places_.size(); ++i)
      if (!places_[i].literal) put(i, text[i]);
    return edit;
  }
  std::vector<std::size_t> data;
  for (std::size_t i = 0; i < places_.size(); ++i)
    if (!places_[i].literal) data.push_back(i);
  std::string chars = text;
  if (hasLiterals && saveLiterals_) {
    chars.clear();
    for (char c : text) {
      // Any byte equal to any literal of the mask is dropped, wherever it appears in the value.
      const bool isLiteral =
          std::any_of(places_.begin(), places_.end(), [c](const Place& p) { return p.literal && p.ch == c; });
      if (!isLiteral) chars += c;
    }
  }
  if (chars.size() > data.size()) chars.resize(data.size());
  // '!' aligns a short value to the right (its blanks lead), else to the left.
  const std::size_t offset = leadingBlanks_ ? data.size() - chars.size() : 0;
  for (std::size_t i = 0; i < chars.size(); ++i) put(data[offset + i], chars[i]);
  return edit;
}

// Returns Length() when no editable place lies at or after pos; a negative pos starts at 0.
int MaskRules::NextEditable(int pos) const {
  int p = std::max(0, pos);
  while (p < Length() && places_[static_cast<std::size_t>(p)].literal) ++p;
  return p;
}

// Returns -1 and leaves editText untouched when no editable place remains or the byte does not
// fit. Otherwise it returns the next editable position, which may be Length(). editText must be at
// least Length() long.
int MaskRules::Type(std::string& editText, int pos, char c) const {
  const int p = NextEditable(pos);
  if (p >= Length()) return -1;
  const Place& place = places_[static_cast<std::size_t>(p)];
  if (!Fits(place, c)) return -1;
  editText[static_cast<std::size_t>(p)] = Convert(place, c);
  return NextEditable(p + 1);
}

// Only editable places in [from, to), clamped to the mask, are blanked; literals and the length
// stay.
void MaskRules::Clear(std::string& editText, int from, int to) const {
  for (int i = std::max(0, from); i < std::min(to, Length()); ++i)
    if (!places_[static_cast<std::size_t>(i)].literal) editText[static_cast<std::size_t>(i)] = blank_;
}

int MaskRules::Backspace(std::string& editText, int pos) const {
  int p = std::min(pos, Length()) - 1;
  while (p >= 0 && places_[static_cast<std::size_t>(p)].literal) --p;
  // With no editable place before pos, nothing changes and the cursor stays at pos, clamped to [0,
  // Length()].
  if (p < 0) return std::max(0, std::min(pos, Length()));
  editText[static_cast<std::size_t>(p)] = blank_;
  return p;
}

// ---- the widget ---------------------------------------------------------------------------------

namespace {

// A line edit that edits place by place under its control's mask (plain editing without one).
class MaskLineEdit : public QLineEdit {
 public:
  explicit MaskLineEdit(TMaskEdit& owner) : owner_(owner) {
    // The context menu and drag and drop are turned off because they would change the text without
    // passing through the mask handling below.
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (!owner_.IsMasked()) return QLineEdit::keyPressEvent(e);
    const MaskRules& mask = owner_.Mask();
    std::string edit = owner_.EditText();
    const int selFrom = hasSelectedText() ? selectionStart() : cursorPosition();
    // The selection is [selFrom, selTo); without one, both equal the cursor.
    const int selTo = hasSelectedText() ? selFrom + static_cast<int>(selectedText().length()) : selFrom;
    if (e->matches(QKeySequence::Paste)) {
      // Pasted text is converted to code-page bytes and typed place by place from the selection
      // start. It stops at the first byte that does not fit, and the selection is not blanked
      // first.
      TypeAll(rtl::Utf8ToAnsi(QApplication::clipboard()->text().toStdString()));
      return;
    }
    if (e->matches(QKeySequence::Cut)) {
      // A cut copies the selection, then blanks its places, so literals and the text length are
      // kept.
      copy();
      mask.Clear(edit, selFrom, selTo);
      Show(edit, selFrom);
      return;
    }
    switch (e->key()) {
      case Qt::Key_Backspace:
        if (selTo > selFrom) {
          mask.Clear(edit, selFrom, selTo);
          Show(edit, selFrom);
        } else {
          const int p = mask.Backspace(edit, selFrom);
          Show(edit, p);
        }
        return;
      case Qt::Key_Delete:
        // Without a selection, Delete blanks the one place at the cursor, and the cursor does not
        // move.
        mask.Clear(edit, selFrom, selTo > selFrom ? selTo : selFrom + 1);
        Show(edit, selFrom);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        // These keys are ignored so they reach the parent.
        e->ignore();
        return;
      default:
        break;
    }
    const std::string typed = rtl::Utf8ToAnsi(e->text().toStdString());
    if (typed.size() == 1 && static_cast<unsigned char>(typed[0]) >= 0x20 &&
        !(e->modifiers() & Qt::ControlModifier)) {
      // Typing over a selection blanks it first. If the byte is rejected, Show is not called, so
      // the blanking is discarded as well.
      if (selTo > selFrom) mask.Clear(edit, selFrom, selTo);
      const int next = mask.Type(edit, selFrom, typed[0]);
      if (next >= 0) Show(edit, next);
      return;
    }
    QLineEdit::keyPressEvent(e);  // moving the cursor, selecting, copying
  }

  void inputMethodEvent(QInputMethodEvent* e) override {
    if (!owner_.IsMasked()) return QLineEdit::inputMethodEvent(e);
    // Only the committed string is typed, as with paste; preedit text is not shown.
    TypeAll(rtl::Utf8ToAnsi(e->commitString().toStdString()));
    e->accept();
  }

 private:
  void TypeAll(const std::string& bytes) {
    std::string edit = owner_.EditText();
    int pos = hasSelectedText() ? selectionStart() : cursorPosition();
    for (char c : bytes) {
      const int next = owner_.Mask().Type(edit, pos, c);
      if (next < 0) break;
      pos = next;
    }
    Show(edit, pos);
  }
  void Show(const std::string& edit, int cursor) {
    // The text is set before the cursor because replacing the text moves the cursor.
    owner_.SetEditText(edit);
    setCursorPosition(cursor);
  }
  TMaskEdit& owner_;
};

}  // namespace

// TEdit is built without a widget so the masked line edit can be installed before InitEdit.
TMaskEdit::TMaskEdit(TComponent* owner) : TEdit(owner, NoWidget{}) {
  Native()->widget = new MaskLineEdit(*this);
  InitEdit();
}

void TMaskEdit::SetEditMask(const std::string& mask) {
  // The value is read through the old mask before it is replaced, then re-fitted into the new
  // mask; without a mask, the edit text is left as it is.
  const std::string text = Text();
  maskText_ = mask;
  mask_ = MaskRules(mask);
  if (IsMasked()) SetEditText(mask_.EditTextFor(text));
}

std::string TMaskEdit::Text() const {
  if (!IsMasked()) return TEdit::Text();
  return mask_.TextOf(EditText());
}

void TMaskEdit::SetText(const std::string& text) {
  if (!IsMasked()) return TEdit::SetText(text);
  SetEditText(mask_.EditTextFor(text));
}

// The raw widget text, including literals and blank characters.
std::string TMaskEdit::EditText() const { return TEdit::Text(); }

void TMaskEdit::SetEditText(const std::string& editText) {
  if (!IsMasked()) return TEdit::SetText(editText);
  std::string fitted = editText;
  // Padding with the blank character or truncating keeps the edit text exactly Length() long,
  // which Type, Clear and Backspace index into.
  fitted.resize(static_cast<std::size_t>(mask_.Length()), mask_.Blank());
  TEdit::SetText(fitted);
}

}  // namespace vcl
