// Delivery of notices to the three handler lists, on an open dispatcher receiving from a pty.
#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/engine/dispatcher_fixture.h"

using namespace disptest;

namespace {

// The procedure and window handlers are plain functions: they reach their recorders here.
Recorder* gProcRecorder = nullptr;
// The plain window procedures below reach their recorders only through these pointers. Each test
// clears them before its recorders are destroyed.
Recorder* gWindowRecorder = nullptr;
Recorder* gPortWindowRecorder = nullptr;  // a second window class: the port's own window

// Forwards only while a recorder is set, so a call arriving after the test cleared the pointer
// does nothing.
void ProcHandler(win::UINT msg, win::UINT wParam, win::LPARAM lParam) {
  if (gProcRecorder != nullptr) gProcRecorder->OnTrigger(msg, wParam, lParam);
}

// Each recorder pointer gives its own instantiation, so two window classes can report to two
// different recorders.
template <Recorder** recorder>
win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  // Only trigger messages in the range TRG_AVAIL to TRG_STATUS go to the recorder. Every other
  // message goes to DefWindowProc, which the window's creation and destruction messages need.
  if (msg >= TRG_AVAIL && msg <= TRG_STATUS && *recorder != nullptr) {
    (*recorder)->OnTrigger(msg, wParam, lParam);
    return 0;
  }
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

struct TestWindow {
  explicit TestWindow(const char* className = "dispatcherTestWindow",
                      win::WNDPROC proc = &WindowProc<&gWindowRecorder>) {
    win::WNDCLASS wc;
    wc.lpszClassName = className;
    wc.lpfnWndProc = proc;
    win::RegisterClass(wc);  // fails harmlessly when already registered
    hwnd = win::CreateWindow(className, "");
  }
  ~TestWindow() { win::DestroyWindow(hwnd); }
  win::HWND hwnd = 0;
};

struct DispatchPort : OpenPort {
  // An avail length of 1 lets a single arriving byte raise a notice.
  DispatchPort() { d->SetAvailLength(1); }
};

// Collects what handlers report through the worker-exception hook.
struct ExceptionCatcher {
  ExceptionCatcher() {
    // The hook only hands over an exception_ptr, so it is rethrown to reach the message. Only
    // std::exception types are recorded. The mutex guards `texts` against the test thread reading
    // it through Texts.
    win::SetThreadExceptionHook([this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        std::lock_guard<std::mutex> lock(m);
        texts.push_back(ex.what());
      }
    });
  }
  // Clears the hook so a later exception cannot write into a destroyed catcher.
  ~ExceptionCatcher() { win::SetThreadExceptionHook(nullptr); }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(m);
    return texts;
  }
  std::mutex m;
  std::vector<std::string> texts;
};

}  // namespace

TEST(DispatcherDispatch, EventThenProcedureThenWindowHandlersAllSeeTheSameBytes) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  std::vector<std::string> order;
  std::mutex m;
  auto note = [&](const std::string& who) {
    // `who` is copied because the string passed to `note` is gone by the time the handler runs.
    // `order` and `m` are taken by reference from the test.
    return [&, who](win::UINT, win::UINT, win::LPARAM) {
      std::lock_guard<std::mutex> lock(m);
      order.push_back(who);
    };
  };
  Recorder ev(port.d.get(), "event");
  Recorder proc(port.d.get(), "proc");
  Recorder wnd(port.d.get(), "window");
  ev.also = note("event");
  proc.also = note("proc");
  wnd.also = note("window");
  // Set before any registration, so the first notice already finds both recorders.
  gProcRecorder = &proc;
  gWindowRecorder = &wnd;
  TestWindow window;
  // Registered in the reverse of the delivery order: the lists, not the registration, decide.
  port.d->RegisterWndHandler(window.hwnd);
  port.d->UpdateHandlerFlags(fuEnablePort);  // a single window is reached only for the port
  port.d->RegisterProcHandler(&ProcHandler);
  port.d->RegisterEventHandler(ev.Handler());

  port.pty.write("hello");
  // The window handler is last in the order, so once it has all five bytes the two earlier lists
  // have been served too.
  ASSERT_TRUE(PumpUntil([&] { return wnd.Received().size() == 5; }));
  EXPECT_EQ(ev.Received(), "hello");
  EXPECT_EQ(proc.Received(), "hello");
  EXPECT_EQ(wnd.Received(), "hello");
  EXPECT_EQ(port.d->InBuffUsed(), 0u) << "consumed once, after the last handler";
  {
    std::lock_guard<std::mutex> lock(m);
    // Bytes may arrive spread over several notices, adding further entries, so only the first
    // three are compared.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"event", "proc", "window"}));
  }
  auto n = ev.Take().front();
  EXPECT_EQ(n.msg, TRG_AVAIL);
  // The test expects the dispatcher's handle in the high 16 bits of lParam.
  EXPECT_EQ(n.lParam, port.d->Handle() << 16);
  // Removed before the recorders and the window go out of scope, so no later notice reaches them.
  port.d->DeregisterProcHandler(&ProcHandler);
  port.d->DeregisterWndHandler(window.hwnd);
  gProcRecorder = gWindowRecorder = nullptr;
}

