// The main form of Tarvis: reading its description and handing each click to its port side.
#include "apps/tarvis/form/tarvis_form.h"

#include "apps/tarvis/form/tarvis_streaming.h"
#include "engine/gui/light_controller.h"
#include "engine/gui/status_light.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/form_reader.h"

// The stored description, embedded from tarvis_main.form; the logos (Image1, Image2) have no picture.
#include "tarvis_main_form.h"

namespace {

// Maps each component name in the stored description to the TForm1 member the reader fills, and
// each stored handler name to the member function bound to it. The names must match the
// description's spelling exactly, and it mixes cases: "A_com1Click" and "A_com2Click" sit beside
// "A_COM3Click" to "A_COM8Click", and side B does the same.
const vcl::FormBinding<TForm1>& Binding() {
  // A function-local static, built once on first call with thread-safe initialization and then
  // shared by every TForm1. Side A's components come first, then side B's under parallel names: A_
  // against B_, ApdComPort1 against ApdComPort2, cha_com1 against cha_com2. The rate radios carry
  // their rate with two zeros dropped, from A_BR15 for 150 up to A_BR11520 for 115200.
  static const auto binding = vcl::FormBinding<TForm1>()
                                  .Field("GroupBox1", &TForm1::GroupBox1)
                                  .Field("StatusBar1", &TForm1::StatusBar1)
                                  .Field("ApdTerminal1", &TForm1::ApdTerminal1)
                                  .Field("PageControl1", &TForm1::PageControl1)
                                  .Field("TabSheet1", &TForm1::TabSheet1)
                                  .Field("TabSheet2", &TForm1::TabSheet2)
                                  .Field("Image1", &TForm1::Image1)
                                  .Field("A_ED", &TForm1::A_ED)
                                  .Field("A_SEND", &TForm1::A_SEND)
                                  .Field("A_BROWS", &TForm1::A_BROWS)
                                  .Field("GroupBox2", &TForm1::GroupBox2)
                                  .Field("GroupBox3", &TForm1::GroupBox3)
                                  .Field("A_COM1", &TForm1::A_COM1)
                                  .Field("A_COM2", &TForm1::A_COM2)
                                  .Field("A_COM3", &TForm1::A_COM3)
                                  .Field("A_COM4", &TForm1::A_COM4)
                                  .Field("A_COM5", &TForm1::A_COM5)
                                  .Field("A_COM6", &TForm1::A_COM6)
                                  .Field("A_COM7", &TForm1::A_COM7)
                                  .Field("A_COM8", &TForm1::A_COM8)
                                  .Field("A_BR15", &TForm1::A_BR15)
                                  .Field("A_BR30", &TForm1::A_BR30)
                                  .Field("A_BR60", &TForm1::A_BR60)
                                  .Field("A_BR120", &TForm1::A_BR120)
                                  .Field("A_BR240", &TForm1::A_BR240)
                                  .Field("A_BR480", &TForm1::A_BR480)
                                  .Field("A_BR960", &TForm1::A_BR960)
                                  .Field("A_BR1920", &TForm1::A_BR1920)
                                  .Field("A_BR3840", &TForm1::A_BR3840)
                                  .Field("A_BR5760", &TForm1::A_BR5760)
                                  .Field("A_BR11520", &TForm1::A_BR11520)
                                  .Field("A_OPEN", &TForm1::A_OPEN)
                                  .Field("A_CLOSE", &TForm1::A_CLOSE)
                                  .Field("A_DTR", &TForm1::A_DTR)
                                  .Field("A_RTS", &TForm1::A_RTS)
                                  .Field("cha_com1", &TForm1::cha_com1)
                                  .Field("line_com1", &TForm1::line_com1)
                                  .Field("Label12", &TForm1::Label12)
                                  .Field("Label13", &TForm1::Label13)
                                  .Field("Label16", &TForm1::Label16)
                                  .Field("S_A2", &TForm1::S_A2)
                                  .Field("STCOM_A", &TForm1::STCOM_A)
                                  .Field("Label5", &TForm1::Label5)
                                  .Field("A_DTRLight", &TForm1::A_DTRLight)
                                  .Field("A_RTSLight", &TForm1::A_RTSLight)
                                  .Field("Label3", &TForm1::Label3)
                                  .Field("Label4", &TForm1::Label4)
                                  .Field("TX_A", &TForm1::TX_A)
                                  .Field("RX_A", &TForm1::RX_A)
                                  .Field("Label8", &TForm1::Label8)
                                  .Field("Label9", &TForm1::Label9)
                                  .Field("ApdComPort1", &TForm1::ApdComPort1)
                                  .Field("OpenDialog1", &TForm1::OpenDialog1)
                                  .Field("SaveDialog1", &TForm1::SaveDialog1)
                                  .Field("ApdSLController1", &TForm1::ApdSLController1)
                                  .Field("ApdProtocol1", &TForm1::ApdProtocol1)
                                  .Field("B_Terminal", &TForm1::B_Terminal)
                                  .Field("StatusBar2", &TForm1::StatusBar2)
                                  .Field("ApdTerminal2", &TForm1::ApdTerminal2)
                                  .Field("PageControl2", &TForm1::PageControl2)
                                  .Field("TabSheet3", &TForm1::TabSheet3)
                                  .Field("TabSheet4", &TForm1::TabSheet4)
                                  .Field("Image2", &TForm1::Image2)
                                  .Field("B_ED", &TForm1::B_ED)
                                  .Field("B_SEND", &TForm1::B_SEND)
                                  .Field("B_BROWS", &TForm1::B_BROWS)
                                  .Field("GroupBox4", &TForm1::GroupBox4)
                                  .Field("GroupBox5", &TForm1::GroupBox5)
                                  .Field("B_COM1", &TForm1::B_COM1)
                                  .Field("B_COM2", &TForm1::B_COM2)
                                  .Field("B_COM3", &TForm1::B_COM3)
                                  .Field("B_COM4", &TForm1::B_COM4)
                                  .Field("B_COM5", &TForm1::B_COM5)
                                  .Field("B_COM6", &TForm1::B_COM6)
                                  .Field("B_COM7", &TForm1::B_COM7)
                                  .Field("B_COM8", &TForm1::B_COM8)
                                  .Field("B_BR15", &TForm1::B_BR15)
                                  .Field("B_BR30", &TForm1::B_BR30)
                                  .Field("B_BR60", &TForm1::B_BR60)
                                  .Field("B_BR120", &TForm1::B_BR120)
                                  .Field("B_BR240", &TForm1::B_BR240)
                                  .Field("B_BR480", &TForm1::B_BR480)
                                  .Field("B_BR960", &TForm1::B_BR960)
                                  .Field("B_BR1920", &TForm1::B_BR1920)
                                  .Field("B_BR3840", &TForm1::B_BR3840)
                                  .Field("B_BR5760", &TForm1::B_BR5760)
                                  .Field("B_BR11520", &TForm1::B_BR11520)
                                  .Field("B_OPEN", &TForm1::B_OPEN)
                                  .Field("B_CLOSE", &TForm1::B_CLOSE)
                                  .Field("B_DTR", &TForm1::B_DTR)
                                  .Field("B_RTS", &TForm1::B_RTS)
                                  .Field("cha_com2", &TForm1::cha_com2)
                                  .Field("line_com2", &TForm1::line_com2)
                                  .Field("Label14", &TForm1::Label14)
                                  .Field("Label15", &TForm1::Label15)
                                  .Field("Label17", &TForm1::Label17)
                                  .Field("S_B2", &TForm1::S_B2)
                                  .Field("STCOM_B", &TForm1::STCOM_B)
                                  .Field("Label7", &TForm1::Label7)
                                  .Field("B_DTRLight", &TForm1::B_DTRLight)
                                  .Field("B_RTSLight", &TForm1::B_RTSLight)
                                  .Field("Label1", &TForm1::Label1)
                                  .Field("Label2", &TForm1::Label2)
                                  .Field("TX_B", &TForm1::TX_B)
                                  .Field("RX_B", &TForm1::RX_B)
                                  .Field("Label10", &TForm1::Label10)
                                  .Field("Label11", &TForm1::Label11)
                                  .Field("ApdComPort2", &TForm1::ApdComPort2)
                                  .Field("OpenDialog2", &TForm1::OpenDialog2)
                                  .Field("SaveDialog2", &TForm1::SaveDialog2)
                                  .Field("ApdSLController2", &TForm1::ApdSLController2)
                                  .Field("ApdProtocol2", &TForm1::ApdProtocol2)
                                  .Field("Label6", &TForm1::Label6)
                                  .Handler<&TForm1::A_DTRClick>("A_DTRClick")
                                  .Handler<&TForm1::A_RTSClick>("A_RTSClick")
                                  .Handler<&TForm1::A_com1Click>("A_com1Click")
                                  .Handler<&TForm1::A_com2Click>("A_com2Click")
                                  .Handler<&TForm1::A_COM3Click>("A_COM3Click")
                                  .Handler<&TForm1::A_COM4Click>("A_COM4Click")
                                  .Handler<&TForm1::A_COM5Click>("A_COM5Click")
                                  .Handler<&TForm1::A_COM6Click>("A_COM6Click")
                                  .Handler<&TForm1::A_COM7Click>("A_COM7Click")
                                  .Handler<&TForm1::A_COM8Click>("A_COM8Click")
                                  .Handler<&TForm1::A_BR15Click>("A_BR15Click")
                                  .Handler<&TForm1::A_BR30Click>("A_BR30Click")
                                  .Handler<&TForm1::A_BR60Click>("A_BR60Click")
                                  .Handler<&TForm1::A_BR120Click>("A_BR120Click")
                                  .Handler<&TForm1::A_BR240Click>("A_BR240Click")
                                  .Handler<&TForm1::A_BR480Click>("A_BR480Click")
                                  .Handler<&TForm1::A_BR960Click>("A_BR960Click")
                                  .Handler<&TForm1::A_BR1920Click>("A_BR1920Click")
                                  .Handler<&TForm1::A_BR3840Click>("A_BR3840Click")
                                  .Handler<&TForm1::A_BR5760Click>("A_BR5760Click")
                                  .Handler<&TForm1::A_BR11520Click>("A_BR11520Click")
                                  .Handler<&TForm1::A_OPENClick>("A_OPENClick")
                                  .Handler<&TForm1::A_CLOSEClick>("A_CLOSEClick")
                                  .Handler<&TForm1::A_BROWSClick>("A_BROWSClick")
                                  .Handler<&TForm1::A_SENDClick>("A_SENDClick")
                                  .Handler<&TForm1::S_A2Click>("S_A2Click")
                                  .Handler<&TForm1::B_DTRClick>("B_DTRClick")
                                  .Handler<&TForm1::B_RTSClick>("B_RTSClick")
                                  .Handler<&TForm1::B_com1Click>("B_com1Click")
                                  .Handler<&TForm1::B_com2Click>("B_com2Click")
                                  .Handler<&TForm1::B_COM3Click>("B_COM3Click")
                                  .Handler<&TForm1::B_COM4Click>("B_COM4Click")
                                  .Handler<&TForm1::B_COM5Click>("B_COM5Click")
                                  .Handler<&TForm1::B_COM6Click>("B_COM6Click")
                                  .Handler<&TForm1::B_COM7Click>("B_COM7Click")
                                  .Handler<&TForm1::B_COM8Click>("B_COM8Click")
                                  .Handler<&TForm1::B_BR15Click>("B_BR15Click")
                                  .Handler<&TForm1::B_BR30Click>("B_BR30Click")
                                  .Handler<&TForm1::B_BR60Click>("B_BR60Click")
                                  .Handler<&TForm1::B_BR120Click>("B_BR120Click")
                                  .Handler<&TForm1::B_BR240Click>("B_BR240Click")
                                  .Handler<&TForm1::B_BR480Click>("B_BR480Click")
                                  .Handler<&TForm1::B_BR960Click>("B_BR960Click")
                                  .Handler<&TForm1::B_BR1920Click>("B_BR1920Click")
                                  .Handler<&TForm1::B_BR3840Click>("B_BR3840Click")
                                  .Handler<&TForm1::B_BR5760Click>("B_BR5760Click")
                                  .Handler<&TForm1::B_BR11520Click>("B_BR11520Click")
                                  .Handler<&TForm1::B_OPENClick>("B_OPENClick")
                                  .Handler<&TForm1::B_CLOSEClick>("B_CLOSEClick")
                                  .Handler<&TForm1::B_BROWSClick>("B_BROWSClick")
                                  .Handler<&TForm1::B_SENDClick>("B_SENDClick")
                                  .Handler<&TForm1::S_B2Click>("S_B2Click");
  // A reference to the static, valid for the rest of the run; no copy is made per form.
  return binding;
}

}  // namespace

