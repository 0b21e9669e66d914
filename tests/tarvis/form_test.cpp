// Tarvis's main form, real widgets offscreen, each side on its own pty pair: the radios, Open and
// Close, the DTR and RTS switches with their lights, the status panels, BROWS and SEND, and the
// failures the user sees.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/tarvis/form/port_side.h"
#include "apps/tarvis/form/status_texts.h"
#include "apps/tarvis/form/tarvis_form.h"
#include "engine/gui/status_light.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/screenshot.h"
#include "tests/tarvis/tarvis_fixture.h"
#include "tests/support/pty_pair.h"

namespace {

namespace input = vcl::input;

// What one side of the form is made of, so that a test runs alike on A and on B.
struct Side {
  // Used by the instantiation below as the test-name suffix.
  const char* name;
  // Pointers to members, so one table reaches the same widget on whichever form the fixture
  // builds; entry n-1 is the radio for COM n.
  vcl::TRadioButton* TForm1::*ports[8];
  // Indexed alike with kSideRates; the tests below take index 7 as 19200 and index 10 as 115200.
  vcl::TRadioButton* TForm1::*rates[11];
  vcl::TButton* TForm1::*open;
  vcl::TButton* TForm1::*close;
  vcl::TCheckBox* TForm1::*dtr;
  vcl::TCheckBox* TForm1::*rts;
  TApdStatusLight* TForm1::*openLight;
  TApdStatusLight* TForm1::*dtrLight;
  TApdStatusLight* TForm1::*rtsLight;
  vcl::TStatusBar* TForm1::*statusBar;
  TApdComPort* TForm1::*port;
  vcl::TBitBtn* TForm1::*send;
  // A plain button that SEND's test clicks along with the BitBtn.
  vcl::TButton* TForm1::*send2;
  vcl::TBitBtn* TForm1::*brows;
  vcl::TEdit* TForm1::*edit;
  vcl::TMaskEdit* TForm1::*charDelay;
  vcl::TMaskEdit* TForm1::*lineDelay;
  vcl::TOpenDialog* TForm1::*dialog;
  TApdProtocol* TForm1::*protocol;
};

const Side kSideA{
    "A",
    {&TForm1::A_COM1, &TForm1::A_COM2, &TForm1::A_COM3, &TForm1::A_COM4, &TForm1::A_COM5, &TForm1::A_COM6,
     &TForm1::A_COM7, &TForm1::A_COM8},
    {&TForm1::A_BR15, &TForm1::A_BR30, &TForm1::A_BR60, &TForm1::A_BR120, &TForm1::A_BR240, &TForm1::A_BR480,
     &TForm1::A_BR960, &TForm1::A_BR1920, &TForm1::A_BR3840, &TForm1::A_BR5760, &TForm1::A_BR11520},
    &TForm1::A_OPEN,
    &TForm1::A_CLOSE,
    &TForm1::A_DTR,
    &TForm1::A_RTS,
    &TForm1::STCOM_A,
    &TForm1::A_DTRLight,
    &TForm1::A_RTSLight,
    &TForm1::StatusBar1,
    &TForm1::ApdComPort1,
    &TForm1::A_SEND,
    &TForm1::S_A2,
    &TForm1::A_BROWS,
    &TForm1::A_ED,
    &TForm1::cha_com1,
    &TForm1::line_com1,
    &TForm1::OpenDialog1,
    &TForm1::ApdProtocol1};

const Side kSideB{
    "B",
    {&TForm1::B_COM1, &TForm1::B_COM2, &TForm1::B_COM3, &TForm1::B_COM4, &TForm1::B_COM5, &TForm1::B_COM6,
     &TForm1::B_COM7, &TForm1::B_COM8},
    {&TForm1::B_BR15, &TForm1::B_BR30, &TForm1::B_BR60, &TForm1::B_BR120, &TForm1::B_BR240, &TForm1::B_BR480,
     &TForm1::B_BR960, &TForm1::B_BR1920, &TForm1::B_BR3840, &TForm1::B_BR5760, &TForm1::B_BR11520},
    &TForm1::B_OPEN,
    &TForm1::B_CLOSE,
    &TForm1::B_DTR,
    &TForm1::B_RTS,
    &TForm1::STCOM_B,
    &TForm1::B_DTRLight,
    &TForm1::B_RTSLight,
    &TForm1::StatusBar2,
    &TForm1::ApdComPort2,
    &TForm1::B_SEND,
    &TForm1::S_B2,
    &TForm1::B_BROWS,
    &TForm1::B_ED,
    &TForm1::cha_com2,
    &TForm1::line_com2,
    &TForm1::OpenDialog2,
    &TForm1::ApdProtocol2};

// Gives the termios speed constant, such as B19200, that the open port set on the slave.
speed_t LineSpeed(const testsupport::PtyPair& pty) {
  termios t{};
  ::tcgetattr(pty.masterFd(), &t);  // a pty master reads its slave's settings
  return cfgetospeed(&t);
}

// Run once with each Side; form, Boxes(), shown and answer come from TarvisFormTest.
class TarvisForm : public TarvisFormTest, public ::testing::WithParamInterface<const Side*> {
 protected:
  // The side under test and the other one.
  const Side& S() const { return *GetParam(); }
  // Compares pointer identity, which works because only kSideA and kSideB are ever given.
  const Side& Other() const { return GetParam() == &kSideA ? kSideB : kSideA; }

