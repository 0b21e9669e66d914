// The terminal control on a pty: received bytes painted lazily, the port's opening and closing,
// re-creation, capture and destruction while data arrives.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/window_api.h"
#include "termctl/receive_queue.h"
#include "tests/termctl/gui/terminal_fixture.h"

using namespace std::chrono_literals;

namespace {
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST_F(TerminalControl, DefaultsAndSetterLimits) {
  EXPECT_TRUE(term->Active());
  EXPECT_EQ(term->Columns(), 80);
  EXPECT_EQ(term->Rows(), 24);
  EXPECT_EQ(term->ScrollbackRows(), 200);
  EXPECT_EQ(term->CaptureFile(), "TERMINAL.CAP");
  const struct { int in, blink; } blinks[] = {{1, 250}, {0, 0}, {-5, 0}, {600, 600}};
  for (auto b : blinks) {
    term->SetBlinkTime(b.in);
    EXPECT_EQ(term->BlinkTime(), b.blink);
  }
  for (int v : {0, 1025}) term->SetLazyByteDelay(v);
  EXPECT_EQ(term->LazyByteDelay(), 200);
  term->SetLazyByteDelay(1024);
  EXPECT_EQ(term->LazyByteDelay(), 1024);
  term->SetLazyTimeDelay(1001);
  EXPECT_EQ(term->LazyTimeDelay(), 100);
  term->SetLazyTimeDelay(1000);
  EXPECT_EQ(term->LazyTimeDelay(), 1000);
  EXPECT_THROW(term->SetColumns(1), rtl::Exception);
}

TEST_F(TerminalControl, StaysPendingWhileThePortIsClosedAndAttachesWhenItOpens) {
  term->Handle();
  EXPECT_FALSE(term->Attached());
  EXPECT_TRUE(term->AttachPending());
  port->SetOpen(true);
  EXPECT_TRUE(term->Attached());
  term->HandlePortOpened();  // a second notice registers nothing twice
  far.write("x");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 1) == "x"; }));
  port->SetOpen(false);
  EXPECT_FALSE(term->Attached());
  EXPECT_TRUE(term->AttachPending());
  port->SetOpen(true);
  EXPECT_TRUE(term->Attached());
  far.write("y");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 2) == "xy"; }));
  EXPECT_EQ(term->Buffer()->GetCursorCol(), 3);  // received once, not twice
}

TEST_F(TerminalControl, ReceivedBytesArePaintedAtTheNextTicks) {
  ShowAndOpen();
  far.write("hello");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 5) == "hello"; }));
  ASSERT_TRUE(WaitFor([&] { return CellHasInk(1, 1) && CellHasInk(5, 1); }, 1000));
  EXPECT_FALSE(CellHasInk(8, 1));
}

// Ticks driven by the test: the thresholds of the lazy display and a lone cursor move.
TEST_F(TerminalControl, LazyDisplayPaintsAtTheSecondTickAndNeverLosesACursorMove) {
  ShowAndOpen();
  term->SetFocus();
  vcl::input::ProcessMessages();
  // The test drives every tick itself: the control's own 100-ms timer would add ticks of its own
  // whenever messages are handed on, which on a slow (sanitizer) run lands between the driven ones.
  win::KillTimer(term->Handle(), 1);
  const auto paints = [&] { return term->PaintedRuns(); };
  // Start the count right after a paint, whatever ticks ran before: a cell and a carriage return
  // back are painted within two ticks, and the paint starts the 100-ms count over.
  term->QueueText("x\r");
  term->DrainQueue();
  const auto start = paints();
  for (int i = 0; i < 3 && paints() == start; ++i) term->TimerTick();
  ASSERT_GT(paints(), start);
  term->QueueText("0123456789");
  term->DrainQueue();
  auto before = paints();
  term->TimerTick();
  EXPECT_EQ(paints(), before);  // 100 ms: not yet
  term->TimerTick();
  EXPECT_GT(paints(), before);  // 200 ms
  EXPECT_EQ(term->CaretRect().Left, CellX(11));

  term->QueueText(std::string(201, 'x'));
  term->DrainQueue();
  before = paints();
  term->TimerTick();  // more than 200 bytes: at once
  EXPECT_GT(paints(), before);

  // A carriage return alone, in the tick right after a paint: held back, then shown.
  term->QueueText("\r");
  term->DrainQueue();
  term->TimerTick();
  term->TimerTick();
  EXPECT_EQ(term->CaretRect().Left, 0);
}

