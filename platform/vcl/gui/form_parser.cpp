// Parses the text of a stored form description into a tree.
#include "platform/vcl/gui/form_parser.h"

#include <cctype>
#include <cstdlib>

#include "platform/rtl/codepage.h"

namespace vcl {

namespace {

// Recursive descent over a view of text it does not own, so the text must outlive the parse; pos_
// and line_ move together, and each reader leaves pos_ just past what it read.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Objects within objects and values within values; the parser and every walk over its tree
  // recurse once per level, so a description that goes deeper is refused, not followed until the
  // stack runs out.
  static constexpr int kMaxDepth = kMaxFormNesting;

  // Only one root object is allowed: after its 'end' only blanks and comments may follow, so two
  // top-level objects in a row fail here.
  StoredObject ParseRoot() {
    Skip();
    StoredObject root = ParseObject();
    Skip();
    if (pos_ < text_.size()) Fail("text after the final 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EReadError("line " + std::to_string(line_) + ": " + what);
  }

  // One level deeper for the scope of a nested object or value.
  class Nesting {
   public:
    // ParseObject and Value each take a level, so a property holding a list costs two; the root is
    // level 1, level 64 is accepted and level 65 throws. Copies are deleted so that one scope
    // cannot decrement twice.
    explicit Nesting(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.Fail("nested more than " + std::to_string(kMaxDepth) + " levels deep");
    }
    ~Nesting() { --p_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Parser& p_;
  };

  // Skips blanks, line ends and comments.
  void Skip() {
    // Line ends are counted only here. A comment stops at its '\n' so that the next pass counts
    // it, and a lone '/' ends the skip and is left for the caller to reject.
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IdentPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // Blanks are skipped before the name only, and the scan stops at the first byte that cannot
  // continue a name, e.g. at the dot in "Font.Name".
  std::string Ident() {
    Skip();
    if (!IdentStart(Peek())) Fail("a name expected");
    const std::size_t start = pos_;
    while (!AtEnd() && IdentPart(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // A dotted property path.
  std::string Path() {
    // No blanks are skipped before a dot, so "Font .Name" ends the path at "Font" and the caller's
    // Expect('=') fails; Ident skips any blanks after the dot.
    std::string path = Ident();
    while (Peek() == '.') {
      ++pos_;
      path += '.';
      path += Ident();
    }
    return path;
  }

  void Expect(char c) {
    Skip();
    if (Peek() != c) Fail(std::string("'") + c + "' expected");
    ++pos_;
  }

  // Matches without regard to case and consumes nothing; callers step over the word themselves.
  // The word must be followed by the end or a byte that cannot continue a name, so "endless" is
  // not "end". After Skip, pos_ never exceeds the size, so the subtraction cannot wrap.
  bool KeywordAhead(const char* word) {
    Skip();
    const std::size_t n = std::char_traits<char>::length(word);
    if (text_.size() - pos_ < n) return false;
    if (!SameText(text_.substr(pos_, n), word)) return false;
    return pos_ + n == text_.size() || !IdentPart(text_[pos_ + n]);
  }

  StoredObject ParseObject() {
    if (!KeywordAhead("object")) Fail("'object' expected");
    Nesting nesting(*this);
    StoredObject obj;
    obj.line = line_;
    pos_ += 6;
    obj.name = Ident();
    Skip();
    if (Peek() == ':') {
      ++pos_;
      obj.className = Ident();
    } else {
      obj.className = obj.name;  // "object TForm1" names the class alone
      obj.name.clear();
    }
    // 'end' and 'object' are tested before a property is read, so neither can serve as a property
    // name; every other entry is read as path = value.
    for (;;) {
      Skip();
      if (AtEnd()) Fail("'end' of " + obj.name + " missing");
      if (KeywordAhead("end")) {
        pos_ += 3;
        return obj;
      }
      if (KeywordAhead("object")) {
        obj.children.push_back(ParseObject());
        continue;
      }
      StoredProperty prop;
      prop.line = line_;
      prop.path = Path();
      Expect('=');
      prop.value = Value();
      obj.properties.push_back(std::move(prop));
    }
  }

  // Picks the kind from the first byte after blanks. A quote or # starts a string; a sign, $ or
  // digit starts a number; [, (, < and { start a set, list, collection and binary block. Even a
  // scalar takes a nesting level.
  StoredValue Value() {
    Nesting nesting(*this);
    Skip();
    const char c = Peek();
    if (c == '\'' || c == '#') return StoredValue::Str(StringValue());
    if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '[') return SetValue();
    if (c == '(') return ListValue();
    if (c == '<') return CollectionValue();
    if (c == '{') return BinaryValue();
    if (IdentStart(c)) {
      std::string id = Ident();
      // A reference may name a component of another form ("Form2.Button1"); keep it whole.
      while (Peek() == '.') {
        ++pos_;
        id += '.';
        id += Ident();
      }
      return StoredValue::Ident(id);
    }
    Fail("a value expected");
  }

  // A sign applies to hex too: "-$10" gives -16. A '.' makes a float only when a digit follows, so
  // "1.5" is a float, while in "1." the dot stays unread. A sign with no digits fails at the
  // literal check.
  StoredValue Number() {
    const std::size_t start = pos_;
    bool negative = false;
    if (Peek() == '-' || Peek() == '+') {
      negative = Peek() == '-';
      ++pos_;
    }
    if (Peek() == '$') {
      ++pos_;
      const std::size_t digits = pos_;
      while (!AtEnd() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      if (pos_ == digits) Fail("hexadecimal digits expected");
      const long long v = std::strtoll(std::string(text_.substr(digits, pos_ - digits)).c_str(), nullptr, 16);
      return StoredValue::Int(negative ? -v : v);
    }
    while (!AtEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    bool isFloat = false;
    if (Peek() == '.' && pos_ + 1 < text_.size() &&
        std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
      isFloat = true;
      ++pos_;
      while (!AtEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    const std::string literal(text_.substr(start, pos_ - start));
    if (literal == "-" || literal == "+") Fail("a number expected");
    if (isFloat) {
      StoredValue v;
      v.kind = StoredValue::Kind::Float;
      v.number = std::strtod(literal.c_str(), nullptr);
      return v;
    }
    return StoredValue::Int(std::strtoll(literal.c_str(), nullptr, 10));
  }

  // 'text' fragments and #nn bytes written together ('a'#13'b'), or joined with + across blanks and
  // lines. Fragments apart without + are separate values (the items of a list).
  std::string StringValue() {
    std::string out;
    bool any = false;
    for (;;) {
      // After the first fragment, a quote or # right after it continues the string. Otherwise the
      // code looks past blanks for '+'; if there is none, it restores pos_ and line_ so the caller
      // rescans those blanks and counts their lines once. ('COM1' 'COM2') gives "COM1" here and
      // leaves 'COM2' for the list.
      if (any && Peek() != '\'' && Peek() != '#') {
        const std::size_t save = pos_;
        const int saveLine = line_;
        Skip();
        if (Peek() != '+') {
          pos_ = save;
          line_ = saveLine;
          break;
        }
        ++pos_;
        Skip();
      } else {
        Skip();
      }
      if (Peek() == '\'') {
        ++pos_;
        std::string utf8;
        for (;;) {
          // Quoted text cannot cross a line end, and a doubled quote is one quote, so 'it''s'
          // reads as it's. Each quoted fragment is converted from UTF-8 on its own, while #nn
          // bytes go in unconverted.
          if (AtEnd() || text_[pos_] == '\n') Fail("unterminated string");
          const char ch = text_[pos_++];
          if (ch == '\'') {
            if (Peek() == '\'') {
              utf8 += '\'';
              ++pos_;
              continue;
            }
            break;
          }
          utf8 += ch;
        }
        out += rtl::Utf8ToAnsi(utf8);
        any = true;
      } else if (Peek() == '#') {
        ++pos_;
        const std::size_t start = pos_;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ == start) Fail("a character code expected after '#'");
        const long code = std::strtol(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr, 10);
        if (code > 255) Fail("character code above 255");
        out += static_cast<char>(code);
        any = true;
      } else if (!any) {
        Fail("a string expected");
      } else {
        Fail("a string expected after '+'");
      }
    }
    return out;
  }

  // Identifiers are separated by commas, and "[]" is empty. Items are names only, so a set never
  // nests, and a trailing comma fails as a missing name.
  StoredValue SetValue() {
    Expect('[');
    StoredValue v;
    v.kind = StoredValue::Kind::Set;
    Skip();
    if (Peek() == ']') {
      ++pos_;
      return v;
    }
    for (;;) {
      v.items.push_back(Ident());
      Skip();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      Expect(']');
      return v;
    }
  }

  // Items are separated by blanks, not commas, and each is a full Value taking a nesting level.
  // Integers are stored as decimal text, strings and identifiers as their text, and any other kind
  // fails.
  StoredValue ListValue() {
    Expect('(');
    StoredValue v;
    v.kind = StoredValue::Kind::List;
    for (;;) {
      Skip();
      if (Peek() == ')') {
        ++pos_;
        return v;
      }
      if (AtEnd()) Fail("')' expected");
      StoredValue item = Value();
      if (item.kind == StoredValue::Kind::Integer)
        v.items.push_back(std::to_string(item.integer));
      else if (item.kind == StoredValue::Kind::String || item.kind == StoredValue::Kind::Identifier)
        v.items.push_back(item.text);
      else
        Fail("strings expected in a list");
    }
  }

  // The block is '<', any number of 'item' ... 'end' blocks, then '>'. Each item keeps its path =
  // value pairs in stored order, and "item end" gives an empty item.
  StoredValue CollectionValue() {
    Expect('<');
    StoredValue v;
    v.kind = StoredValue::Kind::Collection;
    for (;;) {
      Skip();
      if (Peek() == '>') {
        ++pos_;
        return v;
      }
      if (!KeywordAhead("item")) Fail("'item' expected");
      pos_ += 4;
      StoredValue::Item item;
      for (;;) {
        Skip();
        if (AtEnd()) Fail("'end' of item missing");
        if (KeywordAhead("end")) {
          pos_ += 3;
          break;
        }
        std::string path = Path();
        Expect('=');
        item.emplace_back(std::move(path), Value());
      }
      v.collection.push_back(std::move(item));
    }
  }

  // Skip runs before each byte, so blanks, line ends and comments may fall between digits. Digits
  // are paired into bytes: {0A1B} gives 0x0A then 0x1B.
  StoredValue BinaryValue() {
    Expect('{');
    StoredValue v;
    v.kind = StoredValue::Kind::Binary;
    std::string digits;
    for (;;) {
      Skip();
      if (AtEnd()) Fail("'}' expected");
      const char c = text_[pos_++];
      if (c == '}') break;
      if (!std::isxdigit(static_cast<unsigned char>(c))) Fail("hexadecimal digits expected");
      digits += c;
    }
    if (digits.size() % 2 != 0) Fail("an odd number of hexadecimal digits");
    for (std::size_t i = 0; i < digits.size(); i += 2)
      v.binary += static_cast<char>(std::strtol(digits.substr(i, 2).c_str(), nullptr, 16));
    return v;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int depth_ = 0;
};

}  // namespace

// A fresh parser is used for each call, and the names, class names and paths in the tree are
// std::string copies rather than views into text.
StoredObject ParseFormDescription(std::string_view text) { return Parser(text).ParseRoot(); }

}  // namespace vcl
