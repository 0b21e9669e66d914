// The terminal control's input side: keys to the emulator, mouse selection with its marks, the
// drag step, and copying the marked text to the clipboard.
#include <algorithm>
#include <cstring>

#include "platform/rtl/exceptions.h"

#include "platform/vcl/gui/clipboard.h"
#include "platform/vcl/gui/window_api.h"
#include "platform/win/global_memory.h"
#include "termctl/screen_buffer.h"
#include "termctl/terminal_control.h"
#include "termctl/tty_emulator.h"

namespace {

constexpr std::uint32_t kExtendedKey = 1u << 24;
constexpr std::uint32_t kRepeatedKey = 1u << 30;

// The columns a selection covers on one row: none when first > last.
struct Span {
  // The default {1, 0} has first > last and so is the empty span.
  int first = 1, last = 0;
  bool operator==(const Span&) const = default;
};
// Example with columns 80 and a selection from (5, 2) to (3, 4): row 2 gives 5..80, row 3 gives
// 1..80, row 4 gives 1..3, row 1 is empty.
Span SpanOn(int row, int startCol, int startRow, int endCol, int endRow, int columns) {
  if (row < startRow || row > endRow) return {};
  if (startRow == endRow) return {startCol, endCol};
  if (row == startRow) return {startCol, columns};
  if (row == endRow) return {1, endCol};
  return {1, columns};
}

}  // namespace

// ---- Keys ---------------------------------------------------------------------------------------

bool TAdCustomTerminal::ForwardedKeyDown(win::WORD key, std::uint32_t keyData, vcl::TShiftState shift) {
  // Escape during a mouse drag ends the drag and clears the marks instead of reaching the
  // emulator.
  if (selecting_ && key == vcl::VK_ESCAPE) {
    CancelMode();
    return true;
  }
  const bool ctrlOnly = (shift & vcl::ssCtrl) && !(shift & (vcl::ssShift | vcl::ssAlt));
  // Ctrl+C (virtual key 0x43) or Ctrl+Insert, with neither Shift nor Alt, copies when a selection
  // exists; otherwise the key goes on to the emulator.
  if (hasSelection_ && ctrlOnly && (key == 0x43 || key == vcl::VK_INSERT)) {
    CopySelection();
    return true;
  }
  // Bare modifier keys are not passed on and are not consumed.
  if (key == vcl::VK_SHIFT || key == vcl::VK_CONTROL || key == vcl::VK_MENU) return false;
  // The platform reports NumLock as on, so the keypad keeps its navigation codes.
  if ((keyData & kExtendedKey) && key == vcl::VK_RETURN) key = 0x2B;
  // Auto-repeat is flagged by adding 0x8000, e.g. a repeated Enter (0x0D) reaches the emulator as
  // 0x800D.
  if (keyData & kRepeatedKey) key = win::WORD(key + 0x8000);
  current_->HandleKeyDown(key, shift);
  // The emulator consumes a key by setting it to 0; only then is true returned.
  return key == 0;
}

void TAdCustomTerminal::KeyDown(win::WORD& key, vcl::TShiftState shift) {
  if (ForwardedKeyDown(key, keyData_, shift)) {
    key = 0;  // consumed: no key-down event, and its character is dropped
    // The flag lets the character that follows the consumed key-down be dropped.
    swallowChar_ = true;
    return;
  }
  TApdBaseWinControl::KeyDown(key, shift);
  if (!wantAllKeys_ && key != 0) current_->HandleKeyDown(key, shift);
}

void TAdCustomTerminal::KeyPress(char& key) {
  TApdBaseWinControl::KeyPress(key);
  // Only a character the base handler leaves non-zero reaches the emulator.
  if (key != 0) current_->HandleKeyPress(key);
}

void TAdCustomTerminal::CancelMode() {
  CancelSelection();
  selecting_ = false;
}

// ---- Mouse and selection ------------------------------------------------------------------------

void TAdCustomTerminal::ClampPoint(int& x, int& y) const {
  // Keeps the point inside the text cells, e.g. 80 visible columns of 8 pixels give x in 0..639;
  // max(0, ...) keeps the range valid when nothing is visible.
  x = std::clamp(x, 0, std::max(0, visibleColumns_ * charWidth_ - 1));
  y = std::clamp(y, 0, std::max(0, visibleRows_ * charHeight_ - 1));
}

void TAdCustomTerminal::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  TApdBaseWinControl::MouseDown(button, shift, x, y);
  lastMouse_ = {x, y};
  // Only the left button selects, and only with a measured cell, since BeginSelection divides by
  // the cell size.
  if (button != vcl::mbLeft || charWidth_ <= 0 || charHeight_ <= 0) return;
  if (!Focused()) {
    if (CanFocus())
      SetFocus();
    else if (HandleAllocated())
      vcl::SetFocus(Handle());
  }
  // Capturing the mouse keeps moves outside the window arriving, so the drag can scroll the view.
  if (HandleAllocated()) vcl::SetCapture(Handle());
  selecting_ = true;
  ClampPoint(x, y);
  BeginSelection(x, y);
}

