// The screen buffer: creation, sizes, colours, the cursor moves of plain text and the changed area.
#include "termctl/screen_buffer.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"

// Builds the five planes with item sizes to match what they store: 2-byte characters with
// wideChars, else 1 byte; 1-byte character sets and attributes; 4-byte colours. Each fill value is
// set from the defaults before the planes are sized. The default size is 80 columns by 24 screen
// rows, with 200 rows kept, which leaves 176 scroll-back rows. So ScreenTop() is 176, and the
// cursor starts on inside row 176, which AbsRow turns into 176 + 24 - 200 + 1 = 1, the screen's
// first row.
TAdTerminalBuffer::TAdTerminalBuffer(bool wideChars) : wide_(wideChars) {
  planes_[kChars] = std::make_unique<TadTerminalArray>(wide_ ? 2 : 1);
  planes_[kCharSets] = std::make_unique<TadTerminalArray>(1);
  planes_[kAttrs] = std::make_unique<TadTerminalArray>(1);
  planes_[kFore] = std::make_unique<TadTerminalArray>(4);
  planes_[kBack] = std::make_unique<TadTerminalArray>(4);
  P(kChars).SetFillValue32(wide_ ? wideBlank_ : blank_);
  P(kCharSets).SetFillValue32(defCharSet_);
  P(kAttrs).SetFillValue32(defAttr_);
  P(kFore).SetFillValue32(std::uint32_t(defFore_));
  P(kBack).SetFillValue32(std::uint32_t(defBack_));
  svRows_ = 200;
  cols_ = 80;
  rows_ = 24;
  for (auto& plane : planes_) {
    plane->SetColumns(cols_);
    plane->SetRows(svRows_);
  }
  leftMargin_ = 0;
  marginWidth_ = cols_;
  topMargin_ = ScreenTop();
  marginHeight_ = rows_;
  vertTabs_.assign(std::size_t(rows_), false);
  SetDefaultTabs();
  cursorRow_ = ScreenTop();
  cursorCol_ = 0;
  cursorMoved_ = true;
  RecordScreen();
  NotifyCursor();
}

TAdTerminalBuffer::~TAdTerminalBuffer() = default;

// Sets a stop every 8 columns from column 0, and clears every other column; with 80 columns the
// stops are 0, 8, ..., 72 (1-based 1, 9, ..., 73).
void TAdTerminalBuffer::SetDefaultTabs() {
  horzTabs_.assign(std::size_t(cols_), false);
  for (int c = 0; c < cols_; c += 8) horzTabs_[std::size_t(c)] = true;
}

// ---- Changed area -------------------------------------------------------------------------------

// Every recorded rectangle is only ever consumed merged into one, so the bounding box is kept.
void TAdTerminalBuffer::Record(int firstRow, int firstCol, int lastCol, int lastRow) {
  // Inside rows become absolute and 0-based columns become 1-based. At the default size,
  // RecordScreen's Record(176, 0, 79, 199) gives Left 1, Top 1, Right 80, Bottom 24. The argument
  // order puts the last column before the last row.
  const TAdChangedRect r{firstCol + 1, AbsRow(firstRow), lastCol + 1, AbsRow(lastRow)};
  if (!changed_) {
    changedRect_ = r;
    changed_ = true;
    return;
  }
  changedRect_.Left = std::min(changedRect_.Left, r.Left);
  changedRect_.Top = std::min(changedRect_.Top, r.Top);
  changedRect_.Right = std::max(changedRect_.Right, r.Right);
  changedRect_.Bottom = std::max(changedRect_.Bottom, r.Bottom);
}

// After a size change the pending area may name cells that are gone.
void TAdTerminalBuffer::ClampChanged() {
  // Example: a pending Right of 80 becomes 40 after the columns shrink to 40; Top and Bottom are
  // held between OldestRow() and rows_.
  if (!changed_) return;
  TAdChangedRect& r = changedRect_;
  r.Left = std::clamp(r.Left, 1, cols_);
  r.Right = std::clamp(r.Right, 1, cols_);
  r.Top = std::clamp(r.Top, OldestRow(), rows_);
  r.Bottom = std::clamp(r.Bottom, OldestRow(), rows_);
}

