// The masked edit and its mask language "mask;saveLiterals;blank", for example "!999;1;_":
//   0 digit, 9 digit or blank, # digit, sign or blank, L letter, l letter or blank, A letter or
//   digit, a the same or blank, C any character, c any character or blank; \ makes the next
//   character a literal; > upper-cases, < lower-cases, <> stops case conversion; ! puts the blanks
//   of optional places first in Text (leading blanks) instead of last; any other character is a
//   literal. saveLiterals "1" (default) keeps literals in Text, "0" drops them; blank is the
//   character shown for an empty place (default '_').
// The edit overwrites place by place; the cursor skips literals.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

class MaskRules {
 public:
  MaskRules() = default;
  explicit MaskRules(const std::string& mask);

  bool Empty() const { return places_.empty(); }
  int Length() const { return static_cast<int>(places_.size()); }
  char Blank() const { return blank_; }

  // The edit text (blanks shown as the blank character, literals in place) for a Text value.
  std::string EditTextFor(const std::string& text) const;
  // The Text value of an edit text.
  std::string TextOf(const std::string& editText) const;
  // An edit text with every place blank.
  std::string BlankEditText() const;

  // Typing `c` at `pos` (the cursor): returns the new cursor, or -1 when `c` does not fit.
  int Type(std::string& editText, int pos, char c) const;
  // Blanks the places in [from, to).
  void Clear(std::string& editText, int from, int to) const;
  // Backspace at `pos`: blanks the place before it; returns the new cursor.
  int Backspace(std::string& editText, int pos) const;
  // The first place at or after `pos` that is not a literal (Length() when none).
  int NextEditable(int pos) const;

 private:
  struct Place {
    bool literal = false;
    char ch = 0;  // the literal, or the mask character
    bool required = false;
    int caseMode = 0;  // 1 upper, -1 lower
  };
  bool Fits(const Place& p, char c) const;
  char Convert(const Place& p, char c) const;

  std::vector<Place> places_;
  bool leadingBlanks_ = false;
  bool saveLiterals_ = true;
  char blank_ = '_';
};

class TMaskEdit : public TEdit {
 public:
  explicit TMaskEdit(TComponent* owner);

  const std::string& EditMask() const { return maskText_; }
  void SetEditMask(const std::string& mask);
  bool IsMasked() const { return !mask_.Empty(); }

  // Text follows the mask's rules (blanks of optional places as spaces, '!' puts them first).
  std::string Text() const override;
  void SetText(const std::string& text) override;
  // What the edit shows, blanks as the blank character.
  std::string EditText() const;
  void SetEditText(const std::string& editText);

  const MaskRules& Mask() const { return mask_; }

 private:
  std::string maskText_;
  MaskRules mask_;
};

}  // namespace vcl
