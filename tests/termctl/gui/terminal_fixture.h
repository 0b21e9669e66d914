// A form with a terminal control bound to a port on a pty (the test plays the far end), with Qt
// offscreen; mouse steps reachable for the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/port/comport.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"
#include "termctl/screen_buffer.h"
#include "termctl/terminal_control.h"
#include "tests/platform_vcl/gui/gui_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_folder.h"

struct TestTerminal : TAdTerminal {
  using TAdCustomTerminal::MouseDown;
  using TAdCustomTerminal::MouseMove;
  using TAdCustomTerminal::MouseUp;
  using TAdTerminal::TAdTerminal;
  // Runs as a window is made, before the control binds it to the port (in a re-creation: while
  // the control is detached from the port).
  std::function<void()> BeforeCreateWnd;

 protected:
  void CreateWnd() override {
    if (BeforeCreateWnd) BeforeCreateWnd();
    TAdTerminal::CreateWnd();
  }
};

class TerminalControl : public GuiTest {
 protected:
  static constexpr int kCom = 43;

  void SetUp() override {
    GuiTest::SetUp();
    RegisterTerminalControlClasses();
    far.exportAs(kCom);
    form = std::make_unique<vcl::TForm>(vcl::Application);
    form->SetBounds(0, 0, 800, 600);
    port = new TApdComPort(form.get());
    port->AutoOpen = false;
    port->SetComNumber(kCom);
    term = AddControl<TestTerminal>(*form, "AdTerminal1");
    term->SetBounds(0, 0, 640, 400);
    term->SetComPort(port);
  }
  void TearDown() override {
    form.reset();
    GuiTest::TearDown();
  }

  void ShowAndOpen() {
    form->Show();
    vcl::input::ProcessMessages();
    term->Handle();
    port->SetOpen(true);
    ASSERT_TRUE(term->Attached());
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 5000) { return vcl::input::WaitUntil(done, ms); }
  // A file of this test only (other builds and checkouts run the same tests at the same time),
  // removed with its folder when the test ends, however it ends.
  std::string TempPath(const std::string& name) const { return temp.File(name); }
  std::string Row(int row, int n) {
    const auto* p = term->Buffer()->RowChars(row);
    return p == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(p), std::size_t(n));
  }
  // A cell's pixel position (client pixels of its top-left corner).
  int CellX(int col) const { return (col - term->FirstVisibleColumn()) * term->CharWidth(); }
  int CellY(int row) const { return (row - term->FirstVisibleRow()) * term->CharHeight(); }
  // True when the cell shows something other than its background.
  bool CellHasInk(int col, int row) {
    auto& canvas = term->Canvas();
    const int x0 = CellX(col), y0 = CellY(row);
    const vcl::TColor paper = canvas.Pixel(x0, y0);
    for (int y = y0; y < y0 + term->CharHeight(); ++y)
      for (int x = x0; x < x0 + term->CharWidth(); ++x)
        if (canvas.Pixel(x, y) != paper) return true;
    return false;
  }

  testsupport::TempFolder temp;  // first: it outlives the form and whatever file the form holds
  testsupport::PtyPair far;
  std::unique_ptr<vcl::TForm> form;
  TApdComPort* port = nullptr;
  TestTerminal* term = nullptr;
};
