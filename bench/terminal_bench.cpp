// The classic terminal receiving from a far end on a pty, shown offscreen in Tarvis's shape (60
// columns, page 60, 27 x 56 cells), beside a plain poll-and-read loop on the same kind of pty in
// the same run:
//  - Flood: 4 MB of 64-byte lines written as fast as the pty takes them; MB/s and CPU s per MB;
//  - LineRate: 115200 baud's 11 520 B/s in 64-byte lines for 3 s; the CPU share of one core.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "classicterm/terminal.h"
#include "classicterm/terminal_messages.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"
#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Line(int i) {
  std::string s = "line " + std::to_string(i) + " ";
  s.resize(62, '.');
  return s + "\r\n";
}

// The far end: writes `total` bytes of lines, at most `rate` bytes a second (0: as fast as it can).
void Feed(int fd, std::size_t total, double rate) {
  const auto start = Clock::now();
  std::size_t sent = 0;
  for (int i = 0; sent < total; ++i) {
    const std::string l = Line(i);
    if (rate > 0) {
      const auto due = start + std::chrono::duration<double>(sent / rate);
      std::this_thread::sleep_until(due);
    }
    benchsupport::WriteAll(fd, l.data(), l.size());
    sent += l.size();
  }
  // The end marker waits for room like every line: a marker refused by a full pty would leave the
  // reader waiting for good.
  benchsupport::WriteAll(fd, "DONE\r\n", 6);
}

struct TerminalSide {
  testsupport::PtyPair far;
  testsupport::ScopedComEnv com{1, far.slavePath()};
  std::unique_ptr<vcl::TForm> form;
  TApdComPort* port;
  TApdTerminal* term;
  int cursorRow = 0;
  bool done = false;

  TerminalSide() {
    form = std::make_unique<vcl::TForm>(vcl::Application);
    form->SetBounds(0, 0, 600, 500);
    port = new TApdComPort(form.get());
    port->SetComNumber(1);
    port->AutoOpen = false;
    term = new TApdTerminal(form.get());
    term->SetParent(form.get());
    term->SetLoadingState();
    term->SetColumns(60);
    term->SetPageHeight(60);
    term->SetDisplayRows(27);
    term->SetDisplayColumns(56);
    term->SetColor(vcl::clBlue);
    term->Font().SetColor(vcl::clWhite);
    term->Font().SetHeight(-11);
    term->SetComPort(port);
    term->Loaded();
    term->OnTerminalStatus = TTerminalStatusEvent::Of<&TerminalSide::Status>(this);
    form->Show();
    port->SetOpen(true);
  }
  void Status(vcl::TObject*, std::uint8_t row, std::uint8_t, std::uint16_t bufRow, std::uint16_t) {
    cursorRow = bufRow - 1 + row - 1;
    if (cursorRow == 0) return;
    std::uint8_t* planes[3] = {};
    SendTerminalPointer(term->Handle(), TRM_GETPLANES, 0, planes);
    done = std::string(reinterpret_cast<char*>(planes[0]) + (cursorRow - 1) * 60, 4) == "DONE";
  }
  void Run(std::size_t total, double rate) {
    done = false;
    std::thread feeder(Feed, far.masterFd(), total, rate);
    vcl::input::WaitUntil([&] { return done; }, 120000);
    feeder.join();
  }
};

// The baseline: poll and read the slave until the end marker arrives.
void PlainRead(const std::string& path, int master, std::size_t total, double rate) {
  const int fd = benchsupport::OpenRawSlave(path);
  std::thread feeder(Feed, master, total, rate);
  char buf[8192];
  std::string tail;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 1000);
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    tail.append(buf, static_cast<std::size_t>(n));
    if (tail.size() > 16) tail.erase(0, tail.size() - 16);
    if (tail.find("DONE\r\n") != std::string::npos) break;
  }
  feeder.join();
  ::close(fd);
}

void Measure(benchmark::State& state, bool terminal, std::size_t total, double rate) {
  vcl::InitApplication();
  std::unique_ptr<TerminalSide> side;
  std::unique_ptr<testsupport::PtyPair> pty;
  if (terminal)
    side = std::make_unique<TerminalSide>();
  else
    pty = std::make_unique<testsupport::PtyPair>();
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = benchsupport::ProcessCpuSeconds();
    const auto t0 = Clock::now();
    if (terminal)
      side->Run(total, rate);
    else
      PlainRead(pty->slavePath(), pty->masterFd(), total, rate);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
    wall += seconds;
    cpu += benchsupport::ProcessCpuSeconds() - c0;
  }
  const double mb = static_cast<double>(total) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["MB_per_s"] = mb / wall;
  state.counters["cpu_s_per_MB"] = cpu / mb;
  state.counters["cpu_share"] = cpu / wall;
}

void BM_FloodTerminal(benchmark::State& s) { Measure(s, true, 4u << 20, 0); }
void BM_FloodPlainRead(benchmark::State& s) { Measure(s, false, 4u << 20, 0); }
void BM_LineRateTerminal(benchmark::State& s) { Measure(s, true, 3 * 11520, 11520); }
void BM_LineRatePlainRead(benchmark::State& s) { Measure(s, false, 3 * 11520, 11520); }

BENCHMARK(BM_FloodPlainRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodTerminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRatePlainRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRateTerminal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