bool TAdTerminalBuffer::PopChangedRect(TAdChangedRect& rect) {
  // The area is handed out once: it is cleared here, so later calls return false until something
  // is recorded again.
  if (!changed_) return false;
  rect = changedRect_;
  changed_ = false;
  return true;
}

bool TAdTerminalBuffer::TakeCursorMoved() {
  const bool moved = cursorMoved_;
  cursorMoved_ = false;
  return moved;
}

void TAdTerminalBuffer::NotifyCursor() {
  // The hook runs only while the flag is set, and the flag stays set until TakeCursorMoved reads
  // it. So a call that makes no move of its own still reports an earlier move that has not been
  // taken.
  if (cursorMoved_ && CursorMovedHook) CursorMovedHook(this, GetCursorRow(), GetCursorCol());
}

void TAdTerminalBuffer::CursorMoved() {
  cursorMoved_ = true;
  NotifyCursor();
}

// ---- Rows -----------------------------------------------------------------------------------------

std::uint8_t* TAdTerminalBuffer::RowChars(int row) {
  // Each accessor turns the absolute row into an inside row with InsideRow and asks the plane for
  // item 0 of that row. At the default size, absolute row 1 is inside row 1 + 200 - 24 - 1 = 176,
  // and row 0, the newest scroll-back row, is 175.
  return static_cast<std::uint8_t*>(P(kChars).GetItemPtr(InsideRow(row), 0));
}
std::uint8_t* TAdTerminalBuffer::RowCharSets(int row) {
  return static_cast<std::uint8_t*>(P(kCharSets).GetItemPtr(InsideRow(row), 0));
}
std::uint8_t* TAdTerminalBuffer::RowAttrs(int row) {
  return static_cast<std::uint8_t*>(P(kAttrs).GetItemPtr(InsideRow(row), 0));
}
std::int32_t* TAdTerminalBuffer::RowForeColors(int row) {
  return static_cast<std::int32_t*>(P(kFore).GetItemPtr(InsideRow(row), 0));
}
std::int32_t* TAdTerminalBuffer::RowBackColors(int row) {
  return static_cast<std::int32_t*>(P(kBack).GetItemPtr(InsideRow(row), 0));
}

void TAdTerminalBuffer::ScrollRows(int count, int firstRow, int lastRow) {
  // Every plane moves by the same count over the same inside rows, so each cell's character, set,
  // attributes and colours stay together. ScrollUpOneLine passes 1 and MoveCursorUp passes -1. The
  // hook gets the range converted to absolute rows.
  for (auto& plane : planes_) plane->ScrollRows(count, firstRow, lastRow);
  if (ScrollRowsHook) ScrollRowsHook(this, count, AbsRow(firstRow), AbsRow(lastRow));
}

void TAdTerminalBuffer::ScrollUpOneLine() {
  // Without a region the whole history moves too, so it is recorded from its oldest row: a view
  // scrolled into the history must be repainted as well.
  const int first = scrollRegionOn_ ? topMargin_ : 0;
  ScrollRows(1, first, BottomMargin());
  Record(first, 0, cols_ - 1, BottomMargin());
}

// ---- Sizes ----------------------------------------------------------------------------------------

void TAdTerminalBuffer::ResizeTabs() {
  // Existing stops are kept and new entries are cleared; shrinking drops the stops beyond the new
  // size.
  horzTabs_.resize(std::size_t(cols_), false);
  vertTabs_.resize(std::size_t(rows_), false);
}

TAdTerminalBuffer::Planes TAdTerminalBuffer::ResizedPlanes(int rows, int cols) const {
  Planes next;
  // All copies are made into next first; if an allocation throws, next is discarded and the planes
  // in use are untouched.
  for (std::size_t p = 0; p < next.size(); ++p) next[p] = planes_[p]->Resized(rows, cols);
  return next;
}

// The region moves with its rows; once any of them has left the screen it bounds nothing sensible,
// and a later SetUseScrollRegion(true) would put the margins (and the cursor) outside the planes.
void TAdTerminalBuffer::KeepScrollRegionOnScreen(int shift) {
  // Example: the kept rows shrink from 200 to 100 with 24 on screen, so shift is -100. A region on
  // inside rows 180..190 becomes 80..90, still within the screen's 76..99. A region that falls
  // outside the screen or turns inverted is replaced by the whole screen, from ScreenTop() to the
  // last row.
  regionTop_ += shift;
  regionBottom_ += shift;
  if (regionTop_ < ScreenTop() || regionBottom_ > svRows_ - 1 || regionBottom_ < regionTop_) {
    regionTop_ = ScreenTop();
    regionBottom_ = svRows_ - 1;
  }
}

