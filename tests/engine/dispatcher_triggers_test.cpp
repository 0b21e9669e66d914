// Trigger handles, timers and status triggers, on an open dispatcher.
#include <poll.h>
#include <unistd.h>

#include <atomic>

#include "tests/engine/dispatcher_fixture.h"

using namespace disptest;

namespace {

// The recorder is registered in the constructor, after the OpenPort base has made d, so it keeps
// every notice that the tests below count.
struct TriggerPort : OpenPort {
  TriggerPort() : rec(d.get(), "event", 0) { d->RegisterEventHandler(rec.Handler()); }
  Recorder rec;
};

}  // namespace

// Timer handles count up in eights from 8. A status trigger adds its type to its multiple of
// eight, so 19 is 16 plus type 3, and StatusTriggerType reads those low bits back.
TEST(DispatcherTriggers, HandlesAreMultiplesOfEightWithTheStatusTypeInTheLowBits) {
  TApdWin32Dispatcher d(nullptr);
  EXPECT_EQ(d.AddTimerTrigger(), 8);
  EXPECT_EQ(d.AddStatusTrigger(stsOutbuffFree), 19);
  EXPECT_EQ(d.AddStatusTrigger(stsNotActive), 24);
  EXPECT_EQ(StatusTriggerType(19), 3u);
  // 6 is not a status type, so it is refused.
  EXPECT_EQ(d.AddStatusTrigger(6), ecBadArgument);
  EXPECT_EQ(d.RemoveTrigger(19), ecOK);
  EXPECT_EQ(d.RemoveTrigger(19), ecBadTriggerHandle);
  // Once 19 is removed, its base 16 is no longer a handle.
  EXPECT_EQ(d.SetTimerTrigger(16, 1, true), ecBadTriggerHandle);
  EXPECT_EQ(d.SetStatusTrigger(8, 1, true), ecBadTriggerHandle) << "8 is a timer";
  std::int32_t ticks = 7;
  // The failed query still sets ticks to 0.
  EXPECT_EQ(d.TimerTicksRemaining(99, ticks), ecBadTriggerHandle);
  EXPECT_EQ(ticks, 0);
  d.SetAvailLength(5);
  // Removing the data-available trigger also sets its length back to 0; handle 0 is not a trigger.
  EXPECT_EQ(d.RemoveTrigger(DataAvailHandle), ecOK);
  EXPECT_EQ(d.AvailLength(), 0);
  EXPECT_EQ(d.RemoveTrigger(0), ecBadTriggerHandle);
}

// The loop takes 8 through 32760 in counting order. With 40 and 16 then freed, the status trigger
// takes the smaller one, 16, plus type 5 for stsOutSent, and the next timer gets 40.
TEST(DispatcherTriggers, AfterTheCountedHandlesTheSmallestFreeOneIsTaken) {
  TApdWin32Dispatcher d(nullptr);
  for (int i = 1; i < 4096; ++i) ASSERT_EQ(d.AddTimerTrigger(), i * 8);
  ASSERT_EQ(d.RemoveTrigger(40), ecOK);
  ASSERT_EQ(d.RemoveTrigger(16), ecOK);
  EXPECT_EQ(d.AddStatusTrigger(stsOutSent), 16 + 5);
  EXPECT_EQ(d.AddTimerTrigger(), 40) << "16 is taken by the status trigger's base";
}

TEST(DispatcherTriggers, RestoredTriggersKeepTheirHandlesAndNewOnesPassOverThem) {
  TTriggerSave save;
  {
    TApdWin32Dispatcher first(nullptr);
    first.AddTimerTrigger();                 // 8
    first.AddStatusTrigger(stsModemStatus);  // 17
    first.SetAvailLength(1);
    // save outlives first, whose destructor runs at the closing brace.
    first.SaveTriggers(save);
  }
  ASSERT_TRUE(save.Saved);
  TApdWin32Dispatcher second(nullptr);
  // The restored timer keeps handle 8. The next new timer skips 8 and 16, the base of 17, and
  // takes 24.
  second.RestoreTriggers(save);
  EXPECT_EQ(second.AvailLength(), 1);
  EXPECT_EQ(second.SetTimerTrigger(8, 1, false), ecOK);
  EXPECT_EQ(second.AddTimerTrigger(), 24);
  // Freeing a save clears its flag and its timer list.
  TApdBaseDispatcher::FreeSavedTriggers(save);
  EXPECT_FALSE(save.Saved);
  EXPECT_TRUE(save.TimerTriggers.empty());
}

// Only slots 1 to 3 exist: 0 and 4 are refused for setting and for getting.
TEST(DispatcherTriggers, UserDataSlotsOneToThree) {
  TApdWin32Dispatcher d(nullptr);
  int x = 0;
  void* v = &x;
  EXPECT_EQ(d.SetUserData(&x, 1), ecOK);
  EXPECT_EQ(d.SetUserData(&x, 0), ecBadArgument);
  EXPECT_EQ(d.SetUserData(&x, 4), ecBadArgument);
  // Cleared first, so the check shows that GetUserData wrote the pointer.
  v = nullptr;
  EXPECT_EQ(d.GetUserData(v, 1), ecOK);
  EXPECT_EQ(v, &x);
  EXPECT_EQ(d.GetUserData(v, 4), ecBadArgument);
}

