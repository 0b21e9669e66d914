// The stored properties of the platform's own classes.
#include <mutex>

#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/mask.h"
#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

namespace {

// An adapter with a TColor return type for the property lambdas; StoredColor does the work.
TColor ColorValue(const StoredValue& v) { return StoredColor(v); }

// A stored integer is taken as the raw cursor number, so cursors missing from the table still
// load. Identifiers are looked up in the table through AsEnum.
TCursor CursorValue(const StoredValue& v) {
  if (v.kind == StoredValue::Kind::Integer) return static_cast<TCursor>(v.integer);
  return v.AsEnum<TCursor>({{"crDefault", crDefault},
                            {"crNone", crNone},
                            {"crArrow", crArrow},
                            {"crCross", crCross},
                            {"crIBeam", crIBeam},
                            {"crHourGlass", crHourGlass},
                            {"crHandPoint", crHandPoint}});
}

// As with cursors, a number passes through unchecked, and only the listed identifiers are named.
int CharsetValue(const StoredValue& v) {
  if (v.kind == StoredValue::Kind::Integer) return static_cast<int>(v.integer);
  return v.AsEnum<int>({{"ANSI_CHARSET", ANSI_CHARSET},
                        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                        {"SYMBOL_CHARSET", SYMBOL_CHARSET},
                        {"THAI_CHARSET", THAI_CHARSET},
                        {"OEM_CHARSET", OEM_CHARSET}});
}

// Numeric modal results load unchanged. Identifiers must be one of the eight listed.
TModalResult ModalResultValue(const StoredValue& v) {
  if (v.kind == StoredValue::Kind::Integer) return static_cast<TModalResult>(v.integer);
  return v.AsEnum<TModalResult>({{"mrNone", mrNone},
                                 {"mrOk", mrOk},
                                 {"mrCancel", mrCancel},
                                 {"mrAbort", mrAbort},
                                 {"mrRetry", mrRetry},
                                 {"mrIgnore", mrIgnore},
                                 {"mrYes", mrYes},
                                 {"mrNo", mrNo}});
}

// Has no integer branch, so alignment must be stored as an identifier. It is shared by labels,
// check boxes, radio buttons and status panels.
TAlignment AlignmentValue(const StoredValue& v) {
  return v.AsEnum<TAlignment>(
      {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}});
}

