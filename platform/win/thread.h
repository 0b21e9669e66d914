// Worker threads with a synchronous call into the main thread.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/types.h"

namespace win {

// Priority scale of the class library: 0 idle, 1 lowest, 2 lower, 3 normal, 4 higher, 5 highest,
// 6 time critical. Applied best-effort (raising needs privileges on Linux).
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread {
 public:
  // C++ cannot start a thread from a base constructor: it would call Execute before the derived
  // part exists. So a thread is always created suspended and runs from Start(), called once the
  // object is built (as the last statement of the most-derived constructor, or by the creator).
  // createSuspended = false is a programming error and throws std::logic_error.
  // With FreeOnTerminate the object deletes itself when Execute ends; nobody may touch it after
  // that (set it before Start()).
  explicit TThread(bool createSuspended);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();  // a second call does nothing
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Blocks until Execute has returned (not with FreeOnTerminate) and returns ReturnValue. While it
  // waits it serves sends and Synchronize calls made to the calling thread, so the main thread can
  // wait for a worker that is synchronising.
  // The destructor of a running thread sets Terminated and joins it; but by then the derived part is
  // already gone, so a class whose Execute uses its own members stops the thread in its own
  // destructor (Terminate(); WaitFor();).
  int WaitFor();

  bool FreeOnTerminate = false;
  void SetPriority(TThreadPriority p);
  TThreadPriority Priority() const { return priority_; }
  DWORD ThreadID() const { return threadId_; }  // 0 until the thread has begun to run
  bool Finished() const { return finished_; }

  // Runs fn on the main thread and blocks until it has run; on the main thread it runs at once.
  // The main thread serves it wherever it pumps messages (loop, modal loops, PeekMessage, waits that
  // process messages), before any posted message. An exception thrown by fn is re-thrown here.
  // Returns without running fn if the main thread has ended.
  static void Synchronize(const std::function<void()>& fn);

 protected:
  virtual void Execute() = 0;
  int ReturnValue = 0;

 private:
  void Run();
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> started_{false};
  TThreadPriority priority_ = tpNormal;
  std::atomic<DWORD> threadId_{0};
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// An exception that escapes a worker's Execute ends that thread and is reported here (from the
// worker thread). The default writes the "Application Error" text to stderr; the GUI backend
// installs one that shows the box on the main thread without blocking the worker.
using ThreadExceptionHook = std::function<void(std::exception_ptr)>;
void SetThreadExceptionHook(ThreadExceptionHook hook);
void ReportThreadException(std::exception_ptr e);

}  // namespace win