  template <class C>
  C& Of(const Side&, C* TForm1::*member) const {
    return *(form.get()->*member);
  }
  std::string Panel(const Side& side, int index) const {
    return (form.get()->*side.statusBar)->Panels()[index].Text();
  }
  TApdComPort& Port(const Side& side) const { return *(form.get()->*side.port); }
  bool OpenLit(const Side& side) const { return (form.get()->*side.openLight)->Lit(); }
  // n is the COM number, 1 to 8.
  void ClickPortRadio(const Side& side, int n) { input::Click(*(form.get()->*side.ports[n - 1])); }
  void ClickRateRadio(const Side& side, std::size_t index) {
    input::Click(*(form.get()->*side.rates[index]));
  }

  // The other side shows and holds what it had at start.
  void ExpectOtherSideUntouched() {
    const Side& o = Other();
    // The start state: no COM number, 9600, closed, all three panels empty and the light off.
    EXPECT_EQ(Port(o).ComNumber(), 0);
    EXPECT_EQ(Port(o).Baud(), 9600);
    EXPECT_FALSE(Port(o).Open());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Panel(o, i), "") << i;
    EXPECT_FALSE(OpenLit(o));
  }
};

// Builds its own form with no owner and never shows it.
TEST(TarvisFormStart, EveryPortIsClosedAndThePanelsEmpty) {
  vcl::InitApplication();
  TForm1 form(nullptr);
  EXPECT_EQ(form.Caption(), "Terminal VEXLO. V2.01  XP  (Send Text File)");
  for (TApdComPort* port : {form.ApdComPort1, form.ApdComPort2}) {
    EXPECT_FALSE(port->Open());
    EXPECT_EQ(port->ComNumber(), 0);
    EXPECT_EQ(port->Baud(), 9600);
  }
  for (vcl::TStatusBar* bar : {form.StatusBar1, form.StatusBar2}) {
    ASSERT_EQ(bar->Panels().Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bar->Panels()[i].Text(), "");
  }
  // The TX light of A and the RX light of B start lit.
  EXPECT_TRUE(form.TX_A->Lit());
  EXPECT_TRUE(form.RX_B->Lit());
  EXPECT_FALSE(form.STCOM_A->Lit());
  EXPECT_EQ(form.A_ED->Text(), "*.*");
  EXPECT_EQ(form.cha_com2->Text(), "000");
  EXPECT_EQ(form.ApdProtocol1->FileName(), "c:\\demo_01.txt");
  EXPECT_EQ(form.ApdProtocol2->ProtocolType(), ptZmodem);
}