// The second template argument names the class whose properties are inherited, with void for a
// root. Each base is registered here before the classes that name it.
void RegisterBase() {
  // A non-visual component's Left and Top are accepted and dropped. TControl registers Left and
  // Top again with real setters.
  RegisterPersistentClass<TComponent, void>("TComponent")
      .Property("Tag", [](TComponent& c, const StoredValue& v) { c.Tag = v.AsInteger(); })
      .Ignored("Left")  // the designer's place of a non-visual component
      .Ignored("Top");

  // Height and Size are both accepted and go to their own setters.
  RegisterPersistentClass<TFont, void>("TFont")
      .String("Name", &TFont::SetName)
      .Integer("Height", &TFont::SetHeight)
      .Integer("Size", &TFont::SetSize)
      .Property("Color", [](TFont& f, const StoredValue& v) { f.SetColor(ColorValue(v)); })
      .Property("Style",
                [](TFont& f, const StoredValue& v) {
                  // AsFlags builds the style set from the identifiers listed in the stored set.
                  f.SetStyle(v.AsFlags<TFontStyles>({{"fsBold", fsBold},
                                                     {"fsItalic", fsItalic},
                                                     {"fsUnderline", fsUnderline},
                                                     {"fsStrikeOut", fsStrikeOut}}));
                })
      .Property("Charset", [](TFont& f, const StoredValue& v) { f.SetCharset(CharsetValue(v)); })
      .Property("Pitch", [](TFont& f, const StoredValue& v) {
        f.SetPitch(v.AsEnum<TFontPitch>(
            {{"fpDefault", fpDefault}, {"fpVariable", fpVariable}, {"fpFixed", fpFixed}}));
      });

  // Pictures are stored as the bytes of an image file (PNG, BMP).
  RegisterPersistentClass<TBitmap, void>("TBitmap").Property("Data", [](TBitmap& b, const StoredValue& v) {
    // An unreadable image raises EReadError, which ends the read with this message.
    if (!b.LoadFromData(v.binary)) throw EReadError("The bitmap is not in a known format");
  });
  RegisterPersistentClass<TPicture, void>("TPicture").Property("Data", [](TPicture& p, const StoredValue& v) {
    // The bitmap is loaded in place, not through a setter on the picture. Changed() is therefore
    // called afterwards to report the new image.
    if (!p.Bitmap().LoadFromData(v.binary)) throw EReadError("The picture is not in a known format");
    p.Changed();
  });

  // Both the outer size (Width, Height) and the client size (ClientWidth, ClientHeight) have their
  // own setters.
  RegisterPersistentClass<TControl, TComponent>("TControl")
      .Integer("Left", &TControl::SetLeft)
      .Integer("Top", &TControl::SetTop)
      .Integer("Width", &TControl::SetWidth)
      .Integer("Height", &TControl::SetHeight)
      .Integer("ClientWidth", &TControl::SetClientWidth)
      .Integer("ClientHeight", &TControl::SetClientHeight)
      .Property("Align",
                [](TControl& c, const StoredValue& v) {
                  c.SetAlign(v.AsEnum<TAlign>({{"alNone", alNone},
                                               {"alTop", alTop},
                                               {"alBottom", alBottom},
                                               {"alLeft", alLeft},
                                               {"alRight", alRight},
                                               {"alClient", alClient}}));
                })
      .Boolean("Visible", &TControl::SetVisible)
      .Boolean("Enabled", &TControl::SetEnabled)
      .Property("Caption", [](TControl& c, const StoredValue& v) { c.SetCaption(v.AsString()); })
      .Property("Text", [](TControl& c, const StoredValue& v) { c.SetText(v.AsString()); })
      .Property("Color", [](TControl& c, const StoredValue& v) { c.SetColor(ColorValue(v)); })
      .Boolean("ParentColor", &TControl::SetParentColor)
      .Nested<TFont>("Font", [](TControl& c) -> TFont& { return c.Font(); })
      .Boolean("ParentFont", &TControl::SetParentFont)
      .Property("Cursor", [](TControl& c, const StoredValue& v) { c.SetCursor(CursorValue(v)); })
      .String("Hint", &TControl::SetHint)
      .Boolean("ShowHint", &TControl::SetShowHint)
      .Ignored("ParentShowHint")
      .Ignored("Anchors")
      .Event("OnClick", &TControl::OnClick)
      .Event("OnDblClick", &TControl::OnDblClick)
      .Event("OnMouseDown", &TControl::OnMouseDown)
      .Event("OnMouseUp", &TControl::OnMouseUp)
      .Event("OnMouseMove", &TControl::OnMouseMove);

  // Ignored keys such as Ctl3D are accepted so that stored forms containing them still load, but
  // they have no effect.
  RegisterPersistentClass<TWinControl, TControl>("TWinControl")
      .Integer("TabOrder", &TWinControl::SetTabOrder)
      .Boolean("TabStop", &TWinControl::SetTabStop)
      .Ignored("Ctl3D")
      .Ignored("ParentCtl3D")
      .Event("OnEnter", &TWinControl::OnEnter)
      .Event("OnExit", &TWinControl::OnExit)
      .Event("OnKeyDown", &TWinControl::OnKeyDown)
      .Event("OnKeyUp", &TWinControl::OnKeyUp)
      .Event("OnKeyPress", &TWinControl::OnKeyPress);

  // These classes add no properties but are registered so they can be named as bases, as TImage
  // and TBevel name TGraphicControl.
  RegisterPersistentClass<TGraphicControl, TControl>("TGraphicControl");
  RegisterPersistentClass<TCustomControl, TWinControl>("TCustomControl");
}

