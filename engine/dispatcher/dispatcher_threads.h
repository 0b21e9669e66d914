// The three worker threads of an open port. Each frees itself when its body ends; its last use of
// the dispatcher is ThreadGone.
#pragma once

#include <functional>

#include "engine/dispatcher/triggers.h"
#include "platform/win/thread.h"

class TApdWin32Dispatcher;

class TApdDispatcherThread : public win::TThread {
 public:
  // Creates the thread suspended; Launch starts it.
  explicit TApdDispatcherThread(TApdWin32Dispatcher* dispatcher);
  void Launch() { Start(); }
  TApdWin32Dispatcher* Dispatcher() const { return dispatcher_; }

  // Runs handler(msg, wParam, lParam) on the main thread while this worker waits.
  void SyncEvent(win::UINT msg, win::UINT wParam, win::LPARAM lParam, TTriggerEventHandler handler);

 protected:
  TApdWin32Dispatcher* const dispatcher_;
  // Shows an exception that ended the body, and reports the thread gone.
  void EndBody(std::exception_ptr error);
};

class TComThread : public TApdDispatcherThread {
 public:
  using TApdDispatcherThread::TApdDispatcherThread;

 protected:
  void Execute() override;
};

class TDispThread : public TApdDispatcherThread {
 public:
  using TApdDispatcherThread::TApdDispatcherThread;

 protected:
  void Execute() override;
};

class TOutThread : public TApdDispatcherThread {
 public:
  using TApdDispatcherThread::TApdDispatcherThread;

 protected:
  void Execute() override;
};
