// A BEL from the far end is a character of the classic terminal: it takes a cell, and rings no bell.
#include <gtest/gtest.h>

#include "platform/win/sound.h"
#include "tests/classicterm/gui/terminal_fixture.h"

namespace termtest {

TEST_F(TerminalTest, ABellFromTheFarEndTakesACellAndRingsNothing) {
  int rings = 0;
  win::MessageBeepHook bell = win::SetMessageBeepHook([&](win::UINT) { ++rings; });
  Open();
  far.write("A\aB");
  const bool inCells = WaitRow(0, "A\aB");
  win::SetMessageBeepHook(bell);
  EXPECT_TRUE(inCells) << Row(0);
  EXPECT_EQ(rings, 0);
}

}  // namespace termtest
