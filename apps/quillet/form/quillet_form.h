// TForm1, the main form of Quillet: a test terminal with an on-screen keypad, two command lines,
// port and rate lists, DTR and RTS switches with lights, a status bar, the terminal's font switch
// and a text file send. Built from its stored description (quillet_main.form).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/mask.h"
#include "platform/vcl/gui/stdctrls.h"

class TAdTerminal;
class TApdComPort;
class TApdProtocol;
class TApdStatusLight;

namespace quillet {
struct KeypadKey;
}

class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* owner);
  ~TForm1() override { DestroyContents(); }

  // The components, by their stored names (the keypad keys: KeypadButton).
  vcl::TImage* Image1 = nullptr;
  vcl::TLabel* Label5 = nullptr;
  vcl::TGroupBox* GroupBox1 = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TComboBox* com = nullptr;
  vcl::TComboBox* baud = nullptr;
  vcl::TButton* Button1 = nullptr;
  vcl::TButton* Button2 = nullptr;
  vcl::TCheckBox* C_DTR = nullptr;
  vcl::TCheckBox* C_RTS = nullptr;
  TApdStatusLight* DTRLight = nullptr;
  TApdStatusLight* RTSLight = nullptr;
  TApdStatusLight* Light1 = nullptr;
  TApdStatusLight* Light2 = nullptr;
  vcl::TLabel* ON_COM = nullptr;
  vcl::TLabel* OFF_COM = nullptr;
  vcl::TPageControl* Keypad = nullptr;  // stored as "Font", a name the form's font takes here
  vcl::TTabSheet* TabSheet1 = nullptr;
  vcl::TTabSheet* TabSheet2 = nullptr;
  vcl::TCheckBox* ENT_C = nullptr;
  vcl::TCheckBox* Cap1 = nullptr;
  vcl::TLabel* Label3 = nullptr;
  vcl::TEdit* Edit1 = nullptr;
  vcl::TButton* Button3 = nullptr;
  vcl::TLabel* Label4 = nullptr;
  vcl::TEdit* Edit3 = nullptr;
  vcl::TButton* Button6 = nullptr;
  vcl::TLabel* Delay_comport = nullptr;
  vcl::TLabel* Line = nullptr;
  vcl::TMaskEdit* line_com1 = nullptr;
  vcl::TLabel* Cha = nullptr;
  vcl::TMaskEdit* cha_com1 = nullptr;
  vcl::TEdit* Edit2 = nullptr;
  vcl::TButton* Browse = nullptr;
  vcl::TButton* Send = nullptr;
  vcl::TButton* Button4 = nullptr;
  vcl::TStatusBar* StatusBar1 = nullptr;
  TApdComPort* ApdComPort1 = nullptr;
  TAdTerminal* AdTerminal1 = nullptr;
  TApdProtocol* ApdProtocol1 = nullptr;
  vcl::TOpenDialog* OpenDialog1 = nullptr;

  // The terminal's font is at its large size.
  bool LargeFont = false;

  // The button of a keypad key (by its place in quillet::KeypadKeys()).
  vcl::TButton* KeypadButton(std::size_t index) const { return keypadButtons_.at(index); }

  // The handlers, bound by name from the description.
  void FormCreate(vcl::TObject* Sender);
  void Button1Click(vcl::TObject* Sender);
  void Button2Click(vcl::TObject* Sender);
  void comChange(vcl::TObject* Sender);
  void baudChange(vcl::TObject* Sender);
  void C_DTRClick(vcl::TObject* Sender);
  void C_RTSClick(vcl::TObject* Sender);
  void ENT_CClick(vcl::TObject* Sender);
  void Cap1Click(vcl::TObject* Sender);
  void Button3Click(vcl::TObject* Sender);
  void Button6Click(vcl::TObject* Sender);
  void Button4Click(vcl::TObject* Sender);
  void BrowseClick(vcl::TObject* Sender);
  void SendClick(vcl::TObject* Sender);
  // Every keypad key's handler: writes that key's bytes.
  template <std::size_t Index>
  void KeypadClick(vcl::TObject*) {
    WriteKey(Index);
  }

 private:
  void WriteKey(std::size_t index);
  // com's item as a port number (1 to 15), baud's as a rate; 0 for none.
  int ChosenComNumber() const;
  std::int32_t ChosenBaud() const;
  void ShowPortOpen(bool open);

  std::vector<vcl::TButton*> keypadButtons_;
};

// The terminal font's size in points for the large and the normal setting.
inline constexpr int kLargeTerminalFontSize = 12;
inline constexpr int kNormalTerminalFontSize = 11;
