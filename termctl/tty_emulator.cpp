// The plain-text emulator: received bytes into the buffer, and painting rows as runs of cells with
// equal attribute and colours, one text call per run.
#include "termctl/tty_emulator.h"

#include <algorithm>

#include "platform/win/sound.h"
#include "termctl/screen_buffer.h"

// The emulator owns its buffer, and the buffer's cursor-move hook is routed to the host's event.
TAdTTYEmulator::TAdTTYEmulator(vcl::TComponent* owner)
    : TAdTerminalEmulator(owner), ownBuffer_(std::make_unique<TAdTerminalBuffer>(false)) {
  buffer_ = ownBuffer_.get();
  buffer_->CursorMovedHook = TAdCursorMovedHook::Of<&TAdTTYEmulator::RelayCursorMoved>(this);
}

TAdTTYEmulator::~TAdTTYEmulator() {
  // The base unlinks first, while the buffer still exists.
  if (!BuiltIn) SetTerminal(nullptr);
}

bool TAdTTYEmulator::NeedsRepaint() {
  // Short-circuited: the cursor-moved flag is taken only when nothing else already calls for a
  // repaint.
  return buffer_->HasChangedRects() || repaintAll_ || buffer_->TakeCursorMoved();
}

void TAdTTYEmulator::EraseDisplay() { buffer_->EraseScreen(); }
void TAdTTYEmulator::ResetDisplay() { buffer_->ClearBuffer(); }

void TAdTTYEmulator::HandleKeyPress(char& ch) {
  // Backspace is sent as DEL (0x7F).
  if (ch == '\b') ch = char(0x7F);
  SendCharToPort(std::uint8_t(ch), true);
}

void TAdTTYEmulator::RelayCursorMoved(vcl::TObject* sender, std::int32_t row, std::int32_t col) {
  if (Terminal() == nullptr) return;
  const auto event = Terminal()->CursorMovedEvent();
  if (event) event(sender, row, col);
}

void TAdTTYEmulator::ProcessIncoming(const std::uint8_t* bytes, int count) {
  TAdTerminalBuffer& b = *buffer_;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t c = bytes[i];
    // Bytes from 0x20 up, high bytes included, are stored; control bytes other than BEL, BS, TAB,
    // LF and CR are dropped.
    if (c >= 0x20) {
      b.PutCharAtCursor(c);
      continue;
    }
    switch (c) {
      case 0x07:
        win::MessageBeep(win::MB_ICONASTERISK);
        break;
      case 0x08:
        b.CursorLeft();
        break;
      case 0x09:
        b.CursorToNextTab();
        break;
      case 0x0A:
        b.LineFeed();
        break;
      case 0x0D:
        b.CursorToLineStart();
        break;
      default:
        break;
    }
  }
}

void TAdTTYEmulator::SyncColors() {
  TAdTerminalHost* host = Terminal();
  const std::int32_t paper = host->TerminalColor();
  const std::int32_t ink = host->TerminalFontColor();
  // Only a change in the host's colours resets the buffer's defaults and forces a full repaint.
  if (paper == buffer_->BackColor() && ink == buffer_->ForeColor()) return;
  buffer_->ReplaceDefaultBackColor(paper);
  buffer_->ReplaceDefaultForeColor(ink);
  buffer_->SetBackColor(paper);
  buffer_->SetForeColor(ink);
  repaintAll_ = true;
}

void TAdTTYEmulator::PaintChanges() {
  TAdTerminalHost* host = Terminal();
  if (host == nullptr) return;
  SyncColors();
  TAdChangedRect r;
  if (repaintAll_) {
    repaintAll_ = false;
    // Every visible row, so a view scrolled into the history takes the new colours too.
    const int first = std::max(buffer_->OldestRow(), host->FirstVisibleRow());
    const int last = std::min(buffer_->RowCount(), host->FirstVisibleRow() + host->VisibleRows() - 1);
    for (int row = first; row <= last; ++row) PaintRowSpan(row, 1, buffer_->ColCount());
    while (buffer_->PopChangedRect(r)) {
    }
    return;
  }
  while (buffer_->PopChangedRect(r))
    for (int row = r.Top; row <= r.Bottom; ++row) PaintRowSpan(row, r.Left, r.Right);
}

