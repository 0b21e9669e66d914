// Creating, opening, closing and destroying dispatchers: the table of dispatchers, failures,
// and many cycles without a leaked thread or descriptor.
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "tests/engine/dispatcher_fixture.h"

using namespace disptest;

namespace {

int CountEntries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

}  // namespace

TEST(DispatcherLifecycle, HandlesAreTableIndexesAndFreedEntriesAreReused) {
  ASSERT_EQ(DispatcherListCount(), 0);
  auto a = std::make_unique<TApdWin32Dispatcher>(nullptr);
  auto b = std::make_unique<TApdWin32Dispatcher>(nullptr);
  auto c = std::make_unique<TApdWin32Dispatcher>(nullptr);
  EXPECT_EQ(a->Handle(), 0);
  EXPECT_EQ(b->Handle(), 1);
  EXPECT_EQ(c->Handle(), 2);
  EXPECT_EQ(DispatcherAt(1), b.get());
  b.reset();
  EXPECT_EQ(DispatcherAt(1), nullptr);
  EXPECT_EQ(DispatcherListCount(), 3);
  b = std::make_unique<TApdWin32Dispatcher>(nullptr);
  EXPECT_EQ(b->Handle(), 1);
  b.reset();
  c.reset();
  EXPECT_EQ(DispatcherListCount(), 1) << "the table never ends in a free entry";
  EXPECT_EQ(DispatcherAt(5), nullptr);
  EXPECT_EQ(DispatcherAt(-1), nullptr);
}

TEST(DispatcherLifecycle, FailedOpensGiveTheSystemErrorAndLeaveNothingRunning) {
  TApdWin32Dispatcher missing(nullptr);
  EXPECT_EQ(missing.OpenPort("/dev/no-such-serial-device", 19200, 0, 8, 1, 4096, 4096, 0),
            -static_cast<std::int32_t>(win::ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(missing.ThreadsStarted());
  EXPECT_LT(missing.ComHandle(), 0);

  OpenPort holder;
  ASSERT_EQ(holder.result, ecOK);
  TApdWin32Dispatcher second(nullptr);
  EXPECT_EQ(second.OpenPort(holder.pty.slavePath().c_str(), 19200, 0, 8, 1, 4096, 4096, 0),
            -static_cast<std::int32_t>(win::ERROR_ACCESS_DENIED));
  EXPECT_FALSE(second.ThreadsStarted());
}

TEST(DispatcherLifecycle, StartingTwiceRaisesAndStoppingAStoppedDispatcherDoesNothing) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  EXPECT_EQ(port.d->RunningThreads(), 3);
  try {
    port.d->StartDispatcher();
    FAIL() << "no exception";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "Dispatcher already started");
  }
  port.d->ClosePort();
  EXPECT_FALSE(port.d->ThreadsStarted());
  EXPECT_EQ(port.d->RunningThreads(), 0);
  port.d->StopDispatcher();
  port.d->ClosePort();
}

TEST(DispatcherLifecycle, ClosingWhileAWindowHandlerIsBeingSentToAndDataFlowsDoesNotHang) {
  static std::atomic<int> windowCalls{0};
  win::WNDCLASS wc;
  wc.lpszClassName = "dispatcherLifecycleWindow";
  wc.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    if (m == TRG_AVAIL) ++windowCalls;
    return win::DefWindowProc(h, m, w, l);
  };
  win::RegisterClass(wc);
  win::HWND hwnd = win::CreateWindow("dispatcherLifecycleWindow", "");
  for (int round = 0; round < 5; ++round) {
    OpenPort port;
    ASSERT_EQ(port.result, ecOK);
    port.d->SetAvailLength(1);
    port.d->RegisterWndHandler(hwnd);
    port.d->UpdateHandlerFlags(fuEnablePort);
    std::atomic<bool> stop{false};
    std::thread far([&] {
      const std::string chunk(512, 'q');
      // Plain non-blocking writes: once the slave is closed nobody drains the pty.
      while (!stop) {
        if (::write(port.pty.masterFd(), chunk.data(), chunk.size()) <= 0) std::this_thread::sleep_for(1ms);
      }
    });
    PumpUntil([&] { return windowCalls > 0; });
    // The dispatcher thread may be in a send to this thread right now: then the close is finished
    // by the dispatcher thread once the notice is through.
    port.d->ClosePort();
    stop = true;
    far.join();
    EXPECT_TRUE(PumpUntil([&] { return !port.d->ThreadsStarted(); }));
  }
  win::DestroyWindow(hwnd);
  EXPECT_GT(windowCalls.load(), 0);
}

TEST(DispatcherLifecycle, AThousandOpenCloseCyclesLeakNoThreadOrDescriptor) {
  testsupport::PtyPair pty;
  auto cycle = [&](int i) {
    TApdWin32Dispatcher d(nullptr);
    ASSERT_EQ(d.OpenPort(pty.slavePath().c_str(), 115200, 0, 8, 1, 4096, 4096, dopDTROn | dopRTSOn), ecOK)
        << i;
    if (i % 100 == 0) {
      ASSERT_EQ(d.PutChar('a'), ecOK);
      ASSERT_EQ(pty.read(1), "a");
    }
    d.ClosePort();
  };
  cycle(1);  // helpers that start once per process (a sanitizer's thread) are counted before
  std::this_thread::sleep_for(100ms);
  const int fdsBefore = CountEntries("/proc/self/fd");
  const int threadsBefore = CountEntries("/proc/self/task");
  for (int i = 0; i < 1000; ++i) {
    cycle(i);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(CountEntries("/proc/self/fd"), fdsBefore);
  // A worker counts itself out of its dispatcher just before its system thread ends.
  EXPECT_TRUE(PumpUntil([&] { return CountEntries("/proc/self/task") == threadsBefore; }, 2s))
      << CountEntries("/proc/self/task") << " threads, " << threadsBefore << " before";
}

namespace {
std::atomic<bool> gSlowEntered{false};
void SlowProcHandler(win::UINT, win::UINT, win::LPARAM) {
  gSlowEntered = true;
  std::this_thread::sleep_for(100ms);
}
}  // namespace

TEST(DispatcherLifecycle, DestroyingADispatcherDuringANoticeWaitsForItsThreads) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  port.d->SetAvailLength(1);
  port.d->RegisterProcHandler(&SlowProcHandler);
  port.pty.write("x");
  ASSERT_TRUE(PumpUntil([] { return gSlowEntered.load(); }));
  // The close is deferred to the dispatcher thread; the free must still wait for the threads
  // (a use of the freed dispatcher shows under the sanitizers).
  port.d.reset();
  EXPECT_EQ(DispatcherListCount(), 0);
}
