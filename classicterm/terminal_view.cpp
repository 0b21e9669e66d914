// The visible side of the "awTerminal" window: font and cell, sizing to whole cells and at most
// one page, scroll bars and scroll-back viewing, painting runs of equal colour, the caret, marking
// with the mouse, blinking and copying the mark to the clipboard.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "classicterm/terminal_window.h"
#include "engine/dispatcher/triggers.h"
#include "platform/vcl/gui/clipboard.h"
#include "platform/vcl/gui/window_api.h"
#include "platform/win/global_memory.h"
#include "platform/win/metrics.h"

namespace {

// Timer id for the 50 ms timer that ButtonDown starts while marking. ButtonUp and CancelMark kill
// the timer by this same id, and MarkTimerTick does the auto-scroll work on each tick.
constexpr win::UINT_PTR kMarkTimer = 1;

// Copies the four pixel edges in the same order into the vcl rectangle that the invalidate and
// scroll calls take.
vcl::TRect ToRect(const TPixelRect& r) { return vcl::Rect(r.Left, r.Top, r.Right, r.Bottom); }

}  // namespace

win::DWORD TTerminal::Style() const {
  // The style long holds the tws_ bits in its low bits alongside standard bits such as WS_VSCROLL,
  // which ToggleScrollback tests.
  return static_cast<win::DWORD>(win::GetWindowLongPtr(Window, win::GWL_STYLE));
}

// ---- TBufferScreen -------------------------------------------------------------------------------

void TTerminal::Invalidate(const TPixelRect* rect, bool erase) {
  // A null rect invalidates the whole client area.
  if (rect == nullptr) {
    vcl::InvalidateRect(Window, nullptr, erase);
    return;
  }
  const vcl::TRect r = ToRect(*rect);
  vcl::InvalidateRect(Window, &r, erase);
}

void TTerminal::ScrollContent(int dx, int dy, const TPixelRect& rect) {
  const vcl::TRect r = ToRect(rect);
  vcl::ScrollWindow(Window, dx, dy, &r, nullptr);
}

void TTerminal::RepaintNow() { vcl::UpdateWindow(Window); }

void TTerminal::PostStatus(std::uint32_t wParam, std::int32_t lParam) {
  // Posted, so the status notice is handled later; ReportError below sends TRM_ERROR and waits for
  // its handler to return.
  win::PostMessage(Window, TRM_STATUS, wParam, lParam);
}

void TTerminal::MoveCaret(int x, int y) { vcl::SetCaretPos(x, y); }

void TTerminal::SetScrollRange(bool vertical, int minPos, int maxPos, bool redraw) {
  vcl::SetScrollRange(Window, vertical ? vcl::SB_VERT : vcl::SB_HORZ, minPos, maxPos, redraw);
}

void TTerminal::SetScrollPos(bool vertical, int pos, bool redraw) {
  vcl::SetScrollPos(Window, vertical ? vcl::SB_VERT : vcl::SB_HORZ, pos, redraw);
}

void TTerminal::ReportError(std::uint16_t code, std::int32_t lParam) {
  win::SendMessage(Window, TRM_ERROR, code, lParam);
}

// ---- font, caret and size -----------------------------------------------------------------------

void TTerminal::TakeClientSize() {
  vcl::TRect r;
  // The client size goes into the buffer first, because SetFont's ShrinkToPage and IntegralResize
  // compute from Buffer.ClientWidth and ClientHeight.
  vcl::GetClientRect(Window, &r);
  Buffer.SetClientSize(static_cast<std::uint16_t>(r.Width()), static_cast<std::uint16_t>(r.Height()));
  SetFont(0);
  SetupAutoBars();
}

