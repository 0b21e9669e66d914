// Shared pieces of the transfer tests: a port on a pty slave with a far end that reads everything
// (with arrival times), a protocol component bound to it that records its events, and a folder of
// files to send.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/dispatcher/dispatcher.h"
#include "engine/port/comport.h"
#include "platform/comm/comm.h"
#include "platform/win/messages.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pump.h"
#include "tests/support/temp_folder.h"
#include "transfer/protocol.h"
#include "transfer/transfer_state.h"

namespace transfertest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads the master side on its own thread until stopped: every byte with the time it was read.
class FarReader {
 public:
  explicit FarReader(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~FarReader() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  std::vector<Clock::time_point> Times() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }
  // Stops reading once `n` bytes have come (pumping the main thread meanwhile) and `settle` more has
  // passed, so that a byte too many shows too; what came. A send's finish says that its bytes have
  // left the port, not that the far end has them: on a loaded machine the pty and this thread may
  // take a while, so the wait is for the bytes themselves, with a generous bound.
  std::string BytesOnceCount(std::size_t n, std::chrono::milliseconds settle = 100ms) {
    testsupport::PumpUntil([&] { return Count() >= n; }, 20s);
    testsupport::PumpFor(settle);
    Stop();
    return Bytes();
  }

 private:
  void Run() {
    char buffer[4096];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) continue;
      const auto now = Clock::now();
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(buffer, static_cast<std::size_t>(n));
      times_.insert(times_.end(), static_cast<std::size_t>(n), now);
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string bytes_;
  std::vector<Clock::time_point> times_;
  std::thread thread_;
};

// What the component's events reported.
struct Events {
  std::vector<std::int32_t> errors;
  std::vector<std::int32_t> finishes;
  std::vector<std::uint16_t> statuses;
  std::vector<std::uint16_t> logs;
  bool onMainThread = true;
  std::function<void(std::uint16_t)> onStatus;

  void Error(vcl::TObject*, std::int32_t code) {
    Note();
    errors.push_back(code);
  }
  void Finish(vcl::TObject*, std::int32_t code) {
    Note();
    finishes.push_back(code);
  }
  void Status(vcl::TObject*, std::uint16_t options) {
    Note();
    statuses.push_back(options);
    if (onStatus) onStatus(options);
  }
  void Log(vcl::TObject*, std::uint16_t code) {
    Note();
    logs.push_back(code);
  }
  void Note() { onMainThread = onMainThread && win::IsMainThread(); }

  void Bind(TApdCustomProtocol& p) {
    p.OnProtocolError = TProtocolErrorEvent::Of<&Events::Error>(this);
    p.OnProtocolFinish = TProtocolFinishEvent::Of<&Events::Finish>(this);
    p.OnProtocolStatus = TProtocolStatusEvent::Of<&Events::Status>(this);
    p.OnProtocolLog = TProtocolLogEvent::Of<&Events::Log>(this);
  }
};

using testsupport::TempFolder;

// Every byte value, `rounds` times.
inline std::string AllByteValues(int rounds) {
  std::string s;
  for (int r = 0; r < rounds; ++r)
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

inline constexpr int kCom = 41;
// A character delay (ms) that keeps a send of a few thousand bytes running for seconds, long enough to
// be cancelled, closed or destroyed in the middle, however fast the engine writes.
inline constexpr std::uint32_t kSlow = 1;

// A port on COM41 (a pty slave), a protocol component bound to it, its events recorded.
class TransferTest : public ::testing::Test {
 protected:
  TransferTest() : env_(kCom, pty_.slavePath()) { win::SetMainThread(); }

  void SetUp() override {
    win::ScriptedLineReset();
    owner_ = std::make_unique<vcl::TComponent>(nullptr);
    port_ = new TApdComPort(owner_.get());
    port_->AutoOpen = false;
    port_->SetComNumber(kCom);
    protocol_ = new TApdProtocol(owner_.get());
    protocol_->SetComPort(port_);
    events_.Bind(*protocol_);
  }
  void TearDown() override {
    owner_.reset();
    win::ScriptedLineReset();
  }

  // A port closed during a dispatch finishes its close on the main thread, and an open asked for
  // meanwhile follows then: pump until it has.
  void OpenPort() {
    port_->SetOpen(true);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return port_->Open(); }));
  }
  // Selects ASCII with the delays, names the file and starts the send.
  void StartSend(const std::string& mask, std::uint32_t charDelay = 0, std::uint32_t lineDelay = 0) {
    protocol_->SetProtocolType(ptAscii);
    protocol_->SetFileMask(mask);
    protocol_->SetAsciiCharDelay(charDelay);
    protocol_->SetAsciiLineDelay(lineDelay);
    sendStart_ = Clock::now();
    protocol_->BeginSend();
  }
  // Pumps until the finish event; its code (nullopt on time-out).
  std::optional<std::int32_t> AwaitFinish(std::chrono::milliseconds timeout = 20s) {
    const std::size_t before = finishesSeen_;
    if (!testsupport::PumpUntil([&] { return events_.finishes.size() > before; }, timeout))
      return std::nullopt;
    finishesSeen_ = events_.finishes.size();
    return events_.finishes.back();
  }

  testsupport::PtyPair pty_;
  testsupport::ScopedComEnv env_;
  std::unique_ptr<vcl::TComponent> owner_;
  TApdComPort* port_ = nullptr;
  TApdProtocol* protocol_ = nullptr;
  Events events_;
  TempFolder folder_;
  Clock::time_point sendStart_;
  std::size_t finishesSeen_ = 0;
};

}  // namespace transfertest
