// The cell plane array: strides, layout order, row moves, item shifts and re-lays.
#include "termctl/cell_plane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Item value of row r, column c, so moved items can be traced back.
std::uint32_t Tag(int r, int c) { return std::uint32_t(r * 100 + c + 1); }

// Copies ItemSize bytes of the item into a zeroed uint32, so the bytes past the item's width stay
// zero.
std::uint32_t At(const TadTerminalArray& a, int r, int c) {
  std::uint32_t v = 0;
  std::memcpy(&v, a.GetItemPtr(r, c), std::size_t(a.ItemSize()));
  return v;
}

void FillTagged(TadTerminalArray& a) {
  for (int r = 0; r < a.RowCount(); ++r)
    for (int c = 0; c < a.ColumnCount(); ++c) {
      // Masks the tag to the item's width: Tag(2, 5) is 206 at any size, but Tag(23, 79) = 2380
      // becomes 2380 & 0xFF = 76 in a one-byte plane.
      const std::uint32_t v = Tag(r, c) & (a.ItemSize() == 1 ? 0xFF : a.ItemSize() == 2 ? 0xFFFF : ~0u);
      a.WriteItems(&v, 1, r, c);
    }
}

// Sets the fill before the counts; the plane lays out only once columns and rows are both set, and
// new storage then holds the fill.
std::unique_ptr<TadTerminalArray> Make(int itemSize, int rows, int cols, std::uint32_t fill) {
  auto a = std::make_unique<TadTerminalArray>(itemSize);
  a->SetFillValue32(fill);
  a->SetColumns(cols);
  a->SetRows(rows);
  return a;
}

}  // namespace

TEST(CellPlane, StrideKeepsRowsOnFourByteBoundaries) {
  struct Case {
    int itemSize, columns, stride;
  } cases[] = {{1, 80, 80}, {1, 81, 84}, {2, 81, 82}, {4, 81, 81}, {3, 81, 84}};
  for (const auto& c : cases) {
    TadTerminalArray a(c.itemSize);
    a.SetColumns(c.columns);
    a.SetRows(2);
    EXPECT_EQ(a.RowStride(), c.stride) << c.itemSize << " x " << c.columns;
  }
}

TEST(CellPlane, LaysOutOnlyOnceBothCountsAreSetInEitherOrder) {
  for (bool columnsFirst : {true, false}) {
    TadTerminalArray a(1);
    std::uint8_t fill = 'x';
    a.SetFillValue(&fill);
    if (columnsFirst)
      a.SetColumns(10);
    else
      a.SetRows(5);
    // With only one count set there is no storage yet, so the pointer is null.
    EXPECT_EQ(a.GetItemPtr(0, 0), nullptr);
    a.WriteItems("abc", 3, 0, 0);  // no storage: nothing happens
    if (columnsFirst)
      a.SetRows(5);
    else
      a.SetColumns(10);
    ASSERT_NE(a.GetItemPtr(4, 9), nullptr);
    EXPECT_EQ(At(a, 0, 0), 'x');
    // Ten one-byte columns round up to a stride of 12.
    EXPECT_EQ(a.RowStride(), 12);
  }
}

TEST(CellPlane, RowCountChangesKeepTheBottomRows) {
  auto aOwner = Make(4, 24, 80, 7);
  auto& a = *aOwner;
  FillTagged(a);
  // Growing from 24 to 30 rows puts six fill rows on top and moves old row 0 to row 6; shrinking
  // back drops the top six, restoring the first placement.
  a.SetRows(30);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(At(a, r, 3), 7u) << r;
  EXPECT_EQ(At(a, 6, 3), Tag(0, 3));
  EXPECT_EQ(At(a, 29, 79), Tag(23, 79));
  a.SetRows(24);
  EXPECT_EQ(At(a, 0, 0), Tag(0, 0));
  EXPECT_EQ(At(a, 23, 5), Tag(23, 5));
}

TEST(CellPlane, ScrollRowsUpDownAndWholeSpan) {
  for (int size : {1, 2, 4}) {
    auto aOwner = Make(size, 200, 80, 0);
    auto& a = *aOwner;
    FillTagged(a);
    const auto mask = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : ~0u;
    // Moves rows 1 to 199 up by one; the freed bottom row takes the fill, 0.
    a.ScrollRows(1, 0, 199);
    EXPECT_EQ(At(a, 0, 2), Tag(1, 2) & mask);
    EXPECT_EQ(At(a, 198, 79), Tag(199, 79) & mask);
    EXPECT_EQ(At(a, 199, 0), 0u);
    // Scrolling back down by one puts the fill in row 0 and returns rows 1 to 199 to their tags.
    a.ScrollRows(-1, 199, 0);  // rows given last first are swapped
    EXPECT_EQ(At(a, 0, 0), 0u);
    EXPECT_EQ(At(a, 1, 2), Tag(1, 2) & mask);
    EXPECT_EQ(At(a, 199, 79), Tag(199, 79) & mask);
  }
  auto bOwner = Make(1, 24, 10, 'f');
  auto& b = *bOwner;
  FillTagged(b);
  // A count equal to the span's 24 rows leaves every row holding the fill.
  b.ScrollRows(24, 0, 23);
  for (int r = 0; r < 24; ++r) EXPECT_EQ(At(b, r, 0), 'f');
}