// The order of the three steps matters. Classes are registered before the description is read. The
// description is read before either PortSide is built, because PortSideParts copies the member
// pointers as they are at that moment. Built earlier, a side would keep whatever the members held
// before the reader set them.
TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner) {
  // Runs before ReadForm, so the classes the description names are known when the reader builds
  // them.
  RegisterTarvisClasses();
  // Fills the fields listed in Binding() and hooks the stored OnClick names to the handlers below,
  // from the description embedded above.
  vcl::ReadForm(*this, tarvis_main_form, Binding());
  // Positional aggregate initialization in PortSideParts' declared order: port, status bar, open
  // light (STCOM_A), DTR box, RTS box, DTR light, RTS light, port radios, rate radios, dialog,
  // file edit, character delay, line delay, protocol. Several neighbours share a type (the two
  // boxes, the three lights), so a reordered struct would still compile and swap them. Port radio
  // i stands for COM i+1. Rate radio i must be the radio for kSideRates[i], because OpenClicked
  // applies kSideRates[i] when rateRadios[i] is checked.
  sideA_ = std::make_unique<PortSide>(PortSideParts{
      ApdComPort1,
      StatusBar1,
      STCOM_A,
      A_DTR,
      A_RTS,
      A_DTRLight,
      A_RTSLight,
      {A_COM1, A_COM2, A_COM3, A_COM4, A_COM5, A_COM6, A_COM7, A_COM8},
      {A_BR15, A_BR30, A_BR60, A_BR120, A_BR240, A_BR480, A_BR960, A_BR1920, A_BR3840, A_BR5760, A_BR11520},
      OpenDialog1,
      A_ED,
      cha_com1,
      line_com1,
      ApdProtocol1,
  });
  // Side B has the same shape, built from the second set of components (ApdComPort2, StatusBar2,
  // STCOM_B, cha_com2, line_com2, ApdProtocol2). The two lists share no component, so nothing one
  // side does reaches the other side's port, panels or lights.
  sideB_ = std::make_unique<PortSide>(PortSideParts{
      ApdComPort2,
      StatusBar2,
      STCOM_B,
      B_DTR,
      B_RTS,
      B_DTRLight,
      B_RTSLight,
      {B_COM1, B_COM2, B_COM3, B_COM4, B_COM5, B_COM6, B_COM7, B_COM8},
      {B_BR15, B_BR30, B_BR60, B_BR120, B_BR240, B_BR480, B_BR960, B_BR1920, B_BR3840, B_BR5760, B_BR11520},
      OpenDialog2,
      B_ED,
      cha_com2,
      line_com2,
      ApdProtocol2,
  });
}

