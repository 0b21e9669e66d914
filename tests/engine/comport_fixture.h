// Shared pieces of the port component's tests: a port on a pty slave (the test plays the far end on
// the master), the main thread's message pump, and probes of the device from outside.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/errors.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/win/kernel.h"
#include "platform/win/messages.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pump.h"

namespace comporttest {

using namespace std::chrono_literals;

// The test's thread is the program's main thread.
struct MainThread {
  MainThread() { win::SetMainThread(); }
};

using testsupport::PumpFor;
using testsupport::PumpUntil;

// True when another program could take the device now (the port holds an exclusive lock on it).
inline bool DeviceIsFree(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// The line settings of the device as the kernel holds them.
inline termios DeviceSettings(const std::string& path) {
  termios t{};
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  if (fd >= 0) {
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
  }
  return t;
}

// The line settings in the open port's dispatcher (its working device control block).
struct LineSettings {
  std::int32_t baud = 0;
  int parity = 0;
  int dataBits = 0;
  int stopBits = 0;
};
inline LineSettings LineOf(TApdCustomComPort& port) {
  std::int32_t baud = 0;
  std::uint16_t parity = 0;
  std::uint8_t dataBits = 0, stopBits = 0;
  port.Dispatcher()->GetLine(baud, parity, dataBits, stopBits);
  return LineSettings{baud, parity, dataBits, stopBits};
}

// A far end: a pty pair whose slave is COM<n>.
struct FarEnd {
  explicit FarEnd(int comNumber) : com(comNumber), env(comNumber, pty.slavePath()) {}
  int com;
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv env;
};

inline std::unique_ptr<TApdComPort> MakePort(int comNumber) {
  auto port = std::make_unique<TApdComPort>(nullptr);
  port->AutoOpen = false;
  port->SetComNumber(static_cast<std::uint16_t>(comNumber));
  return port;
}

// The text and code of what `action` raised (nullopt when it raised nothing).
struct Raised {
  std::string text;
  std::int32_t code = 0;
};
inline std::optional<Raised> RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const EAPDException& e) {
    return Raised{e.Message, e.ErrorCode};
  } catch (const std::exception& e) {
    return Raised{e.what(), 0};
  }
  return std::nullopt;
}

// Catches what would go to the error box (the application's exception handler) while it lives.
class ErrorBoxCatcher {
 public:
  ErrorBoxCatcher() {
    vcl::SetHandleExceptionHook([this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        shown.push_back(ex.what());
      }
    });
  }
  ~ErrorBoxCatcher() { vcl::SetHandleExceptionHook(nullptr); }
  ErrorBoxCatcher(const ErrorBoxCatcher&) = delete;
  ErrorBoxCatcher& operator=(const ErrorBoxCatcher&) = delete;
  std::vector<std::string> shown;
};

// A hidden window of the test's own class that records the port and trigger notices it receives.
class RecordingWindow {
 public:
  explicit RecordingWindow(std::vector<std::string>* log, std::string name);
  ~RecordingWindow() { win::DestroyWindow(handle_); }
  win::HWND Handle() const { return handle_; }
  // Runs on each message the window receives (after it is logged).
  std::function<void(win::UINT)> onMessage;

 private:
  static win::LRESULT Proc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  std::vector<std::string>* log_;
  std::string name_;
  win::HWND handle_ = 0;
};

inline RecordingWindow::RecordingWindow(std::vector<std::string>* log, std::string name)
    : log_(log), name_(std::move(name)) {
  static const bool registered = [] {
    win::WNDCLASS wc;
    wc.lpszClassName = "PortTestWindow";
    wc.lpfnWndProc = &RecordingWindow::Proc;
    wc.cbWndExtra = 8;
    return win::RegisterClass(wc) != 0;
  }();
  (void)registered;
  handle_ = win::CreateWindow("PortTestWindow", name_.c_str());
  win::SetWindowLongPtr(handle_, 0, reinterpret_cast<win::LONG_PTR>(this));
}

