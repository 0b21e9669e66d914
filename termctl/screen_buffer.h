// The terminal control's screen buffer: the screen and its scroll-back as five cell planes, the
// cursor, margins, tab stops, modes and the changed area that drives painting. It draws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/core/component.h"
#include "platform/vcl/core/method.h"
#include "termctl/cell_plane.h"

// A changed area, 1-based absolute rows (scroll-back rows <= 0) and columns, inclusive.
struct TAdChangedRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const TAdChangedRect&) const = default;
};

class TAdTerminalBuffer;
using TAdCursorMovedHook = vcl::TMethod<void(vcl::TObject* Sender, std::int32_t Row, std::int32_t Col)>;
using TAdScrollRowsHook =
    vcl::TMethod<void(vcl::TObject* Sender, std::int32_t Count, std::int32_t Top, std::int32_t Bottom)>;

// Numbering. Rows are counted from the screen: 1..Rows() is the screen, 0, -1, ... down to
// 1 - (SVRowCount() - Rows()) the scroll-back (0 the newest). Columns run 1..ColCount(). The row
// accessors and changed rectangles always use this absolute numbering; the cursor operations use
// it while AbsoluteAddressing is on, else they count from the margins.
//
// Misuse (a count below 2) raises rtl::Exception with the operation's fixed text, and a size whose
// planes cannot be allocated raises std::bad_alloc; either way the buffer is then unchanged. A
// change of the rows keeps a scrolling region only while it still lies on the screen. Main thread
// only.
class TAdTerminalBuffer : public vcl::TObject {
 public:
  explicit TAdTerminalBuffer(bool wideChars);
  ~TAdTerminalBuffer() override;
  TAdTerminalBuffer(const TAdTerminalBuffer&) = delete;
  TAdTerminalBuffer& operator=(const TAdTerminalBuffer&) = delete;

  // ---- Modes, read and written by the owner ----
  bool AbsoluteAddressing = true;
  bool AutoWrap = true;
  bool DeferredWrap = true;
  bool InsertMode = false;
  bool NewLineMode = false;
  bool ScrollRegionOn() const { return scrollRegionOn_; }
  bool WideChars() const { return wide_; }

  TAdCursorMovedHook CursorMovedHook;
  TAdScrollRowsHook ScrollRowsHook;  // after every ScrollRows, with absolute rows

  // ---- Sizes ----
  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  int SVRowCount() const { return svRows_; }  // every row kept, screen included
  // Cells kept from the left, new cells blank; the screen is recorded and the cursor homed.
  void tbSetColCount(int n);
  // Above SVRowCount(): ignored. No rectangle is recorded.
  void tbSetRowCount(int n);
  // Rows kept from the bottom; the cursor keeps its place counted from the bottom.
  void tbSetSVRowCount(int n);

  // ---- What the text emulator uses ----
  void PutCharAtCursor(std::uint16_t ch);
  void CursorLeft();
  void CursorToNextTab();
  void LineFeed();
  void CursorToLineStart();
  // The screen's rows move into the scroll-back (the oldest are lost); the cursor stays.
  void EraseScreen();
  // Every cell blanked, scroll-back included; the cursor goes home.
  void ClearBuffer();

  bool HasChangedRects() const { return changed_; }
  // The bounding box of everything recorded since the last call; false when nothing was.
  bool PopChangedRect(TAdChangedRect& rect);
  // Reads and clears the cursor-moved flag.
  bool TakeCursorMoved();

  // The first item of an absolute row in each plane; nullptr for a row that does not exist.
  // The characters are 2-byte items with WideChars.
  std::uint8_t* RowChars(int row);
  std::uint8_t* RowCharSets(int row);
  std::uint8_t* RowAttrs(int row);
  std::int32_t* RowForeColors(int row);
  std::int32_t* RowBackColors(int row);
  // The first and last absolute rows that exist.
  int OldestRow() const { return rows_ - svRows_ + 1; }

  // ---- Colours (0x00BBGGRR) ----
  std::int32_t ForeColor() const { return curFore_; }
  std::int32_t BackColor() const { return curBack_; }
  std::int32_t DefaultForeColor() const { return defFore_; }
  std::int32_t DefaultBackColor() const { return defBack_; }
  // The current colour and the plane's fill value.
  void SetForeColor(std::int32_t color);
  void SetBackColor(std::int32_t color);
  // Every cell holding the default colour takes the new one, which becomes the default.
  void ReplaceDefaultForeColor(std::int32_t color);
  void ReplaceDefaultBackColor(std::int32_t color);

