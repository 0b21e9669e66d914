// The screen buffer's operations for an escape-sequence emulator: cursor moves with margins,
// scrolling region, tab stops, inserting, deleting and erasing, attributes and reset.
#include <algorithm>

#include "termctl/screen_buffer.h"

void TAdTerminalBuffer::ClearCells(int row, int firstCol, int lastCol) {
  // All five planes are cleared over the same cells before those cells are recorded.
  for (auto& plane : planes_) plane->ClearItems(row, firstCol, lastCol);
  Record(row, firstCol, lastCol, row);
}

// Mirrors MoveCursorRight: at the left margin with wrap, the cursor goes to the right margin of
// the row above. On the top margin the margin area instead scrolls by -1, which is refused without
// scroll, and on the planes' row 0 the cursor stays.
void TAdTerminalBuffer::MoveCursorLeft(bool wrap, bool scroll) {
  wrapPending_ = false;
  if (cursorCol_ > leftMargin_) {
    --cursorCol_;
    CursorMoved();
    return;
  }
  if (!wrap) return;
  if (cursorRow_ == topMargin_) {
    if (!scroll) return;
    ScrollRows(-1, topMargin_, BottomMargin());
    Record(topMargin_, 0, cols_ - 1, BottomMargin());
  } else if (cursorRow_ > 0) {
    --cursorRow_;
  } else {
    return;
  }
  cursorCol_ = RightMargin();
  CursorMoved();
}

void TAdTerminalBuffer::MoveCursorUp(bool scroll) {
  wrapPending_ = false;
  // At the top margin the area scrolls by -1 and the cursor stays, so no move is reported.
  if (cursorRow_ == topMargin_) {
    if (!scroll) return;
    ScrollRows(-1, topMargin_, BottomMargin());
    Record(topMargin_, 0, cols_ - 1, BottomMargin());
    return;
  }
  if (cursorRow_ > 0) {
    --cursorRow_;
    CursorMoved();
  }
}

void TAdTerminalBuffer::SetHorzTabStop() {
  // The stop is indexed by the cursor's column, guarded for a buffer with no columns.
  if (cols_ > 0) horzTabs_[std::size_t(cursorCol_)] = true;
}
void TAdTerminalBuffer::ClearHorzTabStop() {
  if (cols_ > 0) horzTabs_[std::size_t(cursorCol_)] = false;
}
void TAdTerminalBuffer::ClearAllHorzTabStops() { std::fill(horzTabs_.begin(), horzTabs_.end(), false); }
void TAdTerminalBuffer::ClearAllVertTabStops() { std::fill(vertTabs_.begin(), vertTabs_.end(), false); }

void TAdTerminalBuffer::SetVertTabStop() {
  // Vertical stops are kept per screen row (0..rows_-1), so a cursor in the scroll-back sets
  // nothing.
  const int screenRow = cursorRow_ - ScreenTop();
  if (screenRow >= 0 && screenRow < rows_) vertTabs_[std::size_t(screenRow)] = true;
}

void TAdTerminalBuffer::CursorToNextVertTab() {
  wrapPending_ = false;
  int target = BottomMargin();
  // The search runs to the bottom margin and stops there when no tab is found. A cursor already on
  // or below that margin stays.
  for (int r = cursorRow_ + 1; r <= BottomMargin(); ++r) {
    const int screenRow = r - ScreenTop();
    if (screenRow >= 0 && screenRow < rows_ && vertTabs_[std::size_t(screenRow)]) {
      target = r;
      break;
    }
  }
  if (target <= cursorRow_) return;
  cursorRow_ = target;
  CursorMoved();
}

void TAdTerminalBuffer::SetUseScrollRegion(bool on) {
  // Asking for the state already in force changes nothing, not even the cursor; a real change
  // homes the cursor to the new top and left margins.
  if (on == scrollRegionOn_) return;
  scrollRegionOn_ = on;
  leftMargin_ = 0;
  marginWidth_ = cols_;
  // Columns always span the full width; only the rows follow the region.
  if (on) {
    topMargin_ = regionTop_;
    marginHeight_ = regionBottom_ - regionTop_ + 1;
  } else {
    topMargin_ = ScreenTop();
    marginHeight_ = rows_;
  }
  wrapPending_ = false;
  cursorRow_ = topMargin_;
  cursorCol_ = leftMargin_;
  CursorMoved();
}

void TAdTerminalBuffer::SetScrollRegion(int top, int bottom) {
  // Example with 24 rows: (20, 5) becomes 5..20, stored as inside rows 180..195. Turning the
  // region off and then on applies the new bounds even when a region was already on, since
  // SetUseScrollRegion ignores a repeat of the current state. A region that covers the whole
  // screen stays off.
  if (bottom < top) std::swap(top, bottom);
  // Rows outside the screen cannot bound a region.
  top = std::clamp(top, 1, rows_);
  bottom = std::clamp(bottom, 1, rows_);
  regionTop_ = InsideRow(top);
  regionBottom_ = InsideRow(bottom);
  SetUseScrollRegion(false);
  if (!(top == 1 && bottom == rows_)) SetUseScrollRegion(true);
}

void TAdTerminalBuffer::InsertChars(int n) {
  // The count is capped to the cells from the cursor to the right margin: at column 78 with the
  // margin at 79, a count of 5 becomes 2. A zero or negative count does nothing.
  n = std::min(n, RightMargin() - cursorCol_ + 1);
  if (n <= 0) return;
  for (auto& plane : planes_) plane->InsertItems(n, cursorRow_, cursorCol_);
  Record(cursorRow_, cursorCol_, cursorCol_ + n - 1, cursorRow_);
}

