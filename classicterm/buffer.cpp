// TBuffer: writing received bytes into the grid, scrolling, the screen updates, marking, blinking
// and the capture.
#include "classicterm/buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/exceptions.h"

namespace {

// An empty accumulator yields b as is, so the first dirty cell is not stretched to include a zero
// rectangle at the origin.
TPixelRect Union(const TPixelRect& a, const TPixelRect& b) {
  if (a.Empty()) return b;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// Strict row-major order: a cell is before another on an earlier row, or on the same row in an
// earlier column; equal cells are not before each other.
bool Before(TCellPos a, TCellPos b) { return a.Row < b.Row || (a.Row == b.Row && a.Col < b.Col); }

}  // namespace

TTermPalette DefaultTermPalette() {
  // Each entry packs red in the low byte, green in the next and blue in the third, so rgb(128, 0,
  // 0) is 0x000080 and rgb(0, 0, 128) is 0x800000.
  auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); };
  return {rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
          rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(192, 192, 192),
          rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
          rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255)};
}

TBuffer::TBuffer(TBufferScreen* screen, std::uint16_t rows, std::uint16_t columns) : Screen(screen) {
  // The page height is fixed at 25 here, so a buffer of fewer than 25 rows is refused and the
  // constructor throws.
  if (SetSize(rows, columns, 25) != 0) throw rtl::Exception("Buffer allocation failed");
}

TBuffer::~TBuffer() {
  // Closing through SetCaptureState writes out any bytes still held in the capture buffer before
  // the file is closed.
  if (Capturing()) SetCaptureState(false, false, "");
}

// On refusal nothing is changed and kBufferBadArgument is returned. The cell count may not pass
// 65535, e.g. 60 columns allow at most 1092 rows. On success every plane, cursor, view, region and
// mark is reset.
std::int32_t TBuffer::SetSize(std::uint16_t rows, std::uint16_t columns, std::uint16_t pageHeight) {
  // Zero sizes are refused too: planes of no cells cannot hold the cursor.
  if (columns == 0 || columns > kMaxColumns || rows == 0 || pageHeight == 0 || rows < pageHeight ||
      static_cast<std::uint32_t>(rows) * columns > 65535)
    return kBufferBadArgument;
  const std::size_t cells = static_cast<std::size_t>(rows) * columns;
  RowCount = rows;
  ColCount = columns;
  PageHeight = pageHeight;
  Chars.assign(cells, 0x20);
  Attrs.assign(cells, 0);
  // Every row in the current colours, not only the first page: rows beyond it would otherwise show
  // black on black until something was written there.
  Colors.assign(cells, Colour());
  BlinkColors = Colors;
  TabStops.fill(0);
  // A stop every 8 columns up to the last full multiple of 8 that fits, each capped at 255; 60
  // columns give stops 8, 16, ..., 56.
  for (int i = 0, stop = 8; i < static_cast<int>(TabStops.size()) && stop <= 8 * (columns / 8);
       ++i, stop += 8)
    TabStops[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::min(stop, 255));
  VTabStops.fill(0);
  CursorCol = CursorRow = 0;
  ViewLeft = ViewTop = 0;
  // HighRow starts on the last row of the first page, as if that page had been reached.
  HighRow = static_cast<std::uint16_t>(pageHeight - 1);
  DirtyRect = {};
  PendingScrollX = PendingScrollY = 0;
  // The scroll region is kept in 1-based view rows, covering the whole page.
  RegionTop = 1;
  RegionBottom = pageHeight;
  PrevVisRows = PrevVisCols = 0;
  ClearMark();
  return 0;
}

void TBuffer::SetColors(std::uint8_t fg, std::uint8_t bg) {
  // Only the low nibble of each colour is kept. The mark colours become the swapped pair, so
  // marked text shows inverted until SetMarkColors sets its own.
  FgColor = DefFgColor = fg & 0x0F;
  BgColor = DefBgColor = bg & 0x0F;
  MarkBgColor = FgColor;
  MarkFgColor = BgColor;
}

void TBuffer::SetMarkColors(std::uint8_t fg, std::uint8_t bg) {
  MarkFgColor = fg & 0x0F;
  MarkBgColor = bg & 0x0F;
}

void TBuffer::ProcessChar(std::uint8_t b) {
  // NUL is dropped before PutChar, so it is neither shown nor captured.
  if (b == 0x00) return;
  PutChar(b);
}

