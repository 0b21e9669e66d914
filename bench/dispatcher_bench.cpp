// Receive path of the dispatcher on a pty: bytes per second from the far end (the master) into the
// receive ring and through one event handler reading with GetBlock, beside a plain reader of the
// same kind of pty in the same run; the latency from a master write to the handler; and the CPU
// an open idle port costs.
// BM_ReceiveRatio alternates the two readers in rounds, so that other load on the machine hits both
// alike, and reports the median of the per-round ratios; that is the figure to quote. Both readers
// check every byte against what was sent.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/dispatcher/win32_dispatcher.h"
#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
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

const std::vector<char>& Payload() {
  static const std::vector<char> data = [] {
    std::vector<char> d(kBytesPerRun);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>(i * 31 + i / 4093);
    return d;
  }();
  return data;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A plain reader: the slave in raw mode, poll and read. Seconds to receive the payload, or a
// negative value when a byte came out wrong.
double PlainReceive(const std::vector<char>& data) {
  testsupport::PtyPair pty;
  int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  std::vector<char> buf(8192);
  bool intact = true;
  auto start = Clock::now();
  std::thread far(WriteAll, pty.masterFd(), std::cref(data));
  std::size_t got = 0;
  while (got < data.size()) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 100);
    ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), data.size() - got));
    if (n > 0) {
      intact = intact && std::memcmp(buf.data(), data.data() + got, static_cast<std::size_t>(n)) == 0;
      got += static_cast<std::size_t>(n);
    }
  }
  far.join();
  double seconds = SecondsSince(start);
  ::close(fd);
  return intact ? seconds : -1;
}

