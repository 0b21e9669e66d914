// TBuffer: the screen buffer of the classic terminal. A grid of character cells larger than the
// window, the cursor, the view (the part the window shows), colours, the mark, and the
// bookkeeping that tells the window what to repaint and how far to scroll; plus the capture file.
//
// No windows here: the buffer reaches its window only through TBufferScreen, so it is tested
// alone. Main thread only. Invariants after every operation: 0 <= CursorCol < ColCount,
// 0 <= CursorRow < RowCount, 0 <= ViewTop < RowCount, 0 <= ViewLeft < ColCount, and Colors equals BlinkColors
// on every cell whose Attrs bit 0 is clear.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "classicterm/capture_file.h"

// Client pixels, right and bottom exclusive; empty when Top >= Bottom or Left >= Right.
struct TPixelRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool Empty() const { return Top >= Bottom || Left >= Right; }
  bool operator==(const TPixelRect&) const = default;
};

// What the buffer asks of its window.
class TBufferScreen {
 public:
  virtual ~TBufferScreen() = default;
  // nullptr: the whole client.
  virtual void Invalidate(const TPixelRect* rect, bool erase) = 0;
  // Moves the window content inside rect by (dx, dy); the window invalidates what it uncovered.
  virtual void ScrollContent(int dx, int dy, const TPixelRect& rect) = 0;
  // Paints what is invalid now.
  virtual void RepaintNow() = 0;
  // TRM_STATUS, posted.
  virtual void PostStatus(std::uint32_t wParam, std::int32_t lParam) = 0;
  virtual void MoveCaret(int x, int y) = 0;
  virtual void SetScrollRange(bool vertical, int minPos, int maxPos, bool redraw) = 0;
  virtual void SetScrollPos(bool vertical, int pos, bool redraw) = 0;
  // TRM_ERROR, sent: a capture write error (lParam 0) or no memory for a copy (lParam 1).
  virtual void ReportError(std::uint16_t code, std::int32_t lParam) = 0;
};

struct TCellPos {
  std::uint16_t Col = 0;
  std::uint16_t Row = 0;
  bool operator==(const TCellPos&) const = default;
};

inline constexpr std::int32_t kBufferBadArgument = -1002;
inline constexpr std::uint16_t kMaxColumns = 133;
inline constexpr std::uint32_t kCaptureBufferSize = 8192;

// The RGB values (0x00BBGGRR) of the 16 palette entries.
using TTermPalette = std::array<std::uint32_t, 16>;
TTermPalette DefaultTermPalette();

class TBuffer {
 public:
  // 200 x 80 cells, page 25; raises rtl::Exception "Buffer allocation failed" for sizes SetSize
  // refuses.
  TBuffer(TBufferScreen* screen, std::uint16_t rows, std::uint16_t columns);
  ~TBuffer();
  TBuffer(const TBuffer&) = default;  // the window's save and restore copy the whole state
  TBuffer& operator=(const TBuffer&) = default;

  // 0, or -1002 (nothing changed) for 0 or more than 133 columns, 0 rows, a page of 0 or taller than
  // the rows, or more than 65535 cells. The grid is cleared and the mark dropped.
  std::int32_t SetSize(std::uint16_t rows, std::uint16_t columns, std::uint16_t pageHeight);
  void SetColors(std::uint8_t fg, std::uint8_t bg);
  void SetMarkColors(std::uint8_t fg, std::uint8_t bg);

  // One received or echoed byte (0x00 is dropped, everything else written and captured).
  void ProcessChar(std::uint8_t b);
  void PutChar(std::uint8_t b);
  // Everything blank in the default colours, cursor and view home; the window repainted whole.
  void ClearAll();
  void ClearPage();

  // ---- the bridge to the window ------------------------------------------------------------------
  void MarkDirty(int col, int row);
  // ShowPending, then the status notice.
  void UpdateScreen();
  // What the bytes since the last update changed, on the screen: dirty cells, scrolls, the caret.
  void ShowPending();
  void PostStatus();
  // Moves the caret to the cursor now. The byte handling only notes that the caret is due: it
  // moves once per batch (UpdateScreen) rather than once per byte.
  void UpdateCaret();
  void MoveCaretIfDue();
  void SetCellSize(std::uint16_t height, std::uint16_t width);
  void SetClientSize(std::uint16_t width, std::uint16_t height);
  void UpdateScrollPos();
  void ScrollBy(int columns, int rows);
  void ScrollHome(bool vertical);
  void ScrollEnd(bool vertical);

  // ---- marking -----------------------------------------------------------------------------------
  int ColFromX(int x) const;
  int RowFromY(int y) const;
  // A cell kept inside the grid: the row at most RowCount - 1, the column at most ColCount (the end
  // of a mark is exclusive).
  TCellPos ClampCell(int col, int row) const;
  void ExtendMark(TCellPos cell);
  void MouseMark(int x, int y);
  void ClearMark();
  // The marked text: each row's cells, CR LF after each row, and a NUL at the end; empty without a
  // finished mark.
  std::string MarkedText() const;
  bool CellMarked(int col, int row) const;

