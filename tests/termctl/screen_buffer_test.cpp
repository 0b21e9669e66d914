// The screen buffer: writing, cursor moves, scrolling into the scroll-back, resizing, colours and
// the changed area.
#include "termctl/screen_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "termctl/cell_plane.h"
#include "tests/support/allocation_failures.h"

namespace {

class ScreenBuffer : public ::testing::Test {
 protected:
  TAdTerminalBuffer b{false};

  // Plain text as the text emulator feeds it: CR, LF, BS and TAB act, the rest is written.
  void Feed(std::string_view text) {
    for (char ch : text) {
      switch (ch) {
        case '\r':
          b.CursorToLineStart();
          break;
        case '\n':
          b.LineFeed();
          break;
        case '\b':
          b.CursorLeft();
          break;
        case '\t':
          b.CursorToNextTab();
          break;
        default:
          b.PutCharAtCursor(std::uint8_t(ch));
      }
    }
  }
  std::string Row(int row) {
    const auto* p = b.RowChars(row);
    return p == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(p), std::size_t(b.ColCount()));
  }
  std::string RowStart(int row, std::size_t n) { return Row(row).substr(0, n); }
  TAdChangedRect Pop() {
    TAdChangedRect r;
    EXPECT_TRUE(b.PopChangedRect(r));
    return r;
  }
  void Drain() {
    TAdChangedRect r;
    while (b.PopChangedRect(r)) {
    }
    b.TakeCursorMoved();
  }
};

}  // namespace

TEST_F(ScreenBuffer, NewBufferIsHomedWithTheWholeScreenChanged) {
  EXPECT_EQ(b.GetCursorRow(), 1);
  EXPECT_EQ(b.GetCursorCol(), 1);
  EXPECT_EQ(b.ColCount(), 80);
  EXPECT_EQ(b.RowCount(), 24);
  EXPECT_EQ(b.SVRowCount(), 200);
  EXPECT_EQ(b.OldestRow(), -175);
  EXPECT_TRUE(b.TakeCursorMoved());
  EXPECT_EQ(Pop(), (TAdChangedRect{1, 1, 80, 24}));
  TAdChangedRect r;
  EXPECT_FALSE(b.PopChangedRect(r));
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(b.RowChars(-176), nullptr);
  EXPECT_EQ(b.RowChars(25), nullptr);
}