// The PortSide objects hold only copies of component pointers and free nothing, so destroying
// sideA_ and sideB_ after this body touches none of the components.
TForm1::~TForm1() { DestroyContents(); }

// Every handler ignores Sender and forwards to side A's PortSide; since nothing reads Sender,
// calling one with nullptr acts just as the click does. Any exception from the side propagates out
// of the handler unchanged.
void TForm1::A_DTRClick(vcl::TObject*) { sideA_->DtrClicked(); }
void TForm1::A_RTSClick(vcl::TObject*) { sideA_->RtsClicked(); }
// Each radio passes its own COM number, and PortRadioClicked reads portRadios at number - 1:
// A_COM3Click passes 3 and checks A_COM3 at index 2. Nothing happens while that radio is
// unchecked.
void TForm1::A_com1Click(vcl::TObject*) { sideA_->PortRadioClicked(1); }
void TForm1::A_com2Click(vcl::TObject*) { sideA_->PortRadioClicked(2); }
// From COM3 on, the stored handler names are upper case, while com1 and com2 are lower case. Only
// the bound names carry that difference; the numbers passed follow straight on.
void TForm1::A_COM3Click(vcl::TObject*) { sideA_->PortRadioClicked(3); }
void TForm1::A_COM4Click(vcl::TObject*) { sideA_->PortRadioClicked(4); }
void TForm1::A_COM5Click(vcl::TObject*) { sideA_->PortRadioClicked(5); }
void TForm1::A_COM6Click(vcl::TObject*) { sideA_->PortRadioClicked(6); }
void TForm1::A_COM7Click(vcl::TObject*) { sideA_->PortRadioClicked(7); }
void TForm1::A_COM8Click(vcl::TObject*) { sideA_->PortRadioClicked(8); }
// Each rate radio passes its full rate, not the shortened number in its name: A_BR15Click passes
// 150 and A_BR11520Click passes 115200. RateRadioClicked looks the value up in kSideRates, so a
// rate missing from that table would change nothing.
void TForm1::A_BR15Click(vcl::TObject*) { sideA_->RateRadioClicked(150); }
void TForm1::A_BR30Click(vcl::TObject*) { sideA_->RateRadioClicked(300); }
void TForm1::A_BR60Click(vcl::TObject*) { sideA_->RateRadioClicked(600); }
void TForm1::A_BR120Click(vcl::TObject*) { sideA_->RateRadioClicked(1200); }
void TForm1::A_BR240Click(vcl::TObject*) { sideA_->RateRadioClicked(2400); }
void TForm1::A_BR480Click(vcl::TObject*) { sideA_->RateRadioClicked(4800); }
// Once its radio is checked, this rate shows in panel 0 as "BR9600".
void TForm1::A_BR960Click(vcl::TObject*) { sideA_->RateRadioClicked(9600); }
void TForm1::A_BR1920Click(vcl::TObject*) { sideA_->RateRadioClicked(19200); }
void TForm1::A_BR3840Click(vcl::TObject*) { sideA_->RateRadioClicked(38400); }
void TForm1::A_BR5760Click(vcl::TObject*) { sideA_->RateRadioClicked(57600); }
void TForm1::A_BR11520Click(vcl::TObject*) { sideA_->RateRadioClicked(115200); }
// Open applies whichever radios are checked at that moment, not the last ones clicked, so port and
// rate follow the radios' state.
void TForm1::A_OPENClick(vcl::TObject*) { sideA_->OpenClicked(); }
void TForm1::A_CLOSEClick(vcl::TObject*) { sideA_->CloseClicked(); }
// Browse and both send handlers share OpenDialog1 through side A's parts, so the file Browse chose
// is the file a send transmits.
void TForm1::A_BROWSClick(vcl::TObject*) { sideA_->BrowseClicked(); }
void TForm1::A_SENDClick(vcl::TObject*) { sideA_->SendClicked(); }
// S_A2 is bound to the same send as A_SEND, so both controls start an ASCII send with side A's
// delays from cha_com1 and line_com1.
void TForm1::S_A2Click(vcl::TObject*) { sideA_->SendClicked(); }

