// Lumaro's main form, real widgets offscreen, against a display board played on a pty: what each
// button puts on the wire, the board's reply, and the failures the user sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/lumaro/adpacket.h"
#include "apps/lumaro/form/lumaro_form.h"
#include "engine/port/comport.h"
#include "engine/gui/status_light.h"
#include "platform/vcl/gui/dialog_service.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/screenshot.h"
#include "platform/vcl/gui/user_input.h"
#include "tests/support/pty_pair.h"
#include "tools/display_board/board_reply.h"
#include "tools/display_board/frame_parser.h"

namespace {

using namespace std::chrono_literals;
namespace input = vcl::input;

class LumaroForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vcl::InitApplication(); }

  void SetUp() override {
    vcl::SetModalWatchdog(10000);
    vcl::SetModalResponder([this](const std::shared_ptr<vcl::ModalSession>& box) {
      boxes.push_back(box->Text());
      // The reply box: the dispatcher thread waits for it, so the light is already lit.
      litWhileBoxOpen.push_back(form->CL1->Lit());
      box->Answer(vcl::IDOK);
    });
    form = new TForm1(vcl::Application);
    form->Show();
    input::ProcessMessages();
  }
  void TearDown() override {
    delete form;
    vcl::SetModalResponder(nullptr);
  }

  void OpenCom1() {
    input::PickItem(*form->sec_com, 0);
    input::Click(*form->com_open);
    ASSERT_TRUE(input::WaitUntil([&] { return form->ComPort->Open(); }));
  }
  // What the board received: everything that arrives until the line is quiet.
  std::string Wire() { return board.readAvailable(150ms); }
  // The board's reading of what it received.
  std::vector<display_board::BoardEvent> BoardSees() {
    display_board::FrameParser parser;
    auto events = parser.Feed(Wire());
    auto rest = parser.Flush();
    events.insert(events.end(), rest.begin(), rest.end());
    return events;
  }

  testsupport::PtyPair board;
  testsupport::ScopedComEnv com1{1, board.slavePath()};
  std::vector<std::string> boxes;
  std::vector<bool> litWhileBoxOpen;
  TForm1* form = nullptr;
};

TEST_F(LumaroForm, SendInEachModePutsExactlyOneFrameOnTheWire) {
  OpenCom1();
  const struct {
    vcl::TRadioButton* TForm1::*radio;
    char letter;
  } modes[] = {{&TForm1::cha_stop, 'A'},
               {&TForm1::cha_l2r, 'B'},
               {&TForm1::cha_r2l, 'C'},
               {&TForm1::cha_u2d, 'D'},
               {&TForm1::cha_d2u, 'E'}};
  form->cha_edit->SetText("Hello");
  for (const auto& mode : modes) {
    input::Click(*(form->*mode.radio));
    input::Click(*form->send_cha);
    EXPECT_EQ(Wire(), std::string("\x01") + mode.letter + "Hello\r\x04") << mode.letter;
  }
  input::Click(*form->clear_data);
  EXPECT_EQ(Wire(), "\x01Z");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(LumaroForm, TextTypedBeyondANewLimitStaysAndIsSent) {
  OpenCom1();
  form->cha_edit->SetText("");
  input::TypeText(*form->cha_edit, "ABCDEFGHIJKLMNOPQRST");  // mode B: 64 once a radio is clicked
  input::Click(*form->cha_stop);                             // limit 8, for further typing only
  input::TypeText(*form->cha_edit, "X");
  input::Click(*form->send_cha);
  EXPECT_EQ(Wire(),
            "\x01"
            "AABCDEFGHIJKLMNOPQRST\r\x04");
}

TEST_F(LumaroForm, BoardReplyLightsTheReplyLightAndShowsTheBox) {
  OpenCom1();
  display_board::BoardReplies replies;
  input::Click(*form->send_cha);
  input::Click(*form->clear_data);
  auto seen = BoardSees();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, display_board::BoardEvent::Kind::Text);
  EXPECT_EQ(seen[0].bytes, "Vantrel CO.,LTD.");
  EXPECT_EQ(seen[1].kind, display_board::BoardEvent::Kind::Clear);
  EXPECT_FALSE(form->CL1->Lit());

  board.write(replies.Next());  // "R...": the first reply
  ASSERT_TRUE(input::WaitUntil([&] { return boxes.size() == 1; }));
  EXPECT_EQ(boxes[0], ReplyBoxText());
  EXPECT_TRUE(litWhileBoxOpen[0]);
  EXPECT_TRUE(form->CL1->Lit());

  input::Click(*form->send_cha);  // switches the light off
  Wire();
  EXPECT_FALSE(form->CL1->Lit());
  board.write("ROK\x04");  // from now on a reply needs 0x01 before its R
  input::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(boxes.size(), 1u);
  board.write(replies.Next());  // 0x01 "R...0x04"
  ASSERT_TRUE(input::WaitUntil([&] { return boxes.size() == 2; }));
  EXPECT_EQ(boxes[1], ReplyBoxText());
  EXPECT_TRUE(form->CL1->Lit());
}