win::LRESULT TTerminal::SetFont(vcl::HFONT font) {
  vcl::TFont description;
  // If the handle yields no font description, nothing changes and 0 is returned.
  if (!vcl::FontOfHandle(font, &description)) return 0;
  const vcl::TTextMetric tm = vcl::FontMetrics(font);
  if (tm.tmPitchAndFamily & vcl::TMPF_FIXED_PITCH) return 0;  // variable pitch: refused
  // The cell size must reach the buffer before ShrinkToPage, SetupAutoBars and IntegralResize run,
  // because all three compute from CellHeight and CellWidth.
  FontHandle = font;
  FontCellHeight = static_cast<std::uint16_t>(tm.tmHeight);
  FontCellWidth = static_cast<std::uint16_t>(tm.tmAveCharWidth);
  Buffer.SetCellSize(FontCellHeight, FontCellWidth);
  ShrinkToPage();
  SetupAutoBars();
  IntegralResize();
  AdjustView();
  if (Focused) MakeCaret();
  return 1;
}

void TTerminal::MakeCaret() {
  // With bitmap 0 the caret is a solid block exactly one cell wide and high; Buffer.UpdateCaret
  // then places it before it is shown.
  vcl::CreateCaret(Window, 0, FontCellWidth, FontCellHeight);
  Buffer.UpdateCaret();
  vcl::ShowCaret(Window);
  Invalidate(nullptr, false);
}

bool TTerminal::PageFitsVertically() const {
  // The page also counts as fitting if it would fit once the horizontal bar's height is given
  // back. Example: cell 16 × PageHeight 25 = 400, client 385 with the horizontal bar active and
  // SM_CYHSCROLL 17 gives 402, so the page fits.
  const int page = Buffer.CellHeight * Buffer.PageHeight;
  return page <= Buffer.ClientHeight ||
         (HBarActive && page <= Buffer.ClientHeight + win::GetSystemMetrics(win::SM_CYHSCROLL));
}

bool TTerminal::PageFitsHorizontally() const {
  // Same test across: columns × cell width against the client width, plus the vertical bar's width
  // when that bar is active.
  const int page = Buffer.CellWidth * Buffer.ColCount;
  return page <= Buffer.ClientWidth ||
         (VBarActive && page <= Buffer.ClientWidth + win::GetSystemMetrics(win::SM_CXVSCROLL));
}

