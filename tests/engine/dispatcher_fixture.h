// Shared pieces of the dispatcher tests: an open dispatcher on a pty slave (the test plays the far
// end on the master), a handler that records what it is told, and waits that keep handing on the
// test thread's messages (window handlers are reached by blocking sends).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/errors/error_codes.h"
#include "engine/dispatcher/win32_dispatcher.h"
#include "platform/comm/comm.h"
#include "platform/win/kernel.h"
#include "platform/win/messages.h"
#include "platform/win/thread.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pump.h"

namespace disptest {

using namespace std::chrono_literals;

using testsupport::PumpFor;
using testsupport::PumpUntil;

inline std::string AllByteValues(int rounds = 1) {
  std::string s;
  for (int r = 0; r < rounds; ++r)
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// A dispatcher opened on a fresh pty pair, 19200 8N1, DTR and RTS on.
struct OpenPort {
  explicit OpenPort(std::uint32_t outSize = 4096) : d(std::make_unique<TApdWin32Dispatcher>(nullptr)) {
    win::SetMainThread();
    result = d->OpenPort(pty.slavePath().c_str(), 19200, 0, 8, 1, 4096, outSize, dopDTROn | dopRTSOn);
  }
  testsupport::PtyPair pty;
  std::unique_ptr<TApdWin32Dispatcher> d;
  std::int32_t result = 0;
};

// One notice as a handler saw it.
struct Notice {
  win::UINT msg;
  win::UINT wParam;
  win::LPARAM lParam;
  std::string bytes;  // what the handler read with GetBlock during the notice
  std::string who;
};

// Records notices; with readCount >= 0 it reads that many bytes (or the notice's count when
// readCount is -1) with GetBlock during each TRG_AVAIL. `also` runs inside each call, before the
// notice is recorded.
struct Recorder {
  explicit Recorder(TApdBaseDispatcher* dispatcher = nullptr, std::string who = "event", int count = -1)
      : d(dispatcher), name(std::move(who)), readCount(count) {}
  // Leaves the dispatcher first; the dispatcher waits for a call of it that is running now.
  ~Recorder() {
    if (d != nullptr) d->DeregisterEventHandler(Handler());
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  TApdBaseDispatcher* d = nullptr;
  std::string name = "event";
  std::atomic<int> readCount{-1};
  std::function<void(win::UINT, win::UINT, win::LPARAM)> also;

  mutable std::mutex m;
  std::vector<Notice> notices;

  void OnTrigger(win::UINT msg, win::UINT wParam, win::LPARAM lParam) {
    Notice n{msg, wParam, lParam, {}, name};
    const int count = readCount.load();
    if (msg == TRG_AVAIL && d != nullptr && count != 0) {
      std::uint32_t want = count < 0 ? wParam : static_cast<std::uint32_t>(count);
      std::string buf(want, '\0');
      std::int32_t got = d->GetBlock(buf.data(), static_cast<std::int32_t>(want));
      if (got > 0) n.bytes.assign(buf.data(), static_cast<std::size_t>(got));
    }
    // `also` runs first: a test that sees the notice counted also sees what `also` did.
    if (also) also(msg, wParam, lParam);
    std::lock_guard<std::mutex> lock(m);
    notices.push_back(n);
  }
  TTriggerEventHandler Handler() { return TTriggerEventHandler::Of<&Recorder::OnTrigger>(this); }

  std::vector<Notice> Take() {
    std::lock_guard<std::mutex> lock(m);
    return notices;
  }
  std::size_t Count(win::UINT msg) const {
    std::lock_guard<std::mutex> lock(m);
    std::size_t c = 0;
    for (const auto& n : notices) c += n.msg == msg;
    return c;
  }
  std::string Received() const {
    std::lock_guard<std::mutex> lock(m);
    std::string s;
    for (const auto& n : notices) s += n.bytes;
    return s;
  }
};

}  // namespace disptest
