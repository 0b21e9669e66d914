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

#include "bench/bench_support.h"
#include "engine/dispatcher/win32_dispatcher.h"
#include "platform/win/messages.h"
#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBytesPerRun = 4 * 1024 * 1024;
double gPlainBytesPerSecond = 0;

void WriteAll(int fd, const std::vector<char>& data) { benchsupport::WriteAll(fd, data.data(), data.size()); }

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

using benchsupport::ProcessCpuSeconds;

// One receive of the payload: wall seconds (negative on a failure) and the process's CPU seconds,
// all threads (the far end's writer included, on both roads alike).
struct Run {
  double seconds;
  double cpu;
};

double CpuPerMB(double cpu, std::size_t bytes) { return cpu / (static_cast<double>(bytes) / 1e6); }

// A plain reader: the slave in raw mode, poll and read; negative seconds when a byte came out
// wrong.
Run PlainReceive(const std::vector<char>& data) {
  testsupport::PtyPair pty;
  int fd = benchsupport::OpenRawSlave(pty.slavePath());
  std::vector<char> buf(8192);
  bool intact = true;
  double cpu0 = ProcessCpuSeconds();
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
  double cpu = ProcessCpuSeconds() - cpu0;
  ::close(fd);
  return {intact ? seconds : -1, cpu};
}

void BM_PlainPtyRead(benchmark::State& state) {
  const std::vector<char>& data = Payload();
  double total = 0;
  for (auto _ : state) {
    double seconds = PlainReceive(data).seconds;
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

// Which road the notices take: an event handler on the dispatcher thread, or a window handler on
// the main thread, reached by one blocking send per notice (the road of the programs' ports).
enum class Road { Event, Window };

// Counts (and, given the payload, checks) what the handler reads, and when it last read.
struct CountingHandler {
  TApdBaseDispatcher* d = nullptr;
  const std::vector<char>* expected = nullptr;
  std::vector<char> buf = std::vector<char>(DispatchBufferSize);
  std::atomic<std::size_t> got{0};
  std::atomic<std::size_t> target{0};
  std::atomic<bool> intact{true};
  std::atomic<Clock::rep> lastRead{0};
  Road road = Road::Event;
  std::mutex m;
  std::condition_variable cv;
  void OnTrigger(win::UINT msg, win::UINT count, win::LPARAM) {
    if (msg != TRG_AVAIL) return;
    std::int32_t n = d->GetBlock(buf.data(), static_cast<std::int32_t>(count));
    if (n <= 0) return;
    lastRead = Clock::now().time_since_epoch().count();
    std::size_t before = got.load();
    if (expected != nullptr &&
        (before + static_cast<std::size_t>(n) > expected->size() ||
         std::memcmp(buf.data(), expected->data() + before, static_cast<std::size_t>(n)) != 0))
      intact = false;
    // Wake the waiting benchmark only when its target is reached, as a plain reader wakes nobody.
    if (got.fetch_add(static_cast<std::size_t>(n)) + static_cast<std::size_t>(n) >= target.load() &&
        road == Road::Event) {
      std::lock_guard<std::mutex> lock(m);
      cv.notify_all();
    }
  }
  void WaitFor(std::size_t total) {
    target = total;
    if (road == Road::Window) {
      // The main thread serves the sends; it sleeps between them as a program's loop does.
      while (got.load() < total) {
        win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 20);
        win::MSG msg;
        while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
      }
      return;
    }
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return got >= total; });
  }
};

CountingHandler* gWindowHandler = nullptr;

win::LRESULT ReceiverProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (msg == TRG_AVAIL && gWindowHandler != nullptr) {
    gWindowHandler->OnTrigger(msg, static_cast<win::UINT>(wParam), lParam);
    return 0;
  }
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

