// TForm1 of Lumaro: reads the stored form, sends framed text and the clear command, shows the reply.
#include "apps/lumaro/form/lumaro_form.h"

#include "apps/lumaro/adpacket.h"
#include "apps/lumaro/form/display_frames.h"
#include "apps/lumaro/form/lumaro_streaming.h"
#include "engine/port/comport.h"
#include "engine/gui/status_light.h"
#include "platform/rtl/codepage.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/form_reader.h"

// The stored description, embedded from lumaro_main.form; the logo (Image1) has no picture.
#include "lumaro_main_form.h"

namespace {

// The mode radios in the order SEND tests them, with the letter each one sends and the length
// limit a click on it sets.
struct ModeRadio {
  vcl::TRadioButton* TForm1::*radio;
  char letter;
  int maxLength;
};
constexpr ModeRadio kModeRadios[] = {
    {&TForm1::cha_stop, 'A', 8}, {&TForm1::cha_l2r, 'B', 64}, {&TForm1::cha_r2l, 'C', 64},
    {&TForm1::cha_u2d, 'D', 8},  {&TForm1::cha_d2u, 'E', 8},
};

constexpr std::int32_t kRates[] = {300, 2400, 4800, 9600, 19200, 38400, 115200};

int MaxLengthOf(vcl::TRadioButton* TForm1::*radio) {
  for (const ModeRadio& m : kModeRadios)
    if (m.radio == radio) return m.maxLength;
  return 0;
}

const vcl::FormBinding<TForm1>& Binding() {
  static const auto binding = vcl::FormBinding<TForm1>()
                                  .Field("com_Light", &TForm1::com_Light)
                                  .Field("Image1", &TForm1::Image1)
                                  .Field("Label1", &TForm1::Label1)
                                  .Field("Label2", &TForm1::Label2)
                                  .Field("Label3", &TForm1::Label3)
                                  .Field("com_Light1", &TForm1::com_Light1)
                                  .Field("GroupBox1", &TForm1::GroupBox1)
                                  .Field("cha_stop", &TForm1::cha_stop)
                                  .Field("cha_r2l", &TForm1::cha_r2l)
                                  .Field("cha_l2r", &TForm1::cha_l2r)
                                  .Field("cha_d2u", &TForm1::cha_d2u)
                                  .Field("cha_u2d", &TForm1::cha_u2d)
                                  .Field("GroupBox2", &TForm1::GroupBox2)
                                  .Field("CL1", &TForm1::CL1)
                                  .Field("cha_edit", &TForm1::cha_edit)
                                  .Field("send_cha", &TForm1::send_cha)
                                  .Field("clear_data", &TForm1::clear_data)
                                  .Field("sec_com", &TForm1::sec_com)
                                  .Field("com_open", &TForm1::com_open)
                                  .Field("com_close", &TForm1::com_close)
                                  .Field("SEC_BR", &TForm1::SEC_BR)
                                  .Field("ComPort", &TForm1::ComPort)
                                  .Field("ApdDataPacket1", &TForm1::ApdDataPacket1)
                                  .Handler<&TForm1::com_openClick>("com_openClick")
                                  .Handler<&TForm1::com_closeClick>("com_closeClick")
                                  .Handler<&TForm1::send_chaClick>("send_chaClick")
                                  .Handler<&TForm1::clear_dataClick>("clear_dataClick")
                                  .Handler<&TForm1::cha_stopClick>("cha_stopClick")
                                  .Handler<&TForm1::cha_r2lClick>("cha_r2lClick")
                                  .Handler<&TForm1::cha_l2rClick>("cha_l2rClick")
                                  .Handler<&TForm1::cha_d2uClick>("cha_d2uClick")
                                  .Handler<&TForm1::cha_u2dClick>("cha_u2dClick")
                                  .Handler<&TForm1::SEC_BRChange>("SEC_BRChange")
                                  .Handler<&TForm1::sec_comChange>("sec_comChange")
                                  .Handler<&TForm1::ComPortTrigger>("ComPortTrigger")
                                  .Handler<&TForm1::ApdDataPacket1Packet>("ApdDataPacket1Packet");
  return binding;
}

}  // namespace

std::string ReplyBoxText() { return rtl::Utf8ToAnsi("ลบข้อมูลเรียบร้อยแล้ว"); }

TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner) {
  RegisterLumaroClasses();
  vcl::ReadForm(*this, lumaro_main_form, Binding());
}

int TForm1::ChosenComNumber() const {
  int item = sec_com->ItemIndex();
  return item >= 0 && item <= 9 ? item + 1 : 0;
}

std::int32_t TForm1::ChosenBaud() const {
  int item = SEC_BR->ItemIndex();
  return item >= 0 && item <= 6 ? kRates[item] : 0;
}

void TForm1::com_openClick(vcl::TObject*) {
  if (int com = ChosenComNumber()) ComPort->SetComNumber(static_cast<std::uint16_t>(com));
  if (std::int32_t baud = ChosenBaud()) ComPort->SetBaud(baud);
  ComPort->SetOpen(true);  // a failure's box is shown by the platform, and the lights stay
  com_Light->SetLit(true);
  com_Light1->SetLit(true);
}

void TForm1::com_closeClick(vcl::TObject*) {
  ComPort->SetOpen(false);
  com_Light->SetLit(false);
  com_Light1->SetLit(false);
}

// The whole frame goes out in one write, which is all or nothing: a refused write leaves no lone
// frame start on the wire.
void TForm1::send_chaClick(vcl::TObject*) {
  CL1->SetLit(false);
  std::string frame = "\x01";
  for (const ModeRadio& m : kModeRadios)
    if ((this->*m.radio)->Checked()) frame = DisplayTextFrame(m.letter, cha_edit->Text());
  ComPort->PutString(frame);
}

void TForm1::clear_dataClick(vcl::TObject*) { ComPort->PutString(kDisplayClearCommand); }

void TForm1::cha_stopClick(vcl::TObject*) { cha_edit->SetMaxLength(MaxLengthOf(&TForm1::cha_stop)); }
void TForm1::cha_r2lClick(vcl::TObject*) { cha_edit->SetMaxLength(MaxLengthOf(&TForm1::cha_r2l)); }
void TForm1::cha_l2rClick(vcl::TObject*) { cha_edit->SetMaxLength(MaxLengthOf(&TForm1::cha_l2r)); }
void TForm1::cha_d2uClick(vcl::TObject*) { cha_edit->SetMaxLength(MaxLengthOf(&TForm1::cha_d2u)); }
void TForm1::cha_u2dClick(vcl::TObject*) { cha_edit->SetMaxLength(MaxLengthOf(&TForm1::cha_u2d)); }

void TForm1::SEC_BRChange(vcl::TObject*) {
  if (std::int32_t baud = ChosenBaud()) ComPort->SetBaud(baud);
}

void TForm1::sec_comChange(vcl::TObject*) {
  if (int com = ChosenComNumber()) ComPort->SetComNumber(static_cast<std::uint16_t>(com));
}

void TForm1::ComPortTrigger(vcl::TObject*, std::uint16_t, std::uint16_t, std::uint16_t) {}

// Runs on the main thread while the port's dispatcher thread waits, so nothing of the port is
// received or recognised until the box is closed.
void TForm1::ApdDataPacket1Packet(vcl::TObject*, const void*, int) {
  ApdDataPacket1->SetStartString("\x01R");  // for the next reply, from its next arming
  ApdDataPacket1->SetEndString("\x04");
  CL1->SetLit(true);
  ComPort->FlushInBuffer();
  vcl::ShowMessage(ReplyBoxText());
}