TEST_F(TerminalControl, WithoutLazyDisplayEachDrainPaints) {
  ShowAndOpen();
  term->SetUseLazyDisplay(false);
  term->QueueText("now");
  const auto before = term->PaintedRuns();
  term->DrainQueue();
  EXPECT_GT(term->PaintedRuns(), before);
}

TEST_F(TerminalControl, ReCreationRegistersWithThePortAgain) {
  ShowAndOpen();
  const win::HWND old = term->Handle();
  term->RecreateWnd();
  EXPECT_NE(term->Handle(), old);
  EXPECT_TRUE(term->Attached());
  far.write("after");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 5) == "after"; }));
  port->SetOpen(false);  // the closing notice reaches the new window
  EXPECT_FALSE(term->Attached());
}

// Bytes that reach the port while the control is between windows (here: a scroll bar became
// needed) got their notice with no handler to take it; they are shown without waiting for more.
TEST_F(TerminalControl, BytesArrivingDuringAReCreationAreShownWithoutFurtherArrivals) {
  ShowAndOpen();
  bool hooked = false, heldBack = false;
  term->BeforeCreateWnd = [&] {
    if (std::exchange(hooked, true)) return;
    EXPECT_FALSE(term->Attached());
    far.write("held");
    heldBack = WaitFor([&] { return port->InBuffUsed() == 4; });
  };
  const win::HWND old = term->Handle();
  term->SetColumns(640);
  ASSERT_TRUE(WaitFor([&] { return term->Handle() != old && term->HasHorzBar(); }));
  ASSERT_TRUE(heldBack);
  EXPECT_TRUE(term->Attached());
  EXPECT_TRUE(WaitFor([&] { return Row(1, 4) == "held"; }));
  EXPECT_EQ(port->InBuffUsed(), 0u);
  far.write("!");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 5) == "held!"; }));  // once, in order
}

TEST_F(TerminalControl, ANewPortWithoutAWindowLeavesTheOldDispatcher) {
  port->SetOpen(true);
  EXPECT_FALSE(term->Attached());  // no window: the attach waits for it
  EXPECT_TRUE(term->AttachPending());
  term->Handle();
  EXPECT_TRUE(term->Attached());
  TApdComPort other(nullptr);
  other.AutoOpen = false;
  term->SetComPort(&other);
  EXPECT_FALSE(term->Attached());
  EXPECT_EQ(port->OwningTerminal, nullptr);
  far.write("old port");
  std::this_thread::sleep_for(100ms);
  vcl::input::ProcessMessages();
  EXPECT_EQ(Row(1, 3), "   ");
  term->SetComPort(nullptr);
}

TEST_F(TerminalControl, CaptureWritesTheReceivedBytes) {
  const std::string path = TempPath("termctl_capture.cap");
  ShowAndOpen();
  term->SetCaptureFile(path);
  term->SetCapture(cmOn);
  far.write("one\r\n");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 3) == "one"; }));
  term->SetCapture(cmOff);
  term->SetCapture(cmAppend);
  EXPECT_EQ(term->Capture(), cmOn);
  far.write("two\x07");
  ASSERT_TRUE(WaitFor([&] { return Row(2, 3) == "two"; }));
  term->SetCapture(cmOff);
  EXPECT_EQ(ReadFile(path), "one\r\ntwo\x07");

  // A failed open leaves capture off, so the next attempt is made for real.
  term->SetCaptureFile(path + ".missing/x");
  EXPECT_THROW(term->SetCapture(cmAppend), rtl::EInOutError);
  EXPECT_EQ(term->Capture(), cmOff);
  term->SetCaptureFile(path);
  term->SetCapture(cmOn);
  EXPECT_EQ(term->Capture(), cmOn);
  term->SetCapture(cmOff);
  EXPECT_EQ(ReadFile(path), "");
}