void BM_PlainPtyRead(benchmark::State& state) {
  const std::vector<char>& data = Payload();
  double total = 0;
  for (auto _ : state) {
    double seconds = PlainReceive(data);
    if (seconds < 0) {
      state.SkipWithError("bytes corrupted");
      return;
    }
    total += seconds;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  if (total > 0) gPlainBytesPerSecond = static_cast<double>(state.iterations() * data.size()) / total;
}

// Counts (and, given the payload, checks) what the handler reads.
struct CountingHandler {
  TApdBaseDispatcher* d = nullptr;
  const std::vector<char>* expected = nullptr;
  std::vector<char> buf = std::vector<char>(DispatchBufferSize);
  std::atomic<std::size_t> got{0};
  std::atomic<std::size_t> target{0};
  std::atomic<bool> intact{true};
  std::mutex m;
  std::condition_variable cv;
  void OnTrigger(win::UINT msg, win::UINT count, win::LPARAM) {
    if (msg != TRG_AVAIL) return;
    std::int32_t n = d->GetBlock(buf.data(), static_cast<std::int32_t>(count));
    if (n <= 0) return;
    std::size_t before = got.load();
    if (expected != nullptr &&
        (before + static_cast<std::size_t>(n) > expected->size() ||
         std::memcmp(buf.data(), expected->data() + before, static_cast<std::size_t>(n)) != 0))
      intact = false;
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
};

// A dispatcher open on the pty's slave with the handler registered for every arrival; with
// traceAndLog, tracing and logging on at the port's default sizes (10000 entries, 10000 bytes).
struct ReceivingPort {
  testsupport::PtyPair pty;
  TApdWin32Dispatcher d{nullptr};
  CountingHandler h;
  bool Open(bool traceAndLog = false) {
    h.d = &d;
    if (d.OpenPort(pty.slavePath().c_str(), 115200, 0, 8, 1, 4096, 4096, dopDTROn | dopRTSOn) != 0)
      return false;
    if (traceAndLog && (d.InitTrace(10000) != 0 || d.InitLog(10000) != 0)) return false;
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

// Seconds for the payload to reach the handler of a freshly opened port; negative on a failure.
double DispatcherReceive(const std::vector<char>& data, bool traceAndLog = false) {
  ReceivingPort port;
  if (!port.Open(traceAndLog)) return -1;
  port.h.expected = &data;
  port.h.target = data.size();
  auto start = Clock::now();
  std::thread far(WriteAll, port.pty.masterFd(), std::cref(data));
  port.h.WaitFor(data.size());
  far.join();
  double seconds = SecondsSince(start);
  return port.h.intact.load() && port.h.got.load() == data.size() ? seconds : -2;
}

void BM_DispatcherReceive(benchmark::State& state) {
  const std::vector<char>& data = Payload();
  double total = 0;
  for (auto _ : state) {
    double seconds = DispatcherReceive(data);
    if (seconds < 0) {
      state.SkipWithError(seconds == -1 ? "open failed" : "bytes lost or corrupted");
      return;
    }
    total += seconds;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  if (gPlainBytesPerSecond > 0 && total > 0)
    state.counters["ratio_to_plain"] =
        (static_cast<double>(state.iterations() * data.size()) / total) / gPlainBytesPerSecond;
}

// Rounds of one plain and one dispatcher receive in turn; the counter is the median of
// (plain time / dispatcher time): 0.8 means the receive path reaches 80% of plain speed.
void BM_ReceiveRatio(benchmark::State& state) {
  const std::vector<char>& data = Payload();
  for (auto _ : state) {
    std::vector<double> ratios, plainMs, dispatcherMs;
    for (int round = 0; round < 15; ++round) {
      double plain = PlainReceive(data);
      double dispatcher = DispatcherReceive(data);
      if (plain < 0 || dispatcher < 0) {
        state.SkipWithError("bytes lost or corrupted");
        return;
      }
      ratios.push_back(plain / dispatcher);
      plainMs.push_back(plain * 1e3);
      dispatcherMs.push_back(dispatcher * 1e3);
    }
    state.counters["dispatcher_speed_over_plain"] = Median(ratios);
    state.counters["plain_ms"] = Median(plainMs);
    state.counters["dispatcher_ms"] = Median(dispatcherMs);
  }
}

// The same rounds with tracing and logging off and on: the median of (time off / time on), so 0.8
// means that recording every byte and every read keeps 80% of the receive speed.
void BM_ReceiveTraceLogRatio(benchmark::State& state) {
  const std::vector<char>& data = Payload();
  for (auto _ : state) {
    std::vector<double> ratios, offMs, onMs;
    for (int round = 0; round < 15; ++round) {
      double off = DispatcherReceive(data);
      double on = DispatcherReceive(data, true);
      if (off < 0 || on < 0) {
        state.SkipWithError("bytes lost or corrupted");
        return;
      }
      ratios.push_back(off / on);
      offMs.push_back(off * 1e3);
      onMs.push_back(on * 1e3);
    }
    state.counters["traced_speed_over_untraced"] = Median(ratios);
    state.counters["untraced_ms"] = Median(offMs);
    state.counters["traced_ms"] = Median(onMs);
  }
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
    auto start = Clock::now();
    if (::write(port.pty.masterFd(), &byte, 1) != 1) {
      state.SkipWithError("write failed");
      break;
    }
    port.h.WaitFor(++expected);
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    samples.push_back(us);
    state.SetIterationTime(us / 1e6);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // an idle line between bytes
  }
  if (!samples.empty()) {
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  }
}

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the process uses while the calling thread sleeps `ms`, and the wall seconds.
std::pair<double, double> IdleInterval(long ms) {
  double cpuBefore = ProcessCpuSeconds();
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return {ProcessCpuSeconds() - cpuBefore, SecondsSince(start)};
}

// An open port with its three worker threads and a handler, and nothing arriving: the process's
// CPU time over the idle interval (the main thread only sleeps) is the figure. For scale, the same
// interval with a bare thread that only wakes every 50 ms, as the dispatcher thread must: what a
// wake-up itself costs on this machine.
void BM_IdlePortCpu(benchmark::State& state) {
  for (auto _ : state) {
    double portCpu, wall;
    {
      ReceivingPort port;
      if (!port.Open()) {
        state.SkipWithError("open failed");
        return;
      }
      win::Sleep(100);  // let the threads settle into their waits
      std::tie(portCpu, wall) = IdleInterval(state.range(0));
    }
    std::atomic<bool> stop{false};
    std::thread bare([&stop] {
      std::mutex m;
      std::condition_variable cv;
      std::unique_lock<std::mutex> lock(m);
      while (!stop) cv.wait_for(lock, std::chrono::milliseconds(50));
    });
    auto [bareCpu, bareWall] = IdleInterval(state.range(0));
    stop = true;
    bare.join();
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_a_core"] = 100.0 * portCpu / wall;
    state.counters["bare_50ms_thread_percent"] = 100.0 * bareCpu / bareWall;
    state.counters["cpu_us_per_cycle"] = portCpu * 1e6 / (wall / 0.05);
  }
}

}  // namespace

BENCHMARK(BM_PlainPtyRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DispatcherReceive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReceiveRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveTraceLogRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DispatcherLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_IdlePortCpu)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