void RegisterForms() {
  RegisterPersistentClass<TForm, TWinControl>("TForm")
      .Property("BorderStyle",
                [](TForm& f, const StoredValue& v) {
                  // Each enum property has its own table, so identifiers like bsNone here and
                  // bsBox in TBevel never meet.
                  f.SetBorderStyle(v.AsEnum<TFormBorderStyle>({{"bsNone", bsNone},
                                                               {"bsSingle", bsSingle},
                                                               {"bsSizeable", bsSizeable},
                                                               {"bsDialog", bsDialog},
                                                               {"bsToolWindow", bsToolWindow},
                                                               {"bsSizeToolWin", bsSizeToolWin}}));
                })
      .Property("BorderIcons",
                [](TForm& f, const StoredValue& v) {
                  // Border icons are a set, read with AsFlags; the other form properties here are
                  // single values.
                  f.SetBorderIcons(v.AsFlags<TBorderIcons>({{"biSystemMenu", biSystemMenu},
                                                            {"biMinimize", biMinimize},
                                                            {"biMaximize", biMaximize},
                                                            {"biHelp", biHelp}}));
                })
      .Property("Position",
                [](TForm& f, const StoredValue& v) {
                  f.SetPosition(v.AsEnum<TPosition>({{"poDesigned", poDesigned},
                                                     {"poDefault", poDefault},
                                                     {"poDefaultPosOnly", poDefaultPosOnly},
                                                     {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                     {"poScreenCenter", poScreenCenter},
                                                     {"poDesktopCenter", poDesktopCenter},
                                                     {"poMainFormCenter", poMainFormCenter},
                                                     {"poOwnerFormCenter", poOwnerFormCenter}}));
                })
      .Property("WindowState",
                [](TForm& f, const StoredValue& v) {
                  f.SetWindowState(v.AsEnum<TWindowState>(
                      {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}}));
                })
      .Property("KeyPreview", [](TForm& f, const StoredValue& v) { f.KeyPreview = v.AsBoolean(); })
      .Reference("ActiveControl",
                 [](TForm& f, TComponent* c) { f.SetActiveControl(dynamic_cast<TWinControl*>(c)); })
      .Ignored("PixelsPerInch")
      .Ignored("TextHeight")
      .Ignored("OldCreateOrder")
      .Ignored("Scaled")
      .Ignored("AutoScroll")
      .Ignored("AutoSize")
      .Event("OnCreate", &TForm::OnCreate)
      .Event("OnDestroy", &TForm::OnDestroy)
      .Event("OnShow", &TForm::OnShow)
      .Event("OnHide", &TForm::OnHide)
      .Event("OnActivate", &TForm::OnActivate)
      .Event("OnResize", &TForm::OnResize)
      .Event("OnClose", &TForm::OnClose)
      .Event("OnCloseQuery", &TForm::OnCloseQuery);
}

