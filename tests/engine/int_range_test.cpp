// IntMin, IntMax and IntClamp, with bounds in either order and at the ends of the integer range.
#include "engine/queue/int_range.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();

TEST(IntRange, MinAndMax) {
  EXPECT_EQ(IntMin(3, -4), -4);
  EXPECT_EQ(IntMax(3, -4), 3);
  EXPECT_EQ(IntMin(7, 7), 7);
  EXPECT_EQ(IntMin(kLow, kHigh), kLow);
  EXPECT_EQ(IntMax(kLow, kHigh), kHigh);
}

TEST(IntRange, ClampTakesTheBoundsInEitherOrder) {
  struct Case {
    std::int32_t low, value, high, want;
  };
  for (Case c : {Case{0, 5, 9, 5}, Case{0, -3, 9, 0}, Case{0, 12, 9, 9}, Case{0, 0, 9, 0}, Case{0, 9, 9, 9},
                 // high below low: the range is high ... low
                 Case{0, 4, -1, 0}, Case{0, -2, -1, -1}, Case{0, -1, -1, -1}, Case{9, 5, 0, 5},
                 // an empty range is its one value
                 Case{3, -8, 3, 3}, Case{3, 8, 3, 3}, Case{kLow, kHigh, kHigh, kHigh},
                 Case{kHigh, kLow, 0, 0}, Case{1, kLow, kLow, kLow}}) {
    EXPECT_EQ(IntClamp(c.low, c.value, c.high), c.want) << c.low << " " << c.value << " " << c.high;
  }
  static_assert(IntClamp(0, 12, 9) == 9);
}

}  // namespace
