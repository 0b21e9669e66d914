// 50 MB (five seeded runs of 10 MB) of random bytes with random resizes, cell sizes, scrolls and marks
// between them: the cursor, view and planes stay within bounds (run under AddressSanitizer in CI).
#include <gtest/gtest.h>

#include <random>

#include "tests/classicterm/buffer_fixture.h"

namespace {

// Checked after every step, so any operation that leaves the cursor, the view top or the plane
// sizes outside the grid fails on that step.
void ExpectInBounds(const TBuffer& b) {
  ASSERT_LT(b.CursorCol, b.ColCount);
  ASSERT_LT(b.CursorRow, b.RowCount);
  ASSERT_GE(b.ViewTop, 0);
  ASSERT_LT(b.ViewTop, b.RowCount);
  ASSERT_GE(b.ViewLeft, 0);
  ASSERT_EQ(b.Chars.size(), static_cast<std::size_t>(b.RowCount) * b.ColCount);
  ASSERT_EQ(b.Colors.size(), b.Chars.size());
}

class BufferFuzz : public ::testing::TestWithParam<unsigned> {};

TEST_P(BufferFuzz, RandomBytesAndResizesKeepEverythingInBounds) {
  RecordingScreen screen;
  // Invalidations, scrolls and statuses are not kept, so the screen does not grow over a 10 MB
  // run.
  screen.record = false;
  TBuffer b(&screen, 200, 80);
  std::mt19937 rng(GetParam());
  // 10 << 20 is 10,485,760 bytes per seed; only the default case counts toward it.
  constexpr std::size_t kTotal = 10u << 20;
  std::size_t fed = 0;
  std::uniform_int_distribution<int> byte(0, 255);
  while (fed < kTotal) {
    // Cases 0 to 3 each take one step in eight, and the byte feed takes the other four.
    switch (rng() % 8) {
      case 0: {
        // Zero columns, zero rows and pages taller than the grid are included; SetSize's result is
        // ignored, so a refused size must leave the old grid valid.
        const auto cols = static_cast<std::uint16_t>(rng() % 140);
        const auto rows = static_cast<std::uint16_t>(rng() % 600);
        const auto page = static_cast<std::uint16_t>(rng() % 80);
        b.SetSize(rows, cols, page);
        break;
      }
      case 1:
        b.SetClientSize(static_cast<std::uint16_t>(rng() % 1200), static_cast<std::uint16_t>(rng() % 900));
        // Cell sizes can be zero.
        b.SetCellSize(static_cast<std::uint16_t>(rng() % 20), static_cast<std::uint16_t>(rng() % 12));
        break;
      case 2:
        b.ScrollBy(static_cast<int>(rng() % 21) - 10, static_cast<int>(rng() % 121) - 60);
        b.ScrollbackMode = (rng() % 4) == 0;
        break;
      case 3:
        b.Marking = true;
        // Pointer positions run from -500 to 1499 pixels, so they fall outside the client on every
        // side.
        b.MouseMark(static_cast<int>(rng() % 2000) - 500, static_cast<int>(rng() % 2000) - 500);
        b.Marked = true;
        (void)b.MarkedText();
        b.BlinkTick();
        break;
      default: {
        // Lines of text with more than their share of control bytes.
        const std::size_t n = 1 + rng() % 8192;
        for (std::size_t i = 0; i < n; ++i) {
          const unsigned r = rng();
          // (r & 0x700) == 0 holds one time in eight and picks CR, LF, BS, TAB or NUL by r % 5;
          // otherwise the byte is r's low byte.
          b.ProcessChar(static_cast<std::uint8_t>((r & 0x700) == 0 ? "\r\n\b\t\0"[r % 5] : (r & 0xFF)));
        }
        fed += n;
        b.UpdateScreen();
        break;
      }
    }
    ExpectInBounds(b);
    // An ASSERT inside ExpectInBounds returns only from that helper, so the loop stops here.
    if (HasFatalFailure()) return;
  }
  (void)byte;
}

INSTANTIATE_TEST_SUITE_P(Seeds, BufferFuzz, ::testing::Values(20261216u, 1u, 2u, 3u, 4u));

}  // namespace
