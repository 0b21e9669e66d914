// What must hold of the terminal control's screen buffer after every step of a fuzz run: the
// cursor and the margins inside the buffer, and no call of the buffer refused by its cell planes.
#pragma once

#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "termctl/cell_plane.h"
#include "termctl/screen_buffer.h"

namespace fuzz {

inline void CheckBuffer(const TAdTerminalBuffer& b) {
  const int oldest = b.OldestRow(), rows = b.RowCount(), cols = b.ColCount();
  Check(b.GetTopMargin() >= oldest && b.GetTopMargin() <= rows, "the top margin lies in the buffer");
  Check(b.GetLeftMargin() >= 1 && b.GetLeftMargin() <= cols, "the left margin lies in the buffer");
  int row = b.GetCursorRow(), col = b.GetCursorCol();
  if (!b.AbsoluteAddressing) {
    row += b.GetTopMargin() - 1;
    col += b.GetLeftMargin() - 1;
  }
  Check(row >= oldest && row <= rows, "the cursor row lies in the buffer");
  Check(col >= 1 && col <= cols, "the cursor column lies in the buffer");
}

// The planes count the calls they refused, process-wide: any rise during a run means the buffer
// (or a painter) named a cell outside them.
class RefusedCalls {
 public:
  void Check() const {
    fuzz::Check(TadTerminalArray::OutOfRangeCalls() == start_, "the planes refused no call");
  }

 private:
  std::uint64_t start_ = TadTerminalArray::OutOfRangeCalls();
};

}  // namespace fuzz