// A full disk (/dev/full) ends the capture at the first failed write: one error box, also while
// more bytes are drained inside the box's own loop, and every byte still reaches the screen.
TEST_F(TerminalControl, ACaptureOnAFullDiskReportsOnceAndEnds) {
  ShowAndOpen();
  term->SetUseLazyDisplay(false);  // every notice asks for a drain, also while the box is up
  term->SetCaptureFile("/dev/full");
  // The file's lock is machine-wide: another capture of /dev/full may hold it for a moment.
  ASSERT_TRUE(WaitFor([&] {
    try {
      term->SetCapture(cmAppend);
      return true;
    } catch (const rtl::EInOutError&) {
      return false;
    }
  }));
  ASSERT_EQ(term->Capture(), cmOn);
  bool inBox = false;
  answer = [&](const std::shared_ptr<vcl::ModalSession>& s) {
    if (!inBox) {
      inBox = true;
      far.write("def");
      EXPECT_TRUE(WaitFor([&] { return Row(1, 6) == "abcdef"; }));
    }
    s->Answer(vcl::IDOK);
  };
  far.write("abc");
  ASSERT_TRUE(WaitFor([&] { return !shown.empty() && Row(1, 6) == "abcdef"; }));
  far.write("ghi");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 9) == "abcdefghi"; }));
  vcl::input::ProcessMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("/dev/full"), std::string::npos) << shown[0].text;
  EXPECT_EQ(term->Capture(), cmOff);
}