TEST(DispatcherDispatch, TheReadPositionAdvancesByTheLargestReadAndLeftoversWaitForMoreBytes) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  port.d->SetAvailLength(10);  // one notice for all ten bytes
  // "four" reads 4 bytes per notice and "ten" reads 10, while both see the same ten waiting bytes.
  Recorder four(port.d.get(), "four", 4);
  Recorder ten(port.d.get(), "ten", 10);
  port.d->RegisterEventHandler(four.Handler());
  port.d->RegisterEventHandler(ten.Handler());
  port.pty.write("0123456789");
  ASSERT_TRUE(PumpUntil([&] { return ten.Count(TRG_AVAIL) == 1; }));
  PumpFor(60ms);
  EXPECT_EQ(four.Received(), "0123");
  EXPECT_EQ(ten.Received(), "0123456789");
  // The read position advanced by 10, the larger of the two reads, so nothing is left.
  EXPECT_EQ(port.d->InBuffUsed(), 0u);

  // Both read only four: six stay, and are announced again only once more bytes arrive.
  ten.readCount = 4;
  port.pty.write("abcdefghij");
  ASSERT_TRUE(PumpUntil([&] { return ten.Count(TRG_AVAIL) == 2; }));
  PumpFor(150ms);
  // No further notice came in 150 ms although 6 bytes still wait.
  EXPECT_EQ(ten.Count(TRG_AVAIL), 2u);
  EXPECT_EQ(port.d->InBuffUsed(), 6u);
  port.d->SetAvailLength(1);
  port.pty.write("k");
  ASSERT_TRUE(PumpUntil([&] { return ten.Count(TRG_AVAIL) == 3; }));
  // The 6 leftovers "efghij" plus "k" make 7 waiting. "ten" reads 4 of them, "efgh", so its total
  // is the first round, "abcd", then "efgh".
  EXPECT_EQ(ten.Take().back().wParam, 7u) << "the new total";
  EXPECT_EQ(ten.Received(), "0123456789abcdefgh") << "the leftovers come first";
}

// A handler registered after the bytes' notice asks for them again: announced once, with no
// further arrival, and nothing for an empty ring.
TEST(DispatcherDispatch, BytesThatCameBeforeAHandlerAreAnnouncedAgainWhenItAsks) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  port.d->SetAvailLength(1);
  port.pty.write("early");
  // Waits for the bytes to be in the ring before `late` is registered, so their only notice finds
  // no event handler.
  ASSERT_TRUE(PumpUntil([&] { return port.d->InBuffUsed() == 5; }));
  Recorder late(port.d.get());
  port.d->RegisterEventHandler(late.Handler());
  PumpFor(150ms);
  EXPECT_EQ(late.Count(TRG_AVAIL), 0u);  // their notice has gone
  port.d->AnnounceWaitingInput();
  ASSERT_TRUE(PumpUntil([&] { return late.Count(TRG_AVAIL) == 1; }));
  // The new notice carries the 5 bytes still waiting, and the handler's read of them consumes
  // them.
  EXPECT_EQ(late.Take().back().wParam, 5u);
  EXPECT_EQ(late.Received(), "early");
  EXPECT_EQ(port.d->InBuffUsed(), 0u);
  // With an empty ring, asking again must raise no notice.
  port.d->AnnounceWaitingInput();
  PumpFor(150ms);
  EXPECT_EQ(late.Count(TRG_AVAIL), 1u);
  // An ordinary arrival still raises a notice afterwards.
  port.pty.write("x");
  ASSERT_TRUE(PumpUntil([&] { return late.Count(TRG_AVAIL) == 2; }));
  EXPECT_EQ(late.Received(), "earlyx");
}

