// The terminal on a port: received bytes in the cells and on the screen, typed keys on the wire,
// following the port's opening and closing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "classicterm/terminal_messages.h"
#include "engine/dispatcher/triggers.h"
#include "engine/errors/errors.h"
#include "tests/classicterm/gui/terminal_fixture.h"
#include "tests/support/temp_folder.h"

namespace termtest {
namespace {

TEST_F(TerminalTest, TheWindowTakesTarvisShape) {
  EXPECT_EQ(term->DisplayRows(), 27);
  EXPECT_EQ(term->DisplayColumns(), 56);
  EXPECT_EQ(term->ClientHeight(), 27 * CellHeight());
  EXPECT_EQ(term->ClientWidth(), 56 * CellWidth());
  EXPECT_TRUE(term->Active());
}

TEST_F(TerminalTest, BytesFromTheFarEndAppearInTheCellsAndOnTheScreen) {
  Open();
  far.write("hello\r\nworld");
  ASSERT_TRUE(WaitRow(1, "world"));
  EXPECT_EQ(Row(0), "hello");
  Settle();
  EXPECT_TRUE(CellInked(0, 0));
  EXPECT_TRUE(CellInked(4, 1));
  EXPECT_FALSE(CellInked(5, 1));
  EXPECT_FALSE(CellInked(0, 2));
}

TEST_F(TerminalTest, AfterScrollingTheScreenShowsTheRowsOfTheView) {
  Open();
  std::string lines;
  // Lines of different lengths, so that each screen row tells which grid row it shows.
  for (int i = 0; i < 45; ++i) lines += std::string(static_cast<std::size_t>(1 + i % 7), 'x') + "\r\n";
  far.write(lines);
  ASSERT_TRUE(input::WaitUntil([&] { return ViewTop() == 45 - 26; }, 5000));
  Settle();
  const int top = ViewTop();
  for (int row = 0; row < 27; ++row) {
    const int len = static_cast<int>(Row(top + row).size());
    SCOPED_TRACE("screen row " + std::to_string(row));
    EXPECT_EQ(CellInked(std::max(0, len - 1), row), len > 0);
    EXPECT_FALSE(CellInked(len, row));
  }
}

TEST_F(TerminalTest, TypedKeysGoToThePortAsSingleBytes) {
  Open();
  term->SetFocus();
  input::TypeText(*term, "Ab");
  input::PressKey(*term, vcl::VK_RETURN);
  input::PressKey(*term, vcl::VK_TAB);
  input::PressKey(*term, 'C', vcl::ssCtrl);
  EXPECT_EQ(far.read(5, 3s), "Ab\r\t\x03");
  EXPECT_EQ(Row(0), "");  // no local echo
  term->SetHalfDuplex(true);
  input::TypeText(*term, "z");
  EXPECT_EQ(far.read(1, 3s), "z");
  EXPECT_EQ(Row(0), "z");
}

TEST_F(TerminalTest, FollowsThePortThroughClosingAndReopening) {
  input::TypeText(*term, "q");  // closed: dropped
  Open();
  far.write("one");
  ASSERT_TRUE(WaitRow(0, "one"));
  port->SetOpen(false);
  EXPECT_FALSE(term->Active());  // pending until the port opens again
  Open();
  EXPECT_TRUE(term->Active());
  far.write("\r\ntwo");
  ASSERT_TRUE(WaitRow(1, "two"));
  // Deactivated while closed: the next opening does not start it.
  port->SetOpen(false);
  term->SetActive(false);
  Open();
  far.write("\r\nthree");
  input::ProcessMessages();
  EXPECT_FALSE(input::WaitUntil([&] { return Row(2) == "three"; }, 300));
  EXPECT_FALSE(term->Active());
}

TEST_F(TerminalTest, ANoticeAfterTheDetachReadsNothing) {
  Open();
  const win::HWND h = term->Handle();
  far.write("late");
  port->SetOpen(false);
  // As a send that waited while the close pumped messages: no dispatcher, nothing read.
  EXPECT_EQ(win::SendMessage(h, TRG_AVAIL, 4, 0), 0);
  EXPECT_EQ(win::SendMessage(h, TRG_AVAIL, 8192, 0), 0);
  // Data racing with closes and reopens, many times over.
  for (int i = 0; i < 10; ++i) {
    Open();
    if (HasFatalFailure()) return;
    far.write(std::string(300, static_cast<char>('a' + i % 26)));
    input::ProcessMessages();
    port->SetOpen(false);
  }
  Open();
  far.readAvailable(50ms);
  far.write("\r\nend");
  EXPECT_TRUE(input::WaitUntil([&] {
    for (int r = 0; r < 60; ++r)
      if (Row(r).find("end") != std::string::npos) return true;
    return false;
  }));
}

TEST_F(TerminalTest, AFloodArrivesWholeAndTheScreenShowsItsLastRows) {
  testsupport::TempFolder dir;
  Open();
  term->SetCaptureFile(dir.Path() + "/flood.cap");
  term->SetCapture(cmOn);
  // Far more than the receive ring holds, as fast as the pty takes it: the ring and the pty push
  // back while the screen is gathered into frames.
  std::string sent;
  for (int i = 0; i < 4000; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(62, static_cast<char>('a' + i % 26));
    sent += line + "\r\n";
  }
  sent += "END\r\n";
  std::thread feeder([&] { far.write(sent); });
  const bool ended = input::WaitUntil([&] { return Row(198) == "END"; }, 20000);
  feeder.join();
  ASSERT_TRUE(ended);
  term->SetCapture(cmOff);
  std::ifstream in(dir.Path() + "/flood.cap", std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == sent);
  // The last frame is shown by itself (nothing asks for a refresh): END on the screen's row 25.
  const int top = ViewTop();
  EXPECT_EQ(top, 200 - 27);
  // (The frame before showed a row of two characters there: a third one tells END.)
  ASSERT_TRUE(input::WaitUntil([&] { return CellInked(2, 25) && !CellInked(3, 25); }, 2000));
  for (int row = 0; row < 27; ++row) {
    // 56 of the 60 columns are shown.
    const int len = std::min(56, static_cast<int>(Row(top + row).size()));
    SCOPED_TRACE("screen row " + std::to_string(row));
    EXPECT_EQ(CellInked(std::max(0, len - 1), row), len > 0);
    if (len < 56) {
      EXPECT_FALSE(CellInked(len, row));
    }
  }
}

TEST_F(TerminalTest, StatusEventsCarryTheCursorAndTheView) {
  struct Seen {
    int row, col, bufRow, bufCol;
  };
  std::vector<Seen> seen;
  struct Sink {
    std::vector<Seen>* out;
    void On(vcl::TObject*, std::uint8_t r, std::uint8_t c, std::uint16_t br, std::uint16_t bc) {
      out->push_back({r, c, br, bc});
    }
  } sink{&seen};
  term->OnTerminalStatus = TTerminalStatusEvent::Of<&Sink::On>(&sink);
  Open();
  far.write("abc");
  ASSERT_TRUE(input::WaitUntil([&] { return !seen.empty() && seen.back().col == 4; }));
  EXPECT_EQ(seen.back().row, 1);
  EXPECT_EQ(seen.back().bufRow, 1);
  EXPECT_EQ(seen.back().bufCol, 1);
}

// Notices quicker than a frame: the painting waits for the frame, the status does not.
TEST_F(TerminalTest, EveryNoticePostsItsStatusWhileThePaintingWaitsForTheFrame) {
  std::vector<int> cols;
  struct Sink {
    std::vector<int>* out;
    void On(vcl::TObject*, std::uint8_t, std::uint8_t c, std::uint16_t, std::uint16_t) { out->push_back(c); }
  } sink{&cols};
  input::ProcessMessages();  // the focus's status
  term->OnTerminalStatus = TTerminalStatusEvent::Of<&Sink::On>(&sink);
  const win::HWND h = term->Handle();
  std::this_thread::sleep_for(40ms);  // a pause: the first notice is shown at once
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) std::this_thread::sleep_for(8ms);
    // One byte per notice, as the dispatcher's notice hands it over.
    SendTerminalPointer(h, TRM_WRITE, 1, "x");
    win::SendMessage(h, TRG_AVAIL, 0, 0);
    const bool inFirstFrame = std::chrono::steady_clock::now() - start < 30ms;
    vcl::UpdateWindow(h);
    SCOPED_TRACE("notice " + std::to_string(i));
    // The first after a pause is shown at once, the others in the frame wait for its end.
    if (i == 0 || inFirstFrame) {
      EXPECT_EQ(CellInked(i, 0), i == 0);
    }
  }
  // The frame ends by itself and shows the gathered cells, with no status of its own.
  EXPECT_TRUE(input::WaitUntil([&] {
    vcl::UpdateWindow(h);
    return CellInked(3, 0);
  }));
  input::ProcessMessages();
  EXPECT_EQ(cols, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(TerminalTest, SizeSettersKeepTheGridWithinItsLimits) {
  term->SetColumns(80);
  term->SetRows(1000);
  EXPECT_EQ(term->Columns(), 65);  // 65535 div 1000
  term->SetRows(200);
  term->SetPageHeight(300);
  EXPECT_EQ(term->PageHeight(), 200);
  term->SetPageHeight(60);
  EXPECT_THROW(term->SetColumns(150), EBadArgument);
  term->SetDisplayRows(100);
  EXPECT_EQ(term->DisplayRows(), 60);
  term->SetIntegralSize(isWidth);
  const auto rowsShown = term->DisplayRows();
  term->SetDisplayRows(10);  // ignored: the height is not integral
  EXPECT_EQ(term->DisplayRows(), rowsShown);
  auto* lone = new TApdTerminal(nullptr);
  lone->SetActive(false);
  EXPECT_THROW(lone->SetActive(true), EPortNotAssigned);
  delete lone;
}

}  // namespace
}  // namespace termtest
