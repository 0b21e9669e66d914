// Quillet's keypad and command lines: what each key and GO! button puts on the wire.
#include <gtest/gtest.h>

#include <string>

#include "apps/quillet/keypad.h"
#include "tests/quillet/gui/quillet_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace input = vcl::input;

// Both tabs in the keys' stored order: ESC, the 26 letter places, then 1 to 9, "*", 0, "#".
const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kSymbols = "!@$%&()-_+\\\"^:;/?<>.,{}[]~";
const std::string kDigits = "123456789*0";

// Changes only the ASCII letters A to Z and leaves every other character as it is, so with Caps
// Lock checked the expected letter run becomes "abc…z" while the symbols and digits stay the same.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Clicks every key of the table in order, each on its own tab, and returns what the board got.
std::string ClickEveryKey(TForm1& form, testsupport::PtyPair& board, std::size_t expected) {
  // Button i on the form is the key at index i of this table, so the index drives both the tab
  // choice and the click.
  const auto keys = quillet::KeypadKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A key is clicked only with its own tab showing; tab 0 is the first sheet and any other value
    // the second.
    form.Keypad->SetActivePage(keys[i].tab == 0 ? form.TabSheet1 : form.TabSheet2);
    input::Click(*form.KeypadButton(i));
  }
  // Waits up to 5 s for the expected count, then keeps reading until the line has been quiet for
  // 100 ms, so a key that writes extra bytes makes the result too long and fails the comparison.
  std::string got = board.read(expected, 5s);
  return got + board.readAvailable(100ms);
}

TEST_F(QuilletForm, EveryKeyWritesExactlyItsBytesWithEachSwitchSetting) {
  OpenByLists();
  // The two loops visit all four switch settings in turn, and each checkbox is clicked only when
  // its state differs from the one wanted.
  for (bool caps : {false, true}) {
    for (bool enter : {false, true}) {
      if (form->Cap1->Checked() != caps) input::Click(*form->Cap1);
      if (form->ENT_C->Checked() != enter) input::Click(*form->ENT_C);
      // With Enter checked, the "#" key on each tab sends a carriage return instead.
      const std::string hash = enter ? "\r" : "#";
      // Each tab sends ESC, 26 places, 11 digits and the hash key, which is 39 bytes; both tabs
      // together are 78 bytes.
      const std::string expected =
          "\x1b" + (caps ? Lower(kLetters) : kLetters) + kDigits + hash + "\x1b" + kSymbols + kDigits + hash;
      EXPECT_EQ(ClickEveryKey(*form, board, expected.size()), expected)
          << "caps " << caps << " enter " << enter;
    }
  }
  // gtest evaluates the streamed message only when the check fails, so front() is called only on a
  // non-empty vector.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(QuilletForm, CapsLockAndEnterSwitchTheCaptions) {
  // Finds the button by its control name and returns a marker text for an unknown name, so a
  // misspelled name gives a mismatch rather than an out-of-range access.
  auto caption = [&](const char* name) {
    const auto keys = quillet::KeypadKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (std::string(keys[i].control) == name) return form->KeypadButton(i)->Caption();
    return std::string("(no such key)");
  };
  EXPECT_EQ(form->Keypad->ActivePage(), form->TabSheet1);
  EXPECT_EQ(caption("KEY_A"), "A");
  EXPECT_EQ(caption("KEY_SM_A"), "!");
  EXPECT_EQ(caption("KEY_SM_E"), "&&");  // shows one '&'
  // Caps Lock lowers the letter captions only; the symbol key keeps "!".
  input::Click(*form->Cap1);
  EXPECT_EQ(caption("KEY_A"), "a");
  EXPECT_EQ(caption("KEY_Z"), "z");
  EXPECT_EQ(caption("KEY_SM_A"), "!");
  // Enter relabels the "#" key on both tabs.
  input::Click(*form->ENT_C);
  EXPECT_EQ(caption("KEY_Shap_0"), "ent");
  EXPECT_EQ(caption("KEY_Shap_1"), "ent");
  // Both switches are set back here, and the captions must return to their stored texts.
  input::Click(*form->ENT_C);
  input::Click(*form->Cap1);
  EXPECT_EQ(caption("KEY_Shap_0"), "#");
  EXPECT_EQ(caption("KEY_Shap_1"), "#");
  EXPECT_EQ(caption("KEY_Z"), "Z");
}

TEST_F(QuilletForm, GoButtonsWriteTheTextAsItStands) {
  OpenByLists();
  input::Click(*form->Button3);  // the stored single blank
  EXPECT_EQ(Wire(), " ");
  input::Click(*form->Button6);
  EXPECT_EQ(Wire(), " ");

  form->Edit1->SetText("");
  input::TypeText(*form->Edit1, "AT+RST");  // the first line takes four characters
  input::Click(*form->Button3);
  // Only the first four characters of "AT+RST" went out.
  EXPECT_EQ(Wire(), "AT+R");

  // 7 + 40 + 4 = 51 characters.
  const std::string longLine = "AT+CMD=" + std::string(40, 'x') + " end";
  form->Edit3->SetText("");
  input::TypeText(*form->Edit3, longLine);
  input::Click(*form->Button6);
  // Waits for all 51 bytes, then appends whatever else follows, so the comparison fails on both a
  // short write and an extra one.
  EXPECT_EQ(board.read(longLine.size(), 5s) + Wire(), longLine);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(QuilletForm, KeysAndCommandsOnAClosedPortShowNotOpenAndWriteNothing) {
  // Index 1 is the first letter place, just after ESC.
  input::Click(*form->KeypadButton(1));
  input::Click(*form->Button3);
  input::Click(*form->Button6);
  // Each of the three clicks gives one box.
  EXPECT_EQ(boxes, std::vector<std::string>(3, "ie_NOpen - device not open."));
  EXPECT_EQ(Wire(), "");
}

TEST_F(QuilletForm, ACommandLargerThanTheOutputRingIsRefusedWhole) {
  OpenByLists();
  // One character more than the port's output ring can hold.
  form->Edit3->SetText(std::string(form->ApdComPort1->OutSize() + 1u, 'x'));
  input::Click(*form->Button6);
  EXPECT_EQ(boxes, std::vector<std::string>{"Output buffer too small for block."});
  EXPECT_EQ(Wire(), "");
}

}  // namespace
