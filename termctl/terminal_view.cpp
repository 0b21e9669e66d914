// The terminal control's view: the character cell, layout and scroll ranges, the caret, painting
// the client, and scrolling the view over the screen and its history.
#include <algorithm>

#include "platform/vcl/gui/window_api.h"
#include "platform/win/messages.h"
#include "termctl/screen_buffer.h"
#include "termctl/terminal_control.h"
#include "termctl/terminal_surface.h"

namespace {
// Rounds up for a positive b, so a partial cell counts: 805 pixels of 8-pixel cells give 101.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }
// The furthest first column (or row) of the view: the one that shows the last one whole, or, when
// not one whole cell fits, the last one itself, so that the view never starts past the buffer.
int LastFirstCell(int count, int full) { return std::max(1, count - std::max(full, 1) + 1); }
}  // namespace

// ---- Cell and layout ----------------------------------------------------------------------------

void TAdCustomTerminal::MeasureCharCell() {
  // The old size is kept so that layout and repaint happen only when the cell really changes.
  const int oldW = charWidth_, oldH = charHeight_;
  charWidth_ = 0;
  charHeight_ = 0;
  vcl::TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  const vcl::TTextMetric tm = canvas.TextMetrics();
  // Row height includes the font's external leading.
  charHeight_ = tm.tmHeight + tm.tmExternalLeading;
  // The bit set means a variable-pitch font.
  const bool variablePitch = (tm.tmPitchAndFamily & vcl::TMPF_FIXED_PITCH) != 0;
  // A fixed-pitch cell is widened halfway to the widest glyph: average 8 and maximum 12 give 10.
  charWidth_ =
      variablePitch ? tm.tmAveCharWidth : tm.tmAveCharWidth + (tm.tmMaxCharWidth - tm.tmAveCharWidth) / 2;
  // Without a window there is no client to lay out.
  if (hwnd_ != 0 && (charWidth_ != oldW || charHeight_ != oldH)) {
    RecalcLayout();
    InvalidateAll();
  }
}

void TAdCustomTerminal::ClampView() {
  if (Buffer() == nullptr) return;
  // Keeps the range valid for std::clamp even with no columns.
  firstVisibleColumn_ = std::clamp(firstVisibleColumn_, 1, std::max(1, Columns()));
  firstVisibleRow_ = std::clamp(firstVisibleRow_, Buffer()->OldestRow(), Rows());
}

void TAdCustomTerminal::RecalcLayout() {
  const int w = charWidth_, h = charHeight_;
  // Until a font is measured, nothing is visible.
  if (w <= 0 || h <= 0) {
    visibleColumns_ = fullColumns_ = visibleRows_ = fullRows_ = 0;
    return;
  }
  const int C = Columns(), R = Rows(), W = ClientWidth(), H = ClientHeight();
  // Visible counts include a partial cell, full counts do not, and both stop at the buffer's last
  // column: W=805, w=8, 80 columns, first column 1 give 80 and 80.
  visibleColumns_ = std::max(0, std::min(CeilDiv(W, w), C - firstVisibleColumn_ + 1));
  fullColumns_ = std::max(0, std::min(W / w, C - firstVisibleColumn_ + 1));
  visibleRows_ = std::max(0, std::min(CeilDiv(H, h), R - firstVisibleRow_ + 1));
  fullRows_ = std::max(0, std::min(H / h, R - firstVisibleRow_ + 1));
  // A scroll bar's arrival or departure changes the window style CreateParams chooses, so the
  // window is re-created later by a posted message, and this pass returns before the rectangles
  // are set.
  if (hwnd_ != 0) {
    const auto recreate = [this] { win::PostMessage(hwnd_, TERMCTL_RECREATE, 0, 0); };
    if (C > fullColumns_ && !horzBarNeeded_) {
      horzBarNeeded_ = true;
      return recreate();
    }
    if (C <= fullColumns_ && horzBarNeeded_) {
      horzBarNeeded_ = false;
      return recreate();
    }
    if (R > fullRows_ && !vertBarNeeded_) {
      vertBarNeeded_ = true;
      // A history longer than the screen already gave the window its vertical bar in CreateParams,
      // so it is not re-created for that.
      if (ScrollbackRows() <= R) return recreate();
    } else if (R <= fullRows_ && vertBarNeeded_) {
      vertBarNeeded_ = false;
      return recreate();
    }
  }
  // The text rectangle spans the visible cells, capped at the client; the margins are the client
  // area to its right and below it.
  textRect_ = vcl::Rect(0, 0, std::min(visibleColumns_ * w, W), std::min(visibleRows_ * h, H));
  rightMargin_ = vcl::Rect(textRect_.Right, 0, W, textRect_.Bottom);
  bottomMargin_ = vcl::Rect(0, textRect_.Bottom, W, H);
  if (horzBarNeeded_) UpdateHorzScrollBar();
  // History alone also keeps the vertical bar updated.
  if (vertBarNeeded_ || ScrollbackRows() > Rows()) UpdateVertScrollBar();
}

