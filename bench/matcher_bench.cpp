// The packet matcher's scan rate over a large received stream with replies scattered through it,
// beside a plain search for the same start and end strings over the same stream.
//
// The matcher is fed the way its handler feeds it (blocks of received bytes into its buffer), on a
// port open on a pty so that its packet is armed; the far end sends nothing meanwhile. Its packet is
// set up as the display board program's is after the first reply: start 0x01 'R' with case ignored,
// end 0x04. "x_plain" is the matcher's time per stream over the plain search's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "apps/lumaro/adpacket.h"
#include "apps/lumaro/packet_manager.h"
#include "engine/port/comport.h"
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

void BM_MatcherScan(benchmark::State& state) {
  win::SetMainThread();
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv env(30, pty.slavePath());
  Counter counter;
  vcl::TComponent owner(nullptr);
  auto* port = new TApdComPort(&owner);
  port->AutoOpen = false;
  port->SetComNumber(30);
  auto* packet = new TApdDataPacket(&owner);
  packet->SetComPort(port);
  packet->SetStartString("\x01R");
  packet->SetEndString("\x04");
  packet->SetEndCond({ecString});
  packet->SetTimeOut(0);
  packet->OnPacket = TPacketNotifyEvent::Of<&Counter::Packet>(&counter);
  packet->SetEnabled(true);
  port->SetOpen(true);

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
  port->SetOpen(false);
}
BENCHMARK(BM_MatcherScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
