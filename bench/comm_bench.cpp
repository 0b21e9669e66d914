// The serial-device layer against plain read/write on the same kind of pty pair:
//  - throughput of 4 KiB writes one way (the far end drains the master as fast as it can);
//  - latency of a one-byte echo (the far end writes a byte, our side echoes it back);
//  - CPU use of an open idle port whose comm-event wait is pending.
// The *Ratio benchmarks alternate the two paths in short rounds, so that other load on the machine
// hits both alike, and report the median of the per-round ratios; that is the figure to quote.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/comm/comm.h"
#include "tests/support/pty_pair.h"

namespace {

constexpr std::size_t kBlock = 4096;
using Clock = std::chrono::steady_clock;

void WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  ::poll(&p, 1, 1000);
}

using benchsupport::OpenRawSlave;

win::HANDLE OpenPort(const std::string& path) {
  win::HANDLE h = win::CreateFileA(path.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                   win::OPEN_EXISTING, win::FILE_FLAG_OVERLAPPED, 0);
  win::COMMTIMEOUTS immediate{win::MAXDWORD, 0, 0, 0, 0};
  win::SetCommTimeouts(h, &immediate);
  return h;
}

// A thread that keeps reading an fd until destroyed.
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    std::vector<char> buf(65536);
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        [[maybe_unused]] ssize_t n = ::read(fd_, buf.data(), buf.size());
      }
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- One-way 4 KiB writes ----------------------------------------------------------------------

class PlainSender {
 public:
  PlainSender() : slave_(OpenRawSlave(pty_.slavePath())), drain_(pty_.masterFd()) {}
  ~PlainSender() { ::close(slave_); }
  void SendBlock() {
    std::size_t done = 0;
    while (done < kBlock) {
      ssize_t n = ::write(slave_, block_.data() + done, kBlock - done);
      if (n > 0)
        done += static_cast<std::size_t>(n);
      else if (errno == EAGAIN)
        WaitFor(slave_, POLLOUT);
      else
        return;
    }
  }

 private:
  testsupport::PtyPair pty_;
  int slave_;
  Drain drain_;
  std::vector<char> block_ = std::vector<char>(kBlock, 'p');
};

// As the engine's output thread writes: overlapped, waiting on the event when the write pends.
class ApiSender {
 public:
  ApiSender() : h_(OpenPort(pty_.slavePath())), drain_(pty_.masterFd()) {
    ov_.hEvent = win::CreateEvent(win::TRUE, win::FALSE);
  }
  ~ApiSender() {
    win::CloseHandle(h_);
    win::CloseHandle(ov_.hEvent);
  }
  void SendBlock() {
    win::DWORD n = 0;
    if (!win::WriteFile(h_, block_.data(), kBlock, &n, &ov_) &&
        win::GetLastError() == win::ERROR_IO_PENDING) {
      win::WaitForSingleObject(ov_.hEvent, win::INFINITE);
      win::GetOverlappedResult(h_, &ov_, &n, win::FALSE);
    }
  }

 private:
  testsupport::PtyPair pty_;
  win::HANDLE h_;
  Drain drain_;
  win::OVERLAPPED ov_;
  std::vector<char> block_ = std::vector<char>(kBlock, 'a');
};

// ---- One-byte echo -----------------------------------------------------------------------------

// One round trip from the master: write a byte, wait until it comes back.
void RoundTrip(int master) {
  char c = 'e';
  [[maybe_unused]] ssize_t w = ::write(master, &c, 1);
  for (;;) {
    WaitFor(master, POLLIN);
    if (::read(master, &c, 1) == 1) return;
  }
}

class PlainEcho {
 public:
  PlainEcho() : slave_(OpenRawSlave(pty_.slavePath())), thread_([this] { Run(); }) {}
  ~PlainEcho() {
    stop_ = true;
    thread_.join();
    ::close(slave_);
  }
  void RoundTrip() { ::RoundTrip(pty_.masterFd()); }