void TTerminal::Resized(win::WPARAM type, int width, int height) {
  Buffer.SetClientSize(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
  // ShrinkToPage may resize the window again; after that, if the whole page fits and scroll-back
  // is off, the buffer's client size is pinned to exactly the page in pixels.
  ShrinkToPage();
  if (PageFitsVertically() && PageFitsHorizontally() && !ScrollbackMode) {
    Buffer.ClientWidth = static_cast<std::uint16_t>(Buffer.CellWidth * Buffer.ColCount);
    Buffer.ClientHeight = static_cast<std::uint16_t>(Buffer.CellHeight * Buffer.PageHeight);
  } else if (Style() & (tws_IntHeight | tws_IntWidth)) {
    IntegralResize();
  }
  // Only whole cells count. Example: client height 390 with cell height 16 gives 24 visible rows;
  // a zero cell size gives 0.
  Buffer.VisRows =
      Buffer.CellHeight != 0 ? static_cast<std::uint16_t>(Buffer.ClientHeight / Buffer.CellHeight) : 0;
  Buffer.VisCols =
      Buffer.CellWidth != 0 ? static_cast<std::uint16_t>(Buffer.ClientWidth / Buffer.CellWidth) : 0;
  SetupAutoBars();
  // The view is re-aligned only on restore or maximize, and not on the restore that follows a
  // minimize; WasMinimized records this call's type for the next one.
  if ((type == win::SIZE_RESTORED || type == win::SIZE_MAXIMIZED) && !WasMinimized) AdjustView();
  WasMinimized = type == win::SIZE_MINIMIZED;
}

void TTerminal::ShrinkToPage() {
  // Before a font is set the cell size is 0 and nothing is done. The window only ever shrinks:
  // std::max clamps negative excess to 0.
  if (Buffer.CellHeight == 0 || Buffer.CellWidth == 0) return;
  // Example: client height 420, cell 16, page 25 rows = 400, so excessH is 20 and the window loses
  // 20 pixels of height.
  const int excessH = std::max(0, Buffer.ClientHeight - Buffer.CellHeight * Buffer.PageHeight);
  const int excessW = std::max(0, Buffer.ClientWidth - Buffer.CellWidth * Buffer.ColCount);
  if (excessH == 0 && excessW == 0) return;
  vcl::TRect w;
  vcl::GetWindowRect(Window, &w);
  vcl::SetWindowPos(Window, 0, 0, 0, w.Width() - excessW, w.Height() - excessH,
                    vcl::SWP_NOMOVE | vcl::SWP_NOZORDER | vcl::SWP_NOACTIVATE);
}

void TTerminal::IntegralResize() {
  const win::DWORD style = Style();
  // Trims the remainder so the client holds whole cells in each direction whose tws_ bit is set.
  // Example: width 650 with cell width 8 leaves 2, so the window narrows to a 648-pixel client of
  // 81 columns.
  const int excessH =
      (style & tws_IntHeight) && Buffer.CellHeight != 0 ? Buffer.ClientHeight % Buffer.CellHeight : 0;
  const int excessW =
      (style & tws_IntWidth) && Buffer.CellWidth != 0 ? Buffer.ClientWidth % Buffer.CellWidth : 0;
  if (excessH == 0 && excessW == 0) return;
  vcl::TRect w;
  vcl::GetWindowRect(Window, &w);
  vcl::SetWindowPos(Window, 0, 0, 0, w.Width() - excessW, w.Height() - excessH,
                    vcl::SWP_NOMOVE | vcl::SWP_NOZORDER | vcl::SWP_NOACTIVATE);
}

void TTerminal::AdjustView() {
  TBuffer& b = Buffer;
  bool changed = false;
  // When rows are lost, the view moves down by that many rows, capped at CursorRow and never moved
  // up. Example: PrevVisRows 25 → 20, ViewTop 0, CursorRow 24 gives ViewTop 5, so row 24 is the
  // last one shown.
  if (b.VisRows < b.PrevVisRows) {
    const int top = std::min<int>(b.ViewTop + (b.PrevVisRows - b.VisRows), b.CursorRow);
    changed = changed || top != b.ViewTop;
    b.ViewTop = std::max(b.ViewTop, top);
  } else if (b.VisRows > b.PrevVisRows && b.PrevVisRows != 0) {
    const int top = std::max(0, b.ViewTop - (b.VisRows - b.PrevVisRows));
    changed = changed || top != b.ViewTop;
    b.ViewTop = top;
  }
  if (b.VisCols > b.PrevVisCols && b.PrevVisCols != 0) {
    const int left = std::max(0, b.ViewLeft - (b.VisCols - b.PrevVisCols));
    changed = changed || left != b.ViewLeft;
    b.ViewLeft = left;
  }
  if (changed) Invalidate(nullptr, false);
  // The current counts become the baseline for the next comparison.
  b.PrevVisRows = b.VisRows;
  b.PrevVisCols = b.VisCols;
}

void TTerminal::SetDisplaySize(int columns, int rows) {
  vcl::TRect w, c;
  vcl::GetWindowRect(Window, &w);
  vcl::GetClientRect(Window, &c);
  // Adds the frame (window size minus client size) so the client holds exactly columns × rows
  // cells. Example: 80 columns of 8 pixels need a 640-pixel client.
  vcl::SetWindowPos(Window, 0, 0, 0, columns * Buffer.CellWidth + (w.Width() - c.Width()),
                    rows * Buffer.CellHeight + (w.Height() - c.Height()),
                    vcl::SWP_NOMOVE | vcl::SWP_NOZORDER | vcl::SWP_NOACTIVATE);
  Buffer.RegionBottom = Buffer.PageHeight;
}

// ---- scroll bars and scroll-back ----------------------------------------------------------------

void TTerminal::SetupVertBar() {
  VBarActive = true;
  int maxPos = 0;
  // Outside scroll-back the range is the page rows not shown. Example: PageHeight 25, VisRows 20
  // gives 0..5; with every row visible the bar is marked inactive and the range is 0..0.
  if (!ScrollbackMode) {
    if (Buffer.PageHeight > Buffer.VisRows)
      maxPos = Buffer.PageHeight - Buffer.VisRows;
    else
      VBarActive = false;
  } else {
    // Every row from 0 to HighRow can be brought into view, and the position is ViewTop.
    maxPos = std::max(0, Buffer.HighRow - Buffer.VisRows + 1);
  }
  SetScrollRange(true, 0, maxPos, true);
  if (maxPos > 0) Buffer.UpdateScrollPos();
}

void TTerminal::SetupHorzBar() {
  int maxPos = 0;
  // Example: ColCount 132 and VisCols 80 give a range of 0..52; when every column is visible the
  // range is 0..0.
  HBarActive = Buffer.ColCount > Buffer.VisCols;
  if (HBarActive) maxPos = Buffer.ColCount - Buffer.VisCols;
  SetScrollRange(false, 0, maxPos, true);
  if (maxPos > 0) Buffer.UpdateScrollPos();
}

void TTerminal::SetupAutoBars() {
  const win::DWORD style = Style();
  // A bar without its auto style bit is only marked inactive; its range is left untouched.
  if (style & tws_AutoVScroll)
    SetupVertBar();
  else
    VBarActive = false;
  if (style & tws_AutoHScroll)
    SetupHorzBar();
  else
    HBarActive = false;
}

void TTerminal::VScroll(win::WORD request, win::WORD position) {
  TBuffer& b = Buffer;
  switch (request) {
    case win::SB_LINEUP:
      b.ScrollBy(0, -1);
      break;
    case win::SB_LINEDOWN:
      b.ScrollBy(0, 1);
      break;
    case win::SB_PAGEUP:
      b.ScrollBy(0, -b.PageHeight);
      break;
    case win::SB_PAGEDOWN:
      b.ScrollBy(0, b.PageHeight);
      break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK: {
      // Outside scroll-back the thumb position is counted from the top of the page, which sits
      // PageHeight-1 rows above HighRow. Example: HighRow 99, PageHeight 25, position 3 gives
      // target 78. In scroll-back the position is ViewTop itself.
      const int target = ScrollbackMode ? position : b.HighRow - b.PageHeight + 1 + position;
      if (target != b.ViewTop) b.ScrollBy(0, target - b.ViewTop);
      break;
    }
    case win::SB_TOP:
      b.ScrollHome(true);
      break;
    case win::SB_BOTTOM:
      b.ScrollEnd(true);
      break;
    default:
      break;
  }
}

void TTerminal::HScroll(win::WORD request, win::WORD position) {
  TBuffer& b = Buffer;
  switch (request) {
    case win::SB_LINELEFT:
      b.ScrollBy(-1, 0);
      break;
    case win::SB_LINERIGHT:
      b.ScrollBy(1, 0);
      break;
    case win::SB_PAGELEFT:  // a page of columns is what the window shows
      b.ScrollBy(-std::max<int>(1, b.VisCols), 0);
      break;
    case win::SB_PAGERIGHT:
      b.ScrollBy(std::max<int>(1, b.VisCols), 0);
      break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK:
      // The horizontal thumb position is ViewLeft directly; the move is passed to ScrollBy as a
      // difference.
      if (position != b.ViewLeft) b.ScrollBy(position - b.ViewLeft, 0);
      break;
    case win::SB_LEFT:
      b.ScrollHome(false);
      break;
    case win::SB_RIGHT:
      b.ScrollEnd(false);
      break;
    default:
      break;
  }
}

void TTerminal::ToggleScrollback() {
  TBuffer& b = Buffer;
  const win::DWORD style = Style();
  // On entry the cursor, view origin, whether the page fit, the client size and any existing
  // vertical bar range are saved. The size after the bars are rebuilt is recorded as the entered
  // size.
  if (!ScrollbackMode) {
    b.SavedCursor = {b.CursorCol, b.CursorRow};
    b.SavedViewLeft = b.ViewLeft;
    b.SavedViewTop = b.ViewTop;
    b.PageFits = PageFitsVertically() && PageFitsHorizontally();
    b.SavedClientWidth = b.ClientWidth;
    b.SavedClientHeight = b.ClientHeight;
    SavedVBarPresent = (style & win::WS_VSCROLL) != 0;
    if (SavedVBarPresent) vcl::GetScrollRange(Window, vcl::SB_VERT, &SavedVBarMin, &SavedVBarMax);
    ScrollbackMode = b.ScrollbackMode = true;
    SetupVertBar();
    if (style & tws_AutoHScroll) SetupHorzBar();
    b.EnteredClientWidth = b.ClientWidth;
    b.EnteredClientHeight = b.ClientHeight;
  } else {
    ScrollbackMode = b.ScrollbackMode = false;
    // A bar that existed before gets its saved range back; otherwise an auto bar is either
    // emptied, if the page fit, or rebuilt.
    if (SavedVBarPresent) {
      SetScrollRange(true, SavedVBarMin, SavedVBarMax, true);
      b.UpdateScrollPos();
    } else if (style & tws_AutoVScroll) {
      if (b.PageFits)
        SetScrollRange(true, 0, 0, true);
      else
        SetupVertBar();
    } else {
      VBarActive = false;
      SetScrollRange(true, 0, 0, true);
    }
    if (style & tws_AutoHScroll) SetupHorzBar();
    // The saved size is put back only if the window was not resized during scroll-back and
    // entering had changed it.
    if (b.ClientWidth == b.EnteredClientWidth && b.ClientHeight == b.EnteredClientHeight &&
        (b.ClientWidth != b.SavedClientWidth || b.ClientHeight != b.SavedClientHeight)) {
      vcl::TRect w, c;
      vcl::GetWindowRect(Window, &w);
      vcl::GetClientRect(Window, &c);
      vcl::SetWindowPos(Window, 0, 0, 0, b.SavedClientWidth + (w.Width() - c.Width()),
                        b.SavedClientHeight + (w.Height() - c.Height()),
                        vcl::SWP_NOMOVE | vcl::SWP_NOZORDER | vcl::SWP_NOACTIVATE);
    }
    // The saved cursor and view are clamped into the grid before use.
    b.CursorCol = std::min<std::uint16_t>(b.SavedCursor.Col, b.ColCount - 1);
    b.CursorRow = std::min<std::uint16_t>(b.SavedCursor.Row, b.RowCount - 1);
    b.ViewLeft = std::clamp<int>(b.SavedViewLeft, 0, b.ColCount - 1);
    b.ViewTop = std::clamp<int>(b.SavedViewTop, 0, b.RowCount - 1);
    Invalidate(nullptr, true);
    // InputPending is cleared, and TRG_AVAIL is posted to the window with wParam 8192.
    if (InputPending) {
      InputPending = false;
      win::PostMessage(Window, TRG_AVAIL, 8192, 0);
    }
  }
  // A status is posted both on entering and on leaving.
  b.PostStatus();
}

// Keys arrive as virtual-key codes. The result is true when the key was used to move the view, and
// false to let other handling take it.
bool TTerminal::KeyDownInScrollback(win::WORD key) {
  TBuffer& b = Buffer;
  switch (key) {
    case 0x21:  // Page Up
      b.ScrollBy(0, -b.VisRows);
      return true;
    case 0x22:  // Page Down
      b.ScrollBy(0, b.VisRows);
      return true;
    case 0x26:  // Up
      b.ScrollBy(0, -1);
      return true;
    case 0x28:  // Down
      b.ScrollBy(0, 1);
      return true;
    case 0x25:  // Left
      b.ScrollBy(-1, 0);
      return true;
    case 0x27:  // Right
      b.ScrollBy(1, 0);
      return true;
    case 0x24:  // Home
      b.ScrollBy(-b.ColCount, 0);
      return true;
    case 0x23: {  // End: to the end of the cursor row's text
      // Trailing spaces of the cursor row are skipped. Example: row "ab  " with ColCount 4 gives
      // len 2, so with CursorCol 0 the view scrolls 2 columns right.
      const std::uint8_t* row = b.Chars.data() + static_cast<std::size_t>(b.CursorRow) * b.ColCount;
      int len = b.ColCount;
      while (len > 0 && row[len - 1] == 0x20) --len;
      b.ScrollBy(len - b.CursorCol, 0);
      return true;
    }
    default:
      return false;
  }
}

// ---- painting -----------------------------------------------------------------------------------

void TTerminal::PaintRun(vcl::TCanvas& canvas, int screenCol, int screenRow, const std::uint8_t* chars,
                         int count, std::uint8_t fg, std::uint8_t bg) {
  // Each colour nibble indexes the 16-entry palette. The text is drawn opaque over count cells,
  // one character per CellWidth.
  const int x = screenCol * Buffer.CellWidth, y = screenRow * Buffer.CellHeight;
  canvas.Brush().Color = static_cast<vcl::TColor>(Buffer.Palette[bg & 0x0F]);
  canvas.Font().SetColor(static_cast<vcl::TColor>(Buffer.Palette[fg & 0x0F]));
  const vcl::TRect cell = vcl::Rect(x, y, x + count * Buffer.CellWidth, y + Buffer.CellHeight);
  canvas.TextOutFixed(x, y, cell, true, std::string_view(reinterpret_cast<const char*>(chars), count),
                      Buffer.CellWidth);
}

void TTerminal::Paint() {
  vcl::PAINTSTRUCT ps;
  vcl::TCanvas* canvas = vcl::BeginPaint(Window, &ps);
  // With no canvas the method returns without calling EndPaint.
  if (canvas == nullptr) return;
  TBuffer& b = Buffer;
  const vcl::TRect& r = ps.rcPaint;
  // The update rectangle becomes an inclusive cell range, with lastCol capped at VisCols. Screen
  // rows map to grid rows by adding ViewTop, and painting stops at RowCount.
  if (b.CellWidth != 0 && b.CellHeight != 0 && r.Top < r.Bottom && r.Left < r.Right) {
    const int firstCol = r.Left / b.CellWidth;
    const int lastCol = std::min<int>(r.Right / b.CellWidth, b.VisCols);
    const int firstRow = r.Top / b.CellHeight;
    const int lastRow = r.Bottom / b.CellHeight;
    vcl::TFont font;
    // The font is re-applied from FontHandle on every paint.
    vcl::FontOfHandle(FontHandle, &font);
    canvas->Font().Assign(font);
    canvas->Brush().Style = vcl::bsSolid;
    const bool marks = b.Marking || b.Marked;
    for (int row = firstRow; row <= lastRow; ++row) {
      const int gridRow = b.ViewTop + row;
      if (gridRow >= b.RowCount) break;
      const int start = firstCol + b.ViewLeft;
      const int end = std::min<int>(start + (lastCol - firstCol + 1), b.ColCount);
      const std::size_t base = static_cast<std::size_t>(gridRow) * b.ColCount;
      // Runs of equal colour, the marked cells forming runs of their own.
      for (int col = start; col < end;) {
        const std::uint8_t colour = b.Colors[base + col];
        const bool marked = marks && b.CellMarked(col, gridRow);
        int stop = col + 1;
        while (stop < end && b.Colors[base + stop] == colour &&
               (marks ? b.CellMarked(stop, gridRow) : false) == marked)
          ++stop;
        // The low nibble of a colour byte is the foreground and the high nibble the background.
        // Example: 0x1E draws colour 14 on colour 1; marked cells use the mark colours instead.
        const std::uint8_t fg = marked ? b.MarkFgColor : colour & 0x0F;
        const std::uint8_t bg = marked ? b.MarkBgColor : colour >> 4;
        PaintRun(*canvas, col - b.ViewLeft, row, b.Chars.data() + base + col, stop - col, fg, bg);
        col = stop;
      }
    }
  }
  // The caret is repositioned after drawing, only while the window has focus.
  if (Focused) b.UpdateCaret();
  vcl::EndPaint(Window, &ps);
}

void TTerminal::EraseBackground() {
  if (vcl::TCanvas* canvas = vcl::GetWindowCanvas(Window)) {
    // The fill covers the buffer's client size, which Resized may have pinned to the page, in the
    // palette colour of BgColor's low nibble.
    canvas->Brush().Color = static_cast<vcl::TColor>(Buffer.Palette[Buffer.BgColor & 0x0F]);
    canvas->Brush().Style = vcl::bsSolid;
    canvas->FillRect(vcl::Rect(0, 0, Buffer.ClientWidth, Buffer.ClientHeight));
  }
}

// ---- marking, blinking, copying -------------------------------------------------------------------

void TTerminal::ButtonDown(bool shift, int x, int y) {
  TBuffer& b = Buffer;
  // Shift extends the current mark from its existing anchor; otherwise the mark restarts at the
  // clamped cell under the pointer.
  if (shift) {
    b.Marking = true;
    b.Marked = false;
    b.MouseMark(x, y);
  } else {
    b.ClearMark();
    b.Marking = true;
    b.MarkAnchor = b.MarkStart = b.MarkEnd = b.ClampCell(b.ColFromX(x), b.RowFromY(y));
    if (!PersistentMark) b.MouseMark(x, y);
  }
  b.MarkTimer = win::SetTimer(Window, kMarkTimer, 50);
  // The mouse is captured only if the timer was created.
  if (b.MarkTimer != 0) vcl::SetCapture(Window);
}

void TTerminal::MouseMoved(int x, int y) {
  TBuffer& b = Buffer;
  if (!b.Marking) return;
  // Below the client area the mark is not moved here; MarkTimerTick scrolls and extends it while
  // MarkAutoScroll is set.
  if (y > b.ClientHeight) {
    b.MarkAutoScroll = true;
  } else {
    b.MarkAutoScroll = false;
    b.MouseMark(x, y);
  }
}

void TTerminal::MarkTimerTick() {
  TBuffer& b = Buffer;
  if (!b.MarkAutoScroll) return;
  vcl::TPoint p;
  // Reads the pointer position at the moment of the tick, in client coordinates.
  vcl::GetCursorPos(&p);
  vcl::ScreenToClient(Window, &p);
  if (p.Y < 0) {
    // Scrolls 3 lines when the pointer is more than 20 pixels outside, else 1, then clamps y to
    // the edge so the mark reaches the edge row.
    b.ScrollBy(0, p.Y < -20 ? -3 : -1);
    p.Y = 0;
  } else if (p.Y > b.ClientHeight) {
    b.ScrollBy(0, p.Y - b.ClientHeight > 20 ? 3 : 1);
    p.Y = b.ClientHeight;
  } else {
    return;
  }
  b.MouseMark(p.X, p.Y);
}

void TTerminal::ButtonUp() {
  TBuffer& b = Buffer;
  if (!b.Marking) return;  // cancelled while the button was held: nothing was marked
  vcl::ReleaseCapture();
  if (b.MarkTimer != 0) win::KillTimer(Window, kMarkTimer);
  b.MarkTimer = 0;
  b.MarkAutoScroll = false;
  b.Marking = false;
  // The finished mark stays Marked for CopyMark and for painting.
  b.Marked = true;
}

void TTerminal::CancelMark() {
  TBuffer& b = Buffer;
  if (!b.Marking) return;
  // Capture is released only if this window holds it.
  if (vcl::GetCapture() == Window) vcl::ReleaseCapture();
  if (b.MarkTimer != 0) win::KillTimer(Window, kMarkTimer);
  b.ClearMark();
  Invalidate(nullptr, false);
}

void TTerminal::BlinkTick() {
  // The buffer returns the pixel area that the blink changed; only that area is repainted.
  const TPixelRect r = Buffer.BlinkTick();
  if (!r.Empty()) Invalidate(&r, false);
}

void TTerminal::CopyMark() {
  // Only a completed mark, not one still being dragged, is copied.
  if (!Buffer.Marked) return;
  const std::string text = Buffer.MarkedText();
  // A moveable, zero-filled block of text.size() bytes; failing that, TRM_ERROR is sent with code
  // -8 and lParam 1.
  const win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, text.size());
  if (block == 0) {
    ReportError(static_cast<std::uint16_t>(-8), 1);
    return;
  }
  std::memcpy(win::GlobalLock(block), text.data(), text.size());
  win::GlobalUnlock(block);
  if (!vcl::OpenClipboard(Window)) {
    win::GlobalFree(block);
    return;
  }
  vcl::EmptyClipboard();
  // On success the clipboard owns the block, so it is freed here only when SetClipboardData fails.
  if (vcl::SetClipboardData(vcl::CF_TEXT, block) == 0) win::GlobalFree(block);
  vcl::CloseClipboard();
}
