// Receive path of the dispatcher on a pty: bytes per second from the far end (the master) into the
// receive ring and through one event handler reading with GetBlock, beside a plain reader of the
// same kind of pty in the same run; and the latency from a master write to the handler.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/win32_dispatcher.h"
#include "tests/support/pty_pair.h"

namespace {

constexpr std::size_t kBytesPerRun = 4 * 1024 * 1024;
double gPlainBytesPerSecond = 0;

void WriteAll(int fd, const std::vector<char>& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, std::min<std::size_t>(data.size() - done, 4096));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
}

std::vector<char> Payload() {
  std::vector<char> data(kBytesPerRun);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
  return data;
}

// A plain reader: the slave in raw mode, poll and read.
void BM_PlainPtyRead(benchmark::State& state) {
  const std::vector<char> data = Payload();
  std::vector<char> buf(8192);
  double total = 0;
  for (auto _ : state) {
    testsupport::PtyPair pty;
    int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    auto start = std::chrono::steady_clock::now();
    std::thread far(WriteAll, pty.masterFd(), std::cref(data));
    std::size_t got = 0;
    while (got < data.size()) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 100);
      ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    far.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  if (total > 0) gPlainBytesPerSecond = static_cast<double>(state.iterations() * data.size()) / total;
}

struct CountingHandler {
  TApdBaseDispatcher* d = nullptr;
  std::vector<char> buf = std::vector<char>(DispatchBufferSize);
  std::atomic<std::size_t> got{0};
  std::mutex m;
  std::condition_variable cv;
  void OnTrigger(win::UINT msg, win::UINT count, win::LPARAM) {
    if (msg != TRG_AVAIL) return;
    std::int32_t n = d->GetBlock(buf.data(), static_cast<std::int32_t>(count));
    if (n <= 0) return;
    // Wake the waiting benchmark only when its target is reached, as a plain reader wakes nobody.
    if (got.fetch_add(static_cast<std::size_t>(n)) + static_cast<std::size_t>(n) >= target.load()) {
      std::lock_guard<std::mutex> lock(m);
      cv.notify_all();
    }
  }
  void WaitFor(std::size_t total) {
    target = total;
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return got >= total; });
  }
  std::atomic<std::size_t> target{0};
};

// A dispatcher open on the pty's slave with the handler registered for every arrival.
struct ReceivingPort {
  testsupport::PtyPair pty;
  TApdWin32Dispatcher d{nullptr};
  CountingHandler h;
  bool Open() {
    h.d = &d;
    if (d.OpenPort(pty.slavePath().c_str(), 115200, 0, 8, 1, 4096, 4096, dopDTROn | dopRTSOn) != 0) return false;
    d.SetAvailLength(1);
    d.RegisterEventHandler(Handler());
    return true;
  }
  TTriggerEventHandler Handler() { return TTriggerEventHandler::Of<&CountingHandler::OnTrigger>(&h); }
  ~ReceivingPort() {
    d.DeregisterEventHandler(Handler());
    d.ClosePort();
  }
};

void BM_DispatcherReceive(benchmark::State& state) {
  const std::vector<char> data = Payload();
  double total = 0;
  for (auto _ : state) {
    ReceivingPort port;
    if (!port.Open()) {
      state.SkipWithError("open failed");
      return;
    }
    port.h.target = data.size();
    auto start = std::chrono::steady_clock::now();
    std::thread far(WriteAll, port.pty.masterFd(), std::cref(data));
    port.h.WaitFor(data.size());
    far.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  if (gPlainBytesPerSecond > 0 && total > 0)
    state.counters["ratio_to_plain"] = (static_cast<double>(state.iterations() * data.size()) / total) / gPlainBytesPerSecond;
}

// Latency from a one-byte master write to the handler's call, median and 99th percentile.
void BM_DispatcherLatency(benchmark::State& state) {
  ReceivingPort port;
  if (!port.Open()) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<double> samples;
  std::size_t expected = 0;
  const char byte = 'L';
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (::write(port.pty.masterFd(), &byte, 1) != 1) {
      state.SkipWithError("write failed");
      break;
    }
    port.h.WaitFor(++expected);
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    samples.push_back(us);
    state.SetIterationTime(us / 1e6);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));   // an idle line between bytes
  }
  if (!samples.empty()) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  }
}

}  // namespace

BENCHMARK(BM_PlainPtyRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DispatcherReceive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DispatcherLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

BENCHMARK_MAIN();
