// A send against the component's and the port's life: cancel, close, a second send, destruction,
// loading from a form, and the main thread staying responsive.
#include <algorithm>
#include <vector>

#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "tests/transfer/transfer_fixture.h"

namespace transfertest {
namespace {

TEST_F(TransferTest, ClosingThePortCancelsTheSendAndLeavesNoTriggerBehind) {
  OpenPort();
  FarReader far(pty_.masterFd());
  StartSend(folder_.Write("long.txt", std::string(5000, 'q')), kSlow);
  ASSERT_TRUE(protocol_->InTransfer());
  const TransferState& s = protocol_->State();
  const std::vector<std::uint16_t> handles = {s.TimeoutTrigger, s.StatusTrigger, s.OutBuffFreeTrigger,
                                              s.OutBuffUsedTrigger, s.NoCarrierTrigger};
  ASSERT_TRUE(testsupport::PumpUntil([&] { return far.Count() > 0; }));
  port_->SetOpen(false);
  EXPECT_EQ(AwaitFinish(), ecCancelRequested);
  EXPECT_FALSE(protocol_->InTransfer());

  // The triggers the port saved at the close come back at the next open: none of the send's.
  OpenPort();
  TApdBaseDispatcher* d = port_->Dispatcher();
  for (std::uint16_t h : handles) {
    std::int32_t ticks = 0;
    EXPECT_EQ(d->TimerTicksRemaining(h, ticks), ecBadTriggerHandle) << h;
    EXPECT_EQ(d->SetStatusTrigger(h, 1, false), ecBadTriggerHandle) << h;
  }
  // And the next send runs whole.
  const std::size_t before = far.Count();
  StartSend(folder_.Write("short.txt", "after"));
  EXPECT_EQ(AwaitFinish(), 0);
  EXPECT_EQ(far.BytesOnceCount(before + 5).substr(before), "after");
}

TEST_F(TransferTest, AbortTransferEndsWithCancelRequested) {
  OpenPort();
  FarReader far(pty_.masterFd());
  StartSend(folder_.Write("long.txt", std::string(5000, 'a')), kSlow);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return far.Count() >= 60; }));
  protocol_->AbortTransfer();
  EXPECT_FALSE(protocol_->InTransfer());
  EXPECT_EQ(AwaitFinish(), ecCancelRequested);
  EXPECT_EQ(events_.logs.back(), lfTransmitOk);  // a cancel is no failure of the send itself
  protocol_->AbortTransfer();                    // nothing runs: nothing happens
  far.Stop();
  EXPECT_LT(far.Count(), 5000u);
}

TEST_F(TransferTest, ASecondSendWhileOneRunsIsIgnored) {
  OpenPort();
  FarReader far(pty_.masterFd());
  // 2 s of sending at its delay, so that the first send still runs when the second is asked for,
  // even if this thread is held up for a while on a loaded machine. The second asks for the same
  // delay: the delays apply to the send that runs, and none would end the first at once, perhaps
  // before the second looks whether one runs.
  const std::string data(200, 'f');
  StartSend(folder_.Write("first.txt", data), 10);
  ASSERT_TRUE(protocol_->InTransfer());
  StartSend(folder_.Write("second.txt", "second"), 10);
  EXPECT_EQ(AwaitFinish(), 0);
  EXPECT_EQ(far.BytesOnceCount(data.size()), data);
  EXPECT_FALSE(AwaitFinish(300ms).has_value());  // one send, one finish
}

// A send that finishes while the next one has already begun (its finish notice still queued) must
// not take the port callback away from the new send: closing the port still cancels it.
TEST_F(TransferTest, ALateFinishLeavesTheNextSendCancellableByAClose) {
  OpenPort();
  FarReader far(pty_.masterFd());
  StartSend(folder_.Write("empty.txt", ""));  // ends inside BeginSend; its finish is posted
  ASSERT_FALSE(protocol_->InTransfer());
  StartSend(folder_.Write("long.txt", std::string(5000, 'n')), kSlow);
  ASSERT_TRUE(protocol_->InTransfer());
  EXPECT_EQ(AwaitFinish(), 0);  // the first send's finish
  port_->SetOpen(false);
  EXPECT_EQ(AwaitFinish(), ecCancelRequested);
  EXPECT_FALSE(protocol_->InTransfer());
}