TEST(DispatcherDispatch, ARingRefilledExactlyToTheLastNoticesPositionIsAnnouncedAgain) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  // A notice only for a full ring: both rounds end with the write position back where the last
  // notice found it, so only counting arrivals (not comparing positions) sees the second round.
  port.d->SetAvailLength(static_cast<std::int32_t>(DispatchBufferSize));
  Recorder all(port.d.get());
  port.d->RegisterEventHandler(all.Handler());
  const std::string round(DispatchBufferSize, 'r');
  for (std::size_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    port.pty.write(round);
    ASSERT_TRUE(PumpUntil([&] { return all.Count(TRG_AVAIL) == n; }));
    // The Recorder reads the notice's whole count, 8192, which empties the ring for the next
    // round.
    EXPECT_EQ(all.Take().back().wParam, DispatchBufferSize);
  }
  // Two full rounds read whole gives 2 * 8192 bytes.
  EXPECT_EQ(all.Received().size(), 2 * DispatchBufferSize);
}

TEST(DispatcherDispatch, NoNoticeBelowTheAvailLengthAndNoneToTheLonePortWindow) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  Recorder wnd(port.d.get(), "window");
  gWindowRecorder = &wnd;
  TestWindow window;
  // The window's recorder uses the default read count, so without a notice nothing reads the
  // bytes.
  port.d->RegisterWndHandler(window.hwnd);  // the port's own window, no trigger event assigned
  port.d->SetAvailLength(5);
  port.pty.write("abc");
  PumpFor(150ms);
  EXPECT_EQ(wnd.Count(TRG_AVAIL), 0u);
  EXPECT_EQ(port.d->InBuffUsed(), 3u);

  Recorder ev(port.d.get(), "event");
  port.d->RegisterEventHandler(ev.Handler());
  // 4 bytes wait, still one below the avail length of 5.
  port.pty.write("d");
  PumpFor(150ms);
  EXPECT_EQ(ev.Count(TRG_AVAIL), 0u);
  // The fifth byte reaches the avail length. The event handler then reads all five, including the
  // three that came before it was registered.
  port.pty.write("e");
  ASSERT_TRUE(PumpUntil([&] { return ev.Count(TRG_AVAIL) == 1; }));
  EXPECT_EQ(ev.Received(), "abcde");
  PumpFor(60ms);
  EXPECT_EQ(wnd.Count(TRG_AVAIL), 0u) << "a lone window is reached only for the port's events";
  port.d->DeregisterWndHandler(window.hwnd);
  gWindowRecorder = nullptr;
}

