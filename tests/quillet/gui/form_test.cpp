// Quillet's port controls, lights, status bar, font switch and looks, on the real form offscreen.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "platform/vcl/gui/font_info.h"
#include "platform/vcl/gui/screenshot.h"
#include "tests/quillet/gui/quillet_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
namespace input = vcl::input;

speed_t LineSpeed(const testsupport::PtyPair& board) {
  termios t{};
  tcgetattr(board.masterFd(), &t);
  return cfgetospeed(&t);
}

TEST_F(QuilletForm, StartsClosedWithEmptyPanelsAndDarkLights) {
  EXPECT_FALSE(form->ApdComPort1->Open());
  EXPECT_EQ(form->ApdComPort1->ComNumber(), 0);
  EXPECT_EQ(form->ApdComPort1->Baud(), 9600);
  EXPECT_EQ(form->StatusBar1->Panels().Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Panel(i), "");
    EXPECT_EQ(form->StatusBar1->Panels()[i].Width(), 50);
  }
  for (TApdStatusLight* light : {form->DTRLight, form->RTSLight, form->Light1, form->Light2})
    EXPECT_FALSE(light->Lit());
  EXPECT_FALSE(form->ON_COM->Enabled());
  EXPECT_TRUE(form->OFF_COM->Enabled());
  EXPECT_EQ(form->com->ItemIndex(), -1);
  EXPECT_EQ(form->baud->ItemIndex(), -1);
  EXPECT_EQ(form->Edit2->Text(), "*.*");
  EXPECT_EQ(form->line_com1->Text(), "000");
  EXPECT_EQ(form->cha_com1->Text(), "000");
  EXPECT_FALSE(form->LargeFont);
}

TEST_F(QuilletForm, ChoosingAPortThenARateOpensThePortAtThatRate) {
  testsupport::PtyPair board3;
  testsupport::ScopedComEnv com3{3, board3.slavePath()};
  input::PickItem(*form->com, 2);
  EXPECT_FALSE(form->ApdComPort1->Open());  // a port alone is only stored and shown
  EXPECT_EQ(form->ApdComPort1->ComNumber(), 3);
  EXPECT_EQ(Panel(0), "Com3");

  input::PickItem(*form->baud, 10);
  ASSERT_TRUE(form->ApdComPort1->Open());
  EXPECT_EQ(form->ApdComPort1->Baud(), 115200);
  EXPECT_EQ(LineSpeed(board3), B115200);
  EXPECT_EQ(Panel(2), "BR115200");
  EXPECT_EQ(Panel(1), "");  // a rate leaves panel 1 as it was
  EXPECT_TRUE(form->Light1->Lit());
  EXPECT_TRUE(form->Light2->Lit());
  EXPECT_TRUE(form->ON_COM->Enabled());
  EXPECT_FALSE(form->OFF_COM->Enabled());

  input::PickItem(*form->baud, 0);  // a new rate on the open port applies at once
  EXPECT_EQ(LineSpeed(board3), B150);
  EXPECT_EQ(Panel(2), "BR150");
  form->ApdComPort1->PutString("x");
  EXPECT_EQ(board3.read(1, 2s), "x");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// What a light shows is what it paints: the middle pixel of its picture.
TEST_F(QuilletForm, LightsPaintTheirStoredColoursLitAndUnlit) {
  struct Case {
    TApdStatusLight* light;
    vcl::TColor lit, unlit;
  } cases[] = {
      {form->DTRLight, vcl::clRed, vcl::clGreen},
      {form->RTSLight, vcl::clGreen, vcl::clRed},
      {form->Light1, vcl::clGreen, vcl::clRed},
      {form->Light2, vcl::clRed, vcl::clGreen},
  };
  auto middle = [](TApdStatusLight* light) {
    return light->Canvas().Pixel(light->Width() / 2, light->Height() / 2);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.light->Name());
    EXPECT_EQ(middle(c.light), c.unlit);
  }
  input::PickItem(*form->com, 0);
  input::Click(*form->C_DTR);
  input::Click(*form->C_RTS);
  input::Click(*form->Button1);
  ASSERT_TRUE(form->ApdComPort1->Open());
  input::ProcessMessages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.light->Name());
    EXPECT_EQ(middle(c.light), c.lit);
  }
}

