// The cell plane array: layout, fills, row moves and item shifts.
#include "termctl/cell_plane.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace {
// RowInRange and CellInRange increment this on every refused call, counting all planes together.
std::uint64_t outOfRangeCalls = 0;
}

std::uint64_t TadTerminalArray::OutOfRangeCalls() { return outOfRangeCalls; }

// For example, an item size of 3 becomes 1.
TadTerminalArray::TadTerminalArray(int itemSize) : itemSize_(itemSize == 2 || itemSize == 4 ? itemSize : 1) {}

TadTerminalArray::~TadTerminalArray() = default;

int TadTerminalArray::StrideFor(int columns) const {
  if (columns <= 0) return 0;
  const std::int64_t n = columns;
  // Each row is rounded up to a multiple of 4 bytes. Ten 1-byte columns give a stride of 12, five
  // 2-byte columns give 6, and 4-byte items need no padding.
  const std::int64_t stride = itemSize_ == 1 ? (n + 3) / 4 * 4 : itemSize_ == 2 ? (n + 1) / 2 * 2 : n;
  if (stride > INT_MAX) throw std::bad_alloc();
  return int(stride);
}

void TadTerminalArray::SetFillValue(const void* value) {
  std::uint32_t v = 0;
  // Only ItemSize() bytes are copied; the rest of the 32-bit value stays zero.
  std::memcpy(&v, value, std::size_t(itemSize_));
  fill_ = v;
}

void TadTerminalArray::SetFillValue32(std::uint32_t value) {
  fill_ = itemSize_ == 4 ? value : itemSize_ == 2 ? (value & 0xFFFF) : (value & 0xFF);
}

std::uint32_t TadTerminalArray::ReadItem(const void* at) const {
  std::uint32_t v = 0;
  // Zero-extends one item, so ReplaceItem compares exactly ItemSize() bytes.
  std::memcpy(&v, at, std::size_t(itemSize_));
  return v;
}

// `count` is a number of items, not bytes.
void TadTerminalArray::FillItems(std::uint8_t* at, std::size_t count) const {
  switch (itemSize_) {
    case 1:
      std::memset(at, int(fill_ & 0xFF), count);
      break;
    case 2: {
      const auto v = std::uint16_t(fill_);
      for (std::size_t i = 0; i < count; ++i) std::memcpy(at + 2 * i, &v, 2);
      break;
    }
    default:
      for (std::size_t i = 0; i < count; ++i) std::memcpy(at + 4 * i, &fill_, 4);
  }
}

bool TadTerminalArray::RowInRange(int row) const {
  if (row >= 0 && row < rows_) return true;
  ++outOfRangeCalls;
  return false;
}

bool TadTerminalArray::CellInRange(int row, int col) const {
  if (row >= 0 && row < rows_ && col >= 0 && col < columns_) return true;
  ++outOfRangeCalls;
  return false;
}

void TadTerminalArray::Relay(int rows, int stride, int keepColumns) {
  // An unchanged layout needs no work, and counts of 0 or less leave the plane as it is.
  if (rows <= 0 || stride <= 0 || (rows == rows_ && stride == stride_)) return;
  const std::size_t rowBytes = std::size_t(stride) * itemSize_;
  // Not the throwing new: under the sanitizers that ends the program on a size no memory holds.
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[std::size_t(rows) * rowBytes]);
  if (!block) throw std::bad_alloc();
  // The whole new block is filled first, so any rows and columns not copied in are blank.
  FillItems(block.get(), std::size_t(rows) * stride);
  if (items_ && rows_ > 0 && stride_ > 0) {
    // Rows are kept from the bottom. Going from 5 rows to 3 copies old rows 2..4 into new rows
    // 0..2; going to 8 copies old rows 0..4 into new rows 3..7 and leaves new rows 0..2 blank.
    const int keep = std::min(rows_, rows);
    const std::size_t copyBytes =
        std::size_t(std::max(0, std::min({keepColumns, columns_, stride_, stride}))) * itemSize_;
    // Row() still reads through the old base_ and rows_ here, which is why callers store the new
    // counts only after Relay returns.
    for (int i = 0; i < keep; ++i)
      std::memcpy(block.get() + std::size_t(rows - keep + i) * rowBytes, Row(rows_ - keep + i), copyBytes);
  }
  items_ = std::move(block);
  stride_ = stride;
  // The copy has unrolled the ring, so in the new block row 0 is stored first.
  base_ = 0;
}