void TAdCustomTerminal::MouseMove(vcl::TShiftState shift, int x, int y) {
  TApdBaseWinControl::MouseMove(shift, x, y);
  lastMouse_ = {x, y};
  if (!selecting_) return;
  ClampPoint(x, y);
  ExtendSelection(x, y);
}

void TAdCustomTerminal::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  TApdBaseWinControl::MouseUp(button, shift, x, y);
  lastMouse_ = {x, y};
  if (button == vcl::mbLeft && selecting_) {
    selecting_ = false;
    if (HandleAllocated() && vcl::GetCapture() == Handle()) vcl::ReleaseCapture();
  }
}

void TAdCustomTerminal::BeginSelection(int x, int y) {
  // A new press clears the previous selection's marks first.
  if (rectSet_) CancelSelection();
  // Pixels become 1-based buffer cells, e.g. x = 20 with 8-pixel cells and first visible column 1
  // gives column 20 / 8 + 1 = 3.
  anchorCol_ = x / charWidth_ + firstVisibleColumn_;
  anchorRow_ = y / charHeight_ + firstVisibleRow_;
  selStartCol_ = selEndCol_ = anchorCol_;
  selStartRow_ = selEndRow_ = anchorRow_;
  rectSet_ = true;
  // A press alone is not a selection; hasSelection_ turns true only on the first move.
  hasSelection_ = false;
}

void TAdCustomTerminal::ExtendSelection(int x, int y) {
  if (Buffer() == nullptr) return;
  const bool marked = hasSelection_;
  hasSelection_ = true;
  const int C = Columns();
  const int col = std::clamp(x / charWidth_ + firstVisibleColumn_, 1, C);
  // Rows reach back into scrollback, e.g. 24 rows with 100 scrollback rows allow rows -75..24.
  const int row = std::clamp(y / charHeight_ + firstVisibleRow_, Rows() - ScrollbackRows() + 1, Rows());
  int sc, sr, ec, er;
  // The anchor and the pointer are put in reading order, so dragging above the anchor makes the
  // pointer the start.
  if (row < anchorRow_) {
    sc = col, sr = row, ec = anchorCol_, er = anchorRow_;
  } else if (row > anchorRow_) {
    sc = anchorCol_, sr = anchorRow_, ec = col, er = row;
  } else {
    sc = std::min(col, anchorCol_), ec = std::max(col, anchorCol_), sr = er = row;
  }
  // Only rows whose marked columns change are touched (and repainted).
  const int first = marked ? std::min(sr, selStartRow_) : sr;
  // The loop covers the union of the old and new row ranges, so rows that leave the selection are
  // unmarked too.
  const int last = marked ? std::max(er, selEndRow_) : er;
  for (int r = first; r <= last; ++r) {
    const Span was = marked ? SpanOn(r, selStartCol_, selStartRow_, selEndCol_, selEndRow_, C) : Span{};
    const Span now = SpanOn(r, sc, sr, ec, er, C);
    // Rows whose span did not change are neither touched nor repainted.
    if (was == now) continue;
    // Old columns are cleared before new ones are set, so an overlap ends up marked.
    if (was.first <= was.last) MarkCells(r, was.first, was.last, false);
    if (now.first <= now.last) MarkCells(r, now.first, now.last, true);
  }
  selStartCol_ = sc, selStartRow_ = sr, selEndCol_ = ec, selEndRow_ = er;
}

void TAdCustomTerminal::MarkCells(int row, int firstCol, int lastCol, bool mark) {
  std::uint8_t* attrs = Buffer() != nullptr ? Buffer()->RowAttrs(row) : nullptr;
  // Rows the buffer does not hold give no attributes and are skipped.
  if (attrs == nullptr) return;
  firstCol = std::max(firstCol, 1);
  lastCol = std::min(lastCol, Columns());
  for (int c = firstCol; c <= lastCol; ++c)
    attrs[c - 1] =
        mark ? std::uint8_t(attrs[c - 1] | kAttrSelected) : std::uint8_t(attrs[c - 1] & ~kAttrSelected);
  // Only the changed row is repainted, and only if it is in view.
  InvalidateScreenRow(row);
}

void TAdCustomTerminal::MarkSpan(int startCol, int startRow, int endCol, int endRow, bool mark) {
  for (int r = startRow; r <= endRow; ++r) {
    const Span s = SpanOn(r, startCol, startRow, endCol, endRow, Columns());
    if (s.first <= s.last) MarkCells(r, s.first, s.last, mark);
  }
}

