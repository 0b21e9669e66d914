// The main thread's message pump for tests that wait for something the engine does.
#pragma once

#include <chrono>
#include <functional>

#include "platform/win/kernel.h"
#include "platform/win/messages.h"

namespace testsupport {

// Hands on the calling thread's messages until `done` holds or the time is up; the result of `done`.
// `done` is tested after every message, so a state that lasts only between two messages is seen.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    win::MSG msg;
    const bool handed = win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE);
    if (handed) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!handed) win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 2);
  }
}

inline void PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

}  // namespace testsupport