void TAdTTYEmulator::PaintArea() {
  TAdTerminalHost* host = Terminal();
  if (host == nullptr) return;
  SyncColors();
  const int w = host->CharWidth(), h = host->CharHeight();
  if (w <= 0 || h <= 0) return;
  const TAdPaintRect clip = host->PaintSurface().ClipBox();
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
  // Pixels become cells: a clip 805 pixels wide with w=8 and first column 1 spans columns 1 to
  // 101, which PaintRowSpan trims.
  const int firstCol = clip.Left / w + host->FirstVisibleColumn();
  const int lastCol = (clip.Right - 1) / w + host->FirstVisibleColumn();
  const int firstRow = clip.Top / h + host->FirstVisibleRow();
  const int lastRow = (clip.Bottom - 1) / h + host->FirstVisibleRow();
  for (int row = firstRow; row <= lastRow; ++row) PaintRowSpan(row, firstCol, lastCol);
}

void TAdTTYEmulator::PaintRowSpan(int row, int firstCol, int lastCol) {
  TAdTerminalHost* host = Terminal();
  const int fvr = host->FirstVisibleRow(), fvc = host->FirstVisibleColumn();
  const int visRows = host->VisibleRows(), visCols = host->VisibleColumns();
  // Rows outside the view are skipped.
  if (row < fvr || row > fvr + visRows - 1) return;
  if (lastCol < fvc || firstCol >= fvc + visCols) return;
  // Clipped to the visible cells and to the buffer, before any plane is read.
  firstCol = std::max({firstCol, fvc, 1});
  lastCol = std::min({lastCol, fvc + visCols - 1, buffer_->ColCount()});
  const std::uint8_t* attrs = buffer_->RowAttrs(row);
  const std::int32_t* fore = buffer_->RowForeColors(row);
  const std::int32_t* back = buffer_->RowBackColors(row);
  if (attrs == nullptr || fore == nullptr || back == nullptr || lastCol < firstCol) return;
  // Adjacent cells with equal attribute and colours join one run, so each run costs one text call.
  runs_.clear();
  for (int col = firstCol; col <= lastCol; ++col) {
    const int i = col - 1;
    if (!runs_.empty()) {
      Run& run = runs_.back();
      if (attrs[i] == run.attr && fore[i] == run.fore && back[i] == run.back) {
        run.last = col;
        continue;
      }
    }
    runs_.push_back(Run{col, col, fore[i], back[i], attrs[i]});
  }
  DrawRuns(row);
}

namespace {
// Adds 128 to each of the three low colour bytes, capped at 255, and keeps the top byte: 0x000080
// becomes 0x8080FF.
std::int32_t Brighten(std::int32_t color) {
  const auto up = [](int v) { return std::min(v + 128, 255); };
  return up(color & 0xFF) | (up((color >> 8) & 0xFF) << 8) | (up((color >> 16) & 0xFF) << 16) |
         (color & ~0xFFFFFF);
}
}  // namespace

void TAdTTYEmulator::DrawRuns(int row) {
  TAdTerminalHost* host = Terminal();
  TAdPaintSurface& surface = host->PaintSurface();
  const int w = host->CharWidth(), h = host->CharHeight();
  const int fvc = host->FirstVisibleColumn();
  const int top = (row - host->FirstVisibleRow()) * h;
  const int bottom = top + h;
  const std::uint8_t* chars = buffer_->RowChars(row);
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
    const std::uint8_t a = it->attr;
    // Reverse and selected cancel each other out when both are set.
    const bool swapped = ((a & kAttrReverse) != 0) != ((a & kAttrSelected) != 0);
    std::int32_t text = swapped ? it->back : it->fore;
    std::int32_t paper = swapped ? it->fore : it->back;
    // Invisible text is drawn in the paper colour; bold brightens the cell's foreground colour,
    // whichever role it takes after a swap.
    if (a & kAttrInvisible)
      text = paper;
    else if (a & kAttrBold)
      (swapped ? paper : text) = Brighten(swapped ? paper : text);
    const int n = it->last - it->first + 1;
    const int left = (it->first - fvc) * w;
    const int right = left + n * w;
    // Columns are 1-based, so the run's characters start at first-1; advance w keeps each glyph in
    // its own cell.
    surface.TextOutOpaque(left, top, TAdPaintRect{left, top, right, bottom}, chars + (it->first - 1), n, w,
                          text, paper);
    // The underline runs 2 pixels above the cell's bottom, and the strike-through runs at its
    // middle.
    if (a & kAttrUnderline) surface.Line(left, bottom - 2, right, bottom - 2, text);
    if (a & kAttrStrike) {
      const int m = top + (bottom - top) / 2;
      surface.Line(left, m, right, m, text);
    }
  }
}