// These classes use RegisterComponentClass, unlike the base classes above, which use
// RegisterPersistentClass.
void RegisterStandardControls() {
  RegisterComponentClass<TLabel, TControl>("TLabel")
      .Boolean("AutoSize", &TLabel::SetAutoSize)
      .Property("Alignment", [](TLabel& l, const StoredValue& v) { l.SetAlignment(AlignmentValue(v)); })
      .Property("Layout",
                [](TLabel& l, const StoredValue& v) {
                  // Vertical placement of label text; only these three identifiers are accepted.
                  l.SetLayout(v.AsEnum<TTextLayout>(
                      {{"tlTop", tlTop}, {"tlCenter", tlCenter}, {"tlBottom", tlBottom}}));
                })
      .Boolean("WordWrap", &TLabel::SetWordWrap)
      .Boolean("Transparent", &TLabel::SetTransparent)
      .Boolean("ShowAccelChar", &TLabel::SetShowAccelChar)
      .Reference("FocusControl",
                 [](TLabel& l, TComponent* c) { l.FocusControl = dynamic_cast<TWinControl*>(c); });

  RegisterComponentClass<TGroupBox, TWinControl>("TGroupBox");

  RegisterComponentClass<TButton, TWinControl>("TButton")
      .Boolean("Default", &TButton::SetDefault)
      .Boolean("Cancel", &TButton::SetCancel)
      .Property("ModalResult",
                [](TButton& b, const StoredValue& v) { b.SetModalResult(ModalResultValue(v)); });

  // TBitBtn names TButton as its base, so Default, Cancel and ModalResult apply to it too.
  RegisterComponentClass<TBitBtn, TButton>("TBitBtn")
      .Property("Kind",
                [](TBitBtn& b, const StoredValue& v) {
                  // The bitmap-button kind must be one of these eleven identifiers.
                  b.SetKind(v.AsEnum<TBitBtnKind>({{"bkCustom", bkCustom},
                                                   {"bkOK", bkOK},
                                                   {"bkCancel", bkCancel},
                                                   {"bkHelp", bkHelp},
                                                   {"bkYes", bkYes},
                                                   {"bkNo", bkNo},
                                                   {"bkClose", bkClose},
                                                   {"bkAbort", bkAbort},
                                                   {"bkRetry", bkRetry},
                                                   {"bkIgnore", bkIgnore},
                                                   {"bkAll", bkAll}}));
                })
      .Integer("NumGlyphs", &TBitBtn::SetNumGlyphs)
      .Property("Layout",
                [](TBitBtn& b, const StoredValue& v) {
                  b.SetLayout(v.AsEnum<TButtonLayout>({{"blGlyphLeft", blGlyphLeft},
                                                       {"blGlyphRight", blGlyphRight},
                                                       {"blGlyphTop", blGlyphTop},
                                                       {"blGlyphBottom", blGlyphBottom}}));
                })
      .Property("Spacing", [](TBitBtn& b, const StoredValue& v) { b.Spacing = v.AsInteger(); })
      .Property("Margin", [](TBitBtn& b, const StoredValue& v) { b.Margin = v.AsInteger(); })
      // Loaded into the existing bitmap, not through SetGlyph.
      .Nested<TBitmap>("Glyph", [](TBitBtn& b) -> TBitmap& { return b.Glyph(); });

  RegisterComponentClass<TCheckBox, TWinControl>("TCheckBox")
      .Boolean("Checked", &TCheckBox::SetChecked)
      .Property("State",
                [](TCheckBox& c, const StoredValue& v) {
                  // Both Checked and State are accepted, each through its own setter.
                  c.SetState(v.AsEnum<TCheckBoxState>(
                      {{"cbUnchecked", cbUnchecked}, {"cbChecked", cbChecked}, {"cbGrayed", cbGrayed}}));
                })
      .Boolean("AllowGrayed", &TCheckBox::SetAllowGrayed)
      .Property("Alignment", [](TCheckBox& c, const StoredValue& v) { c.Alignment = AlignmentValue(v); });

  RegisterComponentClass<TRadioButton, TWinControl>("TRadioButton")
      .Boolean("Checked", &TRadioButton::SetChecked)
      .Property("Alignment", [](TRadioButton& c, const StoredValue& v) { c.Alignment = AlignmentValue(v); });

  RegisterComponentClass<TEdit, TWinControl>("TEdit")
      .Integer("MaxLength", &TEdit::SetMaxLength)
      .Boolean("ReadOnly", &TEdit::SetReadOnly)
      .Property("PasswordChar",
                [](TEdit& e, const StoredValue& v) {
                  // Only the first character of the stored string is used. An empty string gives
                  // '\0'.
                  e.SetPasswordChar(v.AsString().empty() ? '\0' : v.AsString()[0]);
                })
      .Property("AutoSelect", [](TEdit& e, const StoredValue& v) { e.AutoSelect = v.AsBoolean(); })
      .Property("CharCase",
                [](TEdit& e, const StoredValue& v) {
                  // CharCase and AutoSelect are plain fields, so setting them here runs no setter.
                  e.CharCase = v.AsEnum<TEditCharCase>(
                      {{"ecNormal", ecNormal}, {"ecUpperCase", ecUpperCase}, {"ecLowerCase", ecLowerCase}});
                })
      .Ignored("BorderStyle")
      .Event("OnChange", &TEdit::OnChange);

  // Only EditMask is added. Text, MaxLength and the rest come from TEdit and TControl, and Text
  // reaches TMaskEdit's override of SetText.
  RegisterComponentClass<TMaskEdit, TEdit>("TMaskEdit").String("EditMask", &TMaskEdit::SetEditMask);

  RegisterComponentClass<TComboBox, TWinControl>("TComboBox")
      .Property("Style",
                [](TComboBox& c, const StoredValue& v) {
                  c.SetStyle(v.AsEnum<TComboBoxStyle>({{"csDropDown", csDropDown},
                                                       {"csSimple", csSimple},
                                                       {"csDropDownList", csDropDownList},
                                                       {"csOwnerDrawFixed", csOwnerDrawFixed},
                                                       {"csOwnerDrawVariable", csOwnerDrawVariable}}));
                })
      .Property("Items", [](TComboBox& c, const StoredValue& v) { c.Items().Assign(v.AsList()); })
      .Integer("ItemIndex", &TComboBox::SetItemIndex)
      .Integer("DropDownCount", &TComboBox::SetDropDownCount)
      .Integer("ItemHeight", &TComboBox::SetItemHeight)
      .Integer("MaxLength", &TComboBox::SetMaxLength)
      .Property("Sorted", [](TComboBox& c, const StoredValue& v) { c.Sorted = v.AsBoolean(); })
      .Event("OnChange", &TComboBox::OnChange)
      .Event("OnDropDown", &TComboBox::OnDropDown);
}