// A dispatcher open on the pty's slave with the handler registered for every arrival; with
// traceAndLog, tracing and logging on at the port's default sizes (10000 entries, 10000 bytes).
struct ReceivingPort {
  explicit ReceivingPort(Road r = Road::Event) : road(r) {}
  Road road;
  testsupport::PtyPair pty;
  TApdWin32Dispatcher d{nullptr};
  CountingHandler h;
  win::HWND window = 0;
  bool Open(bool traceAndLog = false) {
    h.d = &d;
    h.road = road;
    if (d.OpenPort(pty.slavePath().c_str(), 115200, 0, 8, 1, 4096, 4096, dopDTROn | dopRTSOn) != 0)
      return false;
    if (traceAndLog && (d.InitTrace(10000) != 0 || d.InitLog(10000) != 0)) return false;
    d.SetAvailLength(1);
    if (road == Road::Window) {
      win::SetMainThread();
      win::WNDCLASS wc;
      wc.lpszClassName = "benchReceiver";
      wc.lpfnWndProc = &ReceiverProc;
      win::RegisterClass(wc);  // fails harmlessly when registered already
      window = win::CreateWindow("benchReceiver", "");
      gWindowHandler = &h;
      d.RegisterWndHandler(window);  // as a port's own window, which it enables
      d.UpdateHandlerFlags(fuEnablePort);
    } else {
      d.RegisterEventHandler(Handler());
    }
    return true;
  }
  TTriggerEventHandler Handler() { return TTriggerEventHandler::Of<&CountingHandler::OnTrigger>(&h); }
  ~ReceivingPort() {
    if (window != 0) {
      d.DeregisterWndHandler(window);
      win::DestroyWindow(window);
      gWindowHandler = nullptr;
    } else {
      d.DeregisterEventHandler(Handler());
    }
    d.ClosePort();
  }
};

// The payload through the handler of a freshly opened port; seconds -1 when the open failed, -2
// when bytes were lost or corrupted.
Run DispatcherReceive(const std::vector<char>& data, Road road, bool traceAndLog = false) {
  ReceivingPort port(road);
  if (!port.Open(traceAndLog)) return {-1, 0};
  port.h.expected = &data;
  port.h.target = data.size();
  double cpu0 = ProcessCpuSeconds();
  auto start = Clock::now();
  std::thread far(WriteAll, port.pty.masterFd(), std::cref(data));
  port.h.WaitFor(data.size());
  far.join();
  double seconds = SecondsSince(start);
  double cpu = ProcessCpuSeconds() - cpu0;
  return {port.h.intact.load() && port.h.got.load() == data.size() ? seconds : -2, cpu};
}