TEST_F(LumaroForm, SendOnAClosedPortShowsNotOpenAndWritesNothing) {
  input::Click(*form->send_cha);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "ie_NOpen - device not open.");
  input::Click(*form->clear_data);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "ie_NOpen - device not open.");
  EXPECT_EQ(Wire(), "");
}

// Every button is stored as Default and Cancel, so Enter and Escape in the text press the first of
// them, SEND; a failing SEND shows its box once (not again for each control around the edit).
TEST_F(LumaroForm, EnterAndEscapeInTheTextPressSendOnce) {
  input::PressKey(*form->cha_edit, vcl::VK_RETURN);
  input::PressKey(*form->cha_edit, vcl::VK_ESCAPE);
  EXPECT_EQ(boxes, (std::vector<std::string>{"ie_NOpen - device not open.", "ie_NOpen - device not open."}));
  OpenCom1();
  form->cha_edit->SetText("Hi");
  input::PressKey(*form->cha_edit, vcl::VK_RETURN);
  EXPECT_EQ(Wire(),
            "\x01"
            "BHi\r\x04");
  input::PressKey(*form->cha_edit, vcl::VK_ESCAPE);
  EXPECT_EQ(Wire(),
            "\x01"
            "BHi\r\x04");
}

// A frame that does not fit the output ring is refused whole: no lone frame start reaches the board.
TEST_F(LumaroForm, FrameTooLongForTheOutputRingWritesNothing) {
  OpenCom1();
  form->cha_edit->SetText(std::string(5000, 'x'));
  input::Click(*form->send_cha);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Output buffer too small for block.");
  EXPECT_EQ(Wire(), "");
}

TEST_F(LumaroForm, OpenOnAMissingDeviceShowsBadIdAndTheLightsStay) {
  testsupport::ScopedComEnv missing{2, "/dev/no-such-display-board"};
  input::PickItem(*form->sec_com, 1);
  input::Click(*form->com_open);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "ie_BadId - Specified comport doesn't exist.");
  EXPECT_FALSE(form->ComPort->Open());
  EXPECT_FALSE(form->com_Light->Lit());
  EXPECT_FALSE(form->com_Light1->Lit());

  // The lights follow OPEN and CLOSE, and a failed OPEN leaves them as they were.
  OpenCom1();
  EXPECT_TRUE(form->com_Light->Lit());
  input::PickItem(*form->sec_com, 1);  // moving an open port to the missing device closes it
  boxes.clear();
  input::Click(*form->com_open);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(form->com_Light->Lit());
  input::Click(*form->com_close);
  EXPECT_FALSE(form->com_Light->Lit());
  EXPECT_FALSE(form->com_Light1->Lit());
}

TEST_F(LumaroForm, ScreenshotOfTheMainForm) {
  const std::string path = std::string(LUMARO_SCREENSHOT_DIR) + "/lumaro.png";
  ASSERT_TRUE(vcl::SaveScreenshot(*form, path));
}

}  // namespace
