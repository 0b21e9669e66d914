// Fuzz entry point for the classic terminal's screen buffer: the input mixes received bytes with
// the steps its window takes (sizes of the grid, its page and history, of the client and the cell;
// scrolling, the scroll-back view, tab stops, marking with the mouse, colours, blinking, capture
// to a file). After every step the cursor, the view and the mark lie inside the grid, and every
// plane holds one item per cell. A size the buffer refuses (-1002) is expected.
//
// Input: as fuzz::PlayTerminal reads it, with steps 0 to 15 (16 to 31 repeat them).
#include <algorithm>
#include <filesystem>
#include <string>

#include "classicterm/buffer.h"
#include "fuzz/fuzz_entry.h"
#include "fuzz/fuzz_input.h"

namespace {

// A window that asks nothing back; only the rectangles it is given are looked at.
struct QuietScreen : TBufferScreen {
  void Invalidate(const TPixelRect*, bool) override {}
  void ScrollContent(int, int, const TPixelRect&) override {}
  void RepaintNow() override {}
  void PostStatus(std::uint32_t, std::int32_t) override {}
  void MoveCaret(int, int) override {}
  void SetScrollRange(bool, int, int, bool) override {}
  void SetScrollPos(bool, int, bool) override {}
  void ReportError(std::uint16_t, std::int32_t) override {}
};

const std::string& CapturePath() {
  static const std::string path = fuzz::TempFile("classic_buffer_fuzz.cap");
  return path;
}

class Session {
 public:
  explicit Session(fuzz::Input& in) : in_(in) {
    b_.SetClientSize(640, 400);
    b_.SetCellSize(16, 8);
  }
  ~Session() {
    b_.SetCaptureState(false, false, "");
    std::error_code ignored;
    std::filesystem::remove(CapturePath(), ignored);
  }

  void Play() {
    fuzz::PlayTerminal(
        in_,
        [&](const std::string& bytes) {
          for (char c : bytes) b_.ProcessChar(static_cast<std::uint8_t>(c));
          b_.UpdateScreen();
        },
        [&](int step) { Step(step % 16); }, [&] { CheckAll(); });
  }

 private:
  void Step(int step) {
    switch (step) {
      case 0: {
        const std::uint16_t rows = in_.Word() % 1100, cols = in_.Byte(), page = in_.Byte() % 80;
        const std::int32_t result = b_.SetSize(rows, cols, page);
        fuzz::Check(result == 0 || result == kBufferBadArgument, "SetSize answers 0 or -1002");
        break;
      }
      case 1: {
        const std::uint16_t width = in_.Word() % 1400, height = in_.Word() % 1000;
        b_.SetClientSize(width, height);
        break;
      }
      case 2: {
        const std::uint16_t height = in_.Byte() % 32, width = in_.Byte() % 20;
        b_.SetCellSize(height, width);
        break;
      }
      case 3: {
        const int columns = in_.Signed(), rows = in_.Signed();
        b_.ScrollBy(columns, rows);
        break;
      }
      case 4:
        if (in_.Bit())
          b_.ScrollHome(in_.Bit());
        else
          b_.ScrollEnd(in_.Bit());
        break;
      case 5:
        ToggleScrollback();
        break;
      case 6: {  // the button goes down, with or without Shift
        const int x = in_.SignedWord(), y = in_.SignedWord();
        if (in_.Bit()) {
          b_.Marking = true;
          b_.Marked = false;
        } else {
          b_.ClearMark();
          b_.Marking = true;
          b_.MarkAnchor = b_.MarkStart = b_.MarkEnd = b_.ClampCell(b_.ColFromX(x), b_.RowFromY(y));
        }
        b_.MouseMark(x, y);
        break;
      }
      case 7: {
        const int x = in_.SignedWord(), y = in_.SignedWord();
        b_.MouseMark(x, y);
        break;
      }
      case 8: {  // the button comes up; the marked text is what a copy takes
        b_.Marking = false;
        b_.Marked = true;
        const std::string text = b_.MarkedText();
        fuzz::Check(!text.empty() && text.back() == '\0', "marked text ends with a NUL");
        break;
      }
      case 9:
        b_.ClearMark();
        break;
      case 10: {
        const TPixelRect r = b_.BlinkTick();
        fuzz::Check(r.Empty() || (r.Left < r.Right && r.Top < r.Bottom), "the blinking area is a rectangle");
        break;
      }
      case 11: {
        const std::uint8_t fg = in_.Byte();
        if (in_.Bit())
          b_.SetColors(fg & 0x0F, fg >> 4);
        else
          b_.SetMarkColors(fg & 0x0F, fg >> 4);
        b_.CurAttr = in_.Byte() & 1;
        break;
      }
      case 12: {  // a tab stop as the window's property sets it (column numbers, 1-based)
        const std::uint8_t at = in_.Byte() % b_.TabStops.size();
        b_.TabStops[at] = in_.Byte();
        break;
      }
      case 13: {
        const bool on = in_.Bit(), append = in_.Bit();
        const std::int32_t result = b_.SetCaptureState(on, append, CapturePath());
        fuzz::Check(result <= 0, "capture answers 0 or a negated I/O code");
        break;
      }
      case 14:
        if (in_.Bit())
          b_.ClearAll();
        else
          b_.ClearPage();
        break;
      default:
        b_.PutChar(in_.Byte());  // a typed key, echoed
        b_.UpdateScreen();
        b_.MoveCaretIfDue();
        b_.PostStatus();
        break;
    }
  }