TEST(CellPlane, InsertAndDeleteItemsShiftWithinTheRow) {
  for (int size : {1, 2, 4}) {
    auto aOwner = Make(size, 1, 80, 0);
    auto& a = *aOwner;
    for (int c = 0; c < 80; ++c) {
      const std::uint32_t v = std::uint32_t(c + 1);
      a.WriteItems(&v, 1, 0, c);
    }
    // Inserting two blanks at column 10 pushes the rest right and drops the last two values:
    // column 12 now holds 11 and column 79 holds 78.
    a.InsertItems(2, 0, 10);
    EXPECT_EQ(At(a, 0, 10), 0u);
    EXPECT_EQ(At(a, 0, 11), 0u);
    EXPECT_EQ(At(a, 0, 12), 11u);
    EXPECT_EQ(At(a, 0, 79), 78u);
    a.DeleteItems(2, 0, 10);
    EXPECT_EQ(At(a, 0, 10), 11u);
    EXPECT_EQ(At(a, 0, 77), 78u);
    EXPECT_EQ(At(a, 0, 78), 0u);
    // Only columns 78 and 79 remain, so the three inserts blank just those two and column 77 keeps
    // 78.
    a.InsertItems(3, 0, 78);  // cut to the two items left
    EXPECT_EQ(At(a, 0, 77), 78u);
    // Deleting five at column 10 pulls column 15 (value 16) to column 10, and fill enters at the
    // end of the row.
    a.DeleteItems(5, 0, 10);
    EXPECT_EQ(At(a, 0, 10), 16u);
    EXPECT_EQ(At(a, 0, 74), 0u);  // the row ended in two blanks before the delete
    EXPECT_EQ(At(a, 0, 75), 0u);
  }
}

TEST(CellPlane, WriteStopsAtTheColumnCountAndReplaceStaysInside) {
  auto aOwner = Make(1, 2, 80, ' ');
  auto& a = *aOwner;
  // Ten characters at column 75 of 80 write only five; the rest are dropped, and row 1 keeps its
  // fill.
  a.WriteItems("0123456789", 10, 0, 75);
  EXPECT_EQ(std::string(static_cast<const char*>(a.GetItemPtr(0, 75)), 5), "01234");
  EXPECT_EQ(At(a, 1, 0), ' ');
  auto coloursOwner = Make(4, 3, 5, 0);
  auto& colours = *coloursOwner;
  const std::uint32_t blue = 0xFF0000, black = 0;
  colours.WriteItems(&blue, 1, 1, 1);
  // ReplaceItem turns every black item in the whole plane blue, so all 15 cells read blue.
  colours.ReplaceItem(&black, &blue);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(At(colours, r, c), blue);
}

// A column that comes back into use holds no stale item from another line.
TEST(CellPlane, ColumnsThatComeBackWithoutReLayAreBlank) {
  auto aOwner = Make(1, 3, 80, ' ');
  auto& a = *aOwner;
  a.WriteItems("A", 1, 1, 79);
  // Dropping to 79 one-byte columns keeps the stride at 80, because 79 rounds up to 80, so the
  // storage of column 79 is not re-laid.
  a.SetColumns(79);
  EXPECT_EQ(a.RowStride(), 80);
  a.WriteItems("B", 1, 0, 78);
  a.ScrollRows(1, 0, 2);
  a.SetColumns(80);
  // After the shrink, the scroll and the regrowth, column 79 holds the fill on every row rather
  // than the 'A' written before.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(At(a, r, 79), ' ') << r;
  auto wideOwner = Make(4, 2, 80, 0);
  auto& wide = *wideOwner;
  FillTagged(wide);
  // Four-byte items need no rounding, so the stride becomes 79 and the items are re-laid, each
  // keeping its tag.
  wide.SetColumns(79);
  EXPECT_EQ(wide.RowStride(), 79);
  EXPECT_EQ(At(wide, 1, 78), Tag(1, 78));
}

TEST(CellPlane, OutOfRangeCallsChangeNothingAndAreCounted) {
  auto aOwner = Make(1, 4, 8, '.');
  auto& a = *aOwner;
  const auto before = TadTerminalArray::OutOfRangeCalls();
  // Each of the five calls below names a row, column or span outside the 4 x 8 plane.
  a.WriteItems("x", 1, 4, 0);
  a.WriteItems("x", 1, -1, 0);
  a.ClearItems(0, 0, 8);
  a.ScrollRows(1, 0, 4);
  EXPECT_EQ(a.GetItemPtr(0, 8), nullptr);
  // OutOfRangeCalls is static, so the test compares its difference from the count taken before the
  // calls.
  EXPECT_EQ(TadTerminalArray::OutOfRangeCalls() - before, 5u);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(At(a, r, 7), '.');
}