void TBuffer::PutChar(std::uint8_t b) {
  // InRegion must be set before the byte is handled, because AdvanceLine reads it. The view row is
  // 1-based: CursorRow 30 with ViewTop 10 is view row 21.
  const int viewRow = CursorRow - ViewTop + 1;
  InRegion = RegionTop <= viewRow && viewRow <= RegionBottom;
  switch (b) {
    case 0x08:
      // Backspace at column 0 does nothing to the grid, yet the byte is still captured below.
      if (CursorCol > 0) {
        --CursorCol;
        Chars[Index(CursorRow, CursorCol)] = 0x20;
        MarkDirty(CursorCol, CursorRow);
      }
      break;
    case 0x0A:
      NewLine();
      break;
    case 0x0D:
      CursorCol = 0;
      caretDue_ = true;
      break;
    default:
      WriteChar(b);
      break;
  }
  // Every byte that reaches PutChar, control bytes included, goes to the capture.
  if (Capturing()) CaptureByte(b);
}

void TBuffer::WriteChar(std::uint8_t b) {
  const std::size_t i = Index(CursorRow, CursorCol);
  Chars[i] = b;
  // BlinkColors keeps the true colour of the cell so that BlinkTick can restore it.
  Colors[i] = BlinkColors[i] = Colour();
  Attrs[i] = CurAttr;
  // A blinking character written while the blink phase has cells hidden is hidden at once: the low
  // nibble takes the high one, so the glyph is drawn in the cell's background colour.
  if ((CurAttr & 1) && BlinkPhase)
    Colors[i] = static_cast<std::uint8_t>((Colors[i] & 0xF0) | (Colors[i] >> 4));
  MarkDirty(CursorCol, CursorRow);
  // Writing the last column wraps at once, so the cursor never rests past the last column.
  if (CursorCol >= ColCount - 1) {
    CursorCol = 0;
    NewLine();
  } else {
    ++CursorCol;
    caretDue_ = true;
  }
}

void TBuffer::NewLine() {
  ++CursorRow;
  AdvanceLine();
  // When the cursor has reached the region's bottom row and an upward scroll is pending, that row
  // takes the current colour and attribute; its characters stay.
  if (CursorRow + 1 >= ViewTop + RegionBottom && PendingScrollY < 0)
    BlankRow(CursorRow, Colour(), CurAttr, false);
}

// The row must exist in the grid; colours and attributes always cover the whole row, characters
// only when chars is set.
void TBuffer::BlankRow(int row, std::uint8_t colour, std::uint8_t attr, bool chars) {
  const std::size_t at = Index(row, 0);
  std::fill_n(Colors.begin() + static_cast<std::ptrdiff_t>(at), ColCount, colour);
  std::fill_n(BlinkColors.begin() + static_cast<std::ptrdiff_t>(at), ColCount, colour);
  std::fill_n(Attrs.begin() + static_cast<std::ptrdiff_t>(at), ColCount, attr);
  if (chars) std::fill_n(Chars.begin() + static_cast<std::ptrdiff_t>(at), ColCount, 0x20);
}

void TBuffer::ScrollGridUp() {
  // Rows 1 to RowCount-1 are moved up one row in each plane, dropping row 0; the freed last row is
  // then blanked to spaces in the current colours.
  const std::size_t keep = Index(RowCount - 1, 0);
  for (auto* plane : {&Chars, &Colors, &BlinkColors, &Attrs})
    std::memmove(plane->data(), plane->data() + ColCount, keep);
  BlankRow(RowCount - 1, Colour(), CurAttr, true);
}

