// Quillet's terminal on the form: Enter and Escape typed there go to the port, not to the keypad's
// Default and Cancel keys; a selection is cancelled and copied with the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/gui/clipboard.h"
#include "termctl/tty_emulator.h"
#include "tests/quillet/gui/quillet_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace input = vcl::input;

class QuilletTerminal : public QuilletForm {
 protected:
  // The centre of a cell, in the terminal's client pixels.
  int X(int col) const {
    return (col - 1) * form->AdTerminal1->CharWidth() + form->AdTerminal1->CharWidth() / 2;
  }
  int Y(int row) const {
    return (row - 1) * form->AdTerminal1->CharHeight() + form->AdTerminal1->CharHeight() / 2;
  }
  bool Marked(int col, int row) const {
    return (form->AdTerminal1->Buffer()->RowAttrs(row)[col - 1] & kAttrSelected) != 0;
  }
  // The board's "hello world" on row 1, and the left button held down over "hello".
  void SelectHelloKeepingTheButtonDown() {
    OpenByLists();
    board.write("hello world");
    ASSERT_TRUE(input::WaitUntil([&] { return TerminalRow(1, 11) == "hello world"; }));
    input::ButtonDownAt(*form->AdTerminal1, X(1), Y(1));
    input::DragTo(*form->AdTerminal1, X(5), Y(1));
    ASSERT_TRUE(Marked(1, 1) && Marked(5, 1));
  }
};

TEST_F(QuilletTerminal, EnterKeypadEnterAndEscapeAreTypedIntoTheTerminal) {
  TAdTerminal& term = *form->AdTerminal1;
  // On the closed port the characters are dropped; no keypad key runs, so no box says "not open".
  input::PressKey(term, vcl::VK_RETURN);
  input::PressKey(term, vcl::VK_RETURN, input::kKeypad);
  input::PressKey(term, vcl::VK_ESCAPE);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  OpenByLists();
  input::PressKey(term, vcl::VK_RETURN);
  input::PressKey(term, vcl::VK_RETURN, input::kKeypad);
  input::PressKey(term, vcl::VK_ESCAPE);
  EXPECT_EQ(Wire(), "\r\r\x1b");
  input::TypeText(term, "AT");
  input::PressKey(term, vcl::VK_RETURN);
  EXPECT_EQ(Wire(), "AT\r");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(QuilletTerminal, EscapeWhileSelectingCancelsAndCtrlCWithASelectionCopies) {
  TAdTerminal& term = *form->AdTerminal1;
  ASSERT_NO_FATAL_FAILURE(SelectHelloKeepingTheButtonDown());
  input::PressKey(term, vcl::VK_ESCAPE);
  EXPECT_FALSE(Marked(1, 1) || Marked(5, 1));
  EXPECT_FALSE(term.HasSelection());
  input::ButtonUpAt(term, X(5), Y(1));

  input::ButtonDownAt(term, X(7), Y(1));
  input::DragTo(term, X(11), Y(1));
  input::ButtonUpAt(term, X(11), Y(1));
  input::PressKey(term, 'C', vcl::ssCtrl);
  EXPECT_EQ(vcl::ClipboardText(), "world\r\n");
  EXPECT_EQ(Wire(), "");  // neither key went out
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A box that opens while a selection is dragged ends the drag: the marks go, and the mouse moving
// on afterwards marks nothing.
TEST_F(QuilletTerminal, ABoxOpeningWhileDraggingEndsTheSelection) {
  TAdTerminal& term = *form->AdTerminal1;
  ASSERT_NO_FATAL_FAILURE(SelectHelloKeepingTheButtonDown());
  vcl::Application->MessageBox("a notice", "Quillet", vcl::MB_OK);
  EXPECT_EQ(boxes, std::vector<std::string>{"a notice"});
  EXPECT_FALSE(Marked(3, 1));
  input::DragTo(term, X(9), Y(1));
  EXPECT_FALSE(Marked(9, 1));
  EXPECT_FALSE(term.HasSelection());
  input::ButtonUpAt(term, X(9), Y(1));
}

// Outside the terminal the form keeps its dialog keys: in a command line Enter and Escape press
// the keypad's first Default and Cancel key, and on a keypad key Enter presses that key.
TEST_F(QuilletTerminal, EnterAndEscapeElsewhereKeepPressingTheFormsKeys) {
  OpenByLists();
  struct Case {
    vcl::TWinControl* control;
    win::WORD key;
    const char* wire;
  };
  const Case cases[] = {{form->Edit1, vcl::VK_RETURN, "A"},
                        {form->Edit1, vcl::VK_ESCAPE, "A"},
                        {form->Edit3, vcl::VK_RETURN, "A"},
                        {form->KeypadButton(2), vcl::VK_RETURN, "B"},
                        {form->KeypadButton(2), vcl::VK_ESCAPE, "A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->Name() + " " + std::to_string(c.key));
    input::PressKey(*c.control, c.key);
    EXPECT_EQ(Wire(), c.wire);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
