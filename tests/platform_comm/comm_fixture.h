// Shared pieces of the serial-device tests: a pty pair whose slave is open through the API.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/comm/comm.h"
#include "tests/support/pty_pair.h"

namespace commtest {

// A comm handle closed at the end of the scope (unless the test closed it itself).
class ScopedComm {
 public:
  explicit ScopedComm(win::HANDLE h = win::INVALID_HANDLE_VALUE) : h_(h) {}
  ~ScopedComm() { Close(); }
  ScopedComm(const ScopedComm&) = delete;
  ScopedComm& operator=(const ScopedComm&) = delete;
  win::HANDLE get() const { return h_; }
  void Close() {
    if (h_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(h_);
    h_ = win::INVALID_HANDLE_VALUE;
  }

 private:
  win::HANDLE h_;
};

inline win::HANDLE OpenComm(const std::string& name) {
  return win::CreateFileA(name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                          win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL | win::FILE_FLAG_OVERLAPPED, 0);
}

// An OVERLAPPED with its own manual-reset event, as the engine's worker threads use them.
struct OverlappedWithEvent {
  OverlappedWithEvent() { ov.hEvent = win::CreateEvent(win::TRUE, win::FALSE); }
  ~OverlappedWithEvent() { win::CloseHandle(ov.hEvent); }
  OverlappedWithEvent(const OverlappedWithEvent&) = delete;
  OverlappedWithEvent& operator=(const OverlappedWithEvent&) = delete;
  bool Signalled(win::DWORD ms = 0) const {
    return win::WaitForSingleObject(ov.hEvent, ms) == win::WAIT_OBJECT_0;
  }
  win::OVERLAPPED ov;
};

// A pty whose slave is open through the API, raw, with reads that never block.
class OpenPty : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = std::make_unique<ScopedComm>(OpenComm(pty_.slavePath()));
    ASSERT_NE(h(), win::INVALID_HANDLE_VALUE) << win::GetLastError();
    win::COMMTIMEOUTS immediate{win::MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(win::SetCommTimeouts(h(), &immediate));
  }
  void TearDown() override { win::ScriptedLineReset(); }

  win::HANDLE h() const { return port_->get(); }

  // Reads what the device holds, waiting up to `timeout` for `count` bytes in total.
  std::string ReadFromPort(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[4096];
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      win::OVERLAPPED ov;
      win::DWORD n = 0;
      if (!win::ReadFile(h(), buf, static_cast<win::DWORD>(std::min(sizeof buf, count - got.size())), &n,
                         &ov))
        break;
      got.append(buf, n);
      if (n == 0) win::Sleep(1);
    }
    return got;
  }

  testsupport::PtyPair pty_;
  std::unique_ptr<ScopedComm> port_;
};

}  // namespace commtest
