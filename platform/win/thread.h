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
  // Created suspended or running. With FreeOnTerminate the object deletes itself when Execute ends;
  // nobody may touch it after that.
  explicit TThread(bool createSuspended);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();  // for a thread created suspended
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Blocks until Execute has returned (not with FreeOnTerminate). Returns the exit code.
  int WaitFor();

  bool FreeOnTerminate = false;
  void SetPriority(TThreadPriority p);
  TThreadPriority Priority() const { return priority_; }
  DWORD ThreadID() const { return threadId_; }
  bool Finished() const { return finished_; }

  // Runs fn on the main thread and blocks until it has run; on the main thread it runs at once.
  // The main thread serves it wherever it pumps messages (loop, modal loops, PeekMessage, waits that
  // process messages). An exception thrown by fn is re-thrown here.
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