// The port's window beside a terminal's: a data notice that nothing behind the port's window
// hears goes only to the terminal's, from the next notice after the port says so; status and
// timer notices go to both.
TEST(DispatcherDispatch, ADataNoticeNothingBehindThePortsWindowHearsIsNotSentThere) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  // A read count of 0 leaves every byte for the terminal's recorder.
  Recorder own(port.d.get(), "port window", 0);
  Recorder terminal(port.d.get(), "terminal");
  gPortWindowRecorder = &own;
  gWindowRecorder = &terminal;
  TestWindow ownWindow("dispatcherPortWindow", &WindowProc<&gPortWindowRecorder>);
  TestWindow terminalWindow;
  port.d->RegisterWndHandler(ownWindow.hwnd);
  port.d->RegisterWndHandler(terminalWindow.hwnd);
  // TRG_DATA has no trigger to raise it here: a thread of the test delivers it as the dispatcher
  // thread would, once that thread has finished its last notice.
  auto deliverData = [&] {
    // Waits until no notice is running, so the data notice does not overlap an arrival or a timer
    // notice.
    const std::size_t before = terminal.Count(TRG_DATA);
    EXPECT_TRUE(PumpUntil([&] { return !port.d->Dispatching(); }));
    // Runs on its own thread, as the dispatcher thread would. Meanwhile PumpUntil on the test
    // thread keeps handing on the blocking sends to both windows.
    std::thread t([&] { port.d->DispatchTrigger(TRG_DATA, 8, 0); });
    EXPECT_TRUE(PumpUntil([&] { return terminal.Count(TRG_DATA) == before + 1; }));
    t.join();
  };
  auto arrive = [&] {  // one byte: one notice
    const std::size_t before = terminal.Count(TRG_AVAIL);
    port.pty.write("x");
    EXPECT_TRUE(PumpUntil([&] { return terminal.Count(TRG_AVAIL) == before + 1; }));
  };

  const std::int32_t timer = port.d->AddTimerTrigger();
  auto expire = [&] {
    const std::size_t before = terminal.Count(TRG_TIMER);
    port.d->SetTimerTrigger(timer, 0, true);
    EXPECT_TRUE(PumpUntil([&] { return terminal.Count(TRG_TIMER) == before + 1; }));
  };

  struct Step {
    const char* name;
    std::optional<std::pair<bool, bool>> hears;  // what the port tells: avail, data
    std::size_t ownAvail, ownData;               // what its window has heard after the step
  };
  // Each step sends one arrival, one data notice and one timer notice. The counts give the port
  // window's running totals: 1 and 1 while it hears everything, unchanged while it hears nothing,
  // then +1 for arrivals only, then +1 for data only.
  const Step steps[] = {{"before the port tells", std::nullopt, 1, 1},
                        {"nothing heard", std::pair{false, false}, 1, 1},
                        {"arrivals heard", std::pair{true, false}, 2, 1},
                        {"data notices heard", std::pair{false, true}, 2, 2}};
  std::size_t n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ++n;
    // The first step sets nothing, so it shows how the port window is treated before any call to
    // SetPortWindowListeners.
    if (step.hears) port.d->SetPortWindowListeners(ownWindow.hwnd, step.hears->first, step.hears->second);
    arrive();
    deliverData();
    expire();
    EXPECT_EQ(own.Count(TRG_AVAIL), step.ownAvail);
    EXPECT_EQ(own.Count(TRG_DATA), step.ownData);
    EXPECT_EQ(own.Count(TRG_TIMER), n) << "timer notices always reach it";
    EXPECT_EQ(terminal.Received(), std::string(n, 'x'));
    EXPECT_EQ(port.d->InBuffUsed(), 0u) << "the terminal's read is consumed as before";
  }

  port.d->DeregisterWndHandler(ownWindow.hwnd);
  port.d->DeregisterWndHandler(terminalWindow.hwnd);
  gWindowRecorder = gPortWindowRecorder = nullptr;
}

TEST(DispatcherDispatch, AHandlerThatClosesThePortStopsLaterHandlersAndTheThreadsFinishTheClose) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  std::atomic<bool> closedInHandler{false};
  // A read count of 0 means closing the port is the only thing this handler does.
  Recorder closer(port.d.get(), "closer", 0);
  Recorder later(port.d.get(), "later");
  closer.also = [&](win::UINT, win::UINT, win::LPARAM) {
    port.d->ClosePort();
    closedInHandler = port.d->ComHandle() < 0 && port.d->ClosePending();
  };
  port.d->RegisterEventHandler(closer.Handler());
  port.d->RegisterEventHandler(later.Handler());
  port.pty.write("x");
  // Waits until the dispatcher's threads have ended, showing that the deferred part of the close
  // ran without further calls.
  ASSERT_TRUE(PumpUntil([&] { return !port.d->ThreadsStarted(); }));
  EXPECT_TRUE(closedInHandler) << "the device is closed at once, the rest is deferred";
  EXPECT_EQ(later.Count(TRG_AVAIL), 0u);
  EXPECT_EQ(port.d->RunningThreads(), 0);
  EXPECT_EQ(port.d->DispThread(), nullptr);
  // The recorders outlive `port.d` in this scope. Nulling `d` stops their destructors from
  // deregistering on a freed dispatcher.
  closer.d = later.d = nullptr;
  port.d.reset();  // freeable now: nothing left to stop
}