inline win::LRESULT RecordingWindow::Proc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                          win::LPARAM lParam) {
  auto* self = reinterpret_cast<RecordingWindow*>(win::GetWindowLongPtr(hwnd, 0));
  const char* what = msg == PORT_OPENED    ? " opened"
                     : msg == PORT_CLOSING ? " closing"
                     : msg == TRG_AVAIL    ? " avail"
                     : msg == TRG_DATA     ? " data"
                     : msg == TRG_TIMER    ? " timer"
                     : msg == TRG_STATUS   ? " status"
                                           : nullptr;
  if (self == nullptr || what == nullptr) return win::DefWindowProc(hwnd, msg, wParam, lParam);
  self->log_->push_back(self->name_ + what);
  if (self->onMessage) self->onMessage(msg);
  return 0;
}

// An object with a port open/close callback that records what it is told.
struct RecordingUser {
  RecordingUser(std::vector<std::string>* sink, std::string userName)
      : log(sink), name(std::move(userName)) {}
  std::vector<std::string>* log;
  std::string name;
  std::function<void(bool)> onNotice;
  void Notice(vcl::TObject*, bool opening) {
    log->push_back(name + (opening ? " opened" : " closing"));
    if (onNotice) onNotice(opening);
  }
  TPortOpenCloseCallback Callback() { return TPortOpenCloseCallback::Of<&RecordingUser::Notice>(this); }
};

// Records the port's trigger events as text, each with whether it ran on the main thread.
struct EventRecorder {
  std::vector<std::string> calls;
  bool allOnMainThread = true;
  // Runs after each recorded call.
  std::function<void()> after;

  void Record(std::string call) {
    allOnMainThread = allOnMainThread && win::IsMainThread();
    calls.push_back(std::move(call));
    if (after) after();
  }
  void Trigger(vcl::TObject*, std::uint16_t msg, std::uint16_t handle, std::uint16_t data) {
    char text[64];
    std::snprintf(text, sizeof text, "trigger %04X %u %u", msg, handle, data);
    Record(text);
  }
  void Avail(vcl::TObject*, std::uint16_t count) { Record("avail " + std::to_string(count)); }
  void Data(vcl::TObject*, std::uint16_t handle) { Record("data " + std::to_string(handle)); }
  void Timer(vcl::TObject*, std::uint16_t handle) { Record("timer " + std::to_string(handle)); }
  void Status(vcl::TObject*, std::uint16_t handle) { Record("status " + std::to_string(handle)); }
  void OutbuffFree(vcl::TObject*) { Record("outbuff free"); }
  void LineError(vcl::TObject*, std::uint16_t error, bool lineBreak) {
    Record("line error " + std::to_string(error) + " break " + std::to_string(lineBreak));
  }

  TTriggerEvent OnTrigger() { return TTriggerEvent::Of<&EventRecorder::Trigger>(this); }
  TTriggerAvailEvent OnAvail() { return TTriggerAvailEvent::Of<&EventRecorder::Avail>(this); }
  TTriggerDataEvent OnData() { return TTriggerDataEvent::Of<&EventRecorder::Data>(this); }
  TTriggerTimerEvent OnTimer() { return TTriggerTimerEvent::Of<&EventRecorder::Timer>(this); }
  TTriggerStatusEvent OnStatus() { return TTriggerStatusEvent::Of<&EventRecorder::Status>(this); }
  vcl::TNotifyEvent OnOutbuffFree() { return vcl::TNotifyEvent::Of<&EventRecorder::OutbuffFree>(this); }
  TTriggerLineErrorEvent OnLineError() { return TTriggerLineErrorEvent::Of<&EventRecorder::LineError>(this); }
};

// A method handler of the dispatcher (it runs on the dispatcher thread).
struct DispatcherHandler {
  std::function<void(win::UINT msg, win::UINT wParam)> onNotice;
  void Notice(win::UINT msg, win::UINT wParam, win::LPARAM) { onNotice(msg, wParam); }
  TTriggerEventHandler Handler() { return TTriggerEventHandler::Of<&DispatcherHandler::Notice>(this); }
};

}  // namespace comporttest