// A notice of an earlier send can reach the step on the dispatcher thread late and wait there for
// the state's lock while the next send begins. Played by a thread that holds the lock while the
// next BeginSend runs, then hands the step such a notice: the send must still run whole, not rest
// with its wait for room armed where no step hears it.
TEST_F(TransferTest, ALateNoticeOfAnEarlierSendDoesNotStallTheNextOne) {
  OpenPort();
  FarReader far(pty_.masterFd());
  StartSend(folder_.Write("first.txt", "one"));
  ASSERT_EQ(AwaitFinish(), 0);
  protocol_->SetTransmitTimeout(36);  // a stalled send ends in 2 s, not in a minute
  TransferState& s = protocol_->State();
  const TStepProc step = s.StepFunction;
  const auto param =
      static_cast<win::LPARAM>(static_cast<std::uint32_t>(port_->Dispatcher()->Handle()) << 16);
  std::atomic<bool> holding{false};
  std::thread late([&] {
    win::CriticalSectionLock lock(s.Lock);
    holding = true;
    // Until the next send is prepared, or a while where BeginSend waits for the lock first.
    const auto until = Clock::now() + 1s;
    while (s.Ascii.State.load() != taInitial && Clock::now() < until) std::this_thread::sleep_for(1ms);
    step(TRG_STATUS, 0xFFF0, param);
    std::this_thread::sleep_for(200ms);  // the dispatcher thread serves whatever the notice armed
  });
  while (!holding) std::this_thread::yield();
  protocol_->SetFileMask(folder_.Write("second.txt", "two"));
  protocol_->BeginSend();
  late.join();
  EXPECT_EQ(AwaitFinish(), 0);
  EXPECT_EQ(far.BytesOnceCount(6), "onetwo");
}

TEST_F(TransferTest, DestroyingTheComponentDuringASendIsSafe) {
  OpenPort();
  FarReader far(pty_.masterFd());
  StartSend(folder_.Write("long.txt", std::string(5000, 'd')), kSlow);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return far.Count() > 0; }));
  delete protocol_;
  protocol_ = nullptr;
  // A mark written after the destruction comes after every byte the send wrote, however late the
  // far end reads them; nothing of the send may follow it.
  port_->PutString("|");
  ASSERT_TRUE(testsupport::PumpUntil([&] { return far.Bytes().find('|') != std::string::npos; }, 20s));
  testsupport::PumpFor(200ms);
  const std::string got = far.Bytes();
  EXPECT_EQ(got.substr(got.find('|')), "|");
  EXPECT_EQ(got.find_first_not_of('d'), got.find('|'));
  port_->SetOpen(false);
  OpenPort();
  port_->SetOpen(false);
}

// A window of the test that counts the messages posted to it.
int gPosted = 0;
win::LRESULT CountingProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (msg == win::WM_USER) {
    ++gPosted;
    return 0;
  }
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// The delays are waited out on the dispatcher thread: the main thread goes on handling messages.
TEST_F(TransferTest, TheMainThreadHandlesAPostedMessageQuicklyDuringADelayedSend) {
  static const bool registered = [] {
    win::WNDCLASS wc;
    wc.lpszClassName = "TransferCountingWindow";
    wc.lpfnWndProc = &CountingProc;
    return win::RegisterClass(wc) != 0;
  }();
  ASSERT_TRUE(registered);
  const win::HWND window = win::CreateWindow("TransferCountingWindow", "");
  OpenPort();
  FarReader far(pty_.masterFd());
  StartSend(folder_.Write("slow.txt", std::string(200, 's')), 10);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return far.Count() > 5; }));
  // A step that waited its delays out here would hold this thread for up to 250 ms of every 300:
  // most rounds would be slow. A loaded machine may hold up any single round, so the median counts.
  std::vector<Clock::duration> took;
  for (int round = 0; round < 21; ++round) {
    const int before = gPosted;
    const auto posted = Clock::now();
    win::PostMessage(window, win::WM_USER, 0, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return gPosted > before; }, 20s));
    took.push_back(Clock::now() - posted);
    testsupport::PumpFor(20ms);
  }
  std::nth_element(took.begin(), took.begin() + 10, took.end());
  EXPECT_LT(took[10], 100ms);
  EXPECT_TRUE(protocol_->InTransfer());
  protocol_->AbortTransfer();
  EXPECT_EQ(AwaitFinish(), ecCancelRequested);
  win::DestroyWindow(window);
}

