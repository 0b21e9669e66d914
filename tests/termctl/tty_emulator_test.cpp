// The text emulator: what received bytes do, what typed keys send, and how cells are painted.
#include "termctl/tty_emulator.h"

#include <gtest/gtest.h>

#include "platform/win/sound.h"
#include "tests/engine/comport_fixture.h"
#include "tests/termctl/emulator_fixture.h"

namespace {

// Counts only asterisk-type beeps; the fixture constructor and each received-bytes case reset it
// to zero.
int beeps = 0;

// The constructor installs the beep hook and keeps the previous one, which the destructor puts
// back so beeps outside this fixture are not counted here.
struct TtyEmulator : ::testing::Test, EmulatorOnHost {
  TtyEmulator() {
    beeps = 0;
    bell = win::SetMessageBeepHook([](win::UINT type) { beeps += type == win::MB_ICONASTERISK; });
    // The clip covers the whole 80 by 24 screen at 8 by 16 pixels a cell, that is 640 by 384.
    host.surface.clip = {0, 0, 80 * 8, 24 * 16};
  }
  ~TtyEmulator() override { win::SetMessageBeepHook(bell); }
  win::MessageBeepHook bell;
  // Paints until nothing is left to paint (a pending cursor move included).
  void PaintNow() {
    // Clears the recorded texts and lines, so each check sees only what this call painted.
    host.surface.Reset();
    // The loop ends because NeedsRepaint reports a lone cursor move once and then consumes it.
    emu.PaintChanges();
    while (emu.NeedsRepaint()) emu.PaintChanges();
  }
};

}  // namespace

