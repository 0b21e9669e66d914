// Quillet's main form: its handlers, on the form read from quillet_main.form.
#include "apps/quillet/form/quillet_form.h"

#include <array>
#include <utility>

#include "apps/quillet/form/quillet_streaming.h"
#include "apps/quillet/keypad.h"
#include "engine/gui/status_light.h"
#include "engine/port/comport.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/gui/form_reader.h"
#include "termctl/terminal_control.h"
#include "transfer/delay_text.h"
#include "transfer/protocol.h"

// The stored description, embedded from quillet_main.form.
#include "quillet_main_form.h"

namespace {

constexpr std::array<std::int32_t, 11> kRates = {150,  300,   600,   1200,  2400,  4800,
                                                 9600, 19200, 38400, 57600, 115200};
constexpr int kPortItems = 15;

constexpr std::size_t kKeyCount = 78;

template <std::size_t... I>
void BindKeypad(vcl::FormBinding<TForm1>& binding, std::index_sequence<I...>) {
  (binding.Handler<&TForm1::KeypadClick<I>>(quillet::KeypadKeys()[I].handler), ...);
}

const vcl::FormBinding<TForm1>& Binding() {
  static const auto binding = [] {
    vcl::FormBinding<TForm1> b;
    b.Field("Image1", &TForm1::Image1)
        .Field("Label5", &TForm1::Label5)
        .Field("GroupBox1", &TForm1::GroupBox1)
        .Field("Label1", &TForm1::Label1)
        .Field("Label2", &TForm1::Label2)
        .Field("com", &TForm1::com)
        .Field("baud", &TForm1::baud)
        .Field("Button1", &TForm1::Button1)
        .Field("Button2", &TForm1::Button2)
        .Field("C_DTR", &TForm1::C_DTR)
        .Field("C_RTS", &TForm1::C_RTS)
        .Field("DTRLight", &TForm1::DTRLight)
        .Field("RTSLight", &TForm1::RTSLight)
        .Field("Light1", &TForm1::Light1)
        .Field("Light2", &TForm1::Light2)
        .Field("ON_COM", &TForm1::ON_COM)
        .Field("OFF_COM", &TForm1::OFF_COM)
        .Field("Font", &TForm1::Keypad)
        .Field("TabSheet1", &TForm1::TabSheet1)
        .Field("TabSheet2", &TForm1::TabSheet2)
        .Field("ENT_C", &TForm1::ENT_C)
        .Field("Cap1", &TForm1::Cap1)
        .Field("Label3", &TForm1::Label3)
        .Field("Edit1", &TForm1::Edit1)
        .Field("Button3", &TForm1::Button3)
        .Field("Label4", &TForm1::Label4)
        .Field("Edit3", &TForm1::Edit3)
        .Field("Button6", &TForm1::Button6)
        .Field("Delay_comport", &TForm1::Delay_comport)
        .Field("Line", &TForm1::Line)
        .Field("line_com1", &TForm1::line_com1)
        .Field("Cha", &TForm1::Cha)
        .Field("cha_com1", &TForm1::cha_com1)
        .Field("Edit2", &TForm1::Edit2)
        .Field("Browse", &TForm1::Browse)
        .Field("Send", &TForm1::Send)
        .Field("Button4", &TForm1::Button4)
        .Field("StatusBar1", &TForm1::StatusBar1)
        .Field("ApdComPort1", &TForm1::ApdComPort1)
        .Field("AdTerminal1", &TForm1::AdTerminal1)
        .Field("ApdProtocol1", &TForm1::ApdProtocol1)
        .Field("OpenDialog1", &TForm1::OpenDialog1)
        .Handler<&TForm1::FormCreate>("FormCreate")
        .Handler<&TForm1::Button1Click>("Button1Click")
        .Handler<&TForm1::Button2Click>("Button2Click")
        .Handler<&TForm1::comChange>("comChange")
        .Handler<&TForm1::baudChange>("baudChange")
        .Handler<&TForm1::C_DTRClick>("C_DTRClick")
        .Handler<&TForm1::C_RTSClick>("C_RTSClick")
        .Handler<&TForm1::ENT_CClick>("ENT_CClick")
        .Handler<&TForm1::Cap1Click>("Cap1Click")
        .Handler<&TForm1::Button3Click>("Button3Click")
        .Handler<&TForm1::Button6Click>("Button6Click")
        .Handler<&TForm1::Button4Click>("Button4Click")
        .Handler<&TForm1::BrowseClick>("BrowseClick")
        .Handler<&TForm1::SendClick>("SendClick");
    BindKeypad(b, std::make_index_sequence<kKeyCount>());
    return b;
  }();
  return binding;
}

vcl::TButton* FindButton(const vcl::TComponent& owner, const char* name) {
  for (int i = 0; i < owner.ComponentCount(); ++i)
    if (vcl::SameText(owner.Components(i)->Name(), name))
      if (auto* button = dynamic_cast<vcl::TButton*>(owner.Components(i))) return button;
  throw rtl::Exception(std::string("The form holds no key ") + name);
}

}  // namespace

TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner) {
  static_assert(kKeyCount > 0);
  RegisterQuilletClasses();
  if (quillet::KeypadKeys().size() != kKeyCount) throw rtl::Exception("Keypad table and bindings differ");
  vcl::ReadForm(*this, quillet_main_form, Binding());
}

void TForm1::FormCreate(vcl::TObject*) {
  for (const quillet::KeypadKey& key : quillet::KeypadKeys())
    keypadButtons_.push_back(FindButton(*this, key.control));
  LargeFont = false;
  ON_COM->SetEnabled(false);
  OFF_COM->SetEnabled(true);
}

