// A close asked for while the dispatcher delivers a notice: from a trigger event on the main thread
// and from a method handler on the dispatcher thread.
#include <algorithm>
#include <atomic>
#include <future>

#include "tests/engine/comport_fixture.h"

namespace comporttest {
namespace {

class ComPortDeferredClose : public ::testing::Test {
 protected:
  MainThread mainThread;
  FarEnd far{45};
  std::vector<std::string> log;
  RecordingWindow later{&log, "later"};
  RecordingUser user{&log, "user"};
  EventRecorder events;
  std::unique_ptr<TApdComPort> port = MakePort(45);

  void SetUp() override {
    port->RegisterUserCallback(user.Callback());
    port->SetOpen(true);
  }
  std::size_t Count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }
};

TEST_F(ComPortDeferredClose, ACloseInATriggerEventStopsTheNoticeClosesTheDeviceAndReopensAfter) {
  port->Dispatcher()->RegisterWndHandler(later.Handle());  // a later handler of the same notices
  struct {
    bool open = true, closing = false, dispatcher = false, deviceFree = false;
  } seen;
  events.after = [&] {
    if (events.calls.size() != 1) return;
    port->SetOpen(false);
    seen = {port->Open(), port->PortState() == psClosing, port->Dispatcher() != nullptr,
            DeviceIsFree(far.pty.slavePath())};
    EXPECT_FALSE(RaisedBy([&] {  // calls on a closing port do nothing
      port->PutString("x");
      port->PutChar('y');
      port->FlushInBuffer();
      EXPECT_EQ(port->AddTimerTrigger(), 0);
    }));
    port->SetOpen(true);
  };
  port->SetOnTrigger(events.OnTrigger());

  far.pty.write("a");
  ASSERT_TRUE(PumpUntil([&] { return Count("user opened") == 2; }));
  EXPECT_FALSE(seen.open);
  EXPECT_TRUE(seen.closing);
  EXPECT_TRUE(seen.dispatcher);
  EXPECT_TRUE(seen.deviceFree);
  EXPECT_EQ(Count("later avail"), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"user opened", "user closing", "user opened"}));
  EXPECT_EQ(port->PortState(), psOpen);
  EXPECT_TRUE(port->Open());
  EXPECT_EQ(far.pty.readAvailable(100ms), "");

  far.pty.write("b");  // the reopened port works
  ASSERT_TRUE(PumpUntil([&] { return events.calls.size() == 2; }));
  EXPECT_EQ(events.calls.back(), "trigger 7E01 1 1");
}

// As a terminal's window would: the port's own window, with no event to hear the arrival, is not
// sent it; the close from the terminal's window ends the notice and is finished as from an event.
TEST_F(ComPortDeferredClose, ACloseInATerminalWindowBesideTheSparedPortWindowEndsTheSameWay) {
  RecordingWindow after{&log, "after"};
  struct {
    bool open = true, closing = false, deviceFree = false;
  } seen;
  bool first = true;
  later.onMessage = [&](win::UINT msg) {
    if (msg != TRG_AVAIL || !first) return;
    first = false;
    port->SetOpen(false);
    seen = {port->Open(), port->PortState() == psClosing, DeviceIsFree(far.pty.slavePath())};
    port->SetOpen(true);
  };
  port->Dispatcher()->RegisterWndHandler(later.Handle());
  port->Dispatcher()->RegisterWndHandler(after.Handle());

  far.pty.write("a");
  ASSERT_TRUE(PumpUntil([&] { return Count("user opened") == 2; }));
  EXPECT_FALSE(seen.open);
  EXPECT_TRUE(seen.closing);
  EXPECT_TRUE(seen.deviceFree);
  EXPECT_EQ(log, (std::vector<std::string>{"user opened", "later avail", "user closing", "user opened"}));
  EXPECT_EQ(port->PortState(), psOpen);

  port->Dispatcher()->RegisterWndHandler(later.Handle());  // handlers register again after an open
  far.pty.write("b");
  ASSERT_TRUE(PumpUntil([&] { return Count("later avail") == 2; }));
  EXPECT_EQ(port->InBuffUsed(), 1u);  // nobody read it: it waits, as before
  port->SetOpen(false);
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));
}

TEST_F(ComPortDeferredClose, ACloseFromTheDispatcherThreadIsDoneOnTheMainThreadAndFinishedWhenTheThreadsEnd) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> firstCalls{0}, secondCalls{0};
  std::atomic<bool> openAfterClose{true}, closingNoticeOnMain{false};
  user.onNotice = [&](bool opening) {
    if (!opening) closingNoticeOnMain = win::IsMainThread();
  };
  DispatcherHandler first, second;
  first.onNotice = [&](win::UINT msg, win::UINT) {
    if (msg != TRG_AVAIL || firstCalls++ > 0) return;
    port->SetOpen(false);
    openAfterClose = port->Open();
    port->SetOpen(true);
    released.wait_for(5s);  // keeps the notice in delivery
  };
  second.onNotice = [&](win::UINT, win::UINT) { ++secondCalls; };
  port->Dispatcher()->RegisterEventHandler(first.Handler());
  port->Dispatcher()->RegisterEventHandler(second.Handler());
  port->SetOnTrigger(events.OnTrigger());

  far.pty.write("a");
  ASSERT_TRUE(PumpUntil([&] { return port->PortState() == psClosing; }));
  PumpFor(100ms);  // the handler is still running: the close waits for it
  EXPECT_EQ(port->PortState(), psClosing);
  EXPECT_NE(port->Dispatcher(), nullptr);
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));  // the device was closed at once
  EXPECT_FALSE(openAfterClose);
  EXPECT_TRUE(closingNoticeOnMain);

  release.set_value();
  ASSERT_TRUE(PumpUntil([&] { return Count("user opened") == 2; }));
  EXPECT_EQ(port->PortState(), psOpen);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
  EXPECT_TRUE(events.calls.empty());
}

TEST_F(ComPortDeferredClose, OpenFalseAfterOpenTrueCancelsTheReopen) {
  events.after = [&] {
    port->SetOpen(false);
    port->SetOpen(true);
    port->SetOpen(false);
  };
  port->SetOnTrigger(events.OnTrigger());
  far.pty.write("a");
  ASSERT_TRUE(PumpUntil([&] { return port->PortState() == psClosed; }));
  PumpFor(100ms);
  EXPECT_EQ(port->PortState(), psClosed);
  EXPECT_EQ(log, (std::vector<std::string>{"user opened", "user closing"}));
}

TEST_F(ComPortDeferredClose, APortDestroyedWhileItsCloseIsDeferredFinishesTheCloseFirst) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  TApdComPort* const raw = port.get();
  DispatcherHandler closer;
  closer.onNotice = [&](win::UINT msg, win::UINT) {
    if (msg != TRG_AVAIL) return;
    raw->SetOpen(false);
    released.wait_for(5s);
    raw->SetOpen(true);  // served by the destructor's wait; a port being destroyed does not reopen
  };
  port->Dispatcher()->RegisterEventHandler(closer.Handler());
  far.pty.write("a");
  ASSERT_TRUE(PumpUntil([&] { return port->PortState() == psClosing; }));

  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    release.set_value();
  });
  port.reset();  // waits for the dispatcher thread, then frees it
  releaser.join();
  EXPECT_EQ(log, (std::vector<std::string>{"user opened", "user closing"}));
  EXPECT_TRUE(DeviceIsFree(far.pty.slavePath()));
  PumpFor(50ms);  // a close notice still queued finds no port
}

}  // namespace
}  // namespace comporttest