void RegisterCommonControls() {
  // An ActivePage that is not a sheet of this control is dropped, because SetActivePage ignores
  // nullptr and sheets of other page controls. The current tab follows ActivePage, and TabIndex is
  // ignored.
  RegisterComponentClass<TPageControl, TWinControl>("TPageControl")
      .Reference("ActivePage",
                 [](TPageControl& p, TComponent* c) { p.SetActivePage(dynamic_cast<TTabSheet*>(c)); })
      .Ignored("TabIndex")
      .Event("OnChange", &TPageControl::OnChange);

  // Assigning PageControl reparents the sheet, and the page control's ChildInserted then adds the
  // tab. TabVisible works before or after that, because SetTabVisible stores the flag and
  // ChildInserted reads it.
  RegisterComponentClass<TTabSheet, TWinControl>("TTabSheet")
      .Boolean("TabVisible", &TTabSheet::SetTabVisible)
      .Reference("PageControl",
                 [](TTabSheet& s, TComponent* c) { s.SetPageControl(dynamic_cast<TPageControl*>(c)); });

  RegisterComponentClass<TStatusBar, TWinControl>("TStatusBar")
      .Property("Panels",
                [](TStatusBar& bar, const StoredValue& v) {
                  // Existing panels are cleared first, so the stored collection replaces them
                  // instead of adding to them.
                  bar.Panels().Clear();
                  for (const StoredValue::Item& item : v.AsCollection()) {
                    TStatusPanel& panel = bar.Panels().Add();
                    // Each item is a list of name and value pairs whose names are matched
                    // case-insensitively. Any other name ends the read with EReadError.
                    for (const auto& [name, value] : item) {
                      if (SameText(name, "Text"))
                        panel.SetText(value.AsString());
                      else if (SameText(name, "Width"))
                        panel.SetWidth(value.AsInteger());
                      else if (SameText(name, "Alignment"))
                        panel.SetAlignment(AlignmentValue(value));
                      else if (SameText(name, "Bevel"))
                        panel.SetBevel(value.AsEnum<TStatusPanelBevel>(
                            {{"pbNone", pbNone}, {"pbLowered", pbLowered}, {"pbRaised", pbRaised}}));
                      else
                        throw EReadError("Property " + name + " of a panel does not exist");
                    }
                  }
                })
      .Boolean("SimplePanel", &TStatusBar::SetSimplePanel)
      .String("SimpleText", &TStatusBar::SetSimpleText)
      .Property("SizeGrip", [](TStatusBar& b, const StoredValue& v) { b.SizeGrip = v.AsBoolean(); });

  // Picture is read as a nested object, so its Data goes through the TPicture handler above, which
  // loads the bitmap and calls Changed().
  RegisterComponentClass<TImage, TGraphicControl>("TImage")
      .Boolean("Stretch", &TImage::SetStretch)
      .Boolean("Center", &TImage::SetCenter)
      .Boolean("Proportional", &TImage::SetProportional)
      .Boolean("Transparent", &TImage::SetTransparent)
      .Nested<TPicture>("Picture", [](TImage& i) -> TPicture& { return i.Picture(); });

  RegisterComponentClass<TBevel, TGraphicControl>("TBevel")
      .Property("Shape",
                [](TBevel& b, const StoredValue& v) {
                  // Bevel shapes use their own table, separate from the form border styles that
                  // share the bs prefix.
                  b.SetShape(v.AsEnum<TBevelShape>({{"bsBox", bsBox},
                                                    {"bsFrame", bsFrame},
                                                    {"bsTopLine", bsTopLine},
                                                    {"bsBottomLine", bsBottomLine},
                                                    {"bsLeftLine", bsLeftLine},
                                                    {"bsRightLine", bsRightLine},
                                                    {"bsSpacer", bsSpacer}}));
                })
      .Property("Style", [](TBevel& b, const StoredValue& v) {
        b.SetStyle(v.AsEnum<TBevelStyle>({{"bsLowered", bsLowered}, {"bsRaised", bsRaised}}));
      });

  // OnTimer is set through SetOnTimer rather than bound to a public member, so it uses the Event
  // overload that takes a setter.
  RegisterComponentClass<TTimer, TComponent>("TTimer")
      .Boolean("Enabled", &TTimer::SetEnabled)
      .Integer("Interval", &TTimer::SetInterval)
      .Event<TNotifyEvent>("OnTimer", [](TTimer& t, TNotifyEvent e) { t.SetOnTimer(e); });

  using D = TOpenDialog;
  // The dialog properties are plain fields assigned directly. Options is accepted and ignored.
  RegisterComponentClass<TOpenDialog, TComponent>("TOpenDialog")
      .Property("Filter", [](D& d, const StoredValue& v) { d.Filter = v.AsString(); })
      .Property("FilterIndex", [](D& d, const StoredValue& v) { d.FilterIndex = v.AsInteger(); })
      .Property("FileName", [](D& d, const StoredValue& v) { d.FileName = v.AsString(); })
      .Property("InitialDir", [](D& d, const StoredValue& v) { d.InitialDir = v.AsString(); })
      .Property("Title", [](D& d, const StoredValue& v) { d.Title = v.AsString(); })
      .Property("DefaultExt", [](D& d, const StoredValue& v) { d.DefaultExt = v.AsString(); })
      .Ignored("Options");
  // Adds nothing, so a save dialog reads exactly the open dialog's properties.
  RegisterComponentClass<TSaveDialog, TOpenDialog>("TSaveDialog");
}

}  // namespace

// A stored integer is cast and returned as it is. An identifier must be known to IdentToColor, or
// reading ends with an EReadError naming the text. Its first value, clBlack, is overwritten
// whenever the lookup succeeds.
std::int32_t StoredColor(const StoredValue& v) {
  if (v.kind == StoredValue::Kind::Integer) return static_cast<TColor>(v.integer);
  TColor c = clBlack;
  if (!IdentToColor(v.AsIdentifier(), c)) throw EReadError("Invalid colour " + v.text);
  return c;
}

void RegisterStandardClasses() {
  // call_once registers every class exactly once, however many times and from however many threads
  // this is called.
  static std::once_flag once;
  std::call_once(once, [] {
    // The order matters, because base classes must be registered before the classes that name them
    // as bases.
    RegisterBase();
    RegisterForms();
    RegisterStandardControls();
    RegisterCommonControls();
  });
}

}  // namespace vcl