TEST(DispatcherDispatch, AnExceptionInAHandlerIsReportedAndReceptionGoesOn) {
  // Constructed before the port, so the hook is installed before the dispatcher's threads start
  // and removed only after the port is gone.
  ExceptionCatcher catcher;
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  // Reads one byte, then throws, so every notice reaches `after` only past a failed handler.
  Recorder thrower(port.d.get(), "thrower", 1);
  Recorder after(port.d.get(), "after");
  thrower.also = [](win::UINT, win::UINT, win::LPARAM) { throw std::runtime_error("handler failed"); };
  port.d->RegisterEventHandler(thrower.Handler());
  port.d->RegisterEventHandler(after.Handler());
  port.pty.write("ab");
  // `after` reads each notice's full count, so it still gets both bytes although the thrower
  // failed before it.
  ASSERT_TRUE(PumpUntil([&] { return after.Received().size() == 2; }));
  port.pty.write("cd");
  ASSERT_TRUE(PumpUntil([&] { return after.Received() == "abcd"; }));
  EXPECT_FALSE(port.d->Dispatching());
  auto texts = catcher.Texts();
  // At least two reports are expected, one for each notice that reached the thrower.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts.front(), "handler failed");
}

TEST(DispatcherDispatch, RegisteringAndRemovingDuringANoticeTakesEffectAfterIt) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  Recorder first(port.d.get(), "first");
  Recorder second(port.d.get(), "second");
  Recorder added(port.d.get(), "added");
  Recorder self(port.d.get(), "self");
  int selfCalls = 0;
  self.also = [&](win::UINT, win::UINT, win::LPARAM) {
    ++selfCalls;
    port.d->DeregisterEventHandler(self.Handler());
  };
  first.also = [&](win::UINT, win::UINT, win::LPARAM) {
    // `also` runs before the notice is recorded, so a count of 0 marks the first call. The list
    // changes happen only once.
    if (first.Count(TRG_AVAIL) == 0) {
      port.d->DeregisterEventHandler(second.Handler());
      port.d->RegisterEventHandler(added.Handler());
    }
  };
  port.d->RegisterEventHandler(self.Handler());
  port.d->RegisterEventHandler(first.Handler());
  port.d->RegisterEventHandler(second.Handler());

  port.pty.write("1");
  ASSERT_TRUE(PumpUntil([&] { return first.Count(TRG_AVAIL) == 1; }));
  port.pty.write("2");
  ASSERT_TRUE(PumpUntil([&] { return added.Count(TRG_AVAIL) == 1; }));
  // "second" came after "first" in the list and was never called, not even during the notice in
  // which it was removed.
  EXPECT_EQ(second.Count(TRG_AVAIL), 0u);
  EXPECT_EQ(added.Received(), "2") << "an entry added during a notice is first called by the next";
  // "self" removed itself during its first call and was not called for "2".
  EXPECT_EQ(selfCalls, 1);
  port.d->DeregisterEventHandler(added.Handler());
  port.d->DeregisterEventHandler(first.Handler());
  // After every registration is removed, the test expects HandlerServiceNeeded to report false.
  EXPECT_FALSE(port.d->HandlerServiceNeeded());
}