 private:
  void Run() {
    char buf[64];
    while (!stop_) {
      pollfd p{slave_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::read(slave_, buf, sizeof buf);
      if (n > 0) {
        [[maybe_unused]] ssize_t w = ::write(slave_, buf, static_cast<std::size_t>(n));
      }
    }
  }
  testsupport::PtyPair pty_;
  int slave_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// As the engine's threads echo: a comm-event wait, then a read, then an overlapped write.
class ApiEcho {
 public:
  ApiEcho() : h_(OpenPort(pty_.slavePath())) {
    win::SetCommMask(h_, win::EV_RXCHAR);
    thread_ = std::thread([this] { Run(); });
  }
  ~ApiEcho() {
    stop_ = true;
    win::SetCommMask(h_, 0);  // ends the pending wait; the next one fails at once
    thread_.join();
    win::CloseHandle(h_);
  }
  void RoundTrip() { ::RoundTrip(pty_.masterFd()); }

 private:
  void Run() {
    win::OVERLAPPED waitOv, writeOv;
    waitOv.hEvent = win::CreateEvent(win::TRUE, win::FALSE);
    writeOv.hEvent = win::CreateEvent(win::TRUE, win::FALSE);
    char buf[64];
    while (!stop_) {
      win::DWORD events = 0, n = 0;
      if (!win::WaitCommEvent(h_, &events, &waitOv)) {
        if (win::GetLastError() != win::ERROR_IO_PENDING) break;
        win::GetOverlappedResult(h_, &waitOv, &n, win::TRUE);
      }
      win::OVERLAPPED readOv;
      while (win::ReadFile(h_, buf, sizeof buf, &n, &readOv) && n > 0) {
        if (!win::WriteFile(h_, buf, n, &n, &writeOv) && win::GetLastError() == win::ERROR_IO_PENDING) {
          win::GetOverlappedResult(h_, &writeOv, &n, win::TRUE);
        }
      }
    }
    win::CloseHandle(waitOv.hEvent);
    win::CloseHandle(writeOv.hEvent);
  }
  testsupport::PtyPair pty_;
  win::HANDLE h_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- Benchmarks --------------------------------------------------------------------------------

template <class Sender>
void BM_Write4K(benchmark::State& state) {
  Sender sender;
  for (auto _ : state) sender.SendBlock();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

template <class Echo>
void BM_Echo(benchmark::State& state) {
  Echo echo;
  for (auto _ : state) echo.RoundTrip();
}

template <class Fn>
double SecondsFor(Fn fn) {
  auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

using benchsupport::ProcessCpuSeconds;

// Rounds of `perRound` operations on each path in turn; the counter is the median of
// (plain time / API time): above 1 the API is faster, 0.8 means it reaches 80% of plain speed.
// With bytesPerOp, also the median process CPU seconds per MB moved on each path.
template <class Plain, class Api, class Op>
void PairedRatio(benchmark::State& state, int perRound, Op op, const char* counter,
                 std::size_t bytesPerOp = 0) {
  Plain plain;
  Api api;
  for (auto _ : state) {
    std::vector<double> ratios, plainCpu, apiCpu;
    const double mb = static_cast<double>(bytesPerOp) * perRound / 1e6;
    for (int round = 0; round < 21; ++round) {
      double cpu0 = ProcessCpuSeconds();
      double plainSeconds = SecondsFor([&] {
        for (int i = 0; i < perRound; ++i) op(plain);
      });
      double cpu1 = ProcessCpuSeconds();
      double apiSeconds = SecondsFor([&] {
        for (int i = 0; i < perRound; ++i) op(api);
      });
      double cpu2 = ProcessCpuSeconds();
      ratios.push_back(plainSeconds / apiSeconds);
      if (mb > 0) {
        plainCpu.push_back((cpu1 - cpu0) / mb);
        apiCpu.push_back((cpu2 - cpu1) / mb);
      }
    }
    state.counters[counter] = Median(ratios);
    if (mb > 0) {
      state.counters["plain_cpu_s_per_mb"] = Median(plainCpu);
      state.counters["api_cpu_s_per_mb"] = Median(apiCpu);
    }
  }
}

void BM_WriteRatio(benchmark::State& state) {
  PairedRatio<PlainSender, ApiSender>(
      state, 512, [](auto& s) { s.SendBlock(); }, "api_speed_over_plain", kBlock);
}

void BM_EchoRatio(benchmark::State& state) {
  PairedRatio<PlainEcho, ApiEcho>(
      state, 200, [](auto& e) { e.RoundTrip(); }, "plain_latency_over_api");
}

// An open port whose comm-event wait is pending, with a thread blocked on it as the engine's
// comm-event thread would be; the process's CPU time over the idle interval is the figure.
void BM_IdlePortCpu(benchmark::State& state) {
  testsupport::PtyPair pty;
  win::HANDLE h = OpenPort(pty.slavePath());
  win::SetCommMask(h, 0x01F9);
  for (auto _ : state) {
    std::thread waiter([h] {
      win::OVERLAPPED ov;
      ov.hEvent = win::CreateEvent(win::TRUE, win::FALSE);
      win::DWORD events = 0, n = 0;
      if (!win::WaitCommEvent(h, &events, &ov)) win::GetOverlappedResult(h, &ov, &n, win::TRUE);
      win::CloseHandle(ov.hEvent);
    });
    win::Sleep(50);  // let the wait start
    double cpuBefore = ProcessCpuSeconds();
    double wall = SecondsFor([&] { win::Sleep(static_cast<win::DWORD>(state.range(0))); });
    double cpu = ProcessCpuSeconds() - cpuBefore;
    win::SetCommMask(h, 0x01F9);  // ends the wait
    waiter.join();
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    state.counters["cpu_us"] = cpu * 1e6;
  }
  win::CloseHandle(h);
}

}  // namespace

BENCHMARK(BM_Write4K<PlainSender>)->Name("BM_PlainWrite4K")->UseRealTime();
BENCHMARK(BM_Write4K<ApiSender>)->Name("BM_ApiWrite4K")->UseRealTime();
BENCHMARK(BM_WriteRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Echo<PlainEcho>)->Name("BM_PlainEcho")->UseRealTime();
BENCHMARK(BM_Echo<ApiEcho>)->Name("BM_ApiEcho")->UseRealTime();
BENCHMARK(BM_EchoRatio)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdlePortCpu)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