TEST_F(ScreenBuffer, CursorMovesOfPlainText) {
  struct Case {
    const char* name;
    std::string input;
    int row, col;
    bool wrapPending;
  } cases[] = {
      {"80 chars: wrap pending at 80", std::string(80, 'a'), 1, 80, true},
      {"81st char on row 2", std::string(81, 'a'), 2, 2, false},
      {"CR after col 80", std::string(80, 'a') + "\r", 1, 1, false},
      {"tab from 1", "\t", 1, 9, false},
      {"tab from 74", std::string(73, 'x') + "\t", 1, 80, false},
      {"tab from 80", std::string(79, 'x') + "\t\t", 1, 80, false},
      {"backspace at 1", "\b", 1, 1, false},
      {"backspace", "ab\b", 1, 2, false},
      {"LF keeps the column", "abc\n", 2, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    b.Reset();
    Feed(c.input);
    EXPECT_EQ(b.GetCursorRow(), c.row);
    EXPECT_EQ(b.GetCursorCol(), c.col);
    EXPECT_EQ(b.WrapPending(), c.wrapPending);
  }
}

TEST_F(ScreenBuffer, WritingAtTheBottomRightScrollsIntoTheScrollback) {
  Feed("first");
  b.SetCursorPosition(24, 80);
  Feed("Z");
  Drain();
  Feed("n");
  EXPECT_EQ(RowStart(0, 5), "first");  // the screen's top row is the newest scroll-back row
  EXPECT_EQ(Row(23).back(), 'Z');
  EXPECT_EQ(Row(24), "n" + std::string(79, ' '));
  EXPECT_EQ(b.GetCursorRow(), 24);
  EXPECT_EQ(b.GetCursorCol(), 2);
  // The scroll moved the whole history, which is recorded from its oldest row.
  EXPECT_EQ(Pop(), (TAdChangedRect{1, -175, 80, 24}));
}

TEST_F(ScreenBuffer, LineFeedOnTheLastRowScrollsAndLeavesTheCursorFlag) {
  b.SetCursorRow(24);
  Feed("bottom");
  Drain();
  Feed("\n");
  EXPECT_FALSE(b.TakeCursorMoved());
  EXPECT_EQ(b.GetCursorRow(), 24);
  EXPECT_EQ(RowStart(23, 6), "bottom");
  EXPECT_EQ(Row(24), std::string(80, ' '));
}

TEST_F(ScreenBuffer, OldestRowsAreLostAfterAFullHistory) {
  for (int i = 0; i < 250; ++i) Feed("line " + std::to_string(i) + "\r\n");
  // 250 lines, the cursor on the empty 24th row: rows 1..23 hold lines 227..249.
  EXPECT_EQ(RowStart(23, 8), "line 249");
  EXPECT_EQ(RowStart(1, 8), "line 227");
  EXPECT_EQ(RowStart(-175, 8), "line 51 ");
}

TEST_F(ScreenBuffer, ChangedRectIsTheBoundingBoxOfEverythingWritten) {
  Drain();
  b.SetCursorPosition(3, 10);
  Feed("ab");
  b.SetCursorPosition(7, 2);
  Feed("c");
  EXPECT_TRUE(b.HasChangedRects());
  EXPECT_EQ(Pop(), (TAdChangedRect{2, 3, 11, 7}));
  TAdChangedRect r;
  EXPECT_FALSE(b.PopChangedRect(r));
  // A lone cursor move records nothing but sets the cursor flag.
  Feed("\r");
  EXPECT_FALSE(b.HasChangedRects());
  EXPECT_TRUE(b.TakeCursorMoved());
}

TEST_F(ScreenBuffer, CursorHookFiresUntilTheFlagIsTaken) {
  std::vector<std::pair<int, int>> calls;
  struct Sink {
    std::vector<std::pair<int, int>>* calls;
    void Moved(vcl::TObject*, std::int32_t row, std::int32_t col) { calls->emplace_back(row, col); }
  } sink{&calls};
  b.CursorMovedHook = TAdCursorMovedHook::Of<&Sink::Moved>(&sink);
  b.TakeCursorMoved();
  Feed("\b");  // no move, flag clear: no call
  EXPECT_TRUE(calls.empty());
  Feed("a");
  Feed("\b");  // the flag is still set: called again, even for a move back
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 2}, {1, 1}}));
}

TEST_F(ScreenBuffer, SizeChangesAndTheirFailures) {
  EXPECT_THROW(
      {
        try {
          b.tbSetColCount(1);
        } catch (const rtl::Exception& e) {
          EXPECT_EQ(e.Message, "TAdTerminalBuffer.tbSetColCount: new count too small");
          throw;
        }
      },
      rtl::Exception);
  EXPECT_THROW(b.tbSetRowCount(1), rtl::Exception);
  EXPECT_THROW(b.tbSetSVRowCount(1), rtl::Exception);
  EXPECT_EQ(b.ColCount(), 80);
  b.tbSetRowCount(300);  // more than the scroll-back: ignored
  EXPECT_EQ(b.RowCount(), 24);

  Feed("keep");
  b.SetCursorRow(5);
  Drain();
  b.tbSetSVRowCount(300);
  EXPECT_EQ(b.SVRowCount(), 300);
  EXPECT_EQ(RowStart(1, 4), "keep");
  EXPECT_EQ(b.GetCursorRow(), 5);
  EXPECT_EQ(Row(-275), std::string(80, ' '));
  EXPECT_EQ(Pop(), (TAdChangedRect{1, 1, 80, 24}));

  b.SetCursorPosition(24, 1);
  Feed("last");
  b.tbSetSVRowCount(10);
  EXPECT_EQ(b.RowCount(), 10);
  EXPECT_EQ(RowStart(10, 4), "last");
  EXPECT_EQ(b.GetCursorRow(), 10);
}

