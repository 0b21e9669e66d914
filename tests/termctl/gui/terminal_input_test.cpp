// The terminal control's input side on a pty: typed keys to the port, mouse selection and copy,
// cancelling, and a view scrolled into the history while data arrives.
#include <cstring>

#include "platform/vcl/gui/clipboard.h"
#include "platform/win/global_memory.h"
#include "tests/termctl/gui/terminal_fixture.h"

using namespace std::chrono_literals;
namespace input = vcl::input;

namespace {

void SetClipboard(const std::string& text) {
  ASSERT_TRUE(vcl::OpenClipboard(0));
  vcl::EmptyClipboard();
  const win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(win::GlobalLock(block), text.c_str(), text.size() + 1);
  win::GlobalUnlock(block);
  vcl::SetClipboardData(vcl::CF_TEXT, block);
  vcl::CloseClipboard();
}

class TerminalInput : public TerminalControl {
 protected:
  void SetUp() override {
    TerminalControl::SetUp();
    ShowAndOpen();
  }
  // The cell's centre in client pixels.
  int X(int col) const { return CellX(col) + term->CharWidth() / 2; }
  int Y(int row) const { return CellY(row) + term->CharHeight() / 2; }
  void Drag(int col0, int row0, int col1, int row1) {
    term->MouseDown(vcl::mbLeft, vcl::ssLeft, X(col0), Y(row0));
    term->MouseMove(vcl::ssLeft, X(col1), Y(row1));
    term->MouseUp(vcl::mbLeft, 0, X(col1), Y(row1));
  }
  void Receive(const std::string& bytes) {
    term->QueueText(bytes);
    term->DrainQueue();
  }
  bool Marked(int col, int row) { return (term->Buffer()->RowAttrs(row)[col - 1] & 0x40) != 0; }
  std::string Wire() { return far.readAvailable(150ms); }
};

}  // namespace

TEST_F(TerminalInput, TypedKeysReachThePort) {
  input::TypeText(*term, "ab 1");
  input::PressKey(*term, vcl::VK_RETURN);
  input::PressKey(*term, vcl::VK_BACK);
  input::PressKey(*term, vcl::VK_TAB);
  input::PressKey(*term, vcl::VK_ESCAPE);
  input::PressKey(*term, 'C', vcl::ssCtrl);  // nothing selected: 0x03
  input::PressKey(*term, vcl::VK_LEFT);      // no character: nothing
  input::PressKey(*term, vcl::VK_SHIFT);
  EXPECT_EQ(Wire(), "ab 1\r\x7f\t\x1b\x03");
  EXPECT_EQ(Row(1, 1), " ");  // no echo without half duplex
}

TEST_F(TerminalInput, SelectionCopiesTheHighlightedTextWithTheCopyKeys) {
  for (int r = 1; r <= 6; ++r) {
    std::string line;
    for (int c = 1; c <= 80; ++c) line += char('A' + (r * 7 + c) % 26);
    Receive(line);
  }
  Drag(70, 3, 5, 5);
  EXPECT_TRUE(term->HasSelection());
  EXPECT_TRUE(Marked(70, 3) && Marked(80, 3) && Marked(1, 4) && Marked(5, 5));
  EXPECT_FALSE(Marked(69, 3) || Marked(6, 5));
  const std::string expected = Row(3, 80).substr(69) + "\r\n" + Row(4, 80) + "\r\n" + Row(5, 5) + "\r\n";
  EXPECT_EQ(expected.size(), 11u + 2 + 80 + 2 + 5 + 2);
  for (const vcl::TShiftState shift : {vcl::ssCtrl | vcl::ssShift, vcl::ssCtrl | vcl::ssAlt}) {
    SetClipboard("untouched");
    input::PressKey(*term, 'C', shift);
    EXPECT_EQ(vcl::ClipboardText(), "untouched");
  }
  Wire();
  input::PressKey(*term, 'C', vcl::ssCtrl);
  EXPECT_EQ(vcl::ClipboardText(), expected);
  EXPECT_EQ(Wire(), "");  // copying sends nothing
  SetClipboard("");
  input::PressKey(*term, vcl::VK_INSERT, vcl::ssCtrl);
  EXPECT_EQ(vcl::ClipboardText(), expected);
  // Dragging back over the anchor moves the marks to the other side.
  term->MouseDown(vcl::mbLeft, vcl::ssLeft, X(10), Y(2));
  term->MouseMove(vcl::ssLeft, X(20), Y(2));
  term->MouseMove(vcl::ssLeft, X(4), Y(2));
  EXPECT_TRUE(Marked(4, 2) && Marked(10, 2));
  EXPECT_FALSE(Marked(11, 2) || Marked(70, 3));
  term->MouseUp(vcl::mbLeft, 0, X(4), Y(2));
}

