// A window class for tests whose procedure forwards to a per-window handler, and a message log.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/messages.h"

namespace wintest {

using Handler = std::function<win::LRESULT(win::HWND, win::UINT, win::WPARAM, win::LPARAM)>;

class HandlerTable {
 public:
  static HandlerTable& Instance() {
    static HandlerTable table;
    return table;
  }
  void Set(win::HWND hwnd, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[hwnd] = std::move(handler);
  }
  Handler Get(win::HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find(hwnd);
    return it == handlers_.end() ? Handler() : it->second;
  }

 private:
  std::mutex mutex_;
  std::map<win::HWND, Handler> handlers_;
};

inline win::LRESULT ForwardingProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (Handler handler = HandlerTable::Instance().Get(hwnd)) return handler(hwnd, msg, wParam, lParam);
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

inline const char* TestClassName() {
  static const bool registered = [] {
    win::WNDCLASS wc;
    wc.lpszClassName = "wintestWindow";
    wc.lpfnWndProc = ForwardingProc;
    wc.cbWndExtra = 8;
    return win::RegisterClass(wc) == win::TRUE;
  }();
  (void)registered;
  return "wintestWindow";
}

// A window of the calling thread whose messages go to `handler`.
inline win::HWND MakeWindow(Handler handler) {
  win::HWND hwnd = win::CreateWindow(TestClassName(), "");
  HandlerTable::Instance().Set(hwnd, std::move(handler));
  return hwnd;
}

// Thread-safe record of what happened, in order.
class Log {
 public:
  void Add(std::string entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Dispatches everything waiting in the calling thread's queue; returns how many were dispatched.
inline int DrainQueue() {
  int count = 0;
  win::MSG msg;
  while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
    win::DispatchMessage(&msg);
    ++count;
  }
  return count;
}

}  // namespace wintest
