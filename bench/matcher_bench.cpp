// The packet matcher's scan rate over a large received stream with replies scattered through it,
// beside a plain search for the same start and end strings over the same stream.
//
// The matcher is fed the way its handler feeds it (blocks of received bytes into its buffer), on a
// port open on a pty so that its packet is armed; the far end sends nothing meanwhile. Its packet is
// set up as the display board program's is after the first reply: start 0x01 'R' with case ignored,
// end 0x04. "x_plain" is the matcher's time per stream over the plain search's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "apps/lumaro/adpacket.h"
#include "bench/bench_support.h"
#include "apps/lumaro/packet_manager.h"
#include "engine/port/comport.h"
#include "platform/win/kernel.h"
#include "platform/win/messages.h"
#include "tests/support/pty_pair.h"

namespace {

constexpr std::size_t kStreamBytes = 4 << 20;
constexpr std::size_t kReplyEvery = 1024;  // about one reply per KiB
constexpr std::size_t kReadBlock = 4096;   // what one data notice brings at most, roughly

// Printable noise with stray 0x01 bytes (partial starts) and a reply every kReplyEvery bytes.
const std::string& Stream() {
  static const std::string stream = [] {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> printable(0x20, 0x7E);
    std::string s;
    s.reserve(kStreamBytes + 64);
    while (s.size() < kStreamBytes) {
      for (std::size_t i = 0; i < kReplyEvery; ++i) {
        char c = static_cast<char>(printable(random));
        if (c == 'R' || c == 'r') c = '.';
        s += (i % 97 == 0) ? '\x01' : c;
      }
      s += "\x01R OK\x04";
    }
    return s;
  }();
  return stream;
}

std::size_t RepliesInStream() {
  std::size_t count = 0;
  std::string_view s = Stream();
  for (std::size_t pos = s.find("\x01R"); pos != std::string_view::npos; pos = s.find("\x01R", pos + 1))
    ++count;
  return count;
}

// The plain search: find 0x01 followed by R or r, then the next 0x04.
std::size_t PlainSearch(std::string_view s) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const void* hit = std::memchr(s.data() + pos, '\x01', s.size() - pos);
    if (hit == nullptr) break;
    pos = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) + 1;
    if (pos >= s.size() || (s[pos] != 'R' && s[pos] != 'r')) continue;
    const void* end = std::memchr(s.data() + pos, '\x04', s.size() - pos);
    if (end == nullptr) break;
    pos = static_cast<std::size_t>(static_cast<const char*>(end) - s.data()) + 1;
    ++count;
  }
  return count;
}

double PlainSecondsPerStream() {
  static const double seconds = [] {
    double best = 1e9;
    for (int run = 0; run < 20; ++run) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(PlainSearch(Stream()));
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
  }();
  return seconds;
}

struct Counter {
  std::size_t packets = 0;
  void Packet(vcl::TObject*, const void*, int) { ++packets; }
};

void BM_PlainSearch(benchmark::State& state) {
  std::size_t found = 0;
  for (auto _ : state) benchmark::DoNotOptimize(found = PlainSearch(Stream()));
  if (found != RepliesInStream()) state.SkipWithError("the plain search missed replies");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Stream().size()));
}
BENCHMARK(BM_PlainSearch)->Unit(benchmark::kMillisecond);

// The display board's packet (start `start`, end 0x04, no time-out) on a port open on a pty.
struct BoardPacket {
  explicit BoardPacket(const std::string& start) : env(31, pty.slavePath()) {
    win::SetMainThread();
    port = new TApdComPort(&owner);
    port->AutoOpen = false;
    port->SetComNumber(31);
    packet = new TApdDataPacket(&owner);
    packet->SetComPort(port);
    packet->SetStartString(start);
    packet->SetEndString("\x04");
    packet->SetEndCond({ecString});
    packet->SetTimeOut(0);
    packet->OnPacket = TPacketNotifyEvent::Of<&Counter::Packet>(&counter);
    packet->SetEnabled(true);
    port->SetOpen(true);
  }
  ~BoardPacket() { port->SetOpen(false); }
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv env;
  Counter counter;
  vcl::TComponent owner{nullptr};
  TApdComPort* port = nullptr;
  TApdDataPacket* packet = nullptr;
};