void BM_DispatcherReceive(benchmark::State& state) {
  const std::vector<char>& data = Payload();
  double total = 0;
  for (auto _ : state) {
    double seconds = DispatcherReceive(data, Road::Event).seconds;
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

// Rounds of one plain and one dispatcher receive in turn, on the road given by the argument (0
// event handler, 1 window handler). dispatcher_speed_over_plain is the median of (plain time /
// dispatcher time): 0.8 means the receive path reaches 80% of plain speed; the CPU counters are
// the medians of the process's CPU seconds per MB received on each side.
void BM_ReceiveRatio(benchmark::State& state) {
  const std::vector<char>& data = Payload();
  const Road road = state.range(0) == 1 ? Road::Window : Road::Event;
  for (auto _ : state) {
    std::vector<double> ratios, plainMs, dispatcherMs, plainCpu, dispatcherCpu;
    for (int round = 0; round < 15; ++round) {
      Run plain = PlainReceive(data);
      Run dispatcher = DispatcherReceive(data, road);
      if (plain.seconds < 0 || dispatcher.seconds < 0) {
        state.SkipWithError("bytes lost or corrupted");
        return;
      }
      ratios.push_back(plain.seconds / dispatcher.seconds);
      plainMs.push_back(plain.seconds * 1e3);
      dispatcherMs.push_back(dispatcher.seconds * 1e3);
      plainCpu.push_back(CpuPerMB(plain.cpu, data.size()));
      dispatcherCpu.push_back(CpuPerMB(dispatcher.cpu, data.size()));
    }
    state.counters["dispatcher_speed_over_plain"] = Median(ratios);
    state.counters["plain_ms"] = Median(plainMs);
    state.counters["dispatcher_ms"] = Median(dispatcherMs);
    state.counters["plain_cpu_s_per_mb"] = Median(plainCpu);
    state.counters["dispatcher_cpu_s_per_mb"] = Median(dispatcherCpu);
  }
}

// The same rounds with tracing and logging off and on: the median of (time off / time on), so 0.8
// means that recording every byte and every read keeps 80% of the receive speed.
void BM_ReceiveTraceLogRatio(benchmark::State& state) {
  const std::vector<char>& data = Payload();
  for (auto _ : state) {
    std::vector<double> ratios, offMs, onMs;
    for (int round = 0; round < 15; ++round) {
      Run off = DispatcherReceive(data, Road::Event);
      Run on = DispatcherReceive(data, Road::Event, true);
      if (off.seconds < 0 || on.seconds < 0) {
        state.SkipWithError("bytes lost or corrupted");
        return;
      }
      ratios.push_back(off.seconds / on.seconds);
      offMs.push_back(off.seconds * 1e3);
      onMs.push_back(on.seconds * 1e3);
    }
    state.counters["traced_speed_over_untraced"] = Median(ratios);
    state.counters["untraced_ms"] = Median(offMs);
    state.counters["traced_ms"] = Median(onMs);
  }
}

// Latency from a one-byte master write to the handler's read, median and 99th percentile, beside
// the same from a master write to a plain reader blocked in poll on a pty of its own (the floor:
// the kernel's wake-up of one thread), sampled in turn.
void BM_DispatcherLatency(benchmark::State& state) {
  ReceivingPort port;
  if (!port.Open()) {
    state.SkipWithError("open failed");
    return;
  }
  testsupport::PtyPair plainPty;
  int plainFd = benchsupport::OpenRawSlave(plainPty.slavePath(), true);
  std::atomic<Clock::rep> plainRead{0};
  std::atomic<std::size_t> plainGot{0};
  std::thread plainReader([&] {
    char c;
    while (::read(plainFd, &c, 1) == 1) {
      if (c == 'q') break;
      plainRead = Clock::now().time_since_epoch().count();
      ++plainGot;
      plainGot.notify_one();
    }
  });
  std::vector<double> samples, plainSamples;
  std::size_t expected = 0;
  const char byte = 'L';
  auto since = [](Clock::time_point start, Clock::rep at) {
    return std::chrono::duration<double, std::micro>(Clock::duration(at) - start.time_since_epoch()).count();
  };
  for (auto _ : state) {
    auto start = Clock::now();
    if (::write(plainPty.masterFd(), &byte, 1) != 1) {
      state.SkipWithError("write failed");
      break;
    }
    for (std::size_t now = plainGot.load(); now < expected + 1; now = plainGot.load()) plainGot.wait(now);
    plainSamples.push_back(since(start, plainRead.load()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

    start = Clock::now();
    if (::write(port.pty.masterFd(), &byte, 1) != 1) {
      state.SkipWithError("write failed");
      break;
    }
    port.h.WaitFor(++expected);
    double us = since(start, port.h.lastRead.load());
    samples.push_back(us);
    state.SetIterationTime(us / 1e6);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // an idle line between bytes
  }
  const char quit = 'q';
  [[maybe_unused]] ssize_t ignored = ::write(plainPty.masterFd(), &quit, 1);
  plainReader.join();
  ::close(plainFd);
  auto percentile = [](std::vector<double> v, std::size_t per100) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * per100 / 100)];
  };
  if (!samples.empty()) {
    state.counters["median_us"] = percentile(samples, 50);
    state.counters["p99_us"] = percentile(samples, 99);
    state.counters["plain_median_us"] = percentile(plainSamples, 50);
    state.counters["plain_p99_us"] = percentile(plainSamples, 99);
  }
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
BENCHMARK(BM_ReceiveRatio)->Arg(0)->Name("BM_ReceiveRatio")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveRatio)
    ->Arg(1)
    ->Name("BM_ReceiveRatioWindow")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveTraceLogRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DispatcherLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_IdlePortCpu)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