TEST(DispatcherDispatch, DuplicateRegistrationsRunTwiceAndTwoRemovalsDuringANoticeTakeBoth) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  Recorder dup(port.d.get(), "dup");
  // A read count of 0 leaves the bytes to "dup", whose reads are what the test counts.
  Recorder remover(port.d.get(), "remover", 0);
  remover.also = [&](win::UINT, win::UINT, win::LPARAM) {
    port.d->DeregisterEventHandler(dup.Handler());
    port.d->DeregisterEventHandler(dup.Handler());
  };
  port.d->RegisterEventHandler(dup.Handler());
  port.d->RegisterEventHandler(dup.Handler());
  port.pty.write("a");
  // The two entries of one handler make two calls per notice.
  ASSERT_TRUE(PumpUntil([&] { return dup.Count(TRG_AVAIL) == 2; }));
  port.d->RegisterEventHandler(remover.Handler());
  port.pty.write("b");
  ASSERT_TRUE(PumpUntil([&] { return remover.Count(TRG_AVAIL) == 1; }));
  port.pty.write("c");
  ASSERT_TRUE(PumpUntil([&] { return remover.Count(TRG_AVAIL) == 2; }));
  // During the notice of "b", "dup" ran twice before "remover" took both entries: 2 + 2 = 4. The
  // notice of "c" reached only "remover".
  EXPECT_EQ(dup.Count(TRG_AVAIL), 4u) << "both entries went with the notice of 'b'";
}

TEST(DispatcherDispatch, DeregisteringFromAnotherThreadWaitsForTheRunningCall) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  std::atomic<bool> entered{false}, finished{false};
  Recorder slow(port.d.get(), "slow");
  slow.also = [&](win::UINT, win::UINT, win::LPARAM) {
    entered = true;
    // Keeps the call running long enough for the test thread to try deregistering while it is
    // still inside.
    std::this_thread::sleep_for(150ms);
    finished = true;
  };
  port.d->RegisterEventHandler(slow.Handler());
  port.pty.write("z");
  ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));
  // Called from the test thread while the handler sleeps on the dispatcher's side.
  port.d->DeregisterEventHandler(slow.Handler());
  EXPECT_TRUE(finished) << "the handler's object may be freed once deregistration returns";
}

TEST(DispatcherDispatch, AFlushDuringANoticeEmptiesTheRingForItsHandlers) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  port.d->SetAvailLength(6);
  std::uint32_t seenAfterFlush = 99;
  std::int32_t blockAfterFlush = 0;
  bool readyAfterFlush = true;
  // Reads 2 of the 6 bytes, then flushes the ring during the same notice.
  Recorder flusher(port.d.get(), "flusher", 2);
  Recorder later(port.d.get(), "later", 0);
  flusher.also = [&](win::UINT, win::UINT, win::LPARAM) { port.d->FlushInBuffer(); };
  later.also = [&](win::UINT, win::UINT, win::LPARAM) {
    // Runs after the flush, so each of these readings sees the emptied ring.
    seenAfterFlush = port.d->InBuffUsed();
    readyAfterFlush = port.d->CharReady();
    char c;
    blockAfterFlush = port.d->GetBlock(&c, 1);
  };
  port.d->RegisterEventHandler(flusher.Handler());
  port.d->RegisterEventHandler(later.Handler());
  port.pty.write("abcdef");
  ASSERT_TRUE(PumpUntil([&] { return later.Count(TRG_AVAIL) == 1; }));
  PumpFor(60ms);
  EXPECT_EQ(flusher.Received(), "ab");
  EXPECT_EQ(seenAfterFlush, 0u);
  EXPECT_FALSE(readyAfterFlush);
  EXPECT_EQ(blockAfterFlush, ecBufferIsEmpty);
  EXPECT_EQ(port.d->InBuffUsed(), 0u) << "the notice consumed every waiting byte";
}

TEST(DispatcherDispatch, AHandlerWaitingInSynchronizeCanBeRemovedFromTheMainThread) {
  DispatchPort port;
  ASSERT_EQ(port.result, ecOK);
  std::atomic<bool> removed{false};
  Recorder self(port.d.get(), "self");
  // The flag makes a second call return at once, without waiting on the main thread again.
  self.also = [&](win::UINT, win::UINT, win::LPARAM) {
    if (removed) return;
    // Runs on the main thread while this handler waits for it.
    port.d->Synchronize([&] {
      port.d->DeregisterEventHandler(self.Handler());
      removed = true;
    });
  };
  port.d->RegisterEventHandler(self.Handler());
  port.pty.write("s");
  ASSERT_TRUE(PumpUntil([&] { return removed.load(); }));
  port.pty.write("t");
  PumpFor(100ms);
  // Only "s" was received; "t" arrived after the handler was gone.
  EXPECT_EQ(self.Received(), "s");
}