int TForm1::ChosenComNumber() const {
  const int item = com->ItemIndex();
  return item >= 0 && item < kPortItems ? item + 1 : 0;
}

std::int32_t TForm1::ChosenBaud() const {
  const int item = baud->ItemIndex();
  return item >= 0 && item < static_cast<int>(kRates.size()) ? kRates[static_cast<std::size_t>(item)] : 0;
}

// The lights and the ON/OFF labels follow the form's buttons and lists, not the port.
void TForm1::ShowPortOpen(bool open) {
  Light1->SetLit(open);
  Light2->SetLit(open);
  ON_COM->SetEnabled(open);
  OFF_COM->SetEnabled(!open);
}

void TForm1::Button1Click(vcl::TObject*) {
  if (int number = ChosenComNumber()) ApdComPort1->SetComNumber(static_cast<std::uint16_t>(number));
  if (std::int32_t rate = ChosenBaud()) ApdComPort1->SetBaud(rate);
  if (C_DTR->Checked()) ApdComPort1->SetDTR(true);
  if (C_RTS->Checked()) ApdComPort1->SetRTS(true);
  ApdComPort1->SetOpen(true);  // a failure's box ends the handler here
  StatusBar1->Panels()[1].SetText("OPEN");
  ShowPortOpen(true);
}

// The boxes keep their state, so the next Open Port raises the lines of the checked ones again.
void TForm1::Button2Click(vcl::TObject*) {
  StatusBar1->Panels()[1].SetText("CLOSE");
  ApdComPort1->SetDTR(false);
  ApdComPort1->SetRTS(false);
  ApdComPort1->SetOpen(false);
  DTRLight->SetLit(false);
  RTSLight->SetLit(false);
  ShowPortOpen(false);
}

// On an open port a new number closes it and opens it on that number. When that reopen fails the
// port is left closed on the new number, and the form shows that instead of the old port open.
void TForm1::comChange(vcl::TObject*) {
  const int number = ChosenComNumber();
  if (number == 0) return;
  try {
    ApdComPort1->SetComNumber(static_cast<std::uint16_t>(number));
  } catch (...) {
    if (!ApdComPort1->Open()) {
      StatusBar1->Panels()[1].SetText("CLOSE");
      ShowPortOpen(false);
    }
    StatusBar1->Panels()[0].SetText("Com" + std::to_string(ApdComPort1->ComNumber()));
    throw;
  }
  StatusBar1->Panels()[0].SetText("Com" + std::to_string(number));
}

// Choosing a rate also opens the port; panel 1 is left as it is.
void TForm1::baudChange(vcl::TObject*) {
  const std::int32_t rate = ChosenBaud();
  if (rate == 0) return;
  ApdComPort1->SetBaud(rate);
  ApdComPort1->SetOpen(true);
  ShowPortOpen(true);
  StatusBar1->Panels()[2].SetText("BR" + std::to_string(rate));
}

void TForm1::C_DTRClick(vcl::TObject*) {
  const bool on = C_DTR->Checked();
  ApdComPort1->SetDTR(on);
  DTRLight->SetLit(on);
}

void TForm1::C_RTSClick(vcl::TObject*) {
  const bool on = C_RTS->Checked();
  ApdComPort1->SetRTS(on);
  RTSLight->SetLit(on);
}

void TForm1::ENT_CClick(vcl::TObject*) {
  const bool enter = ENT_C->Checked();
  for (std::size_t i = 0; i < kKeyCount; ++i)
    if (quillet::KeypadKeys()[i].kind == quillet::KeyKind::Hash)
      keypadButtons_[i]->SetCaption(quillet::KeyCaption(quillet::KeypadKeys()[i], false, enter));
}

void TForm1::Cap1Click(vcl::TObject*) {
  const bool caps = Cap1->Checked();
  for (std::size_t i = 0; i < kKeyCount; ++i)
    if (quillet::KeypadKeys()[i].kind == quillet::KeyKind::Letter)
      keypadButtons_[i]->SetCaption(quillet::KeyCaption(quillet::KeypadKeys()[i], caps, false));
}

void TForm1::WriteKey(std::size_t index) {
  const quillet::KeypadKey& key = quillet::KeypadKeys()[index];
  ApdComPort1->PutString(quillet::KeyBytes(key, Cap1->Checked(), ENT_C->Checked()));
}

void TForm1::Button3Click(vcl::TObject*) { ApdComPort1->PutString(Edit1->Text()); }

void TForm1::Button6Click(vcl::TObject*) { ApdComPort1->PutString(Edit3->Text()); }

// The caption names the size now in use; the first click makes the font large.
void TForm1::Button4Click(vcl::TObject*) {
  LargeFont = !LargeFont;
  Button4->SetCaption(LargeFont ? "Font Large" : "Font Small");
  AdTerminal1->Font().SetSize(LargeFont ? kLargeTerminalFontSize : kNormalTerminalFontSize);
}

// Whether the user confirms or cancels, the edit shows the dialog's file name.
void TForm1::BrowseClick(vcl::TObject*) {
  OpenDialog1->Execute();
  Edit2->SetText(OpenDialog1->FileName);
}

// The file last chosen in the dialog is sent (Edit2 only shows it). A delay that is not a whole
// number ends the handler with its box before anything is sent; BeginSend returns at once and the
// send runs on the port's triggers.
void TForm1::SendClick(vcl::TObject*) {
  ApdProtocol1->SetProtocolType(ptAscii);
  ApdProtocol1->SetFileMask(OpenDialog1->FileName);
  ApdProtocol1->SetAsciiCharDelay(DelayFromText(cha_com1->Text()));
  ApdProtocol1->SetAsciiLineDelay(DelayFromText(line_com1->Text()));
  ApdProtocol1->BeginSend();
}
