// Quillet's main form with real widgets offscreen, its port pointed at a pty whose master side the
// test holds as the board; every box the form shows is recorded and answered.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/quillet/form/quillet_form.h"
#include "engine/gui/status_light.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/dialog_service.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"
#include "termctl/screen_buffer.h"
#include "termctl/terminal_control.h"
#include "tests/support/pty_pair.h"

class QuilletForm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vcl::InitApplication(); }

  void SetUp() override {
    vcl::SetModalWatchdog(10000);
    vcl::SetModalResponder([this](const std::shared_ptr<vcl::ModalSession>& s) {
      switch (s->Kind()) {
        case vcl::ModalKind::OpenDialog:
        case vcl::ModalKind::SaveDialog:
          if (fileToChoose.empty())
            s->Answer(vcl::IDCANCEL);
          else
            s->AnswerFile(fileToChoose);
          return;
        case vcl::ModalKind::Form:
          boxes.push_back("form: " + s->Caption());
          s->Answer(vcl::mrCancel);
          return;
        case vcl::ModalKind::MessageBox:
          boxes.push_back(s->Text());
          s->Answer(vcl::IDOK);
          return;
      }
    });
    form = new TForm1(vcl::Application);
    form->Show();
    vcl::input::ProcessMessages();
  }
  void TearDown() override {
    delete form;
    vcl::SetModalResponder(nullptr);
  }

  // Picks COM1 (the board) and a rate, which opens the port.
  void OpenByLists(int rateItem = 6) {
    vcl::input::PickItem(*form->com, 0);
    vcl::input::PickItem(*form->baud, rateItem);
    ASSERT_TRUE(vcl::input::WaitUntil([&] { return form->ApdComPort1->Open(); }));
  }
  // What the board received: everything that arrives until the line is quiet.
  std::string Wire(std::chrono::milliseconds quiet = std::chrono::milliseconds(150)) {
    return board.readAvailable(quiet);
  }
  std::string Panel(int i) const { return form->StatusBar1->Panels()[i].Text(); }
  // The first n characters of a screen row of the terminal.
  std::string TerminalRow(int row, int n) const {
    const std::uint8_t* chars = form->AdTerminal1->Buffer()->RowChars(row);
    return std::string(chars, chars + n);
  }

  testsupport::PtyPair board;
  testsupport::ScopedComEnv com1{1, board.slavePath()};
  // The message boxes shown (texts) and the modal forms ("form: " and the caption), in order.
  std::vector<std::string> boxes;
  std::string fileToChoose;
  TForm1* form = nullptr;
};