void TAdTerminalBuffer::DeleteChars(int n) {
  n = std::min(n, RightMargin() - cursorCol_ + 1);
  if (n <= 0) return;
  for (auto& plane : planes_) plane->DeleteItems(n, cursorRow_, cursorCol_);
  Record(cursorRow_, cursorCol_, cursorCol_ + n - 1, cursorRow_);
}

void TAdTerminalBuffer::InsertLines(int n) {
  if (n <= 0 || cursorRow_ > BottomMargin()) return;
  // The rows from the cursor to the bottom margin scroll by -n; DeleteLines scrolls them by +n. A
  // cursor below the bottom margin does nothing.
  ScrollRows(-n, cursorRow_, BottomMargin());
  Record(cursorRow_, leftMargin_, RightMargin(), BottomMargin());
}

void TAdTerminalBuffer::DeleteLines(int n) {
  if (n <= 0 || cursorRow_ > BottomMargin()) return;
  ScrollRows(n, cursorRow_, BottomMargin());
  Record(cursorRow_, leftMargin_, RightMargin(), BottomMargin());
}

void TAdTerminalBuffer::EraseChars(int n) {
  int row = cursorRow_;
  int col = cursorCol_;
  // Erasing continues on following rows from the left margin until n cells are cleared or the
  // bottom margin or last row is passed. At column 78 with the margin at 79, n = 5 clears 78..79,
  // then columns 0..2 of the next row.
  while (n > 0 && row <= BottomMargin() && row < svRows_) {
    const int last = std::min(RightMargin(), col + n - 1);
    if (last >= col) {
      ClearCells(row, col, last);
      n -= last - col + 1;
    }
    ++row;
    col = leftMargin_;
  }
}

void TAdTerminalBuffer::EraseToLineStart() { ClearCells(cursorRow_, leftMargin_, cursorCol_); }
void TAdTerminalBuffer::EraseToLineEnd() { ClearCells(cursorRow_, cursorCol_, RightMargin()); }
void TAdTerminalBuffer::EraseLine() { ClearCells(cursorRow_, leftMargin_, RightMargin()); }

void TAdTerminalBuffer::EraseToScreenStart() {
  ClearCells(cursorRow_, 0, cursorCol_);
  // The screen rows above the cursor are scrolled over their own range by its height: with the
  // cursor on the fifth screen row, four rows scroll by four. This goes through ScrollRows, so the
  // hook sees it.
  const int above = cursorRow_ - ScreenTop();
  if (above > 0) {
    ScrollRows(above, ScreenTop(), cursorRow_ - 1);
    Record(ScreenTop(), 0, cols_ - 1, cursorRow_ - 1);
  }
}

void TAdTerminalBuffer::EraseToScreenEnd() {
  ClearCells(cursorRow_, cursorCol_, cols_ - 1);
  // Every row below the cursor, down to the planes' last row, is cleared directly, without the
  // scroll hook.
  for (int r = cursorRow_ + 1; r < svRows_; ++r) {
    for (auto& plane : planes_) plane->ClearItems(r, 0, cols_ - 1);
  }
  if (cursorRow_ + 1 < svRows_) Record(cursorRow_ + 1, 0, cols_ - 1, svRows_ - 1);
}

void TAdTerminalBuffer::Reset() {
  // The current values and the fill values go back to the defaults before the planes are cleared.
  curAttr_ = defAttr_;
  curCharSet_ = defCharSet_;
  curFore_ = defFore_;
  curBack_ = defBack_;
  P(kChars).SetFillValue32(wide_ ? wideBlank_ : blank_);
  P(kCharSets).SetFillValue32(defCharSet_);
  P(kAttrs).SetFillValue32(defAttr_);
  P(kFore).SetFillValue32(std::uint32_t(defFore_));
  P(kBack).SetFillValue32(std::uint32_t(defBack_));
  for (auto& plane : planes_) plane->Clear();
  ClearAllHorzTabStops();
  ClearAllVertTabStops();
  SetDefaultTabs();
  // The modes are restored before SetCursorPosition, so (1, 1) is read absolutely as the screen's
  // top left cell. Turning the region off in between also homes the cursor.
  AbsoluteAddressing = true;
  AutoWrap = true;
  DeferredWrap = true;
  InsertMode = false;
  NewLineMode = false;
  SetUseScrollRegion(false);
  wrapPending_ = false;
  SetCursorPosition(1, 1);
  RecordScreen();
}

void TAdTerminalBuffer::SetCharAttrs(std::uint8_t attrs) {
  // Unlike the other setters this has no early return, so the fill value is written on every call.
  curAttr_ = attrs;
  P(kAttrs).SetFillValue32(attrs);
}

void TAdTerminalBuffer::SetCharSet(std::uint8_t charSet) {
  if (charSet == curCharSet_) return;
  curCharSet_ = charSet;
  P(kCharSets).SetFillValue32(charSet);
}

void TAdTerminalBuffer::SetBlankChar(std::uint8_t ch) {
  if (ch == blank_) return;
  blank_ = ch;
  // In wide mode the new blank is only stored, and the character plane keeps wideBlank_ as its
  // fill value; Reset likewise uses blank_ only in narrow mode.
  if (!wide_) P(kChars).SetFillValue32(ch);
}