namespace {
// SIF_DISABLENOSCROLL leaves an unneeded bar shown but disabled; the page is kept non-negative
// before it is cast to UINT.
void SetBar(win::HWND hwnd, int bar, const TAdScrollInfo& info) {
  if (hwnd == 0) return;
  vcl::SCROLLINFO si;
  si.fMask = vcl::SIF_ALL | vcl::SIF_DISABLENOSCROLL;
  si.nMin = info.Min;
  si.nMax = info.Max;
  si.nPage = win::UINT(std::max(info.Page, 0));
  si.nPos = info.Pos;
  vcl::SetScrollInfo(hwnd, bar, &si, win::TRUE);
}
}  // namespace

void TAdCustomTerminal::UpdateHorzScrollBar() {
  // Bar positions are 0-based: first column c is position c-1, and a page is one full view of
  // columns.
  horzInfo_ = TAdScrollInfo{0, Columns() - 1, fullColumns_, firstVisibleColumn_ - 1};
  SetBar(hwnd_, vcl::SB_HORZ, horzInfo_);
}

void TAdCustomTerminal::UpdateVertScrollBar() {
  // The range starts at 0 only when the bar is needed for the screen and history mode is off;
  // otherwise it reaches into the history: 24 rows with 200 history rows give a minimum of -176.
  const int min = vertBarNeeded_ && !scrollback_ ? 0 : Rows() - ScrollbackRows();
  vertInfo_ = TAdScrollInfo{min, Rows() - 1, fullRows_, firstVisibleRow_ - 1};
  SetBar(hwnd_, vcl::SB_VERT, vertInfo_);
}

void TAdCustomTerminal::Resized() {
  if (charWidth_ <= 0 || charHeight_ <= 0) return;
  RecalcLayout();
  // Once the client is wider than the shown columns, the view is scrolled back so that the last
  // column sits at the right edge: 80 columns, width 640 and w 8 give first column 1.
  if (firstVisibleColumn_ > 1 && ClientWidth() > visibleColumns_ * charWidth_)
    SetFirstVisibleColumn(Columns() - ClientWidth() / charWidth_ + 1);
  if (firstVisibleRow_ > 1 && ClientHeight() > visibleRows_ * charHeight_)
    SetFirstVisibleRow(Rows() - ClientHeight() / charHeight_ + 1);
}

void TAdCustomTerminal::FontChanged() {
  TApdBaseWinControl::FontChanged();
  // Measuring needs the window's canvas and is skipped while the control is loading.
  if (!HasState(vcl::csLoading) && hwnd_ != 0) MeasureCharCell();
}

void TAdCustomTerminal::ColorChanged() {
  TApdBaseWinControl::ColorChanged();
  InvalidateAll();
}