// In each size change the new planes are made before anything else changes, so a size that cannot
// be allocated leaves the buffer as it was.
void TAdTerminalBuffer::tbSetColCount(int n) {
  // An equal count changes nothing, and so it does not home the cursor either.
  if (n == cols_) return;
  if (n < 2) throw rtl::Exception("TAdTerminalBuffer.tbSetColCount: new count too small");
  // The planes and the tab stops are prepared before any member changes, so an allocation failure
  // leaves the old size in place. With no rows there are no planes to resize.
  Planes next = svRows_ > 0 ? ResizedPlanes(svRows_, n) : Planes{};
  std::vector<bool> tabs = horzTabs_;
  tabs.resize(std::size_t(n), false);
  cols_ = n;
  horzTabs_.swap(tabs);
  if (svRows_ > 0) {
    planes_.swap(next);
    RecordScreen();
    if (scrollRegionOn_) {
      // Turning the region off homes the cursor to the screen's top left on its own, and it
      // already uses the new cols_ for the margins; without a region the cursor is homed here.
      SetUseScrollRegion(false);
    } else {
      cursorRow_ = ScreenTop();
      cursorCol_ = 0;
      wrapPending_ = false;
    }
  }
  // This is set on every path, including when there are no rows, so the right margin matches the
  // new width.
  marginWidth_ = n;
  ClampChanged();
}

void TAdTerminalBuffer::tbSetRowCount(int n) {
  // Only the boundary between screen and scroll-back moves; the planes keep their size, so nothing
  // is allocated. A count above SVRowCount() would need more rows than exist.
  if (n == rows_ || n > svRows_) return;
  if (n < 2) throw rtl::Exception("TAdTerminalBuffer.tbSetRowCount: new count too small");
  // The region is dropped before rows_ changes, which also homes the cursor to the old screen top.
  if (scrollRegionOn_) SetUseScrollRegion(false);
  rows_ = n;
  ResizeTabs();
  // Example: with 200 rows kept and the screen going from 24 to 10 rows, topMargin_ becomes 190. A
  // cursor on inside row 176 is pushed down to 190, the new first screen row, because the rows
  // above it are now scroll-back.
  topMargin_ = svRows_ - n;
  cursorRow_ = std::max(cursorRow_, topMargin_);
  marginHeight_ = n;
  // With a shift of 0 the stored region stays put, unless the smaller screen no longer holds it:
  // 176..199 against a new screen top of 190 is forgotten.
  KeepScrollRegionOnScreen(0);
  ClampChanged();
}

void TAdTerminalBuffer::tbSetSVRowCount(int n) {
  if (n == svRows_) return;
  if (n < 2) throw rtl::Exception("TAdTerminalBuffer.tbSetSVRowCount: new count too small");
  // The plane copies and the shortened vertical stops are prepared before anything changes, so an
  // allocation failure leaves the buffer as it was.
  Planes next = cols_ > 0 ? ResizedPlanes(n, cols_) : Planes{};
  std::vector<bool> vertTabs = vertTabs_;
  if (n < rows_) vertTabs.resize(std::size_t(n), false);
  // A region is counted in rows of the old planes; it cannot survive their move.
  if (scrollRegionOn_) SetUseScrollRegion(false);
  const int old = svRows_;
  svRows_ = n;
  if (n < rows_) {
    rows_ = n;
    marginHeight_ = n;
    vertTabs_.swap(vertTabs);
  }
  topMargin_ = n - rows_;
  // The cursor moves with its row as rows are cut or added at the top. Going from 200 to 100 rows
  // with 24 on screen takes inside row 180 (absolute 5) to 80, and AbsRow(80) = 80 + 24 - 100 + 1
  // = 5 again. The clamp keeps the cursor between the screen top and the last row.
  cursorRow_ = std::clamp(cursorRow_ + (n - old), topMargin_, n - 1);
  KeepScrollRegionOnScreen(n - old);
  if (cols_ > 0) {
    planes_.swap(next);
    RecordScreen();
  }
  ClampChanged();
}