TEST_F(QuilletForm, OpenAndCloseButtonsDriveThePanelLinesLightsAndLabels) {
  input::PickItem(*form->com, 0);
  input::Click(*form->C_DTR);  // on a closed port: the light, and the line once it opens
  EXPECT_TRUE(form->DTRLight->Lit());
  EXPECT_TRUE(form->ApdComPort1->DTR());
  input::Click(*form->Button1);
  ASSERT_TRUE(form->ApdComPort1->Open());
  EXPECT_EQ(Panel(1), "OPEN");
  EXPECT_TRUE(form->ApdComPort1->DTR());
  EXPECT_FALSE(form->ApdComPort1->RTS());
  EXPECT_TRUE(form->Light1->Lit() && form->Light2->Lit());
  EXPECT_TRUE(form->ON_COM->Enabled());
  EXPECT_FALSE(form->OFF_COM->Enabled());

  input::Click(*form->C_RTS);
  EXPECT_TRUE(form->ApdComPort1->RTS());
  EXPECT_TRUE(form->RTSLight->Lit());

  input::Click(*form->Button2);
  EXPECT_FALSE(form->ApdComPort1->Open());
  EXPECT_EQ(Panel(1), "CLOSE");
  EXPECT_FALSE(form->ApdComPort1->DTR());
  EXPECT_FALSE(form->ApdComPort1->RTS());
  for (TApdStatusLight* light : {form->DTRLight, form->RTSLight, form->Light1, form->Light2})
    EXPECT_FALSE(light->Lit());
  EXPECT_FALSE(form->ON_COM->Enabled());
  EXPECT_TRUE(form->OFF_COM->Enabled());
  EXPECT_TRUE(form->C_DTR->Checked());  // the boxes keep their state
  EXPECT_TRUE(form->C_RTS->Checked());

  // Open Port raises the lines of the checked boxes again; their lights stay as they are.
  input::Click(*form->Button1);
  ASSERT_TRUE(form->ApdComPort1->Open());
  EXPECT_TRUE(form->ApdComPort1->DTR());
  EXPECT_TRUE(form->ApdComPort1->RTS());
  EXPECT_FALSE(form->DTRLight->Lit());
  EXPECT_FALSE(form->RTSLight->Lit());

  input::Click(*form->C_DTR);  // unchecked: the line goes low and the light out
  EXPECT_FALSE(form->C_DTR->Checked());
  EXPECT_FALSE(form->ApdComPort1->DTR());
  EXPECT_FALSE(form->DTRLight->Lit());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(QuilletForm, OpenPortWithoutAChosenPortAsksWithTheSelectPortDialog) {
  input::Click(*form->Button1);
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "form: Select Port");
  EXPECT_FALSE(form->ApdComPort1->Open());
  EXPECT_EQ(Panel(1), "");  // the rest of the handler is skipped
  EXPECT_FALSE(form->Light1->Lit());
}

TEST_F(QuilletForm, OpeningAMissingPortShowsTheBoxAndLeavesTheForm) {
  testsupport::ScopedComEnv missing{2, "/dev/no-such-test-board"};
  input::PickItem(*form->com, 1);
  input::Click(*form->Button1);
  EXPECT_EQ(boxes, std::vector<std::string>{"ie_BadId - Specified comport doesn't exist."});
  EXPECT_FALSE(form->ApdComPort1->Open());
  EXPECT_EQ(Panel(1), "");
  EXPECT_FALSE(form->Light1->Lit());
  EXPECT_FALSE(form->ON_COM->Enabled());
}

// Moving an open port to a missing device closes it; the form must not go on showing it open.
TEST_F(QuilletForm, APortChangeThatFailsToReopenShowsThePortClosed) {
  testsupport::ScopedComEnv missing{2, "/dev/no-such-test-board"};
  input::PickItem(*form->com, 0);
  input::Click(*form->Button1);
  ASSERT_TRUE(form->ApdComPort1->Open());
  input::PickItem(*form->com, 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"ie_BadId - Specified comport doesn't exist."});
  EXPECT_FALSE(form->ApdComPort1->Open());
  EXPECT_EQ(form->ApdComPort1->ComNumber(), 2);
  EXPECT_EQ(Panel(0), "Com2");  // the port it now stands on, closed
  EXPECT_EQ(Panel(1), "CLOSE");
  EXPECT_FALSE(form->Light1->Lit());
  EXPECT_FALSE(form->Light2->Lit());
  EXPECT_FALSE(form->ON_COM->Enabled());
  EXPECT_TRUE(form->OFF_COM->Enabled());

  // A good port change on an open port moves it and keeps the form's display.
  testsupport::PtyPair board3;
  testsupport::ScopedComEnv com3{3, board3.slavePath()};
  input::PickItem(*form->com, 0);
  input::Click(*form->Button1);
  ASSERT_TRUE(form->ApdComPort1->Open());
  input::PickItem(*form->com, 2);
  EXPECT_TRUE(form->ApdComPort1->Open());
  EXPECT_EQ(Panel(0), "Com3");
  EXPECT_EQ(Panel(1), "OPEN");
  form->ApdComPort1->PutString("y");
  EXPECT_EQ(board3.read(1, 2s), "y");
}

TEST_F(QuilletForm, FontSwitchNamesTheSizeInUse) {
  EXPECT_EQ(form->AdTerminal1->Font().Size(), 11);
  input::Click(*form->Button4);
  EXPECT_TRUE(form->LargeFont);
  EXPECT_EQ(form->Button4->Caption(), "Font Large");
  EXPECT_EQ(form->AdTerminal1->Font().Size(), 12);
  input::Click(*form->Button4);
  EXPECT_FALSE(form->LargeFont);
  EXPECT_EQ(form->Button4->Caption(), "Font Small");
  EXPECT_EQ(form->AdTerminal1->Font().Size(), 11);
}

