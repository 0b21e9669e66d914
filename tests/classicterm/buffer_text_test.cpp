// The screen buffer's plain-text handling: characters, control bytes, wrapping, scrolling, sizing,
// clearing and the status it posts.
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "tests/classicterm/buffer_fixture.h"

namespace {

struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;  // the first rows of the grid
  int col, row;                   // the cursor afterwards
};

class BufferText : public ::testing::TestWithParam<TextCase> {};

TEST_P(BufferText, WritesTheGridAndMovesTheCursor) {
  const TextCase& c = GetParam();
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  Shape(b, 8, 10, 4, 3, 10);
  Feed(b, c.bytes);
  for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(RowText(b, static_cast<int>(i)), c.rows[i]) << i;
  EXPECT_EQ(b.CursorCol, c.col);
  EXPECT_EQ(b.CursorRow, c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferText,
    ::testing::Values(
        TextCase{"CrLf", "AB\r\nC", {"AB", "C"}, 1, 1},
        TextCase{"LfKeepsTheColumn", "AB\nC", {"AB", "  C"}, 3, 1},
        TextCase{"CrAloneOverwrites", "ABC\rx", {"xBC"}, 1, 0},
        TextCase{"BackspaceBlanksTheCharacterToItsLeft", "ABC\b", {"AB"}, 2, 0},
        TextCase{"BackspaceAtColumnZeroDoesNothing", "\bA", {"A"}, 1, 0},
        TextCase{"TheLastColumnWrapsAtOnce", "0123456789", {"0123456789", ""}, 0, 1},
        TextCase{"ALineFeedAfterAWrapLeavesAnEmptyRow", "0123456789\nX", {"0123456789", "", "X"}, 1, 2},
        TextCase{"ControlBytesAreCharacters", std::string("\x07\x09\x0C\x1B", 4), {"\x07\x09\x0C\x1B"}, 4, 0},
        TextCase{"NulIsDropped", std::string("A\0B", 3), {"AB"}, 2, 0},
        TextCase{"HighBytesAreKept", "\xE1\xFF", {"\xE1\xFF"}, 2, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BufferSize, RefusesWhatThePlanesCannotHoldAndKeepsTheOldGrid) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  Feed(b, "kept");
  struct Case {
    int rows, cols, page;
  };
  for (const Case& c : {Case{200, 134, 25}, Case{20, 80, 25}, Case{500, 133, 25}, Case{200, 0, 25},
                        Case{0, 80, 0}, Case{200, 80, 0}}) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " page " + std::to_string(c.page));
    EXPECT_EQ(b.SetSize(static_cast<std::uint16_t>(c.rows), static_cast<std::uint16_t>(c.cols),
                        static_cast<std::uint16_t>(c.page)),
              -1002);
    EXPECT_EQ(b.ColCount, 80);
    EXPECT_EQ(RowText(b, 0), "kept");
  }
  EXPECT_EQ(b.SetSize(400, 133, 60), 0);
  EXPECT_EQ(b.SetSize(200, 60, 60), 0);
  EXPECT_EQ(std::vector<int>(b.TabStops.begin(), b.TabStops.begin() + 8),
            (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 0}));
  EXPECT_EQ(b.HighRow, 59);
  EXPECT_THROW(TBuffer tooShort(&screen, 10, 80), rtl::Exception);  // fewer rows than the page of 25
}

TEST(BufferSize, EveryRowOfANewGridHasTheCurrentColours) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  b.SetColors(15, 12);
  ASSERT_EQ(b.SetSize(200, 60, 60), 0);
  for (int row : {0, 59, 60, 199}) EXPECT_EQ(b.Colors[static_cast<std::size_t>(row) * 60], 0xCF) << row;
  EXPECT_EQ(b.Colors, b.BlinkColors);
}