TEST_F(TerminalInput, EscapeWhileDraggingCancelsAndSendsNothing) {
  Receive("some text here");
  term->MouseDown(vcl::mbLeft, vcl::ssLeft, X(1), Y(1));
  term->MouseMove(vcl::ssLeft, X(6), Y(1));
  ASSERT_TRUE(Marked(3, 1));
  input::PressKey(*term, vcl::VK_ESCAPE);
  EXPECT_FALSE(Marked(3, 1));
  EXPECT_FALSE(term->HasSelection());
  EXPECT_EQ(Wire(), "");
  term->MouseUp(vcl::mbLeft, 0, X(6), Y(1));
  input::PressKey(*term, vcl::VK_ESCAPE);
  EXPECT_EQ(Wire(), "\x1b");
  // A press without a move marks nothing, so Ctrl+C goes to the port; a copy takes the one cell.
  term->MouseDown(vcl::mbLeft, vcl::ssLeft, X(2), Y(1));
  term->MouseUp(vcl::mbLeft, 0, X(2), Y(1));
  input::PressKey(*term, 'C', vcl::ssCtrl);
  EXPECT_EQ(Wire(), "\x03");
  term->CopySelection();
  EXPECT_EQ(vcl::ClipboardText(), "o\r\n");
}

// Received lines move the marked text up; the selection follows it.
TEST_F(TerminalInput, SelectionFollowsScrolledText) {
  Receive("\r\n\r\nmarked words\r\n");
  Drag(1, 3, 6, 3);
  ASSERT_EQ(term->SelectionText(), "marked\r\n");
  Receive("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(term->SelectionText(), "marked\r\n");
  term->CancelSelection();
  for (int row = term->Buffer()->OldestRow(); row <= 24; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_FALSE(Marked(col, row)) << row << "," << col;
}

// A view scrolled into the history, repainted lazily while lines arrive, shows the buffer as a
// whole repaint would.
TEST_F(TerminalInput, HistoryViewStaysRightWhileDataArrives) {
  for (int i = 0; i < 60; ++i) Receive("line " + std::to_string(i) + "\r\n");
  term->TimerTick();
  term->TimerTick();
  term->VScroll(4, -21);  // first visible row -20
  ASSERT_EQ(term->FirstVisibleRow(), -20);
  term->Repaint();
  for (int i = 60; i < 65; ++i) Receive("line " + std::to_string(i) + "\r\n");
  term->TimerTick();
  term->TimerTick();
  EXPECT_EQ(term->FirstVisibleRow(), -20);  // received text never moves the view
  auto& canvas = term->Canvas();
  const int w = term->VisibleColumns() * term->CharWidth(), h = term->VisibleRows() * term->CharHeight();
  std::vector<vcl::TColor> lazy;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) lazy.push_back(canvas.Pixel(x, y));
  term->Repaint();
  std::size_t differ = 0, i = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differ += canvas.Pixel(x, y) != lazy[i++];
  EXPECT_EQ(differ, 0u);
}

TEST_F(TerminalInput, LineUpAtTheTopOpensTheHistoryOnlyWhenRowsDoNotFit) {
  term->SetBounds(0, 0, 640, 10 * term->CharHeight());
  ASSERT_TRUE(term->VertBarNeeded());
  EXPECT_EQ(term->VertScrollInfo().Min, 0);
  term->VScroll(0, 0);
  EXPECT_TRUE(term->Scrollback());
  EXPECT_EQ(term->FirstVisibleRow(), 0);
  EXPECT_EQ(term->VertScrollInfo().Min, -176);
  term->VScroll(3, 0);  // page down past row 1
  term->VScroll(1, 0);  // one more: the history closes
  EXPECT_FALSE(term->Scrollback());
  EXPECT_GE(term->FirstVisibleRow(), 1);
}