TEST_F(ScreenBuffer, ColumnChangesKeepCellsFromTheLeftAndHomeTheCursor) {
  Feed(std::string(79, '-') + "|");
  b.tbSetColCount(40);
  EXPECT_EQ(Row(1), std::string(40, '-'));
  EXPECT_EQ(b.GetCursorCol(), 1);
  EXPECT_FALSE(b.WrapPending());
  b.tbSetColCount(80);
  EXPECT_EQ(Row(1), std::string(40, '-') + std::string(40, ' '));
  b.tbSetColCount(79);
  b.tbSetColCount(80);
  EXPECT_EQ(Row(1).back(), ' ');
  Feed("\t\t\t\t\t\t\t\t\t\t");
  EXPECT_EQ(b.GetCursorCol(), 80);
}

TEST_F(ScreenBuffer, ColoursReplaceDefaultsEverywhere) {
  const std::int32_t blue = 0xFF0000, red = 0x0000FF;
  b.SetBackColor(red);
  Feed("r");
  b.ReplaceDefaultBackColor(blue);
  EXPECT_EQ(b.RowBackColors(1)[0], red);
  EXPECT_EQ(b.RowBackColors(1)[1], blue);
  EXPECT_EQ(b.RowBackColors(-175)[79], blue);
  // The current colour is also the fill of cleared cells.
  b.EraseScreen();
  EXPECT_EQ(b.RowBackColors(24)[0], red);
}

TEST_F(ScreenBuffer, EraseScreenMovesTheTextIntoTheHistory) {
  Feed("top\r\nnext");
  Drain();
  b.EraseScreen();
  EXPECT_EQ(b.GetCursorRow(), 2);
  EXPECT_EQ(b.GetCursorCol(), 5);
  EXPECT_EQ(RowStart(-23, 3), "top");
  EXPECT_EQ(RowStart(-22, 4), "next");
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Pop(), (TAdChangedRect{1, -175, 80, 24}));
  b.ClearBuffer();
  EXPECT_EQ(Row(-23), std::string(80, ' '));
  EXPECT_EQ(b.GetCursorRow(), 1);
}

TEST_F(ScreenBuffer, EditingOperationsOfAnEscapeSequenceEmulator) {
  Feed("abcdefgh");
  b.SetCursorCol(3);
  b.InsertChars(2);
  EXPECT_EQ(RowStart(1, 10), "ab  cdefgh");
  b.DeleteChars(3);
  EXPECT_EQ(RowStart(1, 8), "abdefgh ");
  b.EraseToLineEnd();
  EXPECT_EQ(RowStart(1, 4), "ab  ");
  b.SetScrollRegion(5, 2);
  EXPECT_TRUE(b.ScrollRegionOn());
  EXPECT_EQ(b.GetCursorRow(), 2);
  Feed("r2\r\nr3\r\nr4\r\nr5\r\nr6");
  EXPECT_EQ(RowStart(1, 2), "ab");  // outside the region: untouched
  EXPECT_EQ(RowStart(2, 2), "r3");
  EXPECT_EQ(RowStart(5, 2), "r6");
  b.SetScrollRegion(1, 24);
  EXPECT_FALSE(b.ScrollRegionOn());
  b.SetCursorRow(3);
  b.DeleteLines(1);
  EXPECT_EQ(RowStart(3, 2), "r5");
  b.InsertLines(2);
  EXPECT_EQ(RowStart(5, 2), "r5");
  b.Reset();
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(b.GetCursorRow(), 1);
}