TEST_F(QuilletForm, ReceivedBytesAppearInTheTerminalAndKeysAreNotEchoed) {
  OpenByLists();
  ASSERT_TRUE(input::WaitUntil([&] { return form->AdTerminal1->Attached(); }));
  input::Click(*form->Button3);  // writes a blank; nothing of it shows here
  EXPECT_EQ(Wire(), " ");
  board.write("Board OK\r\n> ");
  ASSERT_TRUE(input::WaitUntil([&] { return TerminalRow(2, 2) == "> "; }));
  EXPECT_EQ(TerminalRow(1, 9), "Board OK ");
}

// A file chosen with Browse, sent with the typed delays: all of it arrives, no sooner than the
// delays allow.
TEST_F(QuilletForm, SendWritesTheChosenFileWithTheTypedDelays) {
  const testsupport::TempFolder folder;
  const std::string text = "ab\rcd\r";
  const std::string path = folder.Write("quillet_send.txt", text);
  OpenByLists(10);
  fileToChoose = path;
  input::Click(*form->Browse);
  form->cha_com1->SetText("020");
  form->line_com1->SetText("150");
  form->Edit2->SetText("not this one");  // only shows the choice
  const auto start = std::chrono::steady_clock::now();
  input::Click(*form->Send);
  std::string got;
  ASSERT_TRUE(input::WaitUntil([&] {
    got += board.readAvailable(0ms);
    return got.size() >= text.size();
  }));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got, text);
  // Before the last byte: at least four character delays of 20 ms and the line delay of 150 ms.
  EXPECT_GE(elapsed, 230ms);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(QuilletForm, SendWithANonNumberDelayShowsTheBoxAndSendsNothing) {
  const testsupport::TempFolder folder;
  const std::string path = folder.Write("quillet_send_bad.txt", "data\r");
  OpenByLists();
  fileToChoose = path;
  input::Click(*form->Browse);
  // A negative number is not typed (the mask takes digits only) but may be set from code.
  const struct {
    vcl::TMaskEdit* TForm1::*field;
    const char* text;
    const char* box;
  } cases[] = {
      {&TForm1::line_com1, "___", "'   ' is not a valid integer value."},
      {&TForm1::cha_com1, " -5", "' -5' is not a valid integer value."},
  };
  for (const auto& c : cases) {
    boxes.clear();
    form->cha_com1->SetText("000");
    form->line_com1->SetText("000");
    (form->*c.field)->SetEditText(c.text);
    ASSERT_EQ((form->*c.field)->Text(), std::string(c.box).substr(1, 3));
    input::Click(*form->Send);
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(Wire(300ms), "");
  }
}

TEST_F(QuilletForm, SendOnAClosedPortOrWithoutAFileEndsSilently) {
  const testsupport::TempFolder folder;
  const std::string path = folder.Write("quillet_send_closed.txt", "data\r");
  input::Click(*form->Send);  // no file chosen
  fileToChoose = path;
  input::Click(*form->Browse);
  input::Click(*form->Send);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(Wire(300ms), "");
}

TEST_F(QuilletForm, BrowseShowsTheChosenFileAndCancelLeavesIt) {
  fileToChoose = "/tmp/board.hex";
  input::Click(*form->Browse);
  EXPECT_EQ(form->Edit2->Text(), "/tmp/board.hex");
  fileToChoose.clear();  // cancelled: the last file stays
  input::Click(*form->Browse);
  EXPECT_EQ(form->Edit2->Text(), "/tmp/board.hex");
}

TEST_F(QuilletForm, TheHeadingAndThePortGroupDrawWithAThaiFace) {
  EXPECT_EQ(vcl::ShownFontFamily(*form->Label5), "Norasi");
  EXPECT_EQ(vcl::ShownFontFamily(*form->GroupBox1), "Norasi");
  EXPECT_EQ(vcl::ShownFontFamily(*form->Button2), "DejaVu Sans");
}

TEST_F(QuilletForm, ScreenshotOfTheMainForm) {
  OpenByLists();
  ASSERT_TRUE(input::WaitUntil([&] { return form->AdTerminal1->Attached(); }));
  input::Click(*form->Button3);
  board.write("Vantrel QC bench: board ready\r\n> AT\r\nOK\r\n> ");
  ASSERT_TRUE(input::WaitUntil([&] { return TerminalRow(4, 2) == "> "; }));
  input::WaitUntil([] { return false; }, 250);  // the lazy display's next tick paints it
  ASSERT_TRUE(vcl::SaveScreenshot(*form, std::string(QUILLET_SCREENSHOT_DIR) + "/quillet.png"));
}

}  // namespace
