// Every text Lumaro's form shows fits its control's stored box in the platform's fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/lumaro/form/lumaro_form.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"
#include "tests/platform_vcl/gui/text_fit.h"

namespace {

TEST(LumaroTexts, EveryTextTheFormShowsFitsItsBox) {
  vcl::InitApplication();
  TForm1 form(nullptr);
  form.Show();
  vcl::input::ProcessMessages();
  EXPECT_EQ(textfit::CutTexts(form), std::vector<std::string>{});
}

}  // namespace