TEST_F(TransferTest, WithoutAPortBeginSendRaisesAndAPortBoundLaterWorks) {
  protocol_->SetComPort(nullptr);
  protocol_->SetProtocolType(ptAscii);
  protocol_->SetFileMask(folder_.Write("p.txt", "port"));
  try {
    protocol_->BeginSend();
    FAIL() << "no exception";
  } catch (const EPortNotAssigned& e) {
    EXPECT_EQ(e.ErrorCode, ecPortNotAssigned);
  }
  protocol_->SetComPort(port_);
  OpenPort();
  FarReader far(pty_.masterFd());
  protocol_->BeginSend();
  EXPECT_EQ(AwaitFinish(), 0);
  EXPECT_EQ(far.BytesOnceCount(4), "port");
}

TEST(ProtocolComponent, AStoredZmodemTypeLoadsAndTheAsciiCopiesApplyOnSelection) {
  win::SetMainThread();
  vcl::TComponent form(nullptr);
  auto* p = new TApdProtocol(&form);
  EXPECT_EQ(p->ProtocolType(), ptNoProtocol);
  p->SetLoadingState();
  p->SetProtocolType(ptZmodem);
  p->SetAsciiCharDelay(7);  // only the copy while Zmodem is selected
  p->Loaded();
  EXPECT_EQ(p->ProtocolType(), ptZmodem);
  EXPECT_EQ(p->State().Ascii.CharDelay, 0u);
  p->SetAsciiLineDelay(40);
  p->SetProtocolType(ptAscii);
  EXPECT_EQ(p->State().Ascii.CharDelay, 7u);
  EXPECT_EQ(p->State().Ascii.LineDelay, 40u);
  EXPECT_EQ(p->AsciiCharDelay(), 7u);
  p->SetProtocolType(ptAscii);  // the same type at run time: nothing
  EXPECT_EQ(p->State().BlockLen, 60u);
  p->SetBlockCheckMethod(bcmCrc32);  // not for ASCII: nothing
  EXPECT_EQ(p->BlockCheckMethod(), bcmNone);
  EXPECT_EQ(TApdProtocol::StatusText(4707), "File skipped ");
  EXPECT_EQ(TApdProtocol::StatusText(4730), "");
  EXPECT_EQ(p->FileMask(), "*.*");
  EXPECT_EQ(p->TransmitTimeout(), 1092u);
  EXPECT_EQ(p->FinishWait(), 364u);
  EXPECT_TRUE(p->UpcaseFileNames());
  EXPECT_EQ(p->Version(), "v3.04");
}

TEST(ProtocolComponent, TakesTheOwnersFirstPortAndForgetsItWhenTheFormFreesIt) {
  win::SetMainThread();
  vcl::TComponent form(nullptr);
  auto* port = new TApdComPort(&form);
  auto* p = new TApdProtocol(&form);
  EXPECT_EQ(p->ComPort(), port);
  delete port;
  EXPECT_EQ(p->ComPort(), nullptr);
  auto* later = new TApdComPort(nullptr);
  form.InsertComponent(later);
  EXPECT_EQ(p->ComPort(), later);
}

}  // namespace
}  // namespace transfertest
