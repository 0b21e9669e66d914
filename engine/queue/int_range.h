// IntMin, IntMax and IntClamp: the terminal control's clipping of positions and counts. A clamp
// whose bounds come in either order, so a range that has shrunk to nothing (a window narrower than
// one cell, an empty read) still gives a defined answer.
#pragma once

#include <cstdint>

constexpr std::int32_t IntMin(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
constexpr std::int32_t IntMax(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

// value limited to low ... high, or to high ... low when high is below low.
constexpr std::int32_t IntClamp(std::int32_t low, std::int32_t value, std::int32_t high) {
  return IntMax(IntMin(low, high), IntMin(value, IntMax(low, high)));
}