  // What the window does on entering and leaving the scroll-back view.
  void ToggleScrollback() {
    if (!b_.ScrollbackMode) {
      b_.SavedCursor = {b_.CursorCol, b_.CursorRow};
      b_.SavedViewLeft = b_.ViewLeft;
      b_.SavedViewTop = b_.ViewTop;
      b_.ScrollbackMode = true;
    } else {
      b_.ScrollbackMode = false;
      b_.CursorCol = std::min<std::uint16_t>(b_.SavedCursor.Col, b_.ColCount - 1);
      b_.CursorRow = std::min<std::uint16_t>(b_.SavedCursor.Row, b_.RowCount - 1);
      b_.ViewLeft = std::clamp<int>(b_.SavedViewLeft, 0, b_.ColCount - 1);
      b_.ViewTop = std::clamp<int>(b_.SavedViewTop, 0, b_.RowCount - 1);
    }
  }

  void CheckAll() {
    const std::size_t cells = std::size_t(b_.RowCount) * b_.ColCount;
    fuzz::Check(b_.RowCount > 0 && b_.ColCount > 0, "the grid has cells");
    fuzz::Check(b_.Chars.size() == cells && b_.Colors.size() == cells && b_.BlinkColors.size() == cells &&
                    b_.Attrs.size() == cells,
                "every plane holds one item per cell");
    fuzz::Check(b_.CursorCol < b_.ColCount && b_.CursorRow < b_.RowCount, "the cursor lies in the grid");
    fuzz::Check(b_.ViewTop >= 0 && b_.ViewTop < b_.RowCount, "the view's top row lies in the grid");
    fuzz::Check(b_.ViewLeft >= 0 && b_.ViewLeft < b_.ColCount, "the view's first column lies in the grid");
    fuzz::Check(b_.HighRow < b_.RowCount, "the highest row written lies in the grid");
    if (b_.Marking || b_.Marked) {
      fuzz::Check(b_.MarkStart.Row < b_.RowCount && b_.MarkEnd.Row < b_.RowCount,
                  "the mark's rows lie in the grid");
      fuzz::Check(b_.MarkStart.Col <= b_.ColCount && b_.MarkEnd.Col <= b_.ColCount,
                  "the mark's columns lie in the grid");
    }
  }

  fuzz::Input& in_;
  QuietScreen screen_;
  TBuffer b_{&screen_, 200, 80};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  Session session(in);
  session.Play();
  return 0;
}