  // ---- Cursor and margins ----
  int GetCursorCol() const;
  int GetCursorRow() const;
  void SetCursorCol(int col);
  void SetCursorRow(int row);
  void SetCursorPosition(int row, int col);
  int GetLeftMargin() const { return leftMargin_ + 1; }                  // absolute
  int GetTopMargin() const { return topMargin_ + rows_ - svRows_ + 1; }  // absolute
  bool WrapPending() const { return wrapPending_; }
  void MoveCursorRight(bool wrap, bool scroll);
  void MoveCursorLeft(bool wrap, bool scroll);
  void MoveCursorDown(bool scroll);
  void MoveCursorUp(bool scroll);

  // ---- Tab stops ----
  void SetHorzTabStop();
  void ClearHorzTabStop();
  void ClearAllHorzTabStops();
  void ClearAllVertTabStops();
  void SetVertTabStop();
  void CursorToNextVertTab();

  // ---- The rest of an escape-sequence emulator's set ----
  void SetUseScrollRegion(bool on);
  // Absolute rows; either order.
  void SetScrollRegion(int top, int bottom);
  // Inside numbering (0-based rows of the planes).
  void ScrollRows(int count, int firstRow, int lastRow);
  void InsertChars(int n);
  void DeleteChars(int n);
  void InsertLines(int n);
  void DeleteLines(int n);
  void EraseChars(int n);
  void EraseToLineStart();
  void EraseToLineEnd();
  void EraseLine();
  void EraseToScreenStart();
  void EraseToScreenEnd();
  void Reset();
  void SetCharAttrs(std::uint8_t attrs);
  std::uint8_t GetCharAttrs() const { return curAttr_; }
  void SetCharSet(std::uint8_t charSet);
  void SetBlankChar(std::uint8_t ch);

 private:
  enum Plane { kChars, kCharSets, kAttrs, kFore, kBack, kPlanes };
  using Planes = std::array<std::unique_ptr<TadTerminalArray>, kPlanes>;
  TadTerminalArray& P(Plane p) { return *planes_[p]; }
  // Copies of the planes at a new size; the planes in use stay as they are until these replace them.
  Planes ResizedPlanes(int rows, int cols) const;
  // After a change of the rows: a region no longer on the screen is forgotten (the whole screen).
  void KeepScrollRegionOnScreen(int shift);
  int InsideRow(int absRow) const { return absRow + svRows_ - rows_ - 1; }
  int AbsRow(int insideRow) const { return insideRow + rows_ - svRows_ + 1; }
  int RightMargin() const { return leftMargin_ + marginWidth_ - 1; }
  int BottomMargin() const { return topMargin_ + marginHeight_ - 1; }
  int ScreenTop() const { return svRows_ - rows_; }

  // Inside numbering: rows and 0-based columns, inclusive.
  void Record(int firstRow, int firstCol, int lastCol, int lastRow);
  void ClampChanged();
  void RecordScreen() { Record(ScreenTop(), 0, cols_ - 1, svRows_ - 1); }
  void CursorMoved();  // sets the flag and calls the hook
  void NotifyCursor();
  // Scrolls the margin area up by one line: from the top margin with a region, else from the
  // planes' first row, so the screen's top row enters the scroll-back.
  void ScrollUpOneLine();
  void ClearCells(int row, int firstCol, int lastCol);
  void SetDefaultTabs();
  void ResizeTabs();

  bool wide_;
  Planes planes_;
  int cols_ = 0;
  int rows_ = 0;
  int svRows_ = 0;
  int cursorRow_ = 0;
  int cursorCol_ = 0;
  bool cursorMoved_ = true;
  bool wrapPending_ = false;
  std::uint8_t curAttr_ = 0;
  std::uint8_t curCharSet_ = 0;
  std::int32_t curFore_ = 0xC0C0C0;
  std::int32_t curBack_ = 0;
  std::uint8_t defAttr_ = 0;
  std::uint8_t defCharSet_ = 0;
  std::int32_t defFore_ = 0xC0C0C0;
  std::int32_t defBack_ = 0;
  std::uint8_t blank_ = 0x20;
  std::uint16_t wideBlank_ = 0x0020;
  int leftMargin_ = 0;
  int topMargin_ = 0;
  int marginWidth_ = 0;
  int marginHeight_ = 0;
  int regionTop_ = 0;
  int regionBottom_ = 0;
  bool scrollRegionOn_ = false;
  std::vector<bool> horzTabs_;
  std::vector<bool> vertTabs_;
  bool changed_ = false;
  TAdChangedRect changedRect_;
};