void TBuffer::AdvanceLine() {
  const int r = CursorRow;
  // HighRow records the deepest row reached. In scrollback mode the scroll range grows with it:
  // with r 40 and VisRows 27 the range ends at 14.
  if (r > HighRow && r != RowCount) {
    HighRow = static_cast<std::uint16_t>(r);
    if (ScrollbackMode && Screen) Screen->SetScrollRange(true, 1, r >= VisRows ? r - VisRows + 1 : r, false);
  }
  // The cursor has stepped past the grid: the grid itself moves up and the cursor stays on the
  // last row, with one row of screen scroll pending.
  if (r == RowCount) {
    ScrollGridUp();
    CursorRow = static_cast<std::uint16_t>(RowCount - 1);
    PendingScrollY -= CellHeight;
  } else if (r < ViewTop + RegionBottom) {
    caretDue_ = true;
  } else if (!InRegion) {
    // Outside the scroll region the view does not move; the cursor is only held back from leaving
    // the window.
    if (r >= ViewTop + VisRows) --CursorRow;
  } else {
    // Inside the region below its bottom, the view follows: ViewTop 0, RegionBottom 27 and r 27
    // give n = 1, so ViewTop becomes 1 and one row of scroll is pending.
    const int n = r - (ViewTop + RegionBottom - 1);
    ViewTop += n;
    PendingScrollY -= n * CellHeight;
  }
  // Keep the cursor in view.
  if (CursorRow >= ViewTop + VisRows) {
    // Whatever case applied, the view is then pulled so the cursor lies between ViewTop and its
    // last visible row.
    const int n = CursorRow - (ViewTop + VisRows - 1);
    ViewTop += n;
    PendingScrollY -= n * CellHeight;
  }
  if (CursorRow < ViewTop) {
    const int n = ViewTop - CursorRow;
    ViewTop -= n;
    PendingScrollY += n * CellHeight;
  }
  caretDue_ = true;
}

void TBuffer::ClearAll() {
  CursorCol = CursorRow = 0;
  ViewLeft = ViewTop = 0;
  HighRow = static_cast<std::uint16_t>(PageHeight - 1);
  // The colour byte holds background in the high nibble and foreground in the low one, as the
  // blink code expects.
  const auto colour = static_cast<std::uint8_t>(DefBgColor * 16 + DefFgColor);
  std::fill(Chars.begin(), Chars.end(), 0x20);
  std::fill(Colors.begin(), Colors.end(), colour);
  std::fill(BlinkColors.begin(), BlinkColors.end(), colour);
  std::fill(Attrs.begin(), Attrs.end(), 0);
  FgColor = DefFgColor;
  BgColor = DefBgColor;
  DirtyRect = {};
  PendingScrollX = PendingScrollY = 0;
  // The whole client is invalidated, so the cleared dirty rectangle and pending scrolls need not
  // be shown.
  if (Screen) Screen->Invalidate(nullptr, false);
  UpdateCaret();
  PostStatus();
}

void TBuffer::ClearPage() {
  CursorCol = 0;
  // If another page fits below the view, the view just moves a page down. Otherwise PageHeight
  // line feeds from the last row push the grid up that many rows; they pass through PutChar and so
  // also reach the capture.
  if (2 * PageHeight + ViewTop < RowCount) {
    ViewTop += PageHeight;
  } else {
    CursorRow = static_cast<std::uint16_t>(RowCount - 1);
    for (int i = 0; i < PageHeight; ++i) PutChar(0x0A);
    ViewTop = RowCount - PageHeight;
  }
  // The new page's rows are blanked and the whole window repainted at once, so the pending dirty
  // area and scroll are dropped.
  CursorRow = static_cast<std::uint16_t>(ViewTop);
  for (int row = ViewTop; row < ViewTop + PageHeight && row < RowCount; ++row)
    BlankRow(row, Colour(), CurAttr, true);
  DirtyRect = {};
  PendingScrollX = PendingScrollY = 0;
  if (Screen) {
    Screen->Invalidate(nullptr, false);
    Screen->RepaintNow();
  }
  UpdateCaret();
}

void TBuffer::MarkDirty(int col, int row) {
  const int left = (col - ViewLeft) * CellWidth;
  const int top = (row - ViewTop) * CellHeight;
  // A cell whose bottom edge passes the client height is not recorded: with CellHeight 18 and
  // ClientHeight 500, view row 27 starts at 486 and ends at 504, so it is skipped.
  if (top + CellHeight > ClientHeight) return;
  DirtyRect = Union(DirtyRect, TPixelRect{left, top, left + CellWidth, top + CellHeight});
}

void TBuffer::UpdateCaret() {
  // The due flag is cleared even when the caret is off, so MoveCaretIfDue does not retry.
  caretDue_ = false;
  if (CaretOn && Screen)
    Screen->MoveCaret((CursorCol - ViewLeft) * CellWidth, (CursorRow - ViewTop) * CellHeight);
}

