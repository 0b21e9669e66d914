// A form with a port on a pty slave (the test plays the far end on the master) and a terminal
// shaped as Tarvis's: 60 columns, a page of 60 rows, 27 x 56 cells shown, white on blue.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "classicterm/terminal.h"
#include "classicterm/terminal_messages.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"
#include "platform/vcl/gui/window_api.h"
#include "tests/platform_vcl/gui/gui_fixture.h"
#include "tests/support/pty_pair.h"

namespace termtest {

using namespace std::chrono_literals;
namespace input = vcl::input;

class TerminalTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = std::make_unique<vcl::TForm>(vcl::Application);
    form->SetBounds(0, 0, 700, 600);
    // As the form's stream does it: the stored properties are set while loading, then Loaded.
    port = new TApdComPort(form.get());
    port->SetLoadingState();
    port->SetName("ApdComPort1");
    port->SetComNumber(1);
    port->AutoOpen = false;
    port->PromptForPort = false;
    term = new TApdTerminal(form.get());
    term->SetName("ApdTerminal1");
    term->SetParent(form.get());
    term->SetLoadingState();
    term->SetColumns(60);
    term->SetPageHeight(60);
    term->SetDisplayRows(27);
    term->SetDisplayColumns(56);
    term->SetColor(vcl::clBlue);
    term->Font().SetColor(vcl::clWhite);
    term->Font().SetHeight(-11);
    term->SetComPort(port);
    port->Loaded();
    term->Loaded();
    form->Show();
    input::ProcessMessages();
  }
  void TearDown() override {
    form.reset();
    GuiTest::TearDown();
  }

  // A close asked for during a dispatch finishes a moment later: the reopen waits for the device.
  void Open() {
    ASSERT_TRUE(input::WaitUntil([&] {
      port->SetOpen(true);
      return port->Open();
    }));
  }
  // The grid's row (without trailing blanks) as the window holds it.
  std::string Row(int row) {
    std::uint8_t* planes[3] = {};
    SendTerminalPointer(term->Handle(), TRM_GETPLANES, 0, planes);
    std::string s(reinterpret_cast<char*>(planes[0]) + row * term->Columns(), term->Columns());
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  int ViewTop() { return static_cast<int>(win::SendMessage(term->Handle(), TRM_GETVIEWTOP, 0, 0)); }
  int CellHeight() {
    return static_cast<int>(win::SendMessage(term->Handle(), TRM_GETCELLSIZE, 0, 0) & 0xFF);
  }
  int CellWidth() {
    return static_cast<int>((win::SendMessage(term->Handle(), TRM_GETCELLSIZE, 0, 0) >> 8) & 0xFF);
  }
  bool WaitRow(int row, const std::string& text) {
    return input::WaitUntil([&] { return Row(row) == text; }, 5000);
  }
  // Whether the painted cell (screen column, row) shows any text pixel (anything but the blue).
  bool CellInked(int col, int row) {
    vcl::TCanvas* c = vcl::GetWindowCanvas(term->Handle());
    const int w = CellWidth(), h = CellHeight();
    for (int y = row * h; y < (row + 1) * h; ++y)
      for (int x = col * w; x < (col + 1) * w; ++x)
        if (c->Pixel(x, y) != vcl::clBlue) return true;
    return false;
  }
  // Paints what is pending, as the screen would within a frame.
  void Settle() {
    input::ProcessMessages();
    win::SendMessage(term->Handle(), TRM_REFRESH, 0, 0);
    vcl::UpdateWindow(term->Handle());
  }
  void Mouse(win::UINT msg, int x, int y, win::WPARAM keys = 0) {
    win::SendMessage(term->Handle(), msg, keys, win::MAKELPARAM(x, y));
  }

  testsupport::PtyPair far;
  testsupport::ScopedComEnv com1{1, far.slavePath()};
  std::unique_ptr<vcl::TForm> form;
  TApdComPort* port = nullptr;
  TApdTerminal* term = nullptr;
};

}  // namespace termtest
