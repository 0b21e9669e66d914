// Seeded random runs: 50 MB of random bytes through the text emulator with random resizes, views
// and paints between the blocks; and the cell plane against a plain model of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "termctl/cell_plane.h"
#include "tests/termctl/emulator_fixture.h"

namespace {

// Both bounds are inclusive, so Pick(rng, 1, 1) always gives 1.
int Pick(std::mt19937_64& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// The host's view kept inside the buffer, as the control keeps it.
void RandomView(std::mt19937_64& rng, FakeHost& host, TAdTerminalBuffer& b) {
  // The first visible row is drawn so that the last one shown never passes RowCount. For example,
  // with 24 rows and 10 visible, it falls between OldestRow and 15, and std::max keeps the upper
  // bound at 1 or more when every row is visible.
  host.visibleRows = Pick(rng, 1, b.RowCount());
  host.visibleColumns = Pick(rng, 1, b.ColCount());
  host.firstVisibleRow = Pick(rng, b.OldestRow(), std::max(1, b.RowCount() - host.visibleRows + 1));
  host.firstVisibleColumn = Pick(rng, 1, std::max(1, b.ColCount() - host.visibleColumns + 1));
}

}  // namespace

TEST(RandomInput, FiftyMegabytesWithResizesStayInsideThePlanes) {
  EmulatorOnHost t;
  TAdTerminalBuffer& b = t.Buffer();
  // A fixed seed makes a failing run repeat exactly.
  std::mt19937_64 rng(20261216);
  // The count of out-of-range accesses the plane refused, taken before the run; the run must add
  // none.
  const auto refusedBefore = TadTerminalArray::OutOfRangeCalls();
  std::vector<std::uint8_t> block(65536);
  const std::size_t total = 50u << 20;
  std::size_t fed = 0;
  int rounds = 0;
  while (fed < total) {
    // Block sizes run from 1 to 65536 bytes, and the last block is clipped so exactly 50 MB are
    // fed.
    const std::size_t n = std::min<std::size_t>(std::size_t(Pick(rng, 1, 65536)), total - fed);
    // Each draw fills 8 bytes. A short tail copies only n - i bytes: for n = 13, the draw at i = 0
    // copies 8 and the draw at i = 8 copies 5.
    for (std::size_t i = 0; i < n; i += 8) {
      const auto v = rng();
      std::memcpy(block.data() + i, &v, std::min<std::size_t>(8, n - i));
    }
    t.emu.ProcessIncoming(block.data(), int(n));
    fed += n;
    ++rounds;

    ASSERT_GE(b.GetCursorRow(), b.OldestRow());
    ASSERT_LE(b.GetCursorRow(), b.RowCount());
    ASSERT_GE(b.GetCursorCol(), 1);
    ASSERT_LE(b.GetCursorCol(), b.ColCount());
    // Cases 0 to 3 each come up one round in ten; the other six in ten leave the buffer and the
    // colour alone.
    switch (Pick(rng, 0, 9)) {
      case 0:
        b.tbSetColCount(Pick(rng, 2, 160));
        break;
      case 1:
        // The row count is kept at or below the current SVRowCount, and at most 60.
        b.tbSetRowCount(Pick(rng, 2, std::min(60, b.SVRowCount())));
        break;
      case 2:
        b.tbSetSVRowCount(Pick(rng, 2, 400));
        break;
      case 3:
        t.host.color = std::int32_t(rng() & 0xFFFFFF);
        break;
      default:
        break;
    }
    RandomView(rng, t.host, b);
    // Half the rounds paint the pending changes. The rest pop one changed rectangle, check that it
    // lies inside the buffer, then paint a random clip.
    if (Pick(rng, 0, 1) == 0) {
      t.emu.PaintChanges();
    } else {
      TAdChangedRect r;
      if (b.PopChangedRect(r)) {
        ASSERT_GE(r.Top, b.OldestRow());
        ASSERT_LE(r.Bottom, b.RowCount());
        ASSERT_GE(r.Left, 1);
        ASSERT_LE(r.Right, b.ColCount());
      }
      // Left and top stay at or below 300 and right and bottom at or above it, so the clip is
      // never inverted.
      t.host.surface.clip = {Pick(rng, 0, 300), Pick(rng, 0, 300), Pick(rng, 300, 1400),
                             Pick(rng, 300, 1000)};
      t.emu.PaintArea();
    }
    const int w = t.host.charWidth, h = t.host.charHeight;
    // Every drawn run must fit inside the visible cells: its end, x + chars * w, may not pass
    // visibleColumns * w.
    for (const auto& text : t.host.surface.texts) {
      ASSERT_GE(text.x, 0);
      ASSERT_LE(text.x + int(text.chars.size()) * w, t.host.visibleColumns * w);
      ASSERT_GE(text.y, 0);
      ASSERT_LE(text.y + h, t.host.visibleRows * h);
    }
    // Cleared so that each round checks only its own draws.
    t.host.surface.Reset();
  }
  EXPECT_EQ(TadTerminalArray::OutOfRangeCalls(), refusedBefore);
  EXPECT_GT(rounds, 100);
}

// Every operation of the plane against rows kept as plain vectors.
TEST(RandomInput, CellPlaneMatchesAPlainModel) {
  std::mt19937_64 rng(7);
  // Item widths of 1, 2 and 4 bytes; the mask keeps every model value within the item's width.
  for (int size : {1, 2, 4}) {
    TadTerminalArray a(size);
    const std::uint32_t mask = size == 1 ? 0xFF : size == 2 ? 0xFFFF : ~0u;
    std::uint32_t fill = 0;
    int rows = 0, cols = 0;
    std::vector<std::vector<std::uint32_t>> model;
    const auto item = [&](int r, int c) {
      std::uint32_t v = 0;
      std::memcpy(&v, a.GetItemPtr(r, c), std::size_t(size));
      return v;
    };
    for (int step = 0; step < 20000; ++step) {
      const int op = Pick(rng, 0, 9);
      // The first step always resizes, because the plane starts with no rows.
      if (op == 0 || rows == 0 || cols == 0) {
        const int newCols = Pick(rng, 1, 40), newRows = Pick(rng, 1, 30);
        a.SetColumns(newCols);
        a.SetRows(newRows);
        std::vector<std::vector<std::uint32_t>> next(std::size_t(newRows),
                                                     std::vector<std::uint32_t>(std::size_t(newCols), fill));
        // The bottom rows are the ones kept. Shrinking 10 rows to 4 moves old rows 6 to 9 into
        // rows 0 to 3, and new cells take the current fill.
        const int keep = std::min(rows, newRows);
        for (int i = 0; i < keep; ++i)
          for (int c = 0; c < std::min(cols, newCols); ++c)
            next[std::size_t(newRows - keep + i)][std::size_t(c)] =
                model[std::size_t(rows - keep + i)][std::size_t(c)];
        model = std::move(next);
        rows = newRows;
        cols = newCols;
      } else if (op == 1) {
        fill = std::uint32_t(rng()) & mask;
        a.SetFillValue32(fill);
      } else if (op <= 4) {
        const int r = Pick(rng, 0, rows - 1), c = Pick(rng, 0, cols - 1);
        const std::uint32_t v = std::uint32_t(rng()) & mask;
        a.WriteItems(&v, 1, r, c);
        model[std::size_t(r)][std::size_t(c)] = v;
      } else if (op <= 7) {
        const int first = Pick(rng, 0, rows - 1), last = Pick(rng, first, rows - 1);
        // The count may overshoot the range in both directions; a positive count moves rows up, so
        // row r takes row r + by.
        const int count = Pick(rng, -(rows + 1), rows + 1);
        const bool whole = Pick(rng, 0, 1) == 0;
        const int f = whole ? 0 : first, l = whole ? rows - 1 : last;
        a.ScrollRows(count, f, l);
        if (count != 0) {
          const int by = std::abs(count);
          std::vector<std::vector<std::uint32_t>> copy = model;
          for (int r = f; r <= l; ++r) {
            const int from = count > 0 ? r + by : r - by;
            // A row takes its source only when the shift is shorter than the range and the source
            // lies inside it. For f = 2, l = 5, count = 2, rows 2 and 3 take rows 4 and 5, and
            // rows 4 and 5 get the fill.
            model[std::size_t(r)] = (by <= l - f && from >= f && from <= l)
                                        ? copy[std::size_t(from)]
                                        : std::vector<std::uint32_t>(std::size_t(cols), fill);
          }
        }
      } else if (op == 8) {
        const int r = Pick(rng, 0, rows - 1), c = Pick(rng, 0, cols - 1), n = Pick(rng, 1, cols);
        auto& row = model[std::size_t(r)];
        if (Pick(rng, 0, 1) == 0) {
          a.InsertItems(n, r, c);
          // Insertion pushes items right and drops those past the last column; k clips n to the
          // room that is left.
          const int k = std::min(n, cols - c);
          row.insert(row.begin() + c, std::size_t(k), fill);
          row.resize(std::size_t(cols));
        } else {
          a.DeleteItems(n, r, c);
          const int k = std::min(n, cols - c);
          row.erase(row.begin() + c, row.begin() + c + k);
          row.resize(std::size_t(cols), fill);
        }
      } else {
        const int r = Pick(rng, 0, rows - 1), c = Pick(rng, 0, cols - 1);
        a.ClearItems(r, c, cols - 1);
        std::fill(model[std::size_t(r)].begin() + c, model[std::size_t(r)].end(), fill);
      }
      // After every step the whole plane is compared cell by cell with the model.
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
          ASSERT_EQ(item(r, c), model[std::size_t(r)][std::size_t(c)])
              << "size " << size << " step " << step << " op " << op << " at " << r << "," << c;
    }
  }
}