void TBuffer::SetCellSize(std::uint16_t height, std::uint16_t width) {
  CellHeight = height;
  CellWidth = width;
  // Visible rows and columns are derived from the client size, so SetClientSize must come first:
  // 500 pixels of 18-pixel cells give 27 rows.
  VisRows = CellHeight != 0 ? static_cast<std::uint16_t>(ClientHeight / CellHeight) : 0;
  VisCols = CellWidth != 0 ? static_cast<std::uint16_t>(ClientWidth / CellWidth) : 0;
  RegionTop = 1;
  RegionBottom = PageHeight;
}

void TBuffer::SetClientSize(std::uint16_t width, std::uint16_t height) {
  ClientWidth = width;
  ClientHeight = height;
}

void TBuffer::UpdateScreen() {
  ShowPending();
  PostStatus();
}

void TBuffer::ShowPending() {
  if (!Screen) return;
  // The dirty cells are invalidated before the scroll, as their rectangle was measured against the
  // view before it moves.
  if (!DirtyRect.Empty()) {
    Screen->Invalidate(&DirtyRect, false);
    DirtyRect = {};
  }
  if (PendingScrollY != 0 || PendingScrollX != 0) {
    TPixelRect r{0, 0, ClientWidth, ClientHeight};
    if (!ScrollbackMode) {
      r.Top = (RegionTop - 1) * CellHeight;
      // A page taller than the window: the region ends at the client's bottom, so that the rows
      // that came in are the ones invalidated.
      r.Bottom = std::min<int>(RegionBottom * CellHeight, ClientHeight);
    }
    Screen->ScrollContent(PendingScrollX, PendingScrollY, r);
    if (PendingScrollY < 0) {
      // The strip covers the rows that came in plus the one above, never above the region: bottom
      // 486 and PendingScrollY -18 give 450 to 486.
      TPixelRect strip{r.Left, std::max(r.Top, r.Bottom + PendingScrollY - CellHeight), r.Right, r.Bottom};
      Screen->Invalidate(&strip, true);
    }
    UpdateScrollPos();
    PendingScrollX = PendingScrollY = 0;
    Screen->RepaintNow();
  }
  MoveCaretIfDue();
}

void TBuffer::MoveCaretIfDue() {
  if (caretDue_) UpdateCaret();
}

void TBuffer::PostStatus() {
  if (!Screen) return;
  // Cursor column+1 in bits 8 and up, view row in the low byte: column 4 on view row 2 gives
  // 0x0503. In scrollback mode this word is 0.
  const std::uint32_t w =
      ScrollbackMode ? 0 : static_cast<std::uint32_t>(((CursorCol + 1) << 8) + (CursorRow - ViewTop + 1));
  const auto l = static_cast<std::int32_t>(static_cast<std::uint32_t>(ViewTop + 1) |
                                           (static_cast<std::uint32_t>(ViewLeft + 1) << 16));
  Screen->PostStatus(w, l);
}

void TBuffer::UpdateScrollPos() {
  if (!Screen) return;
  Screen->SetScrollPos(false, ViewLeft, true);
  // Outside scrollback mode the vertical position counts from the first row of the current page.
  Screen->SetScrollPos(true, ScrollbackMode ? ViewTop : ViewTop - (HighRow - PageHeight + 1), true);
}

void TBuffer::ScrollBy(int columns, int rows) {
  const int pageFirst = std::max(0, HighRow - PageHeight + 1);
  const int lastTop = LastViewTop();
  // Outside scrollback mode the view moves only within the current page, and only when that page
  // is taller than the window; a request of a whole page jumps to the page's first or last view.
  if (rows != 0 && !ScrollbackMode && PageHeight > VisRows) {
    if (rows < 0 && ViewTop > pageFirst) {
      int n = rows == -PageHeight ? ViewTop - pageFirst : -rows;
      n = std::min(n, ViewTop - pageFirst);
      ViewTop -= n;
      PendingScrollY += n * CellHeight;
    } else if (rows > 0 && HighRow >= ViewTop + VisRows) {
      int n = rows == PageHeight ? lastTop - ViewTop : rows;
      n = std::min(n, lastTop - ViewTop);
      ViewTop += n;
      PendingScrollY -= n * CellHeight;
    }
  } else if (rows != 0 && ScrollbackMode) {
    if (rows < 0) {
      const int n = std::min(-rows, ViewTop);
      ViewTop -= n;
      PendingScrollY += n * CellHeight;
    } else if (HighRow >= ViewTop + VisRows) {
      const int n = std::min(rows, lastTop - ViewTop);
      ViewTop += n;
      PendingScrollY -= n * CellHeight;
    }
  }
  if (columns < 0) {
    // Horizontal scrolling stays between column 0 and LastViewLeft.
    const int n = std::min(-columns, ViewLeft);
    ViewLeft -= n;
    PendingScrollX += n * CellWidth;
  } else if (columns > 0 && ViewLeft < LastViewLeft()) {
    const int n = std::min(columns, LastViewLeft() - ViewLeft);
    ViewLeft += n;
    PendingScrollX -= n * CellWidth;
  }
  UpdateScrollPos();
  UpdateScreen();
}

