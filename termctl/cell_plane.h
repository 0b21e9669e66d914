// One cell plane of the terminal screen: a rows x columns array of fixed-size items (1, 2 or 4
// bytes) with a fill value, and the row-wise moves the screen buffer needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/vcl/core/component.h"

// Rows and columns are 0-based. A layout that cannot be allocated (or whose row stride would not fit
// an int) raises std::bad_alloc and leaves the plane as it was. Storage is laid out once both counts are
// above 0; until then the item operations do nothing and GetItemPtr returns nullptr. Every stored row begins
// on a 4-byte boundary: the row stride is the column count rounded up to 4 (1-byte items) or 2 (2-byte
// items).
//
// The rows form a ring inside the block: moving every row of the array (what a line feed does to
// a plane with no scrolling region) turns the ring instead of copying the rows, so a line costs a
// row fill, not a move of the whole history.
//
// Callers keep rows and columns inside the array; a call that names a row or column outside it
// changes nothing (GetItemPtr: nullptr) and is counted in OutOfRangeCalls(), so a caller's fault
// can never reach past the storage.
class TadTerminalArray : public vcl::TObject {
 public:
  // An item size other than 1, 2 or 4 becomes 1.
  explicit TadTerminalArray(int itemSize);
  ~TadTerminalArray() override;
  TadTerminalArray(const TadTerminalArray&) = delete;
  TadTerminalArray& operator=(const TadTerminalArray&) = delete;

  int ItemSize() const { return itemSize_; }
  int ColumnCount() const { return columns_; }
  int RowCount() const { return rows_; }
  int RowStride() const { return stride_; }  // -1 until laid out
  std::uint32_t FillValue() const { return fill_; }

  // The fill value becomes the first ItemSize() bytes at `value`.
  void SetFillValue(const void* value);
  void SetFillValue32(std::uint32_t value);

  // Columns survive from the left, rows from the bottom (growing adds blank rows at the top).
  // Columns that come back into use without a re-lay are blanked, so no stale item shows again.
  void SetColumns(int count);
  void SetRows(int count);
  // A copy at a new size, with the same rules, made while this plane stays as it is: several
  // planes can then change together or not at all. std::bad_alloc when the storage cannot be had.
  std::unique_ptr<TadTerminalArray> Resized(int rows, int columns) const;

  void Clear();
  void ClearItems(int row, int firstCol, int lastCol);
  void WriteItems(const void* source, int count, int row, int col);
  void InsertItems(int count, int row, int col);
  void DeleteItems(int count, int row, int col);
  // count > 0 moves rows firstRow+count..lastRow up to firstRow..; count < 0 moves them down;
  // vacated rows are filled. A count as large as the span fills the whole span.
  void ScrollRows(int count, int firstRow, int lastRow);
  // Every item within the column count that equals *oldValue becomes *newValue.
  void ReplaceItem(const void* oldValue, const void* newValue);
  void* GetItemPtr(int row, int col);
  const void* GetItemPtr(int row, int col) const;

  // Calls refused because they named a row or column outside the array (process-wide).
  static std::uint64_t OutOfRangeCalls();

 private:
  int StrideFor(int columns) const;
  // Copies the first keepColumns items of every kept row; the counts are the caller's to store.
  void Relay(int rows, int stride, int keepColumns);
  std::uint8_t* Row(int row) const {
    const int physical = row + base_ < rows_ ? row + base_ : row + base_ - rows_;
    return items_.get() + std::size_t(physical) * stride_ * itemSize_;
  }
  bool RowInRange(int row) const;
  bool CellInRange(int row, int col) const;
  void FillItems(std::uint8_t* at, std::size_t count) const;
  std::uint32_t ReadItem(const void* at) const;

  int itemSize_;
  int columns_ = 0;
  int rows_ = 0;
  int stride_ = -1;
  int base_ = 0;  // the stored row that holds row 0
  std::uint32_t fill_ = 0;
  std::unique_ptr<std::uint8_t[]> items_;
};