// A one-tick timer fires once and then stays quiet for the next 200 ms until it is armed again.
TEST(DispatcherTriggers, ATimerFiresOncePerArming) {
  TriggerPort port;
  ASSERT_EQ(port.result, ecOK);
  std::int32_t h = port.d->AddTimerTrigger();
  ASSERT_EQ(port.d->SetTimerTrigger(h, 1, true), ecOK);
  ASSERT_TRUE(PumpUntil([&] { return port.rec.Count(TRG_TIMER) == 1; }));
  PumpFor(200ms);
  EXPECT_EQ(port.rec.Count(TRG_TIMER), 1u);
  auto n = port.rec.Take().back();
  // A timer notice carries its trigger handle in wParam and the dispatcher's table index in the
  // top 16 bits of lParam, so dispatcher 1 gives 0x10000.
  EXPECT_EQ(n.wParam, static_cast<win::UINT>(h));
  EXPECT_EQ(n.lParam, port.d->Handle() << 16);

  // Armed again with 0 ticks: the stored length; disarmed: it never fires.
  ASSERT_EQ(port.d->SetTimerTrigger(h, 0, true), ecOK);
  // Arming with 0 ticks reuses the length stored by the last arming, 1 tick here, so a second
  // notice follows.
  ASSERT_TRUE(PumpUntil([&] { return port.rec.Count(TRG_TIMER) == 2; }));
  ASSERT_EQ(port.d->SetTimerTrigger(h, 2, true), ecOK);
  // A disarmed trigger is still valid: its remaining ticks can be read, and it sends no notice in
  // the next 250 ms.
  ASSERT_EQ(port.d->SetTimerTrigger(h, 2, false), ecOK);
  std::int32_t ticks = -1;
  EXPECT_EQ(port.d->TimerTicksRemaining(h, ticks), ecOK);
  EXPECT_GE(ticks, 0);
  PumpFor(250ms);
  EXPECT_EQ(port.rec.Count(TRG_TIMER), 2u);
}

TEST(DispatcherTriggers, StatusTriggersFireWhenTheirConditionHolds) {
  TriggerPort port;
  ASSERT_EQ(port.result, ecOK);
  const std::string path = port.pty.slavePath();

  // Each status trigger watches one condition, and the value it is armed with is the threshold or
  // mask that condition tests.
  std::int32_t used = port.d->AddStatusTrigger(stsOutbuffUsed);
  std::int32_t sent = port.d->AddStatusTrigger(stsOutSent);
  std::int32_t modem = port.d->AddStatusTrigger(stsModemStatus);
  std::int32_t line = port.d->AddStatusTrigger(stsLineStatus);
  ASSERT_EQ(port.d->SetStatusTrigger(used, 0, true), ecOK);
  ASSERT_EQ(port.d->SetStatusTrigger(sent, 0, true), ecOK);
  ASSERT_EQ(port.d->SetStatusTrigger(modem, msDCD, true), ecOK);
  ASSERT_EQ(port.d->SetStatusTrigger(line, lsFraming, true), ecOK);

  // Counts the status notices for one handle among those that Take returns.
  auto countFor = [&](std::int32_t h) {
    std::size_t c = 0;
    for (const auto& n : port.rec.Take()) c += n.msg == TRG_STATUS && n.wParam == static_cast<win::UINT>(h);
    return c;
  };
  // The output ring is empty: "used <= 0" holds at once; its notice carries the tested count 0.
  ASSERT_TRUE(PumpUntil([&] { return countFor(used) == 1; }));
  // Once the written byte has gone out, the sent trigger armed with 0 fires.
  EXPECT_EQ(port.d->PutChar('x'), ecOK);
  ASSERT_TRUE(PumpUntil([&] { return countFor(sent) == 1; }));

  // An overrun is outside the lsFraming mask, so 120 ms pass with no line notice.
  win::ScriptLineErrors(path, win::CE_OVERRUN);  // not watched
  PumpFor(120ms);
  EXPECT_EQ(countFor(line), 0u);
  win::ScriptLineErrors(path, win::CE_FRAME);
  ASSERT_TRUE(PumpUntil([&] { return countFor(line) == 1; }));

  win::ScriptModemLines(path, win::MS_RLSD_ON);
  ASSERT_TRUE(PumpUntil([&] { return countFor(modem) == 1; }));
  // Dropping DCD after the trigger has fired brings no second notice: a status trigger disarms
  // when it fires and needs a new SetStatusTrigger before it can fire again.
  win::ScriptModemLines(path, 0);
  PumpFor(120ms);
  EXPECT_EQ(countFor(modem), 1u) << "disarmed after firing";
  ASSERT_EQ(port.d->SetStatusTrigger(modem, msDCD, true), ecOK);
  win::ScriptModemLines(path, win::MS_RLSD_ON);
  ASSERT_TRUE(PumpUntil([&] { return countFor(modem) == 2; }));
  for (const auto& n : port.rec.Take())
    if (n.msg == TRG_STATUS) {
      // The low 16 bits of lParam are 0 in each of these status notices.
      EXPECT_EQ(n.lParam & 0xFFFF, 0);
    }
  win::ScriptedLineReset();
}

