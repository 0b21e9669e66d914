// TForm1, the main form of Tarvis: two independent port sides, A on the left and B on the right,
// built from its stored description (tarvis_main.form). The handlers pass each click to its side.
#pragma once

#include <memory>

#include "apps/tarvis/form/port_side.h"
#include "apps/tarvis/form/side_components.h"
#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/mask.h"
#include "platform/vcl/gui/stdctrls.h"

// These three types are only declared here; the form reaches them solely through pointers, so
// their full definitions are not needed to compile this header.
class TApdComPort;
class TApdSLController;
class TApdStatusLight;

// The two sides mirror each other member for member. Each A_ field or handler has a B_
// counterpart, and the unprefixed names are split by number: GroupBox1 to 3, TabSheet1 and 2 and
// ApdComPort1 are side A's, while GroupBox4 and 5, TabSheet3 and 4 and ApdComPort2 are side B's.
class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* owner);
  // Declared with override and defined out of line; when it ends, sideB_ is destroyed before
  // sideA_, the reverse of their declaration order.
  ~TForm1() override;

  // The components, by their stored names.
  // Side A.
  vcl::TGroupBox* GroupBox1 = nullptr;
  // Fields are paired with components of tarvis_main.form by name, so renaming a field here means
  // renaming the component in the description too.
  vcl::TStatusBar* StatusBar1 = nullptr;
  TApdTerminal* ApdTerminal1 = nullptr;
  vcl::TPageControl* PageControl1 = nullptr;
  vcl::TTabSheet* TabSheet1 = nullptr;
  vcl::TTabSheet* TabSheet2 = nullptr;
  vcl::TImage* Image1 = nullptr;
  vcl::TEdit* A_ED = nullptr;
  vcl::TBitBtn* A_SEND = nullptr;
  vcl::TBitBtn* A_BROWS = nullptr;
  vcl::TGroupBox* GroupBox2 = nullptr;
  vcl::TGroupBox* GroupBox3 = nullptr;
  // Side A has eight port choices, A_COM1 to A_COM8, each with its own click handler below.
  vcl::TRadioButton* A_COM1 = nullptr;
  vcl::TRadioButton* A_COM2 = nullptr;
  vcl::TRadioButton* A_COM3 = nullptr;
  vcl::TRadioButton* A_COM4 = nullptr;
  vcl::TRadioButton* A_COM5 = nullptr;
  vcl::TRadioButton* A_COM6 = nullptr;
  vcl::TRadioButton* A_COM7 = nullptr;
  vcl::TRadioButton* A_COM8 = nullptr;
  // Side A has eleven rate choices, A_BR15 to A_BR11520, each with its own handler; side B has the
  // same eleven under B_.
  vcl::TRadioButton* A_BR15 = nullptr;
  vcl::TRadioButton* A_BR30 = nullptr;
  vcl::TRadioButton* A_BR60 = nullptr;
  vcl::TRadioButton* A_BR120 = nullptr;
  vcl::TRadioButton* A_BR240 = nullptr;
  vcl::TRadioButton* A_BR480 = nullptr;
  vcl::TRadioButton* A_BR960 = nullptr;
  vcl::TRadioButton* A_BR1920 = nullptr;
  vcl::TRadioButton* A_BR3840 = nullptr;
  vcl::TRadioButton* A_BR5760 = nullptr;
  vcl::TRadioButton* A_BR11520 = nullptr;
  vcl::TButton* A_OPEN = nullptr;
  vcl::TButton* A_CLOSE = nullptr;
  // The DTR and RTS check boxes share their stem with a status light, A_DTRLight and A_RTSLight,
  // and with a click handler, A_DTRClick and A_RTSClick.
  vcl::TCheckBox* A_DTR = nullptr;
  vcl::TCheckBox* A_RTS = nullptr;
  // The digit in cha_com1 and line_com1 marks side A (side B has cha_com2 and line_com2), not the
  // port picked with A_COM1 to A_COM8.
  vcl::TMaskEdit* cha_com1 = nullptr;
  vcl::TMaskEdit* line_com1 = nullptr;
  vcl::TLabel* Label12 = nullptr;
  vcl::TLabel* Label13 = nullptr;
  vcl::TLabel* Label16 = nullptr;
  vcl::TButton* S_A2 = nullptr;
  TApdStatusLight* STCOM_A = nullptr;
  vcl::TLabel* Label5 = nullptr;
  TApdStatusLight* A_DTRLight = nullptr;
  TApdStatusLight* A_RTSLight = nullptr;
  vcl::TLabel* Label3 = nullptr;
  vcl::TLabel* Label4 = nullptr;
  // The transmit and receive lights of side A; side B's are TX_B and RX_B.
  TApdStatusLight* TX_A = nullptr;
  TApdStatusLight* RX_A = nullptr;
  vcl::TLabel* Label8 = nullptr;
  vcl::TLabel* Label9 = nullptr;
  // Side A's port, dialogs, light controller and protocol all end in 1, and side B's in 2.
  TApdComPort* ApdComPort1 = nullptr;
  vcl::TOpenDialog* OpenDialog1 = nullptr;
  vcl::TSaveDialog* SaveDialog1 = nullptr;
  TApdSLController* ApdSLController1 = nullptr;
  TApdProtocol* ApdProtocol1 = nullptr;
  // Side B.
  vcl::TGroupBox* B_Terminal = nullptr;
  vcl::TStatusBar* StatusBar2 = nullptr;
  TApdTerminal* ApdTerminal2 = nullptr;
  vcl::TPageControl* PageControl2 = nullptr;
  vcl::TTabSheet* TabSheet3 = nullptr;
  vcl::TTabSheet* TabSheet4 = nullptr;
  vcl::TImage* Image2 = nullptr;
  vcl::TEdit* B_ED = nullptr;
  vcl::TBitBtn* B_SEND = nullptr;
  vcl::TBitBtn* B_BROWS = nullptr;
  vcl::TGroupBox* GroupBox4 = nullptr;
  vcl::TGroupBox* GroupBox5 = nullptr;
  vcl::TRadioButton* B_COM1 = nullptr;
  vcl::TRadioButton* B_COM2 = nullptr;
  vcl::TRadioButton* B_COM3 = nullptr;
  vcl::TRadioButton* B_COM4 = nullptr;
  vcl::TRadioButton* B_COM5 = nullptr;
  vcl::TRadioButton* B_COM6 = nullptr;
  vcl::TRadioButton* B_COM7 = nullptr;
  vcl::TRadioButton* B_COM8 = nullptr;
  vcl::TRadioButton* B_BR15 = nullptr;
  vcl::TRadioButton* B_BR30 = nullptr;
  vcl::TRadioButton* B_BR60 = nullptr;
  vcl::TRadioButton* B_BR120 = nullptr;
  vcl::TRadioButton* B_BR240 = nullptr;
  vcl::TRadioButton* B_BR480 = nullptr;
  vcl::TRadioButton* B_BR960 = nullptr;
  vcl::TRadioButton* B_BR1920 = nullptr;
  vcl::TRadioButton* B_BR3840 = nullptr;
  vcl::TRadioButton* B_BR5760 = nullptr;
  vcl::TRadioButton* B_BR11520 = nullptr;
  vcl::TButton* B_OPEN = nullptr;
  vcl::TButton* B_CLOSE = nullptr;
  vcl::TCheckBox* B_DTR = nullptr;
  vcl::TCheckBox* B_RTS = nullptr;
  vcl::TMaskEdit* cha_com2 = nullptr;
  vcl::TMaskEdit* line_com2 = nullptr;
  vcl::TLabel* Label14 = nullptr;
  vcl::TLabel* Label15 = nullptr;
  vcl::TLabel* Label17 = nullptr;
  vcl::TButton* S_B2 = nullptr;
  TApdStatusLight* STCOM_B = nullptr;
  vcl::TLabel* Label7 = nullptr;
  TApdStatusLight* B_DTRLight = nullptr;
  TApdStatusLight* B_RTSLight = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  TApdStatusLight* TX_B = nullptr;
  TApdStatusLight* RX_B = nullptr;
  vcl::TLabel* Label10 = nullptr;
  vcl::TLabel* Label11 = nullptr;
  TApdComPort* ApdComPort2 = nullptr;
  vcl::TOpenDialog* OpenDialog2 = nullptr;
  vcl::TSaveDialog* SaveDialog2 = nullptr;
  TApdSLController* ApdSLController2 = nullptr;
  TApdProtocol* ApdProtocol2 = nullptr;
  // Side B lists nine labels and side A eight; Label6 is the only label without a counterpart on
  // the other side.
  vcl::TLabel* Label6 = nullptr;

  // The handlers, bound by name from the description.
  // Side A.
  void A_DTRClick(vcl::TObject* Sender);
  void A_RTSClick(vcl::TObject* Sender);
  // Handlers are bound by name from the description, so A_com1Click and A_com2Click must keep
  // their lower-case spelling even though A_COM3Click onward is upper case. The same holds for
  // B_com1Click and B_com2Click.
  void A_com1Click(vcl::TObject* Sender);
  void A_com2Click(vcl::TObject* Sender);
  void A_COM3Click(vcl::TObject* Sender);
  void A_COM4Click(vcl::TObject* Sender);
  void A_COM5Click(vcl::TObject* Sender);
  void A_COM6Click(vcl::TObject* Sender);
  void A_COM7Click(vcl::TObject* Sender);
  void A_COM8Click(vcl::TObject* Sender);
  void A_BR15Click(vcl::TObject* Sender);
  void A_BR30Click(vcl::TObject* Sender);
  void A_BR60Click(vcl::TObject* Sender);
  void A_BR120Click(vcl::TObject* Sender);
  void A_BR240Click(vcl::TObject* Sender);
  void A_BR480Click(vcl::TObject* Sender);
  void A_BR960Click(vcl::TObject* Sender);
  void A_BR1920Click(vcl::TObject* Sender);
  void A_BR3840Click(vcl::TObject* Sender);
  void A_BR5760Click(vcl::TObject* Sender);
  void A_BR11520Click(vcl::TObject* Sender);
  // tarvis_streaming registers a "Select Port" dialog for an Open with no port checked.
  void A_OPENClick(vcl::TObject* Sender);
  void A_CLOSEClick(vcl::TObject* Sender);
  void A_BROWSClick(vcl::TObject* Sender);
  void A_SENDClick(vcl::TObject* Sender);
  // Handles the button S_A2; side B's S_B2 has S_B2Click.
  void S_A2Click(vcl::TObject* Sender);
  // Side B.
  void B_DTRClick(vcl::TObject* Sender);
  void B_RTSClick(vcl::TObject* Sender);
  void B_com1Click(vcl::TObject* Sender);
  void B_com2Click(vcl::TObject* Sender);
  void B_COM3Click(vcl::TObject* Sender);
  void B_COM4Click(vcl::TObject* Sender);
  void B_COM5Click(vcl::TObject* Sender);
  void B_COM6Click(vcl::TObject* Sender);
  void B_COM7Click(vcl::TObject* Sender);
  void B_COM8Click(vcl::TObject* Sender);
  void B_BR15Click(vcl::TObject* Sender);
  void B_BR30Click(vcl::TObject* Sender);
  void B_BR60Click(vcl::TObject* Sender);
  void B_BR120Click(vcl::TObject* Sender);
  void B_BR240Click(vcl::TObject* Sender);
  void B_BR480Click(vcl::TObject* Sender);
  void B_BR960Click(vcl::TObject* Sender);
  void B_BR1920Click(vcl::TObject* Sender);
  void B_BR3840Click(vcl::TObject* Sender);
  void B_BR5760Click(vcl::TObject* Sender);
  void B_BR11520Click(vcl::TObject* Sender);
  void B_OPENClick(vcl::TObject* Sender);
  void B_CLOSEClick(vcl::TObject* Sender);
  void B_BROWSClick(vcl::TObject* Sender);
  void B_SENDClick(vcl::TObject* Sender);
  void S_B2Click(vcl::TObject* Sender);

 private:
  // Each unique_ptr is the sole owner of its side's PortSide, which also makes the form's implicit
  // copy constructor deleted.
  std::unique_ptr<PortSide> sideA_;
  std::unique_ptr<PortSide> sideB_;
};