void TadTerminalArray::SetColumns(int count) {
  count = std::max(count, 0);
  if (count == columns_) return;
  const int stride = StrideFor(count);
  // A re-lay is needed only when the stride changes or nothing is laid out yet. A shrink within
  // the same stride just lowers columns_ and leaves the hidden items in place.
  const bool relays = rows_ > 0 && stride > 0 && !(stride == stride_ && items_);
  if (relays) {
    Relay(rows_, stride, count);  // only the columns kept from the left
  } else if (items_ && count > columns_ && stride == stride_) {
    // The stride stays: blank the items that come back into use, which did not move with their rows.
    for (int r = 0; r < rows_; ++r)
      FillItems(Row(r) + std::size_t(columns_) * itemSize_, std::size_t(count - columns_));
  }
  columns_ = count;
}

void TadTerminalArray::SetRows(int count) {
  count = std::max(count, 0);
  if (count == rows_) return;
  // Before anything is laid out, stride_ is -1, so the stride is worked out from columns_.
  Relay(count, stride_ > 0 ? stride_ : StrideFor(columns_), columns_);
  rows_ = count;
}

std::unique_ptr<TadTerminalArray> TadTerminalArray::Resized(int rows, int columns) const {
  auto next = std::make_unique<TadTerminalArray>(itemSize_);
  next->fill_ = fill_;
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);
  const int stride = StrideFor(columns);
  // With no rows or a zero stride the copy gets no storage, just like a fresh plane.
  if (rows > 0 && stride > 0) {
    // Laid out from an empty plane: the new block, filled, with the kept items copied in.
    next->Relay(rows, stride, 0);
    next->rows_ = rows;
    if (items_ && rows_ > 0 && stride_ > 0) {
      const int keep = std::min(rows_, rows);
      const std::size_t copyBytes = std::size_t(std::min({columns_, columns, stride_})) * itemSize_;
      for (int i = 0; i < keep; ++i)
        std::memcpy(next->Row(rows - keep + i), Row(rows_ - keep + i), copyBytes);
    }
  }
  next->rows_ = rows;
  next->columns_ = columns;
  return next;
}

void TadTerminalArray::Clear() {
  if (!items_ || rows_ <= 0 || columns_ <= 0) return;
  FillItems(items_.get(), std::size_t(rows_) * stride_);
}

void TadTerminalArray::ClearItems(int row, int firstCol, int lastCol) {
  if (!items_ || columns_ <= 0 || lastCol < firstCol) return;
  // Both ends must lie inside the row, so a range that runs past the last column clears nothing.
  if (!CellInRange(row, firstCol) || !CellInRange(row, lastCol)) return;
  FillItems(Row(row) + std::size_t(firstCol) * itemSize_, std::size_t(lastCol - firstCol + 1));
}

void TadTerminalArray::WriteItems(const void* source, int count, int row, int col) {
  if (!items_ || columns_ <= 0 || count <= 0 || !CellInRange(row, col)) return;
  // Clipped at the row's end: col 78 of 80 columns with count 5 writes 2 items.
  const int n = std::min(count, columns_ - col);
  std::memcpy(Row(row) + std::size_t(col) * itemSize_, source, std::size_t(n) * itemSize_);
}