TEST(DispatcherTriggers, AHandlerThatRearmsItsTriggerIsCalledAgainOnlyInALaterPass) {
  TriggerPort port;
  ASSERT_EQ(port.result, ecOK);
  // Both hold at once; A re-arms itself once from its handler. B (behind A) fires in the same
  // pass, A's second notice only in the next pass.
  std::int32_t a = port.d->AddStatusTrigger(stsOutbuffFree);
  std::int32_t b = port.d->AddStatusTrigger(stsOutbuffFree);
  // Both are armed by a timer's handler, so that no pass can come between the two armings.
  std::int32_t go = port.d->AddTimerTrigger();
  // The handler writes order on the dispatcher thread while this thread reads it, so both sides
  // lock m.
  std::vector<win::UINT> order;
  std::mutex m;
  // The timer notice arms both triggers in one handler call. Each status notice is logged, and A's
  // first notice re-arms A.
  port.rec.also = [&](win::UINT msg, win::UINT wParam, win::LPARAM lParam) {
    if (msg == TRG_TIMER) {
      port.d->SetStatusTrigger(a, 10, true);
      port.d->SetStatusTrigger(b, 10, true);
      return;
    }
    if (msg != TRG_STATUS) return;
    // The low word carries the byte count the trigger was armed with.
    EXPECT_EQ(lParam & 0xFFFF, 10) << "the tested byte count";
    std::lock_guard<std::mutex> lock(m);
    order.push_back(wParam);
    // order.size() == 1 limits the re-arm to A's first notice, so three notices in all are
    // expected.
    if (wParam == static_cast<win::UINT>(a) && order.size() == 1) port.d->SetStatusTrigger(a, 10, true);
  };
  ASSERT_EQ(port.d->SetTimerTrigger(go, 1, true), ecOK);
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> lock(m);
    return order.size() >= 3;
  }));
  // The extra 120 ms would let a fourth notice show. The expected order A, B, A shows that A's
  // re-arm inside the pass did not put it ahead of B.
  PumpFor(120ms);
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(order, (std::vector<win::UINT>{static_cast<win::UINT>(a), static_cast<win::UINT>(b),
                                           static_cast<win::UINT>(a)}));
}

// The road of a text send: each output-free notice writes one block and re-arms the trigger. Room
// that the output thread frees wakes the dispatcher, so the blocks follow each other at the
// device's pace, not one per cycle of the dispatcher thread.
TEST(DispatcherTriggers, ASenderThatRefillsOnEachFreeNoticeKeepsTheLineBusy) {
  constexpr std::size_t kBlock = 60;
  constexpr std::size_t kBlocks = 1200;  // 72 000 bytes: 60 s at one block per 50-ms cycle
  const std::string block(kBlock, 'b');  // outlives the port, whose handler writes it
  std::atomic<std::size_t> blocks{0};
  TriggerPort port;
  ASSERT_EQ(port.result, ecOK);
  // Armed for kBlock + 1 bytes of room, so each notice finds space for one 60-byte block.
  std::int32_t room = port.d->AddStatusTrigger(stsOutbuffFree);
  port.rec.also = [&](win::UINT msg, win::UINT, win::LPARAM) {
    // Once all 1200 blocks are written, any later notice does nothing.
    if (msg != TRG_STATUS || blocks.load() == kBlocks) return;
    if (port.d->PutBlock(block.data(), kBlock) == ecOK) ++blocks;
    // Re-arming only while blocks remain leaves the trigger disarmed after the last block.
    if (blocks.load() < kBlocks) port.d->SetStatusTrigger(room, kBlock + 1, true);
  };
  ASSERT_EQ(port.d->SetStatusTrigger(room, kBlock + 1, true), ecOK);

  std::size_t received = 0;
  char buf[4096];
  auto start = std::chrono::steady_clock::now();
  // The far end reads what the dispatcher writes, polling 50 ms at a time; the 20 s limit ends the
  // loop if bytes stop arriving.
  while (received < kBlock * kBlocks && std::chrono::steady_clock::now() - start < 20s) {
    pollfd p{port.pty.masterFd(), POLLIN, 0};
    ::poll(&p, 1, 50);
    ssize_t n = ::read(port.pty.masterFd(), buf, sizeof buf);
    if (n > 0) received += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(received, kBlock * kBlocks);
  // 10 s is well under the 60 s that one block per 50-ms cycle would take, so passing shows the
  // blocks followed each other at the device's pace.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}
