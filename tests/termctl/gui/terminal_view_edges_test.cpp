// The terminal control's view at the edges of its buffer: a client narrower or shorter than one cell
// (and one cell, and one more pixel) never starts the view past the last column or row, and a size
// that cannot be allocated leaves every property and the view as they were.
#include <climits>
#include <new>

#include "tests/support/allocation_failures.h"
#include "tests/termctl/gui/terminal_fixture.h"

namespace {

class TerminalViewEdges : public TerminalControl {
 protected:
  void SetUp() override {
    TerminalControl::SetUp();
    ShowAndOpen();
    ASSERT_GT(term->CharWidth(), 1);
    ASSERT_GT(term->CharHeight(), 1);
  }
  // The client size changes the frame (scroll bars come and go), so it is set until it holds.
  void Client(int width, int height) {
    for (int i = 0; i < 5 && (term->ClientWidth() != width || term->ClientHeight() != height); ++i) {
      term->SetClientWidth(width);
      term->SetClientHeight(height);
      vcl::input::ProcessMessages();
    }
    ASSERT_EQ(term->ClientWidth(), width);
    ASSERT_EQ(term->ClientHeight(), height);
  }
};

TEST_F(TerminalViewEdges, TheViewNeverStartsPastTheLastColumnOrRow) {
  const int w = term->CharWidth(), h = term->CharHeight();
  for (int extra : {-1, 0, 1}) {
    SCOPED_TRACE(testing::Message() << "one cell "
                                    << (extra < 0   ? "less a pixel"
                                        : extra > 0 ? "and a pixel"
                                                    : ""));
    Client(w + extra, h + extra);
    term->SetFirstVisibleColumn(81);
    term->SetFirstVisibleRow(25);
    EXPECT_EQ(term->FirstVisibleColumn(), 80);
    EXPECT_EQ(term->FirstVisibleRow(), 24);
    for (int i = 0; i < 3; ++i) term->HScroll(1, 0), term->VScroll(1, 0);  // line right, line down
    term->HScroll(3, 0), term->VScroll(3, 0);                              // page right, page down
    EXPECT_EQ(term->FirstVisibleColumn(), 80);
    EXPECT_EQ(term->FirstVisibleRow(), 24);
    term->HScroll(5, 32767), term->VScroll(5, 32767);  // thumb tracked past the end
    EXPECT_EQ(term->FirstVisibleColumn(), 80);
    EXPECT_EQ(term->FirstVisibleRow(), 24);
    term->SetFirstVisibleColumn(1);
    term->SetFirstVisibleRow(1);
  }
}

// INT_MAX columns cannot even be laid out; INT_MAX rows of 640 columns need over a terabyte a plane.
TEST_F(TerminalViewEdges, ASizeThatCannotBeAllocatedLeavesThePropertiesAndTheView) {
  term->SetColumns(640);
  ASSERT_TRUE(WaitFor([&] { return term->HasHorzBar(); }));  // the window is made again first
  far.write("before");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 6) == "before"; }));
  term->HScroll(1, 0);
  ASSERT_EQ(term->FirstVisibleColumn(), 2);
  for (bool columns : {true, false}) {
    if (columns)
      EXPECT_THROW(term->SetColumns(INT_MAX), std::bad_alloc);
    else
      EXPECT_THROW(term->SetScrollbackRows(INT_MAX), std::bad_alloc);
    EXPECT_EQ(term->Columns(), 640);
    EXPECT_EQ(term->Rows(), 24);
    EXPECT_EQ(term->ScrollbackRows(), 200);
    EXPECT_EQ(term->FirstVisibleColumn(), 2);
    EXPECT_EQ(term->HorzScrollInfo().Max, 639);
    EXPECT_EQ(Row(1, 6), "before");
  }
  far.write(" after");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 12) == "before after"; }));
}

}  // namespace
