// The process-wide tables of window classes and windows. Internal to the layer.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/win/messages.h"

namespace win {

class ThreadQueue;

struct Window {
  HWND handle = 0;
  DWORD ownerThread = 0;
  std::shared_ptr<ThreadQueue> queue;  // the owner thread's
  std::string className;
  std::atomic<WNDPROC> procedure{nullptr};
  std::atomic<LONG_PTR> userData{0};
  std::atomic<LONG_PTR> style{0};
  int extraSlots = 0;
  std::unique_ptr<std::atomic<LONG_PTR>[]> extra;
};

// The live window, or nullptr (never existed, or destroyed).
std::shared_ptr<Window> LookupWindow(HWND hwnd);
// Calls a live window's procedure on the calling thread; delivered = false when it is gone.
LRESULT DeliverToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool* delivered);
// The thread has ended: its windows die without WM_DESTROY (nothing can run on it any more).
void ForgetWindowsOfThread(DWORD threadId);

}  // namespace win
