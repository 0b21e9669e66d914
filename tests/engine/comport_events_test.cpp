// The port's trigger events, fired on the main thread by its hidden window.
#include <algorithm>
#include <thread>

#include "platform/comm/comm.h"
#include "tests/engine/comport_fixture.h"

namespace comporttest {
namespace {

// The fixture opens COM46 (a pty slave) in SetUp; each test assigns the events it needs and pumps
// the main thread's messages so the notices are delivered.
class ComPortEvents : public ::testing::Test {
 protected:
  MainThread mainThread;
  FarEnd far{46};
  EventRecorder events;
  std::unique_ptr<TApdComPort> port = MakePort(46);

  void SetUp() override { port->SetOpen(true); }
  // Reads every waiting byte, as a handler that takes the data does.
  std::string ReadAll() {
    std::string got;
    while (port->CharReady()) got += static_cast<char>(port->GetChar());
    return got;
  }
};

TEST_F(ComPortEvents, WithoutEventsNothingIsAnnouncedAndAnEventAssignedAloneGetsExactlyItsCalls) {
  far.pty.write("hello");
  ASSERT_TRUE(PumpUntil([&] { return port->InBuffUsed() == 5; }));
  PumpFor(100ms);
  // With no event assigned the five bytes stay in the input buffer, and nothing reads them.
  EXPECT_TRUE(events.calls.empty());  // the bytes wait unannounced

  events.after = [&] { ReadAll(); };
  port->SetOnTriggerAvail(events.OnAvail());
  // The announcement counts every waiting byte: the 5 left unread plus the 2 new make 7. The after
  // hook reads them all so later arrivals start from an empty buffer.
  far.pty.write("!!");  // announced again, with the new total
  ASSERT_TRUE(PumpUntil([&] { return !events.calls.empty(); }));
  PumpFor(100ms);
  EXPECT_EQ(events.calls, (std::vector<std::string>{"avail 7"}));

  events.calls.clear();
  // The line holds the message code in hex, then the handle and data values; for these three bytes
  // both values are 3.
  port->SetOnTriggerAvail({});
  port->SetOnTrigger(events.OnTrigger());
  far.pty.write("abc");
  ASSERT_TRUE(PumpUntil([&] { return !events.calls.empty(); }));
  PumpFor(100ms);
  EXPECT_EQ(events.calls, (std::vector<std::string>{"trigger 7E01 3 3"}));
  EXPECT_TRUE(events.allOnMainThread);
}

// Beside a terminal's window (registered after the port's own, as the terminals do, and taking
// every byte) notices flow whatever the port's events are; each event fires from the notice after
// it is assigned and stops when it is taken away.
TEST_F(ComPortEvents, BesideATerminalWindowEachEventFiresFromTheNextNoticeUntilItIsUnassigned) {
  std::vector<std::string> terminalLog;
  RecordingWindow terminal(&terminalLog, "terminal");
  // Reading every byte on each arrival keeps the input buffer empty, so every write makes a fresh
  // arrival notice and the final InBuffUsed check can expect 0.
  terminal.onMessage = [&](win::UINT msg) {
    if (msg == TRG_AVAIL) ReadAll();
  };
  port->Dispatcher()->RegisterWndHandler(terminal.Handle());
  // Each waits until the terminal heard the notice, which it does after the port's window.
  auto heard = [&](const char* entry, const std::function<void()>& cause) {
    // Counts the entry before the cause runs and pumps until the count rises, so a notice already
    // logged is not taken for the new one.
    const auto before = std::count(terminalLog.begin(), terminalLog.end(), entry);
    cause();
    EXPECT_TRUE(
        PumpUntil([&] { return std::count(terminalLog.begin(), terminalLog.end(), entry) > before; }));
  };
  auto arrival = [&] { heard("terminal avail", [&] { far.pty.write("x"); }); };
  // No trigger raises TRG_DATA here: a thread of the test delivers one as the dispatcher thread
  // would, once that thread has finished its last notice.
  auto dataNotice = [&] {
    // Delivering from a second thread while the dispatcher thread is still dispatching would
    // overlap two notices, so it first waits until dispatching has finished; the thread is joined
    // once the terminal heard the notice.
    ASSERT_TRUE(PumpUntil([&] { return !port->Dispatcher()->Dispatching(); }));
    std::thread t;
    heard("terminal data",
          [&] { t = std::thread([&] { port->Dispatcher()->DispatchTrigger(TRG_DATA, 8, 0); }); });
    t.join();
  };
  const std::uint16_t timer = port->AddTimerTrigger();
  // The timer handle goes into the expected "timer" entry, so it is taken once, before the cases.
  auto expiry = [&] { heard("terminal timer", [&] { port->SetTimerTrigger(timer, 0, true); }); };
  const std::uint16_t status = port->AddStatusTrigger(stsOutbuffFree);
  // The output buffer is empty, so a threshold of 100 free bytes is already met when the trigger
  // is set.
  auto statusHit = [&] { heard("terminal status", [&] { port->SetStatusTrigger(status, 100, true); }); };

  struct Case {
    const char* name;
    std::function<void(bool)> assign;
    std::function<void()> notice;
    std::string call;
    // Each case runs notice, arrival, notice while assigned: two notices of its own kind, but for
    // arrival cases all three calls are arrivals, hence 3.
    long fired = 2;  // of the three notices while assigned; arrivals fire at all three
  };
  const std::vector<Case> cases = {
      {"OnTriggerAvail",
       [&](bool on) { port->SetOnTriggerAvail(on ? events.OnAvail() : TTriggerAvailEvent{}); }, arrival,
       "avail 1", 3},
      {"OnTrigger, data arriving",
       [&](bool on) { port->SetOnTrigger(on ? events.OnTrigger() : TTriggerEvent{}); }, arrival,
       "trigger 7E01 1 1", 3},
      {"OnTrigger, TRG_DATA", [&](bool on) { port->SetOnTrigger(on ? events.OnTrigger() : TTriggerEvent{}); },
       dataNotice, "trigger 7E02 8 0"},
      {"OnTriggerData", [&](bool on) { port->SetOnTriggerData(on ? events.OnData() : TTriggerDataEvent{}); },
       dataNotice, "data 8"},
      {"OnTriggerTimer",
       [&](bool on) { port->SetOnTriggerTimer(on ? events.OnTimer() : TTriggerTimerEvent{}); }, expiry,
       "timer " + std::to_string(timer)},
      {"OnTriggerStatus",
       [&](bool on) { port->SetOnTriggerStatus(on ? events.OnStatus() : TTriggerStatusEvent{}); }, statusHit,
       "status " + std::to_string(status)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.calls.clear();
    // Notices before assignment must produce no call; this checks that an event fires only from
    // notices that come after it is assigned.
    arrival();
    c.notice();
    EXPECT_TRUE(events.calls.empty());
    c.assign(true);
    c.notice();
    arrival();
    c.notice();
    EXPECT_EQ(std::count(events.calls.begin(), events.calls.end(), c.call), c.fired)
        << ::testing::PrintToString(events.calls);
    c.assign(false);
    events.calls.clear();
    // After unassigning, both the case's own notice and an arrival must fire nothing.
    c.notice();
    arrival();
    EXPECT_TRUE(events.calls.empty()) << ::testing::PrintToString(events.calls);
  }
  // The terminal window read every byte written across all the cases.
  EXPECT_EQ(port->InBuffUsed(), 0u);
  EXPECT_TRUE(events.allOnMainThread);
  // Stops the dispatcher sending to the terminal window, which is destroyed when the test returns,
  // before the fixture's port.
  port->Dispatcher()->DeregisterWndHandler(terminal.Handle());
}

// A port class of its own may hear notices by overriding a firing operation in place of an event.
class OverridingPort : public TApdComPort {
 public:
  using TApdComPort::TApdComPort;
  // The arrival counts passed to the override, in the order they came.
  std::vector<std::uint16_t> heard;

 protected:
  void FireTriggerAvail(std::uint16_t count) override {
    heard.push_back(count);
    // Calling the base keeps the port's own firing, so assigned events still run.
    TApdComPort::FireTriggerAvail(count);
  }
};

TEST(ComPortOverride, AnOverriddenFiringOperationHearsArrivalsBesideATerminalWindow) {
  MainThread mainThread;
  FarEnd far{48};
  // Built directly rather than by MakePort, so the same setup is done by hand: no auto open,
  // COM48.
  OverridingPort port(nullptr);
  port.AutoOpen = false;
  port.SetComNumber(48);
  port.SetOpen(true);
  std::vector<std::string> terminalLog;
  RecordingWindow terminal(&terminalLog, "terminal");
  port.Dispatcher()->RegisterWndHandler(terminal.Handle());
  far.pty.write("abc");
  ASSERT_TRUE(PumpUntil([&] { return !terminalLog.empty(); }));
  // The three bytes written together are announced once, with their count of 3.
  EXPECT_EQ(port.heard, (std::vector<std::uint16_t>{3}));
  port.Dispatcher()->DeregisterWndHandler(terminal.Handle());
}

TEST_F(ComPortEvents, ATimerTriggerFiresOnceWithItsHandle) {
  port->SetOnTrigger(events.OnTrigger());
  port->SetOnTriggerTimer(events.OnTimer());
  const std::uint16_t timer = port->AddTimerTrigger();
  // The extra 200 ms of pumping below shows that the timer does not fire again after its first
  // expiry.
  port->SetTimerTrigger(timer, 1, true);
  ASSERT_TRUE(PumpUntil([&] { return events.calls.size() >= 2; }));
  PumpFor(200ms);
  char first[32];
  std::snprintf(first, sizeof first, "trigger 7E03 %u 0", timer);
  // The generic event comes first, with the timer's handle and 0 as data, and then the timer
  // event.
  EXPECT_EQ(events.calls, (std::vector<std::string>{first, "timer " + std::to_string(timer)}));
  EXPECT_TRUE(events.allOnMainThread);
}

TEST_F(ComPortEvents, AnOutputFreeStatusTriggerFiresItsStatusEventsWithTheTestedCount) {
  port->SetOnTrigger(events.OnTrigger());
  port->SetOnTriggerStatus(events.OnStatus());
  port->SetOnTriggerOutbuffFree(events.OnOutbuffFree());
  const std::uint16_t status = port->AddStatusTrigger(stsOutbuffFree);
  EXPECT_EQ(StatusTriggerType(status), stsOutbuffFree);
  port->SetStatusTrigger(status, 100, true);  // the empty ring has 4096 free: fires at once
  ASSERT_TRUE(PumpUntil([&] { return events.calls.size() >= 3; }));
  ASSERT_EQ(events.calls.size(), 3u);
  // Only the prefix is checked: the message code and the handle, whatever data value follows.
  EXPECT_EQ(events.calls[0].rfind("trigger 7E04 " + std::to_string(status) + " ", 0), 0u) << events.calls[0];
  EXPECT_EQ(events.calls[1], "status " + std::to_string(status));
  EXPECT_EQ(events.calls[2], "outbuff free");
}

TEST_F(ComPortEvents, ALineErrorStatusTriggerFiresTheStatusAndLineErrorEvents) {
  port->SetOnTriggerStatus(events.OnStatus());
  port->SetOnTriggerLineError(events.OnLineError());
  const std::uint16_t status = port->AddStatusTrigger(stsLineStatus);
  port->SetStatusTrigger(status, lsOverrun | lsFraming, true);
  win::ScriptLineErrors(far.pty.slavePath(), win::CE_OVERRUN);
  ASSERT_TRUE(PumpUntil([&] { return events.calls.size() >= 2; }));
  // Only the status and line-error events are assigned; the error value and the break flag are
  // recorded as the port reports them.
  EXPECT_EQ(events.calls,
            (std::vector<std::string>{"status " + std::to_string(status), "line error 2 break 0"}));
  // Undoes the scripted line state so later tests see a plain line.
  win::ScriptedLineReset();
}

TEST_F(ComPortEvents, AnEventThatRaisesGoesToTheErrorBoxAndNoticesGoOn) {
  ErrorBoxCatcher errorBox;
  // ReadAll runs before the throw so the first byte is taken and does not appear in the second
  // announcement.
  events.after = [&] {
    ReadAll();
    if (events.calls.size() == 1) throw std::runtime_error("handler failed");
  };
  port->SetOnTriggerAvail(events.OnAvail());
  far.pty.write("a");
  ASSERT_TRUE(PumpUntil([&] { return events.calls.size() == 1; }));
  far.pty.write("b");
  ASSERT_TRUE(PumpUntil([&] { return events.calls.size() == 2; }));
  // The exception reaches the application's handler once, and the second arrival still fires its
  // event.
  EXPECT_EQ(errorBox.shown, (std::vector<std::string>{"handler failed"}));
}

TEST_F(ComPortEvents, ANoticeForNoDispatcherOrAnotherPortsFiresNothing) {
  port->SetOnTrigger(events.OnTrigger());
  FarEnd otherEnd(47);
  auto other = MakePort(47);
  other->SetOpen(true);
  const auto lParamOf = [](std::int32_t handle) {
    // The dispatcher handle goes in the high 16 bits of lParam; going through uint32 makes the
    // shift unsigned.
    return static_cast<win::LPARAM>(static_cast<std::uint32_t>(handle) << 16);
  };
  // The first two notices name a handle at the end of the dispatcher range and another port's
  // dispatcher; neither may fire this port's event.
  win::SendMessage(port->ComWindow(), TRG_AVAIL, 5, lParamOf(MaxDispatchers - 1));
  win::SendMessage(port->ComWindow(), TRG_AVAIL, 5, lParamOf(other->Dispatcher()->Handle()));
  EXPECT_TRUE(events.calls.empty());
  win::SendMessage(port->ComWindow(), TRG_AVAIL, 5, lParamOf(port->Dispatcher()->Handle()));
  // Only a notice naming this port's own dispatcher fires, with 5 as both the handle and data
  // values.
  EXPECT_EQ(events.calls, (std::vector<std::string>{"trigger 7E01 5 5"}));
}

}  // namespace
}  // namespace comporttest