  // ---- blinking ----------------------------------------------------------------------------------
  // One blink step over the visible rows; the rectangle of the cells that blink (empty: none).
  TPixelRect BlinkTick();

  // ---- capture -----------------------------------------------------------------------------------
  // On: opens the file (empty name: "CAPTURE.CAP"); 0 or a negated I/O code. Off (or on while
  // capturing, which reopens in the new mode): the waiting bytes written, the file closed.
  std::int32_t SetCaptureState(bool on, bool append, const std::string& name);
  bool Capturing() const { return capture_.IsOpen(); }

  // ---- state (the window reads and sets these directly) ------------------------------------------
  std::uint16_t RowCount = 0;
  std::uint16_t ColCount = 0;
  std::uint16_t PageHeight = 25;
  std::vector<std::uint8_t> Chars;
  std::vector<std::uint8_t> Colors;
  std::vector<std::uint8_t> BlinkColors;
  std::vector<std::uint8_t> Attrs;
  std::array<std::uint8_t, 25> TabStops{};
  std::array<std::uint8_t, 12> VTabStops{};
  std::uint16_t CursorCol = 0;
  std::uint16_t CursorRow = 0;
  std::uint16_t HighRow = 0;
  std::int32_t ViewLeft = 0;
  std::int32_t ViewTop = 0;
  std::uint16_t RegionTop = 1;
  std::uint16_t RegionBottom = 25;
  bool InRegion = true;
  std::uint8_t FgColor = 7;
  std::uint8_t BgColor = 0;
  std::uint8_t DefFgColor = 7;
  std::uint8_t DefBgColor = 0;
  std::uint8_t MarkFgColor = 0;
  std::uint8_t MarkBgColor = 7;
  TTermPalette Palette = DefaultTermPalette();
  std::uint8_t CurAttr = 0;
  bool BlinkPhase = false;
  std::uint16_t CellWidth = 0;
  std::uint16_t CellHeight = 0;
  std::uint16_t ClientWidth = 0;
  std::uint16_t ClientHeight = 0;
  std::uint16_t VisRows = 0;
  std::uint16_t VisCols = 0;
  std::uint16_t PrevVisRows = 0;
  std::uint16_t PrevVisCols = 0;
  TPixelRect DirtyRect;
  std::int32_t PendingScrollY = 0;
  std::int32_t PendingScrollX = 0;
  bool CaretOn = false;
  bool ScrollbackMode = false;
  void* Dispatcher = nullptr;  // only an emulator's replies would use it
  // Scroll-back viewing: cursor, view and client when it began.
  TCellPos SavedCursor;
  std::int32_t SavedViewLeft = 0;
  std::int32_t SavedViewTop = 0;
  std::uint16_t SavedClientWidth = 0;
  std::uint16_t SavedClientHeight = 0;
  std::uint16_t EnteredClientWidth = 0;
  std::uint16_t EnteredClientHeight = 0;
  bool PageFits = false;
  // The mark: from MarkStart inclusive to MarkEnd exclusive, in reading order.
  bool Marking = false;
  bool Marked = false;
  bool MarkAutoScroll = false;
  TCellPos MarkAnchor;
  TCellPos MarkStart;
  TCellPos MarkEnd;
  std::uintptr_t MarkTimer = 0;

  TBufferScreen* Screen = nullptr;
  // The capture's name (what the window reopens after a re-creation).
  std::string CaptureName;
  // True in a saved state whose capture was closed for the save: the restore reopens it.
  bool CaptureWasOpen = false;

  // Closes the capture for a save (bytes written), keeping CaptureWasOpen set.
  void SuspendCapture();

 private:
  std::size_t Index(int row, int col) const { return static_cast<std::size_t>(row) * ColCount + col; }
  std::uint8_t Colour() const { return static_cast<std::uint8_t>(BgColor * 16 + (FgColor & 0x0F)); }
  void WriteChar(std::uint8_t b);
  void NewLine();
  void AdvanceLine();
  // The view's lowest top row: the one that shows HighRow in the last visible row.
  int LastViewTop() const;
  // The view's furthest first column: the one that shows the last column at the right edge.
  int LastViewLeft() const;
  void ScrollGridUp();
  void BlankRow(int row, std::uint8_t colour, std::uint8_t attr, bool chars);
  void CaptureByte(std::uint8_t b);
  // Writes the waiting bytes; on failure closes, reports and returns false.
  bool FlushCapture();

  bool caretDue_ = false;
  TCaptureFile capture_;
  std::vector<std::uint8_t> captureBuf_;
};