void TAdCustomTerminal::CancelSelection() {
  if (rectSet_ && Buffer() != nullptr) {
    const int oldest = Buffer()->OldestRow();
    // The span is clipped to rows the buffer still holds, from OldestRow to Rows.
    MarkSpan(selStartCol_, std::max(selStartRow_, oldest), selEndCol_, std::min(selEndRow_, Rows()), false);
  }
  rectSet_ = false;
  anchorCol_ = anchorRow_ = 0;
  hasSelection_ = false;
}

// Received lines move the marked rows up; the rectangle follows its marks, so a cancel clears
// them where they are and a copy takes the text shown as selected.
void TAdCustomTerminal::SelectionScrolled(vcl::TObject*, std::int32_t count, std::int32_t top,
                                          std::int32_t bottom) {
  // Rows inside the scrolled region move up by count, e.g. with count 2 over rows 1..24 a
  // selection on rows 10..12 becomes 8..10, while one on rows 1..2 becomes -1..0 and is dropped
  // below.
  if (!rectSet_) return;
  const auto shift = [&](int& row) {
    if (row >= top && row <= bottom) row -= count;
  };
  shift(selStartRow_);
  shift(selEndRow_);
  shift(anchorRow_);
  if (selEndRow_ < top || selStartRow_ > bottom) {
    // Scrolled out of the buffer with its marks.
    rectSet_ = false;
    hasSelection_ = false;
    selecting_ = false;
    return;
  }
  // A start pushed above the region is clipped to its top row from the first column; an end below
  // it runs to the last column.
  if (selStartRow_ < top) {
    selStartRow_ = top;
    selStartCol_ = 1;
  }
  if (selEndRow_ > bottom) {
    selEndRow_ = bottom;
    selEndCol_ = Columns();
  }
  anchorRow_ = std::clamp(anchorRow_, top, bottom);
}

void TAdCustomTerminal::InvalidateScreenRow(int row) {
  if (row < firstVisibleRow_ || row >= firstVisibleRow_ + visibleRows_) return;
  // With no window, the whole control is invalidated instead.
  if (hwnd_ == 0) return Invalidate();
  const int top = (row - firstVisibleRow_) * charHeight_;
  // The row's strip spans the client width and is not erased before painting.
  const vcl::TRect r = vcl::Rect(0, top, ClientWidth(), top + charHeight_);
  vcl::InvalidateRect(hwnd_, &r, win::FALSE);
}

void TAdCustomTerminal::DragStep() {
  vcl::TPoint p = lastMouse_;
  if (PointerPosition) {
    p = PointerPosition();
  } else if (hwnd_ != 0 && vcl::GetCursorPos(&p)) {
    vcl::ScreenToClient(hwnd_, &p);
  }
  // A pointer past an edge scrolls one line per step; sideways only when a horizontal bar is
  // needed.
  if (horzBarNeeded_) {
    if (p.X < 0) HScroll(0, 0);
    if (p.X >= ClientWidth()) HScroll(1, 0);
  }
  if (p.Y < 0) VScroll(0, 0);
  if (p.Y >= ClientHeight()) VScroll(1, 0);
  // Passing ssLeft feeds the pointer to ExtendSelection as a drag move.
  MouseMove(vcl::ssLeft, p.X, p.Y);
}

// ---- Copying ------------------------------------------------------------------------------------

std::string TAdCustomTerminal::SelectionText() const {
  std::string text;
  TAdTerminalBuffer* b = Buffer();
  if (!rectSet_ || b == nullptr) return text;
  const int C = Columns();
  for (int r = selStartRow_; r <= selEndRow_; ++r) {
    const Span s = SpanOn(r, selStartCol_, selStartRow_, selEndCol_, selEndRow_, C);
    const std::uint8_t* chars = b->RowChars(r);
    // Rows with no characters or an empty span add nothing.
    if (chars == nullptr || s.first > s.last) continue;
    // Each row adds its marked characters and CR LF, so two selected rows give "ab\r\ncd\r\n".
    text.append(reinterpret_cast<const char*>(chars) + (s.first - 1), std::size_t(s.last - s.first + 1));
    text += "\r\n";
  }
  return text;
}

void TAdCustomTerminal::CopySelection() {
  if (!rectSet_) return;
  const std::string text = SelectionText();
  // Failing to open the clipboard raises an exception; nothing is changed.
  if (!vcl::OpenClipboard(hwnd_)) throw rtl::Exception("Cannot open clipboard");
  vcl::EmptyClipboard();
  // One extra byte holds the terminating null that CF_TEXT needs.
  const win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, text.size() + 1);
  if (block != 0) {
    auto* bytes = static_cast<char*>(win::GlobalLock(block));
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    win::GlobalUnlock(block);
    // On success the clipboard owns the block; on failure it is freed here.
    if (vcl::SetClipboardData(vcl::CF_TEXT, block) == 0) win::GlobalFree(block);
  }
  vcl::CloseClipboard();
}
