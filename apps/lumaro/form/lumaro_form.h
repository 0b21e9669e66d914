// TForm1, the main form of Lumaro: it sends a line of text with a display mode to the board,
// sends the clear command, and shows the board's reply. Built from its stored description
// (lumaro_main.form).
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/stdctrls.h"

class TApdComPort;
class TApdDataPacket;
class TApdStatusLight;

class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* owner);
  ~TForm1() override { DestroyContents(); }

  // The components, by their stored names.
  TApdStatusLight* com_Light = nullptr;
  vcl::TImage* Image1 = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TLabel* Label3 = nullptr;
  TApdStatusLight* com_Light1 = nullptr;
  vcl::TGroupBox* GroupBox1 = nullptr;
  vcl::TRadioButton* cha_stop = nullptr;
  vcl::TRadioButton* cha_r2l = nullptr;
  vcl::TRadioButton* cha_l2r = nullptr;
  vcl::TRadioButton* cha_d2u = nullptr;
  vcl::TRadioButton* cha_u2d = nullptr;
  vcl::TGroupBox* GroupBox2 = nullptr;
  TApdStatusLight* CL1 = nullptr;
  vcl::TEdit* cha_edit = nullptr;
  vcl::TButton* send_cha = nullptr;
  vcl::TButton* clear_data = nullptr;
  vcl::TComboBox* sec_com = nullptr;
  vcl::TButton* com_open = nullptr;
  vcl::TButton* com_close = nullptr;
  vcl::TComboBox* SEC_BR = nullptr;
  TApdComPort* ComPort = nullptr;
  TApdDataPacket* ApdDataPacket1 = nullptr;

  // The handlers, bound by name from the description.
  void com_openClick(vcl::TObject* Sender);
  void com_closeClick(vcl::TObject* Sender);
  void send_chaClick(vcl::TObject* Sender);
  void clear_dataClick(vcl::TObject* Sender);
  void cha_stopClick(vcl::TObject* Sender);
  void cha_r2lClick(vcl::TObject* Sender);
  void cha_l2rClick(vcl::TObject* Sender);
  void cha_d2uClick(vcl::TObject* Sender);
  void cha_u2dClick(vcl::TObject* Sender);
  void SEC_BRChange(vcl::TObject* Sender);
  void sec_comChange(vcl::TObject* Sender);
  void ComPortTrigger(vcl::TObject* CP, std::uint16_t Msg, std::uint16_t TriggerHandle, std::uint16_t Data);
  void ApdDataPacket1Packet(vcl::TObject* Sender, const void* Data, int Size);

 private:
  // sec_com's item as a port number (1 to 10), SEC_BR's as a rate; 0 for none or another item.
  int ChosenComNumber() const;
  std::int32_t ChosenBaud() const;
};

// The reply box's text, as bytes in the code page.
std::string ReplyBoxText();