TEST(BufferScroll, TheLineFeedPastTheLastRowDropsRowZeroAndScrollsTheWindowOneRow) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  b.SetClientSize(80 * 8, 25 * 12);
  b.SetCellSize(12, 8);
  for (int i = 0; i < 199; ++i) Feed(b, "line " + std::to_string(i) + "\r\n");
  b.UpdateScreen();
  ASSERT_EQ(b.CursorRow, 199);
  EXPECT_EQ(RowText(b, 0), "line 0");
  screen.scrolls.clear();
  Feed(b, "\n");
  EXPECT_EQ(b.CursorRow, 199);
  EXPECT_EQ(RowText(b, 0), "line 1");
  EXPECT_EQ(RowText(b, 197), "line 198");
  EXPECT_EQ(RowText(b, 199), "");
  EXPECT_EQ(b.ViewTop, 175);
  b.UpdateScreen();
  ASSERT_EQ(screen.scrolls.size(), 1u);
  EXPECT_EQ(screen.scrolls[0].dy, -12);
}

// Tarvis's shape: a page of 60 rows in a window of 27. The view follows the cursor, and each line
// scrolls the client's rows and invalidates the rows that came in (within the client).
TEST(BufferScroll, AWindowShorterThanThePageFollowsTheCursorAndRepaintsTheIncomingRow) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 60);
  Shape(b, 200, 60, 60, 27, 56);
  for (int i = 0; i < 27; ++i) Feed(b, "x\r\n");
  b.UpdateScreen();
  EXPECT_EQ(b.ViewTop, 1);
  ASSERT_EQ(screen.scrolls.size(), 1u);
  EXPECT_EQ(screen.scrolls[0].rect, (TPixelRect{0, 0, 56 * 8, 27 * 12}));
  ASSERT_FALSE(screen.invalidated.empty());
  EXPECT_EQ(screen.invalidated.back(), (TPixelRect{0, 25 * 12, 56 * 8, 27 * 12}));
  // The status: cursor column and row in the view, and the view's top-left.
  EXPECT_EQ(screen.statuses.back().first, (1u << 8) + 27u);
  EXPECT_EQ(screen.statuses.back().second, 2 + (1 << 16));
  EXPECT_GE(screen.repaints, 1);
}

// Scrolled right as far as it goes, the view starts where the last column shows at the right edge;
// with no column in view (a client narrower than one cell) on the last column, not past the grid.
TEST(BufferScroll, TheViewNeverStartsPastTheLastColumn) {
  const struct {
    int clientWidth, viewLeft;
  } cases[] = {{0, 79}, {7, 79}, {8, 79}, {9, 79}, {16, 78}, {8 * 80, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clientWidth);
    RecordingScreen screen;
    TBuffer b(&screen, 200, 80);
    b.SetClientSize(static_cast<std::uint16_t>(c.clientWidth), 300);
    b.SetCellSize(12, 8);
    b.ScrollEnd(false);
    EXPECT_EQ(b.ViewLeft, c.viewLeft);
    b.ScrollHome(false);
    b.ScrollBy(1000, 0);  // line right held down, or the thumb dragged to the end
    EXPECT_EQ(b.ViewLeft, c.viewLeft);
  }
}

TEST(BufferClear, ClearAllBlanksEverythingInTheDefaultColoursAndPostsTheStatus) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  Shape(b, 20, 10, 4, 3, 10);
  b.SetColors(15, 12);
  Feed(b, "abc\r\ndef\r\n\r\n\r\nghi");
  b.FgColor = 3;
  b.ClearAll();
  EXPECT_EQ(RowText(b, 0), "");
  EXPECT_EQ(b.CursorRow, 0);
  EXPECT_EQ(b.ViewTop, 0);
  EXPECT_EQ(b.FgColor, 15);
  EXPECT_EQ(b.Colors[55], 0xCF);
  EXPECT_FALSE(screen.statuses.empty());
  EXPECT_EQ(screen.invalidated.back(), (TPixelRect{-1, -1, -1, -1}));
}

TEST(BufferClear, ClearPageStartsANewPageBelowTheView) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  Shape(b, 20, 10, 4, 4, 10);
  Feed(b, "abc");
  b.ClearPage();
  EXPECT_EQ(b.ViewTop, 4);
  EXPECT_EQ(b.CursorRow, 4);
  EXPECT_EQ(b.CursorCol, 0);
  EXPECT_EQ(RowText(b, 0), "abc");
  // Near the end the grid scrolls instead.
  b.ViewTop = 14;
  b.ClearPage();
  EXPECT_EQ(b.ViewTop, 16);
  EXPECT_EQ(b.CursorRow, 16);
  EXPECT_LT(b.CursorRow, b.RowCount);
}

}  // namespace
