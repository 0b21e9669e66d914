// Threads: start, WaitFor, Synchronize served on the main thread, and their exceptions.
#include "platform/win/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "platform/rtl/exceptions.h"
#include "platform/win/kernel.h"
#include "platform/win/messages.h"

using namespace win;

namespace {

// Runs a function as its Execute.
class FunctionThread : public TThread {
 public:
  // Passing true creates the thread suspended, so body_ is built before anything can run; Start
  // must be called to run it.
  explicit FunctionThread(std::function<void(FunctionThread&)> body)
      : TThread(true), body_(std::move(body)) {}
  ~FunctionThread() override {
    // Terminate only sets the flag that a body polls through Terminated, so WaitFor is what
    // actually keeps body_ alive until the body returns.
    if (!FreeOnTerminate) {  // stop while body_ still exists
      Terminate();
      WaitFor();
    }
  }
  // WaitFor hands back this value, e.g. 12 in the Synchronize test and 3 even when Execute throws
  // afterwards.
  void SetReturnValue(int v) { ReturnValue = v; }

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(FunctionThread&)> body_;
};

// Collects what escapes Execute.
class ThreadExceptions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook rethrows each exception to read its class name and message, so reported_ holds text
    // such as "runtime_error: boom"; set_value runs once per report, so each test expects one.
    SetThreadExceptionHook([this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        reported_.set_value(rtl::ExceptionClassName(ex) + ": " + ex.what());
      }
    });
  }
  // Clearing the hook keeps it from calling into a fixture that is gone.
  void TearDown() override { SetThreadExceptionHook(nullptr); }
  std::promise<std::string> reported_;
};

TEST(Threads, CreatingOneRunningIsRefusedBecauseTheDerivedPartIsNotBuiltYet) {
  struct Eager : TThread {
    // Starting from the base constructor could run Execute before Eager exists, so TThread(false)
    // throws std::logic_error.
    Eager() : TThread(false) {}
    void Execute() override {}
  };
  EXPECT_THROW(Eager(), std::logic_error);
}

TEST(Threads, WaitForGivesTheReturnValueAndServesSynchronizeOnTheMainThread) {
  std::atomic<DWORD> ranOn{0};
  std::atomic<bool> blockedUntilRun{false};
  FunctionThread thread([&](FunctionThread& self) {
    bool ran = false;
    // The worker blocks here until the main thread has run the call, which is why the plain bool
    // ran can be read afterwards.
    TThread::Synchronize([&] {
      ranOn = GetCurrentThreadId();
      ran = true;
    });
    blockedUntilRun = ran;  // written by the main thread before Synchronize returned
    self.SetReturnValue(12);
  });
  thread.Start();
  // WaitFor serves queued Synchronize calls while it waits; a plain join would leave both threads
  // waiting on each other.
  EXPECT_EQ(thread.WaitFor(), 12);
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(ranOn, MainThreadId());
  EXPECT_TRUE(blockedUntilRun);
}

TEST(Threads, SynchronizeOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  // On the main thread the call runs directly instead of being queued.
  TThread::Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(Threads, AnExceptionInASynchronizedCallIsRethrownInTheWorker) {
  std::string caught;
  FunctionThread thread([&](FunctionThread&) {
    try {
      // The exception thrown on the main thread comes back to the worker with its type and Message
      // kept.
      TThread::Synchronize([] { throw rtl::EConvertError("'x' is not a valid integer value"); });
    } catch (const rtl::EConvertError& e) {
      caught = e.Message;
    }
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(caught, "'x' is not a valid integer value");
}

TEST_F(ThreadExceptions, AnExceptionEscapingExecuteIsReportedAndTheThreadEndsNormally) {
  FunctionThread thread([](FunctionThread& self) {
    self.SetReturnValue(3);
    throw rtl::Exception("worker failed");
  });
  thread.Start();
  EXPECT_EQ(thread.WaitFor(), 3);
  EXPECT_EQ(reported_.get_future().get(), "Exception: worker failed");
}

TEST_F(ThreadExceptions, AFreeOnTerminateThreadThatThrowsIsStillFreed) {
  struct SelfFreeing : FunctionThread {
    std::promise<void>* destroyed;
    SelfFreeing(std::promise<void>* d)
        : FunctionThread([](FunctionThread&) { throw std::runtime_error("boom"); }), destroyed(d) {
      FreeOnTerminate = true;
    }
    ~SelfFreeing() override { destroyed->set_value(); }
  };
  std::promise<void> destroyed;
  auto future = destroyed.get_future();
  (new SelfFreeing(&destroyed))->Start();
  EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(reported_.get_future().get(), "runtime_error: boom");
}

TEST(Threads, DestroyingARunningThreadTerminatesAndJoinsIt) {
  HANDLE started = CreateEvent(TRUE, FALSE);
  std::atomic<bool> sawTerminate{false};
  {
    FunctionThread thread([&](FunctionThread& self) {
      SetEvent(started);
      while (!self.Terminated()) Sleep(1);
      sawTerminate = true;
    });
    thread.Start();
    // Waiting for started makes the scope end while the body is in its loop, so the destructor's
    // Terminate and join are what stop it.
    WaitForSingleObject(started, 5000);
  }
  EXPECT_TRUE(sawTerminate);
  CloseHandle(started);
}

TEST(Threads, PriorityIsAppliedToTheThreadItselfBestEffort) {
  HANDLE proceed = CreateEvent(TRUE, FALSE);
  std::atomic<int> niceSeen{100};
  FunctionThread thread([&](FunctionThread&) {
    WaitForSingleObject(proceed, 5000);
    niceSeen = getpriority(PRIO_PROCESS, 0);  // 0: the calling thread on Linux
  });
  thread.SetPriority(tpLower);  // before the start: applied when it runs
  thread.Start();
  SetEvent(proceed);
  thread.WaitFor();
  EXPECT_EQ(thread.Priority(), tpLower);
  EXPECT_NE(thread.ThreadID(), 0u);
  // tpLower shows as nice 5 inside the thread.
  EXPECT_EQ(niceSeen, 5);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);  // the process and this thread are untouched
  CloseHandle(proceed);
}

}  // namespace
