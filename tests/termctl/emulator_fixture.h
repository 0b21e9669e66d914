// A terminal control stand-in for the emulators: the host values as plain fields and a paint
// surface that records every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "termctl/screen_buffer.h"
#include "termctl/tty_emulator.h"

// Records every text and line call in order, so that a test can check what an emulator painted;
// clip is what ClipBox reports, empty until a test sets it.
struct RecordingSurface : TAdPaintSurface {
  struct Text {
    int x, y;
    TAdPaintRect rect;
    std::string chars;
    int advance;
    std::int32_t text, paper;
  };
  struct LineCall {
    int x0, y0, x1, y1;
    std::int32_t color;
  };
  TAdPaintRect clip{0, 0, 0, 0};
  std::vector<Text> texts;
  std::vector<LineCall> lines;

  TAdPaintRect ClipBox() const override { return clip; }
  // Copies the n characters into a string, so the record holds its own copy of the painted text.
  void TextOutOpaque(int x, int y, const TAdPaintRect& rect, const std::uint8_t* chars, int n, int advance,
                     std::int32_t text, std::int32_t paper) override {
    texts.push_back({x, y, rect, std::string(reinterpret_cast<const char*>(chars), std::size_t(n)), advance,
                     text, paper});
  }
  void Line(int x0, int y0, int x1, int y1, std::int32_t color) override {
    lines.push_back({x0, y0, x1, y1, color});
  }
  // Clears both records between paints; clip keeps its value.
  void Reset() {
    texts.clear();
    lines.clear();
  }
};

// Each host answer is a public field that a test sets before it drives the emulator; by default
// the view is 80 x 24 cells of 8 x 16 pixels, starting at column 1 and row 1.
struct FakeHost : TAdTerminalHost {
  RecordingSurface surface;
  std::int32_t color = 0;
  std::int32_t fontColor = 0xC0C0C0;
  bool halfDuplex = false;
  // Null by default.
  TApdCustomComPort* port = nullptr;
  TAdTerminalCursorMovedEvent onCursorMoved;
  int charWidth = 8, charHeight = 16;
  int visibleColumns = 80, visibleRows = 24;
  int firstVisibleColumn = 1, firstVisibleRow = 1;
  TAdTerminalEmulator* emulator = nullptr;

  TAdPaintSurface& PaintSurface() override { return surface; }
  std::int32_t TerminalColor() const override { return color; }
  std::int32_t TerminalFontColor() const override { return fontColor; }
  bool HalfDuplex() const override { return halfDuplex; }
  TApdCustomComPort* ComPort() const override { return port; }
  TAdTerminalCursorMovedEvent CursorMovedEvent() const override { return onCursorMoved; }
  int CharWidth() const override { return charWidth; }
  int CharHeight() const override { return charHeight; }
  int VisibleColumns() const override { return visibleColumns; }
  int VisibleRows() const override { return visibleRows; }
  int FirstVisibleColumn() const override { return firstVisibleColumn; }
  int FirstVisibleRow() const override { return firstVisibleRow; }
  TAdTerminalEmulator* Emulator() const override { return emulator; }
  // Only stores the pointer, which Emulator then returns.
  void SetEmulator(TAdTerminalEmulator* e) override { emulator = e; }
};

// A built-in text emulator bound to a fake host, as the control makes its own.
struct EmulatorOnHost {
  FakeHost host;
  // Made with a null owner; SetTerminal in the constructor binds it to host.
  TAdTTYEmulator emu{nullptr};
  EmulatorOnHost() {
    emu.BuiltIn = true;
    emu.SetTerminal(&host);
  }
  // Returns the emulator's buffer by reference.
  TAdTerminalBuffer& Buffer() { return *emu.Buffer(); }
  void Receive(const std::string& bytes) {
    emu.ProcessIncoming(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
  }
  // Reads n characters from the start of the row; the default 80 matches visibleColumns.
  std::string Row(int row, int n = 80) {
    return std::string(reinterpret_cast<const char*>(Buffer().RowChars(row)), std::size_t(n));
  }
};