// ---- Colours --------------------------------------------------------------------------------------

void TAdTerminalBuffer::SetForeColor(std::int32_t color) {
  // An equal colour returns early; otherwise the plane's fill value follows the new current
  // colour.
  if (color == curFore_) return;
  curFore_ = color;
  P(kFore).SetFillValue32(std::uint32_t(color));
}

void TAdTerminalBuffer::SetBackColor(std::int32_t color) {
  if (color == curBack_) return;
  curBack_ = color;
  P(kBack).SetFillValue32(std::uint32_t(color));
}

void TAdTerminalBuffer::ReplaceDefaultForeColor(std::int32_t color) {
  if (color == defFore_) return;
  // ReplaceItem reads the old default from defFore_, so it must run before defFore_ changes. The
  // current colour and the fill value are left as they are.
  P(kFore).ReplaceItem(&defFore_, &color);
  defFore_ = color;
}

void TAdTerminalBuffer::ReplaceDefaultBackColor(std::int32_t color) {
  if (color == defBack_) return;
  P(kBack).ReplaceItem(&defBack_, &color);
  defBack_ = color;
}

// ---- Writing and the cursor moves of plain text ---------------------------------------------------

void TAdTerminalBuffer::PutCharAtCursor(std::uint16_t ch) {
  // Deferred wrap: a character written in the right-margin column leaves the cursor there with
  // wrapPending_ set, and the next character moves on first. With 80 columns, a write in column 79
  // sets the flag, and the next write wraps to column 0 of the next row, or scrolls at the bottom
  // margin. Without AutoWrap that move does nothing, and the next character overwrites column 79.
  if (wrapPending_) {
    MoveCursorRight(AutoWrap, true);
    wrapPending_ = false;
  }
  // Insert mode shifts the cells from the cursor rightwards in every plane, so the write lands in
  // the opened gap.
  if (InsertMode)
    for (auto& plane : planes_) plane->InsertItems(1, cursorRow_, cursorCol_);
  // In narrow mode only the low byte of ch is stored.
  const std::uint8_t narrow = std::uint8_t(ch);
  P(kChars).WriteItems(wide_ ? static_cast<const void*>(&ch) : &narrow, 1, cursorRow_, cursorCol_);
  P(kCharSets).WriteItems(&curCharSet_, 1, cursorRow_, cursorCol_);
  P(kAttrs).WriteItems(&curAttr_, 1, cursorRow_, cursorCol_);
  P(kFore).WriteItems(&curFore_, 1, cursorRow_, cursorCol_);
  P(kBack).WriteItems(&curBack_, 1, cursorRow_, cursorCol_);
  Record(cursorRow_, cursorCol_, cursorCol_, cursorRow_);
  if (DeferredWrap && cursorCol_ == RightMargin())
    wrapPending_ = true;
  else
    MoveCursorRight(AutoWrap, true);
}

// At the right margin, the cursor goes to the left margin of the next row only when wrap is set.
// On the bottom margin this needs a scroll, which is refused without scroll. On the planes' last
// row outside the margins the cursor stays, and a cursor that does not move reports nothing.
void TAdTerminalBuffer::MoveCursorRight(bool wrap, bool scroll) {
  wrapPending_ = false;
  if (cursorCol_ < RightMargin()) {
    ++cursorCol_;
    CursorMoved();
    return;
  }
  if (!wrap) return;
  if (cursorRow_ == BottomMargin()) {
    if (!scroll) return;
    ScrollUpOneLine();
  } else if (cursorRow_ < svRows_ - 1) {
    ++cursorRow_;
  } else {
    return;
  }
  cursorCol_ = leftMargin_;
  CursorMoved();
}

void TAdTerminalBuffer::MoveCursorDown(bool scroll) {
  wrapPending_ = false;
  // On the bottom margin the region scrolls up instead of the cursor moving. Below that margin the
  // cursor still steps down until the planes' last row.
  if (cursorRow_ == BottomMargin()) {
    if (scroll) ScrollUpOneLine();  // the cursor stays: no move to report
    return;
  }
  if (cursorRow_ < svRows_ - 1) {
    ++cursorRow_;
    CursorMoved();
  }
}