void TAdCustomTerminal::InvalidateAll() {
  // The background is not erased; PaintClient fills the margins itself.
  if (hwnd_ != 0)
    vcl::InvalidateRect(hwnd_, nullptr, win::FALSE);
  else
    Invalidate();
}

// ---- Painting the client ------------------------------------------------------------------------

void TAdCustomTerminal::PaintClient() {
  // The caret is hidden before painting and shown again by PaintClipped when it is done.
  HideCursorCaret();
  vcl::TCanvas& canvas = Canvas();
  canvas.Brush().Color = Color();
  canvas.Brush().Style = vcl::bsSolid;
  // With no cells to show, the whole client is filled with the background colour.
  if (charWidth_ <= 0 || charHeight_ <= 0 || visibleColumns_ == 0 || visibleRows_ == 0) {
    canvas.FillRect(ClientRect());
    return;
  }
  if (rightMargin_.Right > rightMargin_.Left && rightMargin_.Bottom > rightMargin_.Top)
    canvas.FillRect(rightMargin_);
  if (bottomMargin_.Right > bottomMargin_.Left && bottomMargin_.Bottom > bottomMargin_.Top)
    canvas.FillRect(bottomMargin_);
  PaintClipped(textRect_, [this] { current_->PaintArea(); });
}

// ---- Caret --------------------------------------------------------------------------------------

void TAdCustomTerminal::CreateCursorCaret() {
  // The caret is one cell wide, either 2 pixels tall (underline) or a full cell.
  if (cursorType_ == ctNone || charWidth_ <= 0 || hwnd_ == 0) return;
  vcl::CreateCaret(hwnd_, 0, charWidth_, cursorType_ == ctUnderline ? 2 : charHeight_);
  caretCreated_ = true;
  caretShown_ = false;
}

void TAdCustomTerminal::DestroyCursorCaret() {
  if (!caretCreated_) return;
  vcl::DestroyCaret();
  caretCreated_ = false;
  caretShown_ = false;
}

void TAdCustomTerminal::PlaceCursorCaret() {
  TAdTerminalBuffer* b = Buffer();
  if (b == nullptr || hwnd_ == 0) return;
  int col = b->GetCursorCol(), row = b->GetCursorRow();
  // Relative cursor positions are offset by the margins: column 5 with left margin 3 is column 7.
  if (!b->AbsoluteAddressing) {
    col += b->GetLeftMargin() - 1;
    row += b->GetTopMargin() - 1;
  }
  const int x = (col - firstVisibleColumn_) * charWidth_;
  int y = (row - firstVisibleRow_) * charHeight_;
  // An underline caret sits on the bottom 2 pixels of its cell.
  if (cursorType_ == ctUnderline) y += charHeight_ - 2;
  // A cursor outside the client leaves the caret hidden, so a later refresh tries again.
  if (x < 0 || x >= ClientWidth() || y < 0 || y >= ClientHeight()) return;
  caretRect_ = vcl::Bounds(x, y, charWidth_, cursorType_ == ctUnderline ? 2 : charHeight_);
  vcl::ShowCaret(hwnd_);
  vcl::SetCaretPos(x, y);
  caretShown_ = true;
}

void TAdCustomTerminal::HideCursorCaret() {
  if (!caretShown_) return;
  vcl::HideCaret(hwnd_);
  caretShown_ = false;
}

void TAdCustomTerminal::RefreshCursorCaret() {
  // The caret is shown only while focused, created, hidden and not at design time.
  if (!caretShown_ && caretCreated_ && !HasState(vcl::csDesigning) && focused_) PlaceCursorCaret();
}

void TAdCustomTerminal::SetFocusState(bool focused) {
  if (focused) {
    focused_ = true;
    if (!caretCreated_) HideCursorCaret();
    CreateCursorCaret();
    if (!caretShown_) RefreshCursorCaret();
  } else {
    HideCursorCaret();
    DestroyCursorCaret();
    focused_ = false;
  }
}

