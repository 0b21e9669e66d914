// The masked edit with the mask the forms store, "!999;1;_".
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/gui/mask.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;

namespace {

// One table row: a mask, the edit text as the user sees it with blank characters, and the Text
// that edit text reads as.
struct MaskCase {
  const char* mask;
  const char* editText;
  const char* text;
};

class MaskText : public ::testing::TestWithParam<MaskCase> {};

// Checks both ways: the shown edit text reads as Text, and Text turned back into edit text reads
// as the same Text again.
TEST_P(MaskText, EditTextAndTextCorrespond) {
  const MaskRules rules(GetParam().mask);
  EXPECT_EQ(rules.TextOf(GetParam().editText), GetParam().text);
  EXPECT_EQ(rules.TextOf(rules.EditTextFor(GetParam().text)), GetParam().text);
}

// The rows show a mask's ';'-separated fields: 1 in the second field keeps literals such as '/' in
// Text, 0 drops them, and the third field is the blank character.
INSTANTIATE_TEST_SUITE_P(
    Table, MaskText,
    ::testing::Values(MaskCase{"!999;1;_", "000", "000"},
                      MaskCase{"!999;1;_", "5__", "  5"},  // '!': blanks of optional places lead
                      MaskCase{"!999;1;_", "_5_", "  5"}, MaskCase{"!999;1;_", "12_", " 12"},
                      MaskCase{"!999;1;_", "___", "   "},
                      MaskCase{"999;1;_", "5__", "5  "},  // without '!' they trail
                      MaskCase{"!99/99;1;_", "1_/_2", " 1/ 2"},
                      MaskCase{"!99/99;0;_", "1_/_2", " 1 2"}));  // literals not saved

TEST(MaskRulesTest, TypingOverwritesPlaceByPlaceAndSkipsLiterals) {
  // Four digit places around a literal ':', with '*' shown for an empty place.
  const MaskRules rules("00:00;1;*");
  std::string edit = rules.BlankEditText();
  EXPECT_EQ(edit, "**:**");
  int pos = 0;
  // Type returns the next position and steps over literals, so after the '2' at 1 it returns 3,
  // past the colon.
  for (char c : std::string("1234")) pos = rules.Type(edit, pos, c);
  EXPECT_EQ(edit, "12:34");
  EXPECT_EQ(rules.Type(edit, pos, '5'), -1);  // no place left
  EXPECT_EQ(rules.Type(edit, 0, 'x'), -1);    // not a digit
  // From 3, the place before is the literal at 2, so Backspace blanks place 1 and returns 1.
  EXPECT_EQ(rules.Backspace(edit, 3), 1);     // over the literal
  EXPECT_EQ(edit, "1*:34");
}

class MaskEditTest : public GuiTest {};

// The same settings as the gallery form's Delay field.
TEST_F(MaskEditTest, DelayFieldTakesDigitsOnlyAndAllBlankIsNoNumber) {
  TForm form(Application);
  auto* edit = new TMaskEdit(&form);
  edit->SetParent(&form);
  edit->SetEditMask("!999;1;_");
  edit->SetMaxLength(3);
  edit->SetText("000");
  form.Show();
  EXPECT_EQ(edit->EditText(), "000");
  EXPECT_EQ(rtl::StrToInt(edit->Text()), 0);

  edit->SelectAll();
  // 'x' is dropped, so the caret stays after the 7 and the other places remain blank.
  input::TypeText(*edit, "7x");  // the letter does not fit a digit place
  EXPECT_EQ(edit->EditText(), "7__");
  EXPECT_EQ(rtl::StrToInt(edit->Text()), 7);
  // '1' and '2' fill the two places left; '5' finds none and is dropped, giving "712".
  input::TypeText(*edit, "125");  // three places only
  EXPECT_EQ(edit->EditText(), "712");

  edit->SelectAll();
  input::PressKey(*edit, VK_DELETE);
  EXPECT_EQ(edit->EditText(), "___");
  // All-blank edit text reads as three spaces, which StrToInt rejects, so an empty field is no
  // number rather than 0.
  EXPECT_EQ(edit->Text(), "   ");
  EXPECT_THROW(rtl::StrToInt(edit->Text()), rtl::EConvertError);
}

}  // namespace