// Bell beeps without writing; ESC, FF, VT, NUL and other control bytes are dropped, so "\x1b[2J"
// shows its three printable bytes and leaves the cursor at 4. DEL and 0xB0 are written as cells. A
// tab from column 1 reaches 9, so Z ends the case at 10.
TEST_F(TtyEmulator, ReceivedBytes) {
  struct Case {
    std::string input, row1;
    int col, beeps;
  } cases[] = {
      {"A\aB", "AB  ", 3, 1},
      {"\x1b[2J", "[2J ", 4, 0},
      {"x\x0c\x0by", "xy  ", 3, 0},
      {"\x7f\xb0", "\x7f\xb0  ", 3, 0},
      {"ab\bc", "ac  ", 3, 0},
      {"\tZ", std::string(4, ' '), 10, 0},
      {std::string("\0\x01\x1f", 3), "    ", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Every case starts on an empty screen with the cursor homed.
    Buffer().ClearBuffer();
    beeps = 0;
    Receive(c.input);
    EXPECT_EQ(Row(1, 4), c.row1);
    EXPECT_EQ(Buffer().GetCursorCol(), c.col);
    EXPECT_EQ(beeps, c.beeps);
  }
  Receive("\r\nline two");
  EXPECT_EQ(Row(2, 8), "line two");
}

TEST_F(TtyEmulator, TypedKeysGoToAnOpenPortWithBackspaceAsDel) {
  comporttest::MainThread main;
  comporttest::FarEnd far(41);
  auto port = comporttest::MakePort(41);
  host.port = port.get();
  char ch = '\b';
  // HandleKeyPress rewrites the key in place: backspace becomes DEL (0x7F) even when nothing is
  // sent.
  emu.HandleKeyPress(ch);  // port closed: dropped, and no echo without half duplex
  EXPECT_EQ(ch, 0x7F);
  EXPECT_EQ(Row(1, 1), " ");
  port->SetOpen(true);
  for (char key : {'a', '\b', '\r'}) {
    // A copy, because the key is taken by reference and may be rewritten.
    char k = key;
    emu.HandleKeyPress(k);
  }
  EXPECT_EQ(far.pty.read(3), "a\x7f\r");
  // With half duplex the key is both sent and echoed, so DEL appears as a cell in column 1.
  host.halfDuplex = true;
  char echoed = '\b';
  emu.HandleKeyPress(echoed);
  EXPECT_EQ(far.pty.read(1), "\x7f");
  EXPECT_EQ(Row(1, 1), "\x7f");
  // Closed again before the fixture is torn down.
  port->SetOpen(false);
}

TEST_F(TtyEmulator, NeedsRepaintConsumesACursorMove) {
  PaintNow();
  EXPECT_FALSE(emu.NeedsRepaint());
  Receive("\r");  // already at column 1: no move
  EXPECT_FALSE(emu.NeedsRepaint());
  Receive("a\r");
  EXPECT_TRUE(emu.NeedsRepaint());  // the written cell
  PaintNow();
  // A tab from column 1 to 9 writes nothing; only the move asks for a repaint, and only once.
  Receive("\t");
  EXPECT_TRUE(emu.NeedsRepaint());  // the move alone
  EXPECT_FALSE(emu.NeedsRepaint());
}

// The host colour replaces the default back colour everywhere, so after the change every visible
// row is repainted as one run, and history rows such as -175 take the colour too.
TEST_F(TtyEmulator, ColourSyncRepaintsTheVisibleRowsAndRecolours) {
  host.color = 0xFF0000;      // blue
  host.fontColor = 0xFFFFFF;  // white
  Receive("hi");
  PaintNow();
  ASSERT_EQ(host.surface.texts.size(), 24u);  // every screen row, one run each
  EXPECT_EQ(host.surface.texts[0].chars.substr(0, 2), "hi");
  EXPECT_EQ(host.surface.texts[0].paper, 0xFF0000);
  EXPECT_EQ(host.surface.texts[0].text, 0xFFFFFF);
  EXPECT_EQ(Buffer().RowBackColors(-175)[0], 0xFF0000);
  EXPECT_FALSE(emu.NeedsRepaint());
  // Scrolled into the history, a colour change repaints the history rows that show.
  host.firstVisibleRow = -10;
  host.color = 0x00FF00;
  PaintNow();
  ASSERT_EQ(host.surface.texts.size(), 24u);
  EXPECT_EQ(host.surface.texts.front().y, 0);
  EXPECT_EQ(host.surface.texts.back().y, 23 * 16);
}

TEST_F(TtyEmulator, PaintsOnlyTheChangedVisibleCellsInRuns) {
  PaintNow();  // the initial whole screen
  Buffer().SetCursorPosition(3, 5);
  Receive("abc");
  PaintNow();
  ASSERT_EQ(host.surface.texts.size(), 1u);
  const auto& t = host.surface.texts[0];
  EXPECT_EQ(t.chars, "abc");
  EXPECT_EQ(t.x, 4 * 8);
  EXPECT_EQ(t.y, 2 * 16);
  // Row 3, column 5 gives x = 4 * 8 and y = 2 * 16; three cells span 32 to 56 across and 32 to 48
  // down.
  EXPECT_EQ(t.rect, (TAdPaintRect{32, 32, 56, 48}));
  EXPECT_EQ(t.advance, 8);
  // A view scrolled right and down clips the span before any plane is read.
  host.firstVisibleColumn = 6;
  host.visibleColumns = 10;
  Buffer().SetCursorPosition(3, 1);
  Receive("0123456789ABCDEFGHIJ");
  PaintNow();
  ASSERT_EQ(host.surface.texts.size(), 1u);
  EXPECT_EQ(host.surface.texts[0].chars, "56789ABCDE");
  EXPECT_EQ(host.surface.texts[0].x, 0);
  host.firstVisibleRow = 5;  // row 3 is above the view now
  Receive("x");
  PaintNow();
  EXPECT_TRUE(host.surface.texts.empty());
}

TEST_F(TtyEmulator, AttributesSwapBrightenAndHide) {
  PaintNow();
  std::uint8_t* attrs = Buffer().RowAttrs(1);
  // A colour of its own for column 4, so a run must break there.
  Buffer().RowForeColors(1)[3] = 0x404040;
  const struct Case {
    std::uint8_t attr;
    std::int32_t text, paper;
    int lines;
  } cases[] = {
      {0, 0xC0C0C0, 0, 0},
      {kAttrSelected, 0, 0xC0C0C0, 0},
      {kAttrSelected | kAttrReverse, 0xC0C0C0, 0, 0},
      {kAttrBold, 0xFFFFFF, 0, 0},
      {kAttrBold | kAttrReverse, 0, 0xFFFFFF, 0},
      {kAttrInvisible | kAttrUnderline | kAttrStrike, 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.attr));
    attrs[0] = c.attr;
    host.surface.Reset();
    // The clip is the single cell at row 1, column 1, so exactly one run is drawn.
    host.surface.clip = {0, 0, 8, 16};
    emu.PaintArea();
    ASSERT_EQ(host.surface.texts.size(), 1u);
    EXPECT_EQ(host.surface.texts[0].text, c.text);
    EXPECT_EQ(host.surface.texts[0].paper, c.paper);
    ASSERT_EQ(host.surface.lines.size(), std::size_t(c.lines));
    // Underline and strike lines take the paper colour, which an invisible cell also gives its
    // text.
    for (const auto& l : host.surface.lines) EXPECT_EQ(l.color, c.paper);
  }
  // Runs break where attribute or colour changes, and are drawn rightmost first.
  attrs[0] = 0;
  attrs[1] = kAttrSelected;
  attrs[2] = kAttrSelected;
  host.surface.Reset();
  host.surface.clip = {0, 0, 80 * 8, 16};
  emu.PaintArea();
  // Column 1 plain, 2 and 3 selected, 4 its own colour, 5 to 80 plain: four runs, listed from the
  // right.
  ASSERT_EQ(host.surface.texts.size(), 4u);
  EXPECT_EQ(host.surface.texts[0].x, 4 * 8);  // columns 5..80
  EXPECT_EQ(host.surface.texts[1].x, 3 * 8);  // column 4 (its own colour)
  EXPECT_EQ(host.surface.texts[2].chars.size(), 2u);
  EXPECT_EQ(host.surface.texts[3].x, 0);
  const auto& u = host.surface.lines;
  EXPECT_TRUE(u.empty());
}

TEST_F(TtyEmulator, CursorMovesReachTheControlsEvent) {
  struct Sink {
    std::vector<std::pair<int, int>> calls;
    vcl::TObject* sender = nullptr;
    void Moved(vcl::TObject* s, std::int32_t row, std::int32_t col) {
      sender = s;
      calls.emplace_back(row, col);
    }
  } sink;
  host.onCursorMoved = TAdTerminalCursorMovedEvent::Of<&Sink::Moved>(&sink);
  Receive("ab");
  // Each written character moves the cursor once: 'a' to column 2, 'b' to 3.
  EXPECT_EQ(sink.calls, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}}));
  EXPECT_EQ(sink.sender, &Buffer());
}
