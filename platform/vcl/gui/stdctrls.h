// The standard controls: label, group box, buttons, check box, radio button, edit, combo box.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/gui/controls.h"
#include "platform/vcl/gui/strings.h"

namespace vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// Modal results (a button's ModalResult ends a modal form with it).
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

// A text that takes clicks from the mouse. AutoSize (default) fits the bounds to the text.
// A '&' marks an accelerator and is not shown ("&&" shows one '&').
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl* FocusControl = nullptr;

  void Loaded() override;

 protected:
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  void AdjustBounds();
  void ApplyLook();
  bool autoSize_ = true;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool showAccelChar_ = true;
};

// A frame with a caption; its children are placed relative to its top-left corner.
class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);
  TRect AlignRect() const override;

 protected:
  void TextChanged() override;
};

// A push button. Clicking it sets its form's ModalResult (when its own is not mrNone) and runs
// OnClick. Default: Enter on the form presses it; Cancel: Escape does.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);

  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value) { cancel_ = value; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value) { modalResult_ = value; }
  // Drawn as the button that Enter presses: the focused button, or while no button of the form has
  // the focus, every Default one. So the focus stays visible on a form with several Default buttons.
  bool LooksDefault() const { return looksDefault_; }

  void Click() override;

 protected:
  void TextChanged() override;
  void DoEnter() override;
  void DoExit() override;

 private:
  void SetLooksDefault(bool value);
  static void ShowEnterButton(const TWinControl& parent, const TButton* focused);

  bool default_ = false;
  bool looksDefault_ = false;
  bool cancel_ = false;
  TModalResult modalResult_ = mrNone;
};

enum TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A button with a glyph: the bitmap holds NumGlyphs images side by side (up, disabled, down,
// held); the first is shown. A Kind other than bkCustom gives the standard caption, modal result
// and look.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;

  TBitmap& Glyph() { return *glyph_; }
  void SetGlyph(const TBitmap* bitmap);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int n);
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind kind);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout) { layout_ = layout; }
  int Spacing = 4;
  int Margin = -1;

 private:
  void ApplyGlyph();
  std::unique_ptr<TBitmap> glyph_;
  int numGlyphs_ = 1;
  TBitBtnKind kind_ = bkCustom;
  TButtonLayout layout_ = blGlyphLeft;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A check box. A user's toggle and every programmatic change of Checked run OnClick; setting the
// value it already has runs nothing. The stored value of a form runs nothing either.
class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* owner);

  bool Checked() const;
  void SetChecked(bool value);
  TCheckBoxState State() const;
  void SetState(TCheckBoxState state);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value);
  TAlignment Alignment = taRightJustify;

 protected:
  void TextChanged() override;

 private:
  bool allowGrayed_ = false;
};

// A radio button. The radio buttons of one parent exclude each other. Every click runs OnClick
// (also one on the radio already checked); setting Checked to True in code runs it too, a stored
// Checked does not.
class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TComponent* owner);

  bool Checked() const;
  void SetChecked(bool value);
  TAlignment Alignment = taRightJustify;

 protected:
  void TextChanged() override;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A one-line edit. MaxLength (0 = none) limits further typing only: text already there, or set in
// code, is never cut.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);

  std::string Text() const override;
  void SetText(const std::string& text) override;
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  bool ReadOnly() const;
  void SetReadOnly(bool value);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);
  bool AutoSelect = true;
  TEditCharCase CharCase = ecNormal;
  int SelStart() const;
  void SetSelStart(int pos);
  int SelLength() const;
  void SetSelLength(int length);
  void SelectAll();
  void Clear() { SetText(""); }

  TNotifyEvent OnChange;

 protected:
  // For subclasses that bring their own line-edit widget (the masked edit).
  struct NoWidget {};
  TEdit(TComponent* owner, NoWidget);
  void InitEdit();
  void ColorChanged() override;
  virtual void Change();

 private:
  int maxLength_ = 0;
  char passwordChar_ = 0;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// A combo box. csDropDownList: pick only; csDropDown: pick or type. OnChange runs when the user
// picks an item (also the one already picked) and when the user types; typed text leaves
// ItemIndex at -1.
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  ~TComboBox() override;

  TStrings& Items();
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::string Text() const override;
  void SetText(const std::string& text) override;
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int n);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int h) { itemHeight_ = h; }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  bool Sorted = false;
  bool DroppedDown() const;
  void SetDroppedDown(bool value);

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;

  bool WantsKey(win::WORD key) const override;

 protected:
  void ColorChanged() override;
  virtual void Change();

 private:
  class Strings;
  void Connect();
  std::unique_ptr<Strings> items_;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  int itemHeight_ = 13;
  int maxLength_ = 0;
  bool typed_ = false;
};

}  // namespace vcl