void TBuffer::ScrollHome(bool vertical) {
  if (!vertical) {
    ViewLeft = 0;
    if (Screen) Screen->Invalidate(nullptr, false);
  } else if (!ScrollbackMode) {
    // Outside scrollback mode home is the first row of the current page, reached through ScrollBy
    // so the move is scrolled rather than redrawn.
    ScrollBy(0, std::max(0, HighRow - PageHeight + 1) - ViewTop);
    return;
  } else {
    ViewTop = 0;
    if (Screen) Screen->Invalidate(nullptr, false);
  }
  UpdateScrollPos();
  PostStatus();
}

// HighRow 59 and VisRows 27 give 33, the top that puts the deepest row on the window's last line.
int TBuffer::LastViewTop() const { return std::clamp(HighRow - VisRows + 1, 0, RowCount - 1); }

// With no column in view (no client width, or no cell measured yet) the view still starts on the
// last column, never past the grid.
int TBuffer::LastViewLeft() const { return std::max(0, ColCount - std::max<int>(VisCols, 1)); }

void TBuffer::ScrollEnd(bool vertical) {
  const int lastTop = LastViewTop();
  if (!vertical) {
    ViewLeft = LastViewLeft();
    if (Screen) Screen->Invalidate(nullptr, false);
  } else if (!ScrollbackMode) {
    // Outside scrollback mode the end view is reached through ScrollBy, as in ScrollHome.
    ScrollBy(0, lastTop - ViewTop);
    return;
  } else {
    ViewTop = std::min<int>(lastTop, RowCount - 1);
    if (Screen) Screen->Invalidate(nullptr, false);
  }
  UpdateScrollPos();
  PostStatus();
}

// ---- marking -------------------------------------------------------------------------------------

int TBuffer::ColFromX(int x) const {
  if (x < 0 || CellWidth == 0) return 0;
  int c = x / CellWidth;
  // A point on a cell boundary belongs to the cell on its left: with width 10, x 20 gives column 1
  // and x 25 gives column 2.
  if (x != 0 && x % CellWidth == 0) --c;
  return c + ViewLeft;
}

int TBuffer::RowFromY(int y) const {
  if (y < 0 || CellHeight == 0) return 0;
  int r = y / CellHeight;
  if (y != 0 && y % CellHeight == 0) --r;
  return r + ViewTop;
}

TCellPos TBuffer::ClampCell(int col, int row) const {
  // The column may equal ColCount, one past the last, so a mark can end after a row's last
  // character.
  return {static_cast<std::uint16_t>(std::clamp(col, 0, static_cast<int>(ColCount))),
          static_cast<std::uint16_t>(std::clamp(row, 0, RowCount - 1))};
}

void TBuffer::ExtendMark(TCellPos cell) {
  // A cell equal to the anchor leaves the mark as it was.
  if (Before(MarkAnchor, cell)) {
    MarkStart = MarkAnchor;
    MarkEnd = cell;
  } else if (Before(cell, MarkAnchor)) {
    MarkStart = cell;
    MarkEnd = MarkAnchor;
  }
}

void TBuffer::MouseMark(int x, int y) {
  if (!Marking) return;
  // Points outside the client are clamped first, so dragging beyond the window marks up to its
  // edge.
  x = std::clamp<int>(x, 0, ClientWidth);
  y = std::clamp<int>(y, 0, ClientHeight);
  ExtendMark(ClampCell(ColFromX(x), RowFromY(y)));
  if (Screen) Screen->Invalidate(nullptr, false);
}

void TBuffer::ClearMark() {
  Marking = Marked = MarkAutoScroll = false;
  MarkAnchor = MarkStart = MarkEnd = TCellPos{};
  MarkTimer = 0;
}

