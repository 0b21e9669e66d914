// A BEL from the board rings the display's bell once per byte and leaves no character behind.
#include <gtest/gtest.h>

#include "platform/win/sound.h"
#include "tests/quillet/gui/quillet_fixture.h"

namespace {

namespace input = vcl::input;

TEST_F(QuilletForm, EachBellFromTheBoardRingsTheDisplaysBellOnce) {
  int rings = 0;
  win::MessageBeepHook display = win::SetMessageBeepHook([&](win::UINT type) {
    EXPECT_EQ(type, win::MB_ICONASTERISK);
    ++rings;
  });
  EXPECT_TRUE(display != nullptr);  // the platform's bell is there by default
  OpenByLists();
  board.write("A\a\a\aB\a");
  const bool arrived = input::WaitUntil([&] { return TerminalRow(1, 3) == "AB " && rings == 4; });
  input::WaitUntil([] { return false; }, 200);  // and no more
  win::SetMessageBeepHook(display);
  EXPECT_TRUE(arrived) << TerminalRow(1, 3);
  EXPECT_EQ(rings, 4);
}

}  // namespace