// ---- Scrolling the view -------------------------------------------------------------------------

void TAdCustomTerminal::ScrollClient(int dx, int dy) {
  // Moves the painted pixels and invalidates only the uncovered strip; without a window everything
  // is invalidated.
  if (hwnd_ != 0)
    vcl::ScrollWindow(hwnd_, dx, dy, nullptr, nullptr);  // the caret moves with the pixels
  else
    Invalidate();
}

void TAdCustomTerminal::HScroll(int code, int position) {
  int column = firstVisibleColumn_;
  // Codes 0 to 5 are the standard scroll requests: line left, line right, page left, page right,
  // thumb position and thumb track; any other code is ignored.
  switch (code) {
    case 0:
      --column;
      break;
    case 1:
      ++column;
      break;
    case 2:
      column -= fullColumns_;
      break;
    case 3:
      column += fullColumns_;
      break;
    case 4:
    case 5:
      // The 16-bit thumb position is sign-extended; it is 0-based, so 1 is added.
      column = std::int16_t(position) + 1;
      break;
    default:
      return;
  }
  // E.g. 132 columns with 80 full columns allow a first column of at most 53.
  column = std::clamp(column, 1, LastFirstCell(Columns(), fullColumns_));
  if (column != firstVisibleColumn_) SetFirstVisibleColumn(column);
}

void TAdCustomTerminal::SetFirstVisibleColumn(int column) {
  if (column == firstVisibleColumn_) return;
  column = std::clamp(column, 1, LastFirstCell(Columns(), fullColumns_));
  if (column == firstVisibleColumn_) return;
  const int old = firstVisibleColumn_;
  // The pixels move before the field changes: from column 1 to 4 gives dx = -3 × charWidth_.
  ScrollClient((old - column) * charWidth_, 0);
  firstVisibleColumn_ = column;
  RecalcLayout();
  horzInfo_.Pos = column - 1;
}

void TAdCustomTerminal::VScroll(int code, int position) {
  // A line-up at row 1 switches on history mode and widens the bar's range; any call while the
  // view is below row 1 switches it off.
  if (vertBarNeeded_) {
    if (!scrollback_ && code == 0 && firstVisibleRow_ == 1) {
      scrollback_ = true;
      UpdateVertScrollBar();
    } else if (scrollback_ && firstVisibleRow_ > 1) {
      scrollback_ = false;
      UpdateVertScrollBar();
    }
  }
  int row = firstVisibleRow_;
  switch (code) {
    case 0:
      --row;
      break;
    case 1:
      ++row;
      break;
    case 2:
      row -= fullRows_;
      break;
    case 3:
      row += fullRows_;
      break;
    case 4:
    case 5:
      row = std::int16_t(position) + 1;
      break;
    default:
      return;
  }
  // The lowest first row is 1 outside history mode, otherwise the oldest history row, matching the
  // bar's minimum plus 1.
  const int lowest = vertBarNeeded_ && !scrollback_ ? 1 : Rows() - ScrollbackRows() + 1;
  row = std::clamp(row, lowest, LastFirstCell(Rows(), fullRows_));
  if (row != firstVisibleRow_) SetFirstVisibleRow(row);
}

void TAdCustomTerminal::SetFirstVisibleRow(int row) {
  if (row == firstVisibleRow_) return;
  const int lowest = vertBarNeeded_ && !scrollback_ ? 1 : Rows() - ScrollbackRows() + 1;
  row = std::clamp(row, lowest, LastFirstCell(Rows(), fullRows_));
  if (row == firstVisibleRow_) return;
  const int old = firstVisibleRow_;
  // Rows move up by the cell height for each row scrolled down.
  ScrollClient(0, (old - row) * charHeight_);
  firstVisibleRow_ = row;
  RecalcLayout();
  vertInfo_.Pos = row - 1;
}
