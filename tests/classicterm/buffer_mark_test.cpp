// Marking: cells under the mouse, extending from the anchor, the copied text, and the limits that
// keep marks and blinking inside a grid that shrank.
#include <gtest/gtest.h>

#include "tests/classicterm/buffer_fixture.h"

namespace {

TEST(BufferMark, CellsUnderThePointerCountAnExactEdgeAsTheCellBefore) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  Shape(b, 200, 80, 25, 25, 80);
  EXPECT_EQ(b.ColFromX(3 * 8), 2);
  EXPECT_EQ(b.ColFromX(3 * 8 + 1), 3);
  EXPECT_EQ(b.ColFromX(0), 0);
  EXPECT_EQ(b.ColFromX(-5), 0);
  b.ViewTop = 10;
  EXPECT_EQ(b.RowFromY(12), 10);
  EXPECT_EQ(b.RowFromY(13), 11);
  b.CellWidth = 0;
  EXPECT_EQ(b.ColFromX(50), 0);
}

TEST(BufferMark, ADragMarksFromTheAnchorEitherWay) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  b.MarkAnchor = b.MarkStart = b.MarkEnd = TCellPos{5, 2};
  b.Marking = true;
  b.ExtendMark({10, 2});
  EXPECT_EQ(b.MarkStart, (TCellPos{5, 2}));
  EXPECT_EQ(b.MarkEnd, (TCellPos{10, 2}));
  EXPECT_TRUE(b.CellMarked(9, 2));
  EXPECT_FALSE(b.CellMarked(10, 2));
  b.ExtendMark({2, 2});
  EXPECT_EQ(b.MarkStart, (TCellPos{2, 2}));
  EXPECT_EQ(b.MarkEnd, (TCellPos{5, 2}));
}

TEST(BufferMark, TheCopiedTextRunsFromStartToEndWithCrLfAfterEachRowAndANul) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  for (int row = 3; row <= 5; ++row)
    for (int col = 0; col < 80; ++col) b.Chars[row * 80 + col] = static_cast<std::uint8_t>('a' + row);
  b.MarkStart = {70, 3};
  b.MarkEnd = {10, 5};
  EXPECT_EQ(b.MarkedText(), "");  // not finished yet
  b.Marked = true;
  const std::string expected =
      std::string(10, 'd') + "\r\n" + std::string(80, 'e') + "\r\n" + std::string(10, 'f') + "\r\n" + '\0';
  EXPECT_EQ(b.MarkedText(), expected);
}

TEST(BufferMark, AMarkBeyondAShrunkGridIsClampedAndBlinkingStaysInside) {
  RecordingScreen screen;
  TBuffer b(&screen, 200, 80);
  Shape(b, 200, 80, 25, 25, 80);
  b.Marked = true;
  b.MarkStart = {0, 150};
  b.MarkEnd = {80, 199};
  ASSERT_EQ(b.SetSize(25, 80, 25), 0);
  EXPECT_FALSE(b.Marked);  // a resize drops the mark
  b.Marked = true;
  b.MarkStart = {0, 20};
  b.MarkEnd = {80, 40};  // as a mark taken below the last row would be
  EXPECT_EQ(b.MarkedText().size(), 5u * 82 + 1);
  // The window still shows more rows than the grid has: only existing rows blink.
  b.VisRows = 40;
  b.ViewTop = 10;
  b.Attrs[24 * 80 + 3] = 1;
  const TPixelRect r = b.BlinkTick();
  EXPECT_EQ(r, (TPixelRect{24, 14 * 12, 32, 15 * 12}));
  EXPECT_TRUE(b.BlinkPhase);
  EXPECT_EQ(b.Colors[24 * 80 + 3] >> 4, b.Colors[24 * 80 + 3] & 0x0F);  // hidden
  b.BlinkTick();
  EXPECT_EQ(b.Colors[24 * 80 + 3], b.BlinkColors[24 * 80 + 3]);
}

}  // namespace
