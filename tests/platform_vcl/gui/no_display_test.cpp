// Starting a program without a display (its own program: nothing here may make the application
// before the death test does).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/vcl/gui/forms.h"

namespace {

void StartWithoutADisplay() {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  char program[] = "/opt/board/LUMARO.EXE";
  char* argv[] = {program, nullptr};
  vcl::RunProgram(1, argv, [] {});
  std::exit(0);
}

// Qt alone aborts with advice to reinstall; the program names what is missing and ends as a failed
// start does, with code 1.
TEST(NoDisplayDeathTest, StartingWithoutADisplayEndsWithCodeOneAndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StartWithoutADisplay(), ::testing::ExitedWithCode(1),
              "Lumaro: cannot show its window: no display could be opened");
}

}  // namespace