// Side B's handlers mirror side A's one for one, forwarding to sideB_ with the same numbers and
// rates.
void TForm1::B_DTRClick(vcl::TObject*) { sideB_->DtrClicked(); }
void TForm1::B_RTSClick(vcl::TObject*) { sideB_->RtsClicked(); }
// B_com1Click to B_COM8Click pass 1 to 8 into side B's portRadios, which hold B_COM1 to B_COM8.
void TForm1::B_com1Click(vcl::TObject*) { sideB_->PortRadioClicked(1); }
void TForm1::B_com2Click(vcl::TObject*) { sideB_->PortRadioClicked(2); }
void TForm1::B_COM3Click(vcl::TObject*) { sideB_->PortRadioClicked(3); }
void TForm1::B_COM4Click(vcl::TObject*) { sideB_->PortRadioClicked(4); }
void TForm1::B_COM5Click(vcl::TObject*) { sideB_->PortRadioClicked(5); }
void TForm1::B_COM6Click(vcl::TObject*) { sideB_->PortRadioClicked(6); }
void TForm1::B_COM7Click(vcl::TObject*) { sideB_->PortRadioClicked(7); }
void TForm1::B_COM8Click(vcl::TObject*) { sideB_->PortRadioClicked(8); }
// These are the same rates as side A, from B_BR15 (150) to B_BR11520 (115200), checked against
// side B's rate radios only.
void TForm1::B_BR15Click(vcl::TObject*) { sideB_->RateRadioClicked(150); }
void TForm1::B_BR30Click(vcl::TObject*) { sideB_->RateRadioClicked(300); }
void TForm1::B_BR60Click(vcl::TObject*) { sideB_->RateRadioClicked(600); }
void TForm1::B_BR120Click(vcl::TObject*) { sideB_->RateRadioClicked(1200); }
void TForm1::B_BR240Click(vcl::TObject*) { sideB_->RateRadioClicked(2400); }
void TForm1::B_BR480Click(vcl::TObject*) { sideB_->RateRadioClicked(4800); }
void TForm1::B_BR960Click(vcl::TObject*) { sideB_->RateRadioClicked(9600); }
void TForm1::B_BR1920Click(vcl::TObject*) { sideB_->RateRadioClicked(19200); }
void TForm1::B_BR3840Click(vcl::TObject*) { sideB_->RateRadioClicked(38400); }
void TForm1::B_BR5760Click(vcl::TObject*) { sideB_->RateRadioClicked(57600); }
void TForm1::B_BR11520Click(vcl::TObject*) { sideB_->RateRadioClicked(115200); }
// Open and Close act on ApdComPort2 and show their state in StatusBar2 and STCOM_B.
void TForm1::B_OPENClick(vcl::TObject*) { sideB_->OpenClicked(); }
void TForm1::B_CLOSEClick(vcl::TObject*) { sideB_->CloseClicked(); }
// Browse fills B_ED from OpenDialog2, the dialog that side B's sends take the file name from.
void TForm1::B_BROWSClick(vcl::TObject*) { sideB_->BrowseClicked(); }
void TForm1::B_SENDClick(vcl::TObject*) { sideB_->SendClicked(); }
// S_B2 and B_SEND both start the same send of OpenDialog2's file name, with cha_com2 and line_com2
// as the delays.
void TForm1::S_B2Click(vcl::TObject*) { sideB_->SendClicked(); }
