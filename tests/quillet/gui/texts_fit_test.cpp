// Every text Quillet's form can show fits its control's stored box in the platform's fonts: the
// captions as stored and as the switches change them, and the status panels after every port,
// every rate, Open Port and Close Port.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/platform_vcl/gui/text_fit.h"
#include "tests/quillet/gui/quillet_fixture.h"

namespace {

namespace input = vcl::input;

using QuilletTexts = QuilletForm;

TEST_F(QuilletTexts, EveryTextTheFormShowsFitsItsBox) {
  std::set<std::string> cut;
  auto look = [&] {
    for (const std::string& c : textfit::CutTexts(*form)) cut.insert(c);
  };
  look();
  for (int item = form->com->Items().Count() - 1; item >= 0; --item) {  // COM1, the board, last
    input::PickItem(*form->com, item);
    look();
  }
  for (int item = 0; item < form->baud->Items().Count(); ++item) {  // each opens the port
    input::PickItem(*form->baud, item);
    look();
  }
  input::Click(*form->Button1);
  look();
  input::Click(*form->Button2);
  look();
  for (vcl::TCheckBox* box : {form->ENT_C, form->Cap1}) {
    input::Click(*box);
    look();
  }
  for (int i = 0; i < 2; ++i) {
    input::Click(*form->Button4);
    look();
  }
  form->Keypad->SetActivePage(form->TabSheet2);
  input::ProcessMessages();
  look();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(std::vector<std::string>(cut.begin(), cut.end()), std::vector<std::string>{});
}

}  // namespace