TEST_P(TarvisForm, EveryRadioAppliesItsChoiceAndNamesItInItsPanel) {
  for (int n = 1; n <= 8; ++n) {
    ClickPortRadio(S(), n);
    EXPECT_EQ(Port(S()).ComNumber(), n);
    // The panel text comes from the same PortPanelText the next lines pin down.
    EXPECT_EQ(Panel(S(), kPortPanel), PortPanelText(n));
  }
  // COM1 and COM2 carry an address range; from COM5 on, as the third line shows, the text has
  // none.
  EXPECT_EQ(PortPanelText(1), "Current Com Port = Com1 [3f8-3ff]");
  EXPECT_EQ(PortPanelText(2), "Current Com Port = Com2 [2f8-2ff]");
  EXPECT_EQ(PortPanelText(5), "Current Com Port = Com5");
  // Every rate in turn, ending at the last; the panel shows "BR" and the number.
  for (std::size_t i = 0; i < kSideRates.size(); ++i) {
    ClickRateRadio(S(), i);
    EXPECT_EQ(Port(S()).Baud(), kSideRates[i]);
    EXPECT_EQ(Panel(S(), kRatePanel), "BR" + std::to_string(kSideRates[i]));
  }
  EXPECT_FALSE(Port(S()).Open());  // a radio alone opens nothing
  EXPECT_EQ(Panel(S(), kOpenPanel), "");
  ExpectOtherSideUntouched();
}

TEST_P(TarvisForm, OpenOpensTheCheckedPortAtTheCheckedRateAndARateRadioRetunesIt) {
  testsupport::PtyPair pty;
  // COM3 is pointed at this pty's slave for as long as the test runs.
  testsupport::ScopedComEnv com3{3, pty.slavePath()};
  ClickPortRadio(S(), 3);
  ClickRateRadio(S(), 7);  // 19200
  input::Click(Of(S(), S().open));
  // On failure the first box explains why.
  ASSERT_TRUE(Port(S()).Open()) << (Boxes().empty() ? "" : Boxes()[0]);
  EXPECT_EQ(LineSpeed(pty), B19200);
  EXPECT_EQ(Panel(S(), kOpenPanel), "OPEN");
  EXPECT_TRUE(OpenLit(S()));
  ExpectOtherSideUntouched();

  ClickRateRadio(S(), 10);  // the open port changes at once
  EXPECT_EQ(LineSpeed(pty), B115200);
  EXPECT_EQ(Panel(S(), kRatePanel), "BR115200");

  Port(S()).PutString("from the side\r");
  // "from the side\r" is 14 bytes, so read returns as soon as all of them arrive.
  EXPECT_EQ(pty.read(14), "from the side\r");

  input::Click(Of(S(), S().close));
  EXPECT_FALSE(Port(S()).Open());
  EXPECT_EQ(Panel(S(), kOpenPanel), "CLOSE");
  EXPECT_FALSE(OpenLit(S()));
  input::Click(Of(S(), S().close));  // Close on a closed port: the same
  EXPECT_EQ(Panel(S(), kOpenPanel), "CLOSE");
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

TEST_P(TarvisForm, DtrAndRtsSwitchTheirLineAndLightOpenOrClosed) {
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv com4{4, pty.slavePath()};
  auto& dtr = Of(S(), S().dtr);
  auto& rts = Of(S(), S().rts);
  // DTR is checked while the port is still closed, and its light follows at once.
  input::Click(dtr);
  EXPECT_TRUE(Port(S()).DTR());
  EXPECT_TRUE(Of(S(), S().dtrLight).Lit());
  EXPECT_FALSE(Of(S(), S().rtsLight).Lit());

  ClickPortRadio(S(), 4);
  input::Click(Of(S(), S().open));
  ASSERT_TRUE(Port(S()).Open());
  EXPECT_TRUE(Port(S()).DTR());  // the stored line state goes with the open
  input::Click(rts);
  EXPECT_TRUE(Port(S()).RTS());
  EXPECT_TRUE(Of(S(), S().rtsLight).Lit());
  // Second clicks clear both lines and both lights.
  input::Click(dtr);
  input::Click(rts);
  EXPECT_FALSE(Port(S()).DTR());
  EXPECT_FALSE(Port(S()).RTS());
  EXPECT_FALSE(Of(S(), S().dtrLight).Lit());
  EXPECT_FALSE(Of(S(), S().rtsLight).Lit());
  // The other side's DTR and light stay off.
  EXPECT_FALSE(Port(Other()).DTR());
  EXPECT_FALSE((form.get()->*Other().dtrLight)->Lit());
}

TEST_P(TarvisForm, OpenWithoutAPortRadioAsksForAPortAndCancelLeavesTheSideClosed) {
  input::Click(Of(S(), S().open));
  // The Select Port form comes first, then the error box once it is cancelled.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, vcl::ModalKind::Form);  // the "Select Port" dialog, answered Cancel
  EXPECT_EQ(shown[1].text, "The ComNumber property of the TApdComPort has not been set.");
  EXPECT_FALSE(Port(S()).Open());
  EXPECT_EQ(Panel(S(), kOpenPanel), "");
  EXPECT_FALSE(OpenLit(S()));
}

TEST_P(TarvisForm, AFailedOpenKeepsThePanelsAndTheLightAsTheyWere) {
  // COM6 points at a path that does not exist.
  testsupport::ScopedComEnv missing{6, "/dev/no-such-tarvis-port"};
  ClickPortRadio(S(), 6);
  input::Click(Of(S(), S().open));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "ie_BadId - Specified comport doesn't exist.");
  EXPECT_FALSE(Port(S()).Open());
  EXPECT_EQ(Panel(S(), kOpenPanel), "");
  EXPECT_FALSE(OpenLit(S()));

  // Open on a port that another program holds.
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv com7{7, pty.slavePath()};
  // A second port holds COM7 open for the rest of the test; the box this causes is counted but its
  // text is not checked.
  TApdComPort holder(nullptr);
  holder.SetComNumber(7);
  holder.SetOpen(true);
  ClickPortRadio(S(), 7);
  input::Click(Of(S(), S().open));
  // The second box comes from the busy port.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_FALSE(Port(S()).Open());
  EXPECT_FALSE(OpenLit(S()));
}