void TAdTerminalBuffer::LineFeed() {
  wrapPending_ = false;
  // In new-line mode a line feed also returns the cursor to the left margin, before the move down.
  if (NewLineMode) CursorToLineStart();
  MoveCursorDown(true);
}

void TAdTerminalBuffer::CursorToLineStart() {
  wrapPending_ = false;
  // The flag is set only for a real change, yet NotifyCursor still runs, so any move not yet taken
  // is reported.
  if (cursorCol_ != leftMargin_) cursorMoved_ = true;
  cursorCol_ = leftMargin_;
  NotifyCursor();
}

void TAdTerminalBuffer::CursorLeft() {
  wrapPending_ = false;
  if (cursorCol_ > leftMargin_) {
    --cursorCol_;
    CursorMoved();
  }
}

void TAdTerminalBuffer::CursorToNextTab() {
  wrapPending_ = false;
  if (cols_ == 0) return;
  // The search runs from the next column to the right margin, and ends at the margin when no stop
  // is found. With the default stops, column 3 goes to 8; column 75 of 80, past the last stop at
  // 72, goes to 79.
  int target = RightMargin();
  for (int c = cursorCol_ + 1; c <= RightMargin(); ++c)
    if (horzTabs_[std::size_t(c)]) {
      target = c;
      break;
    }
  if (target < cursorCol_) target = cursorCol_;  // beyond the margin: stay
  if (target != cursorCol_) cursorMoved_ = true;
  cursorCol_ = target;
  NotifyCursor();
}

void TAdTerminalBuffer::EraseScreen() {
  wrapPending_ = false;
  // Scrolling every row of the planes up by the screen height moves the screen into the
  // scroll-back and drops the oldest rows_ rows. The scroll hook reports it like any other scroll.
  ScrollRows(rows_, 0, svRows_ - 1);
  // Every row of the planes moved, so a view into the history needs repainting too.
  Record(0, 0, cols_ - 1, svRows_ - 1);
}

void TAdTerminalBuffer::ClearBuffer() {
  wrapPending_ = false;
  for (auto& plane : planes_) plane->Clear();
  // Row 1 and column 1 are taken in the current addressing: the screen's top left with
  // AbsoluteAddressing, else the top left of the margins.
  SetCursorRow(1);
  SetCursorCol(1);
  Record(cursorRow_, 0, cols_ - 1, svRows_ - 1);
}

// ---- Cursor addressing ----------------------------------------------------------------------------

int TAdTerminalBuffer::GetCursorCol() const {
  // With AbsoluteAddressing this is the 0-based column plus 1, else the column counted from the
  // left margin. Rows work the same way: with a region from inside row 180 and the cursor on 182,
  // the row reads 3 relative and AbsRow(182) = 7 absolute.
  return AbsoluteAddressing ? cursorCol_ + 1 : cursorCol_ - leftMargin_ + 1;
}

int TAdTerminalBuffer::GetCursorRow() const {
  return AbsoluteAddressing ? AbsRow(cursorRow_) : cursorRow_ - topMargin_ + 1;
}

void TAdTerminalBuffer::SetCursorCol(int col) {
  wrapPending_ = false;
  // A position already held returns at once, with no move reported. The clamp keeps the column
  // within the planes, not within the margins.
  if (col == GetCursorCol()) return;
  const int inside = AbsoluteAddressing ? col - 1 : col + leftMargin_ - 1;
  cursorCol_ = std::clamp(inside, 0, std::max(cols_ - 1, 0));
  CursorMoved();
}

void TAdTerminalBuffer::SetCursorRow(int row) {
  wrapPending_ = false;
  if (row == GetCursorRow()) return;
  // Absolute row 0 becomes InsideRow(0), the newest scroll-back row. The clamp keeps any row
  // between the planes' first and last rows, so a large negative row lands on the oldest row.
  const int inside = AbsoluteAddressing ? InsideRow(row) : row + topMargin_ - 1;
  cursorRow_ = std::clamp(inside, 0, std::max(svRows_ - 1, 0));
  CursorMoved();
}

void TAdTerminalBuffer::SetCursorPosition(int row, int col) {
  // Each part that changes reports its own move, so a move of both the row and the column calls
  // the hook twice.
  SetCursorRow(row);
  SetCursorCol(col);
}