void TadTerminalArray::InsertItems(int count, int row, int col) {
  if (!items_ || columns_ <= 0 || count <= 0 || !CellInRange(row, col)) return;
  count = std::min(count, columns_ - col);
  std::uint8_t* at = Row(row) + std::size_t(col) * itemSize_;
  // memmove is needed because source and destination overlap, and items pushed past the last
  // column are lost. Example: with 80 columns, col 10 and count 3, items 10..76 move to 13..79 and
  // items 10..12 are filled.
  std::memmove(at + std::size_t(count) * itemSize_, at, std::size_t(columns_ - col - count) * itemSize_);
  FillItems(at, std::size_t(count));
}

void TadTerminalArray::DeleteItems(int count, int row, int col) {
  if (!items_ || columns_ <= 0 || count <= 0 || !CellInRange(row, col)) return;
  count = std::min(count, columns_ - col);
  std::uint8_t* at = Row(row) + std::size_t(col) * itemSize_;
  std::memmove(at, at + std::size_t(count) * itemSize_, std::size_t(columns_ - col - count) * itemSize_);
  // The columns freed at the right end are filled.
  FillItems(Row(row) + std::size_t(columns_ - count) * itemSize_, std::size_t(count));
}

void TadTerminalArray::ScrollRows(int count, int firstRow, int lastRow) {
  if (!items_ || columns_ <= 0 || count == 0) return;
  if (lastRow < firstRow) std::swap(firstRow, lastRow);
  if (!RowInRange(firstRow) || !RowInRange(lastRow)) return;
  const int span = lastRow - firstRow;
  const std::size_t rowItems = std::size_t(stride_);
  const std::size_t rowBytes = rowItems * itemSize_;
  const int by = count > 0 ? count : -count;
  // span is lastRow - firstRow, so rows 2..5 give a span of 3, and a count of 4 or more blanks all
  // four rows.
  if (by > span) {
    for (int r = firstRow; r <= lastRow; ++r) FillItems(Row(r), rowItems);
    return;
  }
  // Example with 10 rows: count 1 moves base_ from 0 to 1, so row 0 is now the old row 1 and the
  // old row 0 becomes row 9, which is blanked below. Count -2 from base 0 gives 8. Here by is at
  // most span = rows_ - 1, so the sum never goes negative.
  if (firstRow == 0 && lastRow == rows_ - 1) {
    // Every row moves: turn the ring.
    base_ = count > 0 ? (base_ + by) % rows_ : (base_ + rows_ - by) % rows_;
  } else if (count > 0) {
    // Upward moves copy from the top down and downward moves from the bottom up, so each source
    // row is read before it is overwritten.
    for (int r = firstRow; r <= lastRow - by; ++r) std::memcpy(Row(r), Row(r + by), rowBytes);
  } else {
    for (int r = lastRow; r >= firstRow + by; --r) std::memcpy(Row(r), Row(r - by), rowBytes);
  }
  // An upward scroll blanks the last `by` rows of the span, a downward one the first `by`.
  if (count > 0)
    for (int r = lastRow - by + 1; r <= lastRow; ++r) FillItems(Row(r), rowItems);
  else
    for (int r = firstRow; r < firstRow + by; ++r) FillItems(Row(r), rowItems);
}

void TadTerminalArray::ReplaceItem(const void* oldValue, const void* newValue) {
  if (!items_ || columns_ <= 0) return;
  const std::uint32_t from = ReadItem(oldValue);
  for (int r = 0; r < rows_; ++r) {
    std::uint8_t* at = Row(r);
    // Only items below the column count are compared; the padding up to the stride is left as it
    // is.
    for (int c = 0; c < columns_; ++c, at += itemSize_)
      if (ReadItem(at) == from) std::memcpy(at, newValue, std::size_t(itemSize_));
  }
}

void* TadTerminalArray::GetItemPtr(int row, int col) {
  if (!items_ || columns_ <= 0 || !CellInRange(row, col)) return nullptr;
  return Row(row) + std::size_t(col) * itemSize_;
}

const void* TadTerminalArray::GetItemPtr(int row, int col) const {
  // Goes through the non-const form, so it has the same checks and also adds to the out-of-range
  // count.
  return const_cast<TadTerminalArray*>(this)->GetItemPtr(row, col);
}