// Moving an open port to a number whose device cannot be opened closes it; the side then shows a
// closed port on the new number, and the error box says why.
TEST_P(TarvisForm, APortRadioWhoseReopenFailsShowsTheSideClosedOnTheNewNumber) {
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv com2{2, pty.slavePath()};
  testsupport::ScopedComEnv missing{5, "/dev/no-such-tarvis-port"};
  ClickPortRadio(S(), 2);
  input::Click(Of(S(), S().open));
  ASSERT_TRUE(Port(S()).Open());

  // Moving the open port to COM5 reopens it there, which fails.
  ClickPortRadio(S(), 5);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "ie_BadId - Specified comport doesn't exist.");
  EXPECT_FALSE(Port(S()).Open());
  EXPECT_EQ(Port(S()).ComNumber(), 5);
  // The panel says CLOSE rather than staying empty, because the port was open before.
  EXPECT_EQ(Panel(S(), kOpenPanel), "CLOSE");
  EXPECT_FALSE(OpenLit(S()));
  EXPECT_EQ(Panel(S(), kPortPanel), "Current Com Port = Com5");

  ClickPortRadio(S(), 2);  // back to a working device: closed ports just take the number
  input::Click(Of(S(), S().open));
  EXPECT_TRUE(Port(S()).Open());
  EXPECT_EQ(Panel(S(), kOpenPanel), "OPEN");
  EXPECT_EQ(Panel(S(), kPortPanel), "Current Com Port = Com2 [2f8-2ff]");
}

TEST_P(TarvisForm, BrowsShowsTheChosenFileAndCancelKeepsTheEarlierChoice) {
  auto& edit = Of(S(), S().edit);
  auto& dialog = Of(S(), S().dialog);
  // Each click gets the answer set just before it.
  answer = [](const std::shared_ptr<vcl::ModalSession>& s) { s->Answer(vcl::IDCANCEL); };
  input::Click(Of(S(), S().brows));
  EXPECT_EQ(edit.Text(), "");  // nothing chosen yet
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, vcl::ModalKind::OpenDialog);

  answer = [](const std::shared_ptr<vcl::ModalSession>& s) { s->AnswerFile("/tmp/first.hex"); };
  input::Click(Of(S(), S().brows));
  EXPECT_EQ(edit.Text(), "/tmp/first.hex");
  answer = [](const std::shared_ptr<vcl::ModalSession>& s) { s->Answer(vcl::IDCANCEL); };
  input::Click(Of(S(), S().brows));
  EXPECT_EQ(edit.Text(), "/tmp/first.hex");
  // A cancelled dialog keeps the file it had.
  EXPECT_EQ(dialog.FileName, "/tmp/first.hex");
  // The other side's dialog has no file.
  EXPECT_EQ((form.get()->*Other().dialog)->FileName, "");
}