void BM_MatcherScan(benchmark::State& state) {
  BoardPacket board("\x01R");
  TApdDataPacket* packet = board.packet;
  Counter& counter = board.counter;
  const std::string& stream = Stream();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TManagerLockGuard guard(packet->Manager());
    for (std::size_t pos = 0; pos < stream.size(); pos += kReadBlock)
      guard.Manager()->ReceiveBytes(stream.data() + pos, std::min(kReadBlock, stream.size() - pos));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (counter.packets != state.iterations() * RepliesInStream())
    state.SkipWithError("the matcher missed replies");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  state.counters["x_plain"] = seconds / static_cast<double>(state.iterations()) / PlainSecondsPerStream();
}
BENCHMARK(BM_MatcherScan)->Unit(benchmark::kMillisecond);

using benchsupport::ProcessCpuSeconds;

// A packet that starts and never ends (a flood behind an 'R' with no 0x04): the argument's MiB
// collect in 4 KiB blocks. Growing the collection must stay linear: cpu_s_per_mb at 16 MiB close
// to the figure at 1 MiB.
void BM_MatcherCollecting(benchmark::State& state) {
  const std::size_t total = static_cast<std::size_t>(state.range(0)) << 20;
  // Every size on fresh pages: without a fixed threshold the allocator keeps the smaller blocks
  // warm on its heap after the first round, and the sizes would not compare.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const std::string block(kReadBlock, 'x');
  double cpu = 0;
  for (auto _ : state) {
    BoardPacket board("R");
    TManagerLockGuard guard(board.packet->Manager());
    const double cpu0 = ProcessCpuSeconds();
    guard.Manager()->ReceiveBytes("R", 1);
    for (std::size_t sent = 1; sent < total; sent += block.size())
      guard.Manager()->ReceiveBytes(block.data(), std::min(block.size(), total - sent));
    cpu += ProcessCpuSeconds() - cpu0;
    if (guard.Manager()->BufferLength() != total) state.SkipWithError("the collection lost bytes");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  state.counters["cpu_s_per_mb"] =
      cpu / static_cast<double>(state.iterations()) / (static_cast<double>(total) / 1e6);
}
BENCHMARK(BM_MatcherCollecting)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

// The whole receive path: the far end writes the stream to the pty, the dispatcher thread feeds
// the matcher and the main thread takes each reply, beside a plain reader of a pty of its own that
// searches what it reads (process CPU per MB, both sides, and the time for the stream).
void BM_MatcherThroughPort(benchmark::State& state) {
  const std::string& stream = Stream();
  auto writeAll = [](int fd, const std::string& data) {
    benchsupport::WriteAll(fd, data.data(), data.size());
  };
  double portCpu = 0, portSeconds = 0, plainCpu = 0, plainSeconds = 0;
  for (auto _ : state) {
    {
      testsupport::PtyPair pty;
      int fd = benchsupport::OpenRawSlave(pty.slavePath());
      std::string got;
      got.reserve(stream.size());
      const double cpu0 = ProcessCpuSeconds();
      const auto t0 = std::chrono::steady_clock::now();
      std::thread far(writeAll, pty.masterFd(), std::cref(stream));
      char buf[8192];
      while (got.size() < stream.size()) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      }
      benchmark::DoNotOptimize(PlainSearch(got));
      far.join();
      plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      plainCpu += ProcessCpuSeconds() - cpu0;
      ::close(fd);
    }
    BoardPacket board("\x01R");
    const std::size_t replies = RepliesInStream();
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::thread far(writeAll, board.pty.masterFd(), std::cref(stream));
    const auto limit = t0 + std::chrono::seconds(60);
    while (board.counter.packets < replies && std::chrono::steady_clock::now() < limit) {
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 20);
      win::MSG msg;
      while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    }
    far.join();
    portSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    portCpu += ProcessCpuSeconds() - cpu0;
    if (board.counter.packets != replies) state.SkipWithError("the matcher missed replies");
  }
  const double mb = static_cast<double>(state.iterations()) * static_cast<double>(stream.size()) / 1e6;
  state.counters["port_cpu_s_per_mb"] = portCpu / mb;
  state.counters["plain_cpu_s_per_mb"] = plainCpu / mb;
  state.counters["port_ms"] = portSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plainSeconds * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MatcherThroughPort)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
