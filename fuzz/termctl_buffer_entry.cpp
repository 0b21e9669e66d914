// Fuzz entry point for the terminal control's screen buffer with its built-in text emulator, on a
// stand-in host whose view the input moves (kept inside the buffer, as the control keeps it): the
// input mixes received bytes with size, history, scrolling-region, cursor, tab, mode, editing,
// colour, selection-mark and paint steps. After every step the cursor and margins lie inside the
// buffer, the changed area and the painted text inside the buffer and the view, and the planes
// refused nothing. The buffer's own refusals (a count below 2; std::bad_alloc for a size no memory
// holds, which must leave the buffer as it was) are expected.
//
// Input: as fuzz::PlayTerminal reads it, with steps 0 to 31.
#include <algorithm>
#include <new>

#include "fuzz/fuzz_entry.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/termctl_checks.h"
#include "fuzz/termctl_sizes.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/allocation_failures.h"
#include "tests/termctl/emulator_fixture.h"

namespace {

class Session {
 public:
  explicit Session(fuzz::Input& in) : in_(in) {}

  void Play() {
    fuzz::PlayTerminal(
        in_,
        [&](const std::string& bytes) {
          t_.emu.ProcessIncoming(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
        },
        [&](int step) { Step(step); }, [&] { CheckAll(); });
  }

 private:
  TAdTerminalBuffer& B() { return t_.Buffer(); }

  void Step(int step) {
    TAdTerminalBuffer& b = B();
    switch (step) {
      case 0:
        Try([&] { b.tbSetColCount(fuzz::ColumnCount(in_)); });
        break;
      case 1:
        Try([&] { b.tbSetRowCount(fuzz::ColumnCount(in_)); });
        break;
      case 2:
        Try([&] { b.tbSetSVRowCount(fuzz::HistoryCount(in_, b.ColCount())); });
        break;
      case 3: {
        const int top = in_.Signed(), bottom = in_.Signed();
        b.SetScrollRegion(top, bottom);
        break;
      }
      case 4:
        b.SetUseScrollRegion(in_.Bit());
        break;
      case 5: {
        const int row = in_.SignedWord(), col = in_.Signed();
        b.SetCursorPosition(row, col);
        break;
      }
      case 6: {
        const std::uint8_t modes = in_.Byte();
        b.AbsoluteAddressing = modes & 1;
        b.AutoWrap = modes & 2;
        b.DeferredWrap = modes & 4;
        b.InsertMode = modes & 8;
        b.NewLineMode = modes & 16;
        break;
      }
      case 7:
        switch (in_.Byte() % 6) {
          case 0:
            b.SetHorzTabStop();
            break;
          case 1:
            b.ClearHorzTabStop();
            break;
          case 2:
            b.ClearAllHorzTabStops();
            break;
          case 3:
            b.SetVertTabStop();
            break;
          case 4:
            b.ClearAllVertTabStops();
            break;
          default:
            b.CursorToNextVertTab();
            break;
        }
        break;
      case 8: {
        const std::uint8_t how = in_.Byte();
        const bool wrap = how & 4, scroll = how & 8;
        switch (how % 4) {
          case 0:
            b.MoveCursorLeft(wrap, scroll);
            break;
          case 1:
            b.MoveCursorRight(wrap, scroll);
            break;
          case 2:
            b.MoveCursorUp(scroll);
            break;
          default:
            b.MoveCursorDown(scroll);
            break;
        }
        break;
      }
      case 9: {
        const int n = in_.Signed();
        switch (in_.Byte() % 5) {
          case 0:
            b.InsertChars(n);
            break;
          case 1:
            b.DeleteChars(n);
            break;
          case 2:
            b.InsertLines(n);
            break;
          case 3:
            b.DeleteLines(n);
            break;
          default:
            b.EraseChars(n * 8);
            break;
        }
        break;
      }
      case 10:
        switch (in_.Byte() % 9) {
          case 0:
            b.EraseToLineStart();
            break;
          case 1:
            b.EraseToLineEnd();
            break;
          case 2:
            b.EraseLine();
            break;
          case 3:
            b.EraseToScreenStart();
            break;
          case 4:
            b.EraseToScreenEnd();
            break;
          case 5:
            b.EraseScreen();
            break;
          case 6:
            b.ClearBuffer();
            break;
          case 7:
            b.Reset();
            break;
          default:
            t_.emu.EraseDisplay();
            break;
        }
        break;
      case 11: {
        const std::uint8_t what = in_.Byte();
        const std::int32_t colour = std::int32_t(in_.Word()) * 0x101;
        switch (what % 7) {
          case 0:
            b.SetForeColor(colour);
            break;
          case 1:
            b.SetBackColor(colour);
            break;
          case 2:
            b.ReplaceDefaultForeColor(colour);
            break;
          case 3:
            b.ReplaceDefaultBackColor(colour);
            break;
          case 4:
            b.SetCharAttrs(std::uint8_t(colour));
            break;
          case 5:
            b.SetCharSet(std::uint8_t(colour));
            break;
          default:
            t_.host.color = colour;
            break;
        }
        break;
      }
      case 12:
        Mark();
        break;
      case 13:
        View();
        break;
      case 14: {
        TAdChangedRect r;
        if (b.PopChangedRect(r)) {
          fuzz::Check(r.Left >= 1 && r.Right <= b.ColCount() && r.Left <= r.Right,
                      "the changed columns exist");
          fuzz::Check(r.Top >= b.OldestRow() && r.Bottom <= b.RowCount() && r.Top <= r.Bottom,
                      "the changed rows exist");
        }
        break;
      }
      case 15:
        t_.host.surface.clip = {in_.SignedWord(), in_.SignedWord(), in_.SignedWord(), in_.SignedWord()};
        t_.emu.PaintArea();
        break;
      case 16:
        b.SetBlankChar(in_.Byte());
        break;
      default:
        if (t_.emu.NeedsRepaint()) t_.emu.PaintChanges();
        break;
    }
  }

  // The selected mark, set and cleared over a span of one row as the control's selection does.
  void Mark() {
    TAdTerminalBuffer& b = B();
    const int row = b.OldestRow() + in_.Word() % (b.RowCount() - b.OldestRow() + 1);
    const int first = 1 + in_.Byte() % b.ColCount(), last = first + in_.Byte() % (b.ColCount() - first + 1);
    const bool mark = in_.Bit();
    std::uint8_t* attrs = b.RowAttrs(row);
    fuzz::Check(attrs != nullptr, "every row of the buffer can be read");
    for (int c = first; c <= last; ++c)
      attrs[c - 1] = mark ? attrs[c - 1] | kAttrSelected : attrs[c - 1] & ~kAttrSelected;
  }

  // A view inside the buffer, as the control keeps it; the cell size is the host's too.
  void View() {
    TAdTerminalBuffer& b = B();
    FakeHost& h = t_.host;
    h.visibleRows = 1 + in_.Byte() % b.RowCount();
    h.visibleColumns = 1 + in_.Byte() % b.ColCount();
    h.firstVisibleRow = b.OldestRow() + in_.Word() % (b.RowCount() - h.visibleRows - b.OldestRow() + 2);
    h.firstVisibleColumn = 1 + in_.Byte() % (b.ColCount() - h.visibleColumns + 1);
    h.charWidth = 1 + in_.Byte() % 16;
    h.charHeight = 1 + in_.Byte() % 24;
  }

  // A view left from before a resize is brought back inside, as the control's setters do.
  void KeepViewInside() {
    TAdTerminalBuffer& b = B();
    FakeHost& h = t_.host;
    h.visibleRows = std::min(h.visibleRows, b.RowCount());
    h.visibleColumns = std::min(h.visibleColumns, b.ColCount());
    h.firstVisibleRow = std::clamp(h.firstVisibleRow, b.OldestRow(), b.RowCount() - h.visibleRows + 1);
    h.firstVisibleColumn = std::clamp(h.firstVisibleColumn, 1, b.ColCount() - h.visibleColumns + 1);
  }

  void CheckAll() {
    KeepViewInside();
    fuzz::CheckBuffer(B());
    const FakeHost& h = t_.host;
    for (const auto& text : h.surface.texts) {
      fuzz::Check(
          text.x >= 0 && text.x + int(text.chars.size()) * h.charWidth <= h.visibleColumns * h.charWidth,
          "painted text lies in the view's columns");
      fuzz::Check(text.y >= 0 && text.y + h.charHeight <= h.visibleRows * h.charHeight,
                  "painted text lies in the view's rows");
    }
    t_.host.surface.Reset();
    refused_.Check();
  }

  template <class F>
  void Try(F change) {
    const int cols = B().ColCount(), rows = B().RowCount(), sv = B().SVRowCount();
    try {
      change();
    } catch (const rtl::Exception&) {
      fuzz::Check(B().ColCount() == cols && B().RowCount() == rows && B().SVRowCount() == sv,
                  "a refused count changes no size");
    } catch (const std::bad_alloc&) {
      fuzz::Check(B().ColCount() == cols && B().RowCount() == rows && B().SVRowCount() == sv,
                  "a size that cannot be allocated changes no size");
    }
  }

  fuzz::Input& in_;
  EmulatorOnHost t_;
  fuzz::RefusedCalls refused_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  Session session(in);
  session.Play();
  return 0;
}