TEST_F(TerminalControl, DestroyedWhileDataArrives) {
  ShowAndOpen();
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    const std::string line = std::string(63, 'f') + "\n";
    // The master is non-blocking: a full line is simply tried again. Lines are paced (64 KB/s, far
    // above a serial line) so that a slow sanitizer build still shows them while they arrive.
    while (!stop) {
      if (::write(far.masterFd(), line.data(), line.size()) < 0) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_TRUE(WaitFor([&] { return Row(1, 3) == "fff"; }));
  form.reset();  // the control goes first, then the open port
  stop = true;
  flood.join();
}

// The far end writes lines numbered from 0 as fast as the pty takes them, until `lines` or stop.
std::thread FloodLines(int fd, int lines, std::atomic<bool>& stop, std::string* sent = nullptr) {
  return std::thread([fd, lines, &stop, sent] {
    for (int i = 0; i < lines && !stop; ++i) {
      char text[80];
      const int n = std::snprintf(text, sizeof text, "%07d %054d\r\n", i, i);
      if (sent != nullptr) sent->append(text, std::size_t(n));
      for (int done = 0; done < n && !stop;) {
        const ssize_t w = ::write(fd, text + done, std::size_t(n - done));
        if (w > 0) {
          done += int(w);
        } else {
          pollfd p{fd, POLLOUT, 0};
          ::poll(&p, 1, 20);
        }
      }
    }
  });
}

TEST_F(TerminalControl, AFloodArrivesWholeAndInOrderWithTheQueueWithinItsBound) {
  const std::string path = TempPath("termctl_flood.cap");
  ShowAndOpen();
  term->SetCaptureFile(path);
  term->SetCapture(cmOn);
  constexpr int kLines = 40000;  // 2.5 MB, ten times the bound
  std::atomic<bool> stop{false};
  std::string sent;
  std::thread far_end = FloodLines(far.masterFd(), kLines, stop, &sent);
  // Served in bursts, so the queue fills and the dispatcher thread waits for room in between. A
  // burst is served once the handler has waited again (or after a while, for the flood's tail), so
  // the queue reaches its bound however fast this machine moves the bytes.
  char last[16];
  std::snprintf(last, sizeof last, "%07d", kLines - 1);
  const auto lastShown = [&] { return Row(term->Rows() - 1, 7) == last; };
  const TAdReceiveQueue& queue = term->ReceiveQueue();
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!lastShown() && std::chrono::steady_clock::now() < deadline) {
    const std::uint64_t waits = queue.Waits();
    const auto until = std::chrono::steady_clock::now() + (waits == 0 ? 10s : 200ms);
    while (queue.Waits() == waits && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(2ms);
    WaitFor([&] { return lastShown(); }, 30);
  }
  stop = true;
  far_end.join();
  ASSERT_TRUE(lastShown());
  term->SetCapture(cmOff);
  EXPECT_TRUE(ReadFile(path) == sent) << "the captured bytes differ from the bytes sent";
  EXPECT_GT(queue.Waits(), 0u);
  EXPECT_LE(queue.Peak(), queue.Bound() + 8192);
}

// The dispatcher thread waits for room while nothing is drained (no message is handed on);
// closing the port or destroying the control then returns at once.
class TerminalControlFull : public TerminalControl {
 protected:
  void FloodUntilTheHandlerWaits() {
    ShowAndOpen();
    far_end = FloodLines(far.masterFd(), 1 << 30, stop);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (term->ReceiveQueue().Waits() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
    ASSERT_GT(term->ReceiveQueue().Waits(), 0u);
    t0 = std::chrono::steady_clock::now();
  }
  void TearDown() override {
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    stop = true;
    if (far_end.joinable()) far_end.join();
    TerminalControl::TearDown();
  }
  std::atomic<bool> stop{false};
  std::thread far_end;
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
};

TEST_F(TerminalControlFull, PortClosedWhileTheHandlerWaitsForRoom) {
  FloodUntilTheHandlerWaits();
  port->SetOpen(false);
  EXPECT_FALSE(term->Attached());
  form.reset();
}

TEST_F(TerminalControlFull, DestroyedWhileTheHandlerWaitsForRoom) {
  FloodUntilTheHandlerWaits();
  form.reset();
}

TEST_F(TerminalControl, ScrollBarRangesAndShrinkingTheHistoryUnderTheView) {
  ShowAndOpen();
  ASSERT_GT(term->CharHeight(), 0);
  EXPECT_FALSE(term->VertBarNeeded());  // all 24 rows fit 400 pixels
  EXPECT_TRUE(term->HasVertBar());      // the history makes one all the same
  EXPECT_EQ(term->VertScrollInfo().Min, -176);
  EXPECT_EQ(term->VertScrollInfo().Max, 23);
  term->VScroll(4, -150);
  EXPECT_EQ(term->FirstVisibleRow(), -149);
  term->SetScrollbackRows(50);
  EXPECT_GE(term->FirstVisibleRow(), term->Buffer()->OldestRow());
  term->Repaint();  // paints rows that exist only
  term->SetRows(10);
  EXPECT_LE(term->FirstVisibleRow(), 10);
}

TEST_F(TerminalControl, AFontThatNoLongerFitsRecreatesTheWindowWithAHorizontalBar) {
  ShowAndOpen();
  ASSERT_TRUE(vcl::ScrollBarShown(term->Handle(), vcl::SB_VERT));
  EXPECT_FALSE(vcl::ScrollBarShown(term->Handle(), vcl::SB_HORZ));
  const win::HWND old = term->Handle();
  term->Font().SetSize(14);
  ASSERT_TRUE(WaitFor([&] { return term->HasHorzBar(); }));
  EXPECT_NE(term->Handle(), old);
  EXPECT_TRUE(vcl::ScrollBarShown(term->Handle(), vcl::SB_HORZ));
  EXPECT_TRUE(term->Attached());
  EXPECT_EQ(term->HorzScrollInfo().Max, 79);
  EXPECT_EQ(term->HorzScrollInfo().Page, term->FullColumns());
  far.write("still here");
  ASSERT_TRUE(WaitFor([&] { return Row(1, 10) == "still here"; }));
  // Scrolled right as far as it goes, column 80 is the last one shown.
  term->HScroll(win::SB_RIGHT, 0);  // ignored
  EXPECT_EQ(term->FirstVisibleColumn(), 1);
  for (int i = 0; i < 100; ++i) term->HScroll(win::SB_LINERIGHT, 0);
  EXPECT_EQ(term->FirstVisibleColumn(), 80 - term->FullColumns() + 1);
}