// What goes on the wire is in send_test.cpp; here, what SEND asks of the side's protocol.
TEST_P(TarvisForm, SendUsesTheDialogsFileAndTheTypedDelaysNotTheEditsText) {
  auto& protocol = Of(S(), S().protocol);
  answer = [](const std::shared_ptr<vcl::ModalSession>& s) { s->AnswerFile("/tmp/chosen.txt"); };
  input::Click(Of(S(), S().brows));
  // The edit now differs from the dialog's file, so the mask shows which one SEND reads.
  Of(S(), S().edit).SetText("/tmp/typed.txt");
  Of(S(), S().charDelay).SetText("5");
  Of(S(), S().lineDelay).SetText("120");
  // The cast gives both elements of the braced list one pointer type.
  for (vcl::TButton* button : {static_cast<vcl::TButton*>(&Of(S(), S().send)), &Of(S(), S().send2)}) {
    // Reset before each click, so each button must set ASCII by itself.
    protocol.SetProtocolType(ptZmodem);
    input::Click(*button);
    EXPECT_EQ(protocol.ProtocolType(), ptAscii);
    EXPECT_EQ(protocol.FileMask(), "/tmp/chosen.txt");
    // The typed "5" and "120" become the delays unchanged.
    EXPECT_EQ(protocol.AsciiCharDelay(), 5u);
    EXPECT_EQ(protocol.AsciiLineDelay(), 120u);
  }
  EXPECT_EQ((form.get()->*Other().protocol)->ProtocolType(), ptZmodem);
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

TEST_P(TarvisForm, ADelayThatIsNotANumberShowsTheConversionErrorAndSendsNothing) {
  auto& protocol = Of(S(), S().protocol);
  const struct {
    vcl::TMaskEdit* TForm1::*field;
    const char* editText;
    const char* message;
  } cases[] = {
      {S().charDelay, "___", "'   ' is not a valid integer value."},
      {S().lineDelay, "___", "'   ' is not a valid integer value."},
      // Not typed (the mask takes digits only), but text set from code: no delay of 49 days a byte.
      {S().charDelay, " -5", "' -5' is not a valid integer value."},
      {S().lineDelay, "-12", "'-12' is not a valid integer value."},
  };
  for (const auto& c : cases) {
    // Cleared per case, so each case expects exactly one box.
    shown.clear();
    // Both fields start valid, so only the field under test is bad.
    Of(S(), S().charDelay).SetText("000");
    Of(S(), S().lineDelay).SetText("000");
    // Puts the text straight into the field, bypassing typed input and the mask.
    Of(S(), c.field).SetEditText(c.editText);
    // The three characters after the message's opening quote are the field text; for "' -5' is …"
    // that is " -5".
    ASSERT_EQ(Of(S(), c.field).Text(), std::string(c.message).substr(1, 3));
    input::Click(Of(S(), S().send));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], c.message);
    EXPECT_EQ(protocol.ProtocolType(), ptAscii);  // set before the delays are read
  }
}

// The name generator gives "A" or "B" as each test's suffix.
INSTANTIATE_TEST_SUITE_P(BothSides, TarvisForm, ::testing::Values(&kSideA, &kSideB),
                         [](const auto& param) { return std::string(param.param->name); });

TEST(TarvisScreenshot, MainForm) {
  vcl::InitApplication();
  TForm1 form(nullptr);
  form.Show();
  input::ProcessMessages();
  // The test fails if the screenshot cannot be saved to the screenshot folder.
  ASSERT_TRUE(vcl::SaveScreenshot(form, std::string(TARVIS_SCREENSHOT_DIR) + "/tarvis.png"));
}

}  // namespace