// A region set for the old rows, switched off by the resize and then on again, must still lie on the
// screen; one whose rows stay on the screen moves with them.
TEST_F(ScreenBuffer, AResizeForgetsAScrollRegionThatLeftTheScreen) {
  const struct {
    int top, bottom;
    void (TAdTerminalBuffer::*resize)(int);
    int count;
    int cursorRow, bottomRow;  // the margins after SetUseScrollRegion(true): the whole screen once forgotten
  } cases[] = {
      {5, 10, &TAdTerminalBuffer::tbSetSVRowCount, 2, 1, 2},       // the region's rows are gone
      {2, 5, &TAdTerminalBuffer::tbSetSVRowCount, 22, 1, 22},      // its top row is gone
      {2, 5, &TAdTerminalBuffer::tbSetSVRowCount, 23, 1, 4},       // its top row is now the first
      {2, 5, &TAdTerminalBuffer::tbSetSVRowCount, 24, 2, 5},       // less history, the same screen
      {20, 24, &TAdTerminalBuffer::tbSetSVRowCount, 300, 20, 24},  // more history
      {2, 5, &TAdTerminalBuffer::tbSetRowCount, 3, 1, 3},
      {19, 23, &TAdTerminalBuffer::tbSetRowCount, 5, 1, 5},  // one row of it leaves the screen
      {20, 24, &TAdTerminalBuffer::tbSetRowCount, 5, 1, 5},  // it is the new screen
      {20, 24, &TAdTerminalBuffer::tbSetRowCount, 10, 6, 10},
      {3, 4, &TAdTerminalBuffer::tbSetRowCount, 30, 9, 10},  // a taller screen keeps it
  };
  for (const auto& c : cases) {
    TAdTerminalBuffer buffer(false);
    buffer.SetScrollRegion(c.top, c.bottom);
    ASSERT_TRUE(buffer.ScrollRegionOn());
    (buffer.*c.resize)(c.count);
    EXPECT_FALSE(buffer.ScrollRegionOn());
    buffer.SetUseScrollRegion(true);
    SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom << " then " << c.count);
    EXPECT_EQ(buffer.GetCursorRow(), c.cursorRow);
    EXPECT_GE(buffer.GetTopMargin(), 1);
    EXPECT_LE(buffer.GetTopMargin(), buffer.RowCount());
    buffer.AbsoluteAddressing = false;
    EXPECT_EQ(buffer.GetCursorRow(), 1);
    // Text runs to the bottom margin and scrolls there, inside the planes.
    const auto refused = TadTerminalArray::OutOfRangeCalls();
    for (int i = 0; i < 40; ++i) buffer.LineFeed(), buffer.PutCharAtCursor('x');
    EXPECT_EQ(TadTerminalArray::OutOfRangeCalls(), refused);
    buffer.AbsoluteAddressing = true;
    EXPECT_EQ(buffer.GetCursorRow(), c.bottomRow);
  }
}

// A size no memory can hold raises the allocation failure and changes nothing: counts, cells,
// cursor, tab stops and the scrolling region are as they were, and the buffer goes on working.
// (INT_MAX columns cannot even be laid out; INT_MAX rows of 640 columns need over a terabyte a plane.)
TEST_F(ScreenBuffer, ASizeThatCannotBeAllocatedChangesNothing) {
  const struct {
    void (TAdTerminalBuffer::*resize)(int);
    int columns;
  } cases[] = {{&TAdTerminalBuffer::tbSetColCount, 80}, {&TAdTerminalBuffer::tbSetSVRowCount, 640}};
  for (const auto& c : cases) {
    TAdTerminalBuffer buffer(false);
    buffer.tbSetColCount(c.columns);
    buffer.PutCharAtCursor('a');
    buffer.SetCursorPosition(-175, c.columns);
    buffer.PutCharAtCursor('z');
    buffer.SetScrollRegion(3, 7);
    buffer.SetCursorPosition(5, 2);
    TAdChangedRect r;
    buffer.PopChangedRect(r);
    EXPECT_THROW((buffer.*c.resize)(INT_MAX), std::bad_alloc);
    EXPECT_EQ(buffer.ColCount(), c.columns);
    EXPECT_EQ(buffer.RowCount(), 24);
    EXPECT_EQ(buffer.SVRowCount(), 200);
    EXPECT_TRUE(buffer.ScrollRegionOn());
    EXPECT_EQ(buffer.GetTopMargin(), 3);
    EXPECT_EQ(buffer.GetCursorRow(), 5);
    EXPECT_EQ(buffer.GetCursorCol(), 2);
    EXPECT_FALSE(buffer.HasChangedRects());
    EXPECT_EQ(buffer.RowChars(1)[0], 'a');
    EXPECT_EQ(buffer.RowChars(-175)[c.columns - 1], 'z');
    ASSERT_EQ(buffer.RowChars(-176), nullptr);
    buffer.CursorToNextTab();
    EXPECT_EQ(buffer.GetCursorCol(), 9);
    buffer.tbSetSVRowCount(201);
    EXPECT_EQ(buffer.RowChars(-175)[c.columns - 1], 'z');
  }
}
