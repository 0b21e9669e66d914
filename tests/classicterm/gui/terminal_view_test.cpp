// The terminal's view: marking with the mouse and copying, the mark's auto-scroll, scroll-back
// viewing, re-creating the window, colours and fonts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/vcl/gui/clipboard.h"
#include "tests/classicterm/gui/terminal_fixture.h"

namespace termtest {
namespace {

TEST_F(TerminalTest, AMouseMarkCopiesTheMarkedCellsAsText) {
  Open();
  far.write("first line\r\nsecond line\r\nthird");
  ASSERT_TRUE(WaitRow(2, "third"));
  const int w = CellWidth(), h = CellHeight();
  // From column 6 of row 0 to column 6 of row 1 (exclusive).
  Mouse(win::WM_LBUTTONDOWN, 6 * w + 1, h / 2, win::MK_LBUTTON);
  Mouse(win::WM_MOUSEMOVE, 3 * w + 1, h + h / 2, win::MK_LBUTTON);
  Mouse(win::WM_MOUSEMOVE, 6 * w + 1, h + h / 2, win::MK_LBUTTON);
  Mouse(win::WM_LBUTTONUP, 6 * w + 1, h + h / 2);
  win::SendMessage(term->Handle(), win::WM_COPY, 0, 0);
  std::string expected = "line" + std::string(60 - 10, ' ') + "\r\nsecond\r\n";
  EXPECT_EQ(vcl::ClipboardText(), expected);
  // Marked cells paint in the mark colours (blue on white): the cell's pixels are no longer blue.
  Settle();
  EXPECT_TRUE(CellInked(8, 0));
  // No memory for the copy: an error notice, nothing copied.
  std::vector<std::uint16_t> errors;
  struct Sink {
    std::vector<std::uint16_t>* out;
    void On(vcl::TObject*, std::uint16_t code) { out->push_back(code); }
  } sink{&errors};
  term->OnTerminalError = TTerminalErrorEvent::Of<&Sink::On>(&sink);
  win::FailNextGlobalAllocForTest();
  win::SendMessage(term->Handle(), win::WM_COPY, 0, 0);
  EXPECT_EQ(errors, (std::vector<std::uint16_t>{0xFFF8}));
  EXPECT_EQ(vcl::ClipboardText(), expected);
}

// Marking with the button held, by the pointer's own events: a box that opens meanwhile ends the
// marking. The marked cells go, moving on with the button held marks nothing, and letting go leaves
// the clipboard's text as it was for a copy.
TEST_F(TerminalTest, ABoxOpeningWhileMarkingEndsTheMarking) {
  Open();
  far.write("ab");
  ASSERT_TRUE(WaitRow(0, "ab"));
  const int w = CellWidth(), y = CellHeight() / 2;
  const auto x = [&](int col) { return col * w + w / 2; };
  input::ButtonDownAt(*term, x(0), y);
  input::DragTo(*term, x(2), y);
  input::ButtonUpAt(*term, x(2), y);
  win::SendMessage(term->Handle(), win::WM_COPY, 0, 0);
  ASSERT_EQ(vcl::ClipboardText(), "ab\r\n");

  input::ButtonDownAt(*term, x(3), y);
  input::DragTo(*term, x(8), y);
  Settle();
  EXPECT_TRUE(CellInked(5, 0));  // blank, but in the mark's colours
  EXPECT_EQ(vcl::GetCapture(), term->Handle());
  EXPECT_EQ(vcl::Application->MessageBox("The port failed", "Tarvis", vcl::MB_OK), vcl::IDOK);
  EXPECT_EQ(vcl::GetCapture(), 0u);
  Settle();
  EXPECT_FALSE(CellInked(5, 0));
  input::DragTo(*term, x(12), y);
  Settle();
  EXPECT_FALSE(CellInked(10, 0));
  input::ButtonUpAt(*term, x(12), y);
  win::SendMessage(term->Handle(), win::WM_COPY, 0, 0);
  EXPECT_EQ(vcl::ClipboardText(), "ab\r\n");
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(TerminalTest, HoldingTheButtonBelowTheClientScrollsTheViewAtEachTick) {
  Open();
  std::string lines;
  for (int i = 0; i < 59; ++i) lines += "l" + std::to_string(i) + "\r\n";
  far.write(lines);
  ASSERT_TRUE(input::WaitUntil([&] { return ViewTop() == 59 - 26; }, 5000));
  // Back to the top of the page, then mark and drag below the window.
  win::SendMessage(term->Handle(), win::WM_VSCROLL, win::MAKELONG(win::SB_TOP, 0), 0);
  EXPECT_EQ(ViewTop(), 0);
  Mouse(win::WM_LBUTTONDOWN, 5, 5, win::MK_LBUTTON);
  EXPECT_EQ(vcl::GetCapture(), term->Handle());
  const int below = term->ClientHeight() + 30;
  Mouse(win::WM_MOUSEMOVE, 5, below, win::MK_LBUTTON);
  vcl::TPoint screen{5, below};
  vcl::ClientToScreen(term->Handle(), &screen);
  vcl::SetCursorPosForTest(&screen);
  win::SendMessage(term->Handle(), win::WM_TIMER, 1, 0);
  EXPECT_EQ(ViewTop(), 3);
  screen.Y -= 20;  // 10 pixels below: one row
  vcl::SetCursorPosForTest(&screen);
  win::SendMessage(term->Handle(), win::WM_TIMER, 1, 0);
  EXPECT_EQ(ViewTop(), 4);
  vcl::SetCursorPosForTest(nullptr);
  Mouse(win::WM_LBUTTONUP, 5, below);
  EXPECT_EQ(vcl::GetCapture(), 0u);
}

TEST_F(TerminalTest, ScrollbackViewingHoldsInputBackUntilItEnds) {
  Open();
  far.write("before\r\n");
  ASSERT_TRUE(WaitRow(0, "before"));
  term->SetScrollback(true);
  far.write("held");
  input::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Row(1), "");
  term->SetFocus();
  input::PressKey(*term, vcl::VK_NEXT);  // navigation keys scroll; nothing is sent
  term->SetScrollback(false);
  EXPECT_TRUE(WaitRow(1, "held"));
  EXPECT_EQ(far.readAvailable(50ms), "");
}

TEST_F(TerminalTest, AReCreatedWindowKeepsTheGridThePortAndTheCapture) {
  namespace fs = std::filesystem;
  const fs::path file =
      fs::temp_directory_path() / ("classicterm_recreate_" + std::to_string(::getpid()) + ".cap");
  fs::remove(file);
  Open();
  term->SetCaptureFile(file.string());
  term->SetCapture(cmOn);
  far.write("kept");
  ASSERT_TRUE(WaitRow(0, "kept"));
  const win::HWND before = term->Handle();
  term->SetAutoScroll(asVertical);  // re-creates the window
  EXPECT_NE(term->Handle(), before);
  EXPECT_EQ(Row(0), "kept");
  EXPECT_EQ(term->Capture(), cmOn);
  far.write(" more");
  ASSERT_TRUE(WaitRow(0, "kept more"));
  term->SetCapture(cmOff);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept more");
  fs::remove(file);
}

TEST_F(TerminalTest, ColoursComeFromThePaletteAndTextNeverTakesTheBackgroundsEntry) {
  std::uint32_t palette[16] = {};
  SendTerminalPointer(term->Handle(), TRM_PALETTE, 1, palette);
  const auto colours = win::SendMessage(term->Handle(), TRM_PALETTE, 2, 0);
  EXPECT_EQ(colours, (12 << 16) + 15);  // white on blue, entries of the palette
  term->SetColor(vcl::clSilver);        // entry 7, the default text colour's
  term->Font().SetColor(vcl::RGB(1, 2, 3));
  const auto after = win::SendMessage(term->Handle(), TRM_PALETTE, 2, 0);
  EXPECT_EQ(after >> 16, 7);
  EXPECT_NE(after & 0xFF, 7);
  SendTerminalPointer(term->Handle(), TRM_PALETTE, 1, palette);
  EXPECT_EQ(palette[after & 0xFF], static_cast<std::uint32_t>(vcl::RGB(1, 2, 3)));
}

TEST_F(TerminalTest, AVariablePitchFontFallsBackToTheTerminalFont) {
  const int height = CellHeight();
  term->Font().SetName("MS Sans Serif");
  term->Font().SetPitch(vcl::fpDefault);
  EXPECT_EQ(term->Font().Name(), "Terminal");
  EXPECT_EQ(term->Font().Size(), 9);
  EXPECT_GT(CellHeight(), 0);
  (void)height;
}

}  // namespace
}  // namespace termtest