bool TBuffer::CellMarked(int col, int row) const {
  if (!Marking && !Marked) return false;
  const TCellPos cell{static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(row)};
  // The mark is half-open: MarkStart is included, MarkEnd is not.
  return !Before(cell, MarkStart) && Before(cell, MarkEnd);
}

std::string TBuffer::MarkedText() const {
  // Every row, the last included, ends with CR LF, and a NUL character is appended inside the
  // string, so its size counts that NUL.
  if (!Marked) return {};
  const TCellPos start = ClampCell(MarkStart.Col, MarkStart.Row);
  const TCellPos end = ClampCell(MarkEnd.Col, MarkEnd.Row);
  std::string text;
  for (int row = start.Row; row <= end.Row; ++row) {
    const int from = row == start.Row ? std::min<int>(start.Col, ColCount) : 0;
    const int to = row == end.Row ? end.Col : ColCount;
    for (int col = from; col < to; ++col) text += static_cast<char>(Chars[Index(row, col)]);
    text += "\r\n";
  }
  text += '\0';
  return text;
}

// ---- blinking ------------------------------------------------------------------------------------

TPixelRect TBuffer::BlinkTick() {
  // Every column of each visible row is scanned; the returned rectangle bounds the blinking cells
  // in pixels relative to the view, or is empty when none blink.
  int top = -1, bottom = -1, left = ColCount, right = -1;
  // Only rows that exist: the window may show more rows than a grid that just shrank.
  const int last = std::min<int>(ViewTop + VisRows, RowCount);
  for (int row = ViewTop; row < last; ++row) {
    for (int col = 0; col < ColCount; ++col) {
      const std::size_t i = Index(row, col);
      if (!(Attrs[i] & 1)) continue;
      // With BlinkPhase set, cells are hidden and get their true colour back; otherwise they are
      // hidden. The phase then flips, matching what WriteChar does with new cells.
      Colors[i] =
          BlinkPhase ? BlinkColors[i] : static_cast<std::uint8_t>((Colors[i] & 0xF0) | (Colors[i] >> 4));
      if (top < 0) top = row;
      bottom = row;
      left = std::min(left, col);
      right = std::max(right, col);
    }
  }
  BlinkPhase = !BlinkPhase;
  if (top < 0) return {};
  return {(left - ViewLeft) * CellWidth, (top - ViewTop) * CellHeight, (right + 1 - ViewLeft) * CellWidth,
          (bottom + 1 - ViewTop) * CellHeight};
}

// ---- capture -------------------------------------------------------------------------------------

std::int32_t TBuffer::SetCaptureState(bool on, bool append, const std::string& name) {
  std::int32_t result = 0;
  if (Capturing()) {
    // Off, or on in another mode: the open capture ends first (a failed write has closed it and
    // reported already).
    if (FlushCapture()) {
      const int code = capture_.Close();
      result = code != 0 ? -code : 0;
    }
    captureBuf_.clear();
    captureBuf_.shrink_to_fit();
    if (!on) return result;
  }
  if (!on) return 0;
  CaptureName = name.empty() ? "CAPTURE.CAP" : name;
  // A missing file opened for appending is created.
  const int code = capture_.Open(CaptureName, append);
  // Open errors come back negated, and no capture is running.
  if (code != 0) return -code;
  captureBuf_.reserve(kCaptureBufferSize);
  return 0;
}

void TBuffer::SuspendCapture() {
  // CaptureWasOpen records whether a capture was running before it was closed.
  CaptureWasOpen = Capturing();
  if (CaptureWasOpen) SetCaptureState(false, false, "");
}

void TBuffer::CaptureByte(std::uint8_t b) {
  captureBuf_.push_back(b);
  // Bytes are held until the buffer is full and then written in one go.
  if (captureBuf_.size() >= kCaptureBufferSize) FlushCapture();
}

// Returns true when the write succeeds or nothing was held. On failure the file is closed and the
// error code reported as a positive number.
bool TBuffer::FlushCapture() {
  int code = 0;
  if (!captureBuf_.empty()) code = capture_.Write(captureBuf_.data(), captureBuf_.size());
  captureBuf_.clear();
  if (code == 0) return true;
  capture_.Close();
  captureBuf_.shrink_to_fit();
  if (Screen) Screen->ReportError(static_cast<std::uint16_t>(-code), 0);
  return false;
}
