// The sizes a terminal fuzz input asks of the terminal control's buffer: small counts with the
// edges (0, 1, 2, negative), a row of 640 columns, and sizes that no memory holds.
#pragma once

#include <climits>
#include <cstdint>

#include "fuzz/fuzz_input.h"

namespace fuzz {

// A byte: 0x00..0xEF itself; 0xF0..0xFD 0 down to -13; 0xFE 640; 0xFF INT_MAX, whose cells cannot
// even be laid out.
inline int ColumnCount(Input& in) {
  const std::uint8_t b = in.Byte();
  return b == 0xFF ? INT_MAX : b == 0xFE ? 640 : b >= 0xF0 ? -(b - 0xF0) : b;
}

// A byte: 0x00..0x7F itself; 0x80..0xEF 8 to 896 in steps of 8; 0xF0..0xFD 0 down to -13; 0xFE the
// first 200. 0xFF is INT_MAX rows only while the rows are 600 columns or more wide: then each plane
// would need more than a terabyte, which no allocator here hands out; on narrower rows such a
// history could be allocated (and filled), so there it is 896 rows.
inline int HistoryCount(Input& in, int columns) {
  const std::uint8_t b = in.Byte();
  if (b == 0xFF) return columns >= 600 ? INT_MAX : 896;
  return b == 0xFE ? 200 : b >= 0xF0 ? -(b - 0xF0) : b >= 0x80 ? (b - 0x7F) * 8 : b;
}

}  // namespace fuzz
