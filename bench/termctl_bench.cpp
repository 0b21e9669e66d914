// The terminal control under traffic from a pty: a flood at full speed and 115200-baud line rate
// (64-byte lines), into a visible control (Qt offscreen), beside a plain poll-and-read loop and
// picocom showing the same lines, measured the same way in the same run: bytes per second, CPU
// seconds per MB and CPU percent. The far end runs in a process of its own (this program started
// afresh, not a fork, whose copy-on-write faults the reader would pay), so the figures are the
// reader's own. Every run checks that the last lines shown are the last lines sent, in order.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/port/comport.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"
#include "termctl/screen_buffer.h"
#include "termctl/terminal_control.h"
#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLine = 64;            // 62 characters, CR, LF
constexpr int kFloodLines = 160000;  // about 10 MB
constexpr double kLineRateSeconds = 3.0;
constexpr int kLineRateBytesPerSecond = 11520;

std::string Line(int n) {
  char text[kLine + 1];
  std::snprintf(text, sizeof text, "%08d ", n);
  std::string s(text);
  s.append(std::size_t(kLine - 2 - s.size()), char('a' + n % 26));
  return s + "\r\n";
}
const std::string kEnd = "END\r\n";

void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, p, n);
    if (done > 0) {
      p += done;
      n -= std::size_t(done);
    } else {
      pollfd pfd{fd, POLLOUT, 0};
      ::poll(&pfd, 1, 100);
    }
  }
}

// The far end: the lines at full speed, or paced at line rate; then END.
void FarEnd(int masterFd, bool paced, int lines) {
  const auto start = Clock::now();
  for (int i = 0; i < lines; ++i) {
    const std::string l = Line(i);
    WriteAll(masterFd, l.data(), l.size());
    if (paced)
      std::this_thread::sleep_until(
          start + std::chrono::microseconds(std::int64_t(i + 1) * kLine * 1000000 / kLineRateBytesPerSecond));
  }
  WriteAll(masterFd, kEnd.data(), kEnd.size());
}

constexpr int kFarEndFd = 3;

// Starts this program again as the far end on the master (its descriptor 3).
pid_t StartWriter(int masterFd, bool paced, int lines) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, masterFd, kFarEndFd);
  std::string count = std::to_string(lines);
  char name[] = "termctl_bench", option[] = "--far-end";
  char pacing[] = {paced ? '1' : '0', 0};
  char* argv[] = {name, option, pacing, count.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ) != 0) pid = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Lines(bool paced) {
  return paced ? int(kLineRateSeconds * kLineRateBytesPerSecond / kLine) : kFloodLines;
}

double CpuSecondsSelf() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The time the scheduler ran a single-threaded process, in nanoseconds (clock ticks would be too
// coarse for a few seconds at line rate).
double CpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns / 1e9;
}

void Report(benchmark::State& state, double seconds, double cpu, std::size_t bytes) {
  state.SetIterationTime(seconds);
  const double mb = double(bytes) / 1e6;
  state.counters["MB_per_s"] = mb / seconds;
  state.counters["cpu_s_per_MB"] = cpu / mb;
  state.counters["cpu_percent"] = 100.0 * cpu / seconds;
}

std::size_t TotalBytes(bool paced) { return std::size_t(Lines(paced)) * kLine + kEnd.size(); }

// ---- A plain reader: poll and read the device --------------------------------------------------

void Plain(benchmark::State& state, bool paced) {
  for (auto _ : state) {
    testsupport::PtyPair pty;
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    const double cpu0 = CpuSecondsSelf();
    const auto t0 = Clock::now();
    const pid_t writer = StartWriter(pty.masterFd(), paced, Lines(paced));
    std::size_t got = 0;
    std::string tail;
    char buf[65536];
    const std::size_t total = TotalBytes(paced);
    while (got < total) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 1000);
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) continue;
      got += std::size_t(n);
      tail.append(buf, std::size_t(n));
      if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSecondsSelf() - cpu0;
    ::waitpid(writer, nullptr, 0);
    ::close(fd);
    if (tail.find(Line(Lines(paced) - 1) + kEnd) == std::string::npos) state.SkipWithError("bytes lost");
    Report(state, seconds, cpu, total);
  }
}

// ---- The terminal control, shown ----------------------------------------------------------------

void Control(benchmark::State& state, bool paced) {
  vcl::InitApplication();
  RegisterTerminalControlClasses();
  for (auto _ : state) {
    testsupport::PtyPair pty;
    pty.exportAs(44);
    auto form = std::make_unique<vcl::TForm>(vcl::Application);
    form->SetBounds(0, 0, 1034, 804);
    auto* port = new TApdComPort(form.get());
    port->AutoOpen = false;
    port->SetComNumber(44);
    port->SetBaud(115200);
    auto* term = new TAdTerminal(form.get());
    term->SetParent(form.get());
    term->SetBounds(7, 260, 986, 453);
    term->SetComPort(port);
    form->Show();
    vcl::input::ProcessMessages();
    term->Handle();
    port->SetOpen(true);
    vcl::input::ProcessMessages();
    TAdTerminalBuffer& b = *term->Buffer();
    const auto shows = [&](int row, const std::string& text) {
      const auto* p = b.RowChars(row);
      return p != nullptr && std::memcmp(p, text.data(), text.size() - 2) == 0;
    };
    // The form runs modally, as a program's loop runs. The far end starts at the timer's first
    // tick, once the form has been shown and painted (that is not the control's cost per byte);
    // the timer ends the loop once END is shown and painted (a quarter second later), or after two
    // minutes.
    struct Watch {
      std::function<void()> tick;
      void OnTimer(vcl::TObject*) { tick(); }
    } watch;
    auto* timer = new vcl::TTimer(form.get());
    timer->SetInterval(250);
    bool done = false;
    int quiet = 0;
    pid_t writer = 0;
    auto t0 = Clock::now();
    double cpu0 = 0;
    std::uint64_t calls0 = 0;
    watch.tick = [&] {
      if (writer == 0) {
        cpu0 = CpuSecondsSelf();
        calls0 = term->PaintedRuns();
        t0 = Clock::now();
        writer = StartWriter(pty.masterFd(), paced, Lines(paced));
        return;
      }
      if (!done) done = shows(b.RowCount() - 1, kEnd);
      if ((done && ++quiet == 2) || Clock::now() - t0 > std::chrono::minutes(2))
        form->SetModalResult(vcl::mrOk);
    };
    timer->SetOnTimer(vcl::TNotifyEvent::Of<&Watch::OnTimer>(&watch));
    form->Hide();
    form->ShowModal();
    timer->SetEnabled(false);
    // Ends are seen at the timer's 250-ms steps: count the time from the first sight.
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count() - 0.25;
    const double cpu = CpuSecondsSelf() - cpu0;
    ::waitpid(writer, nullptr, 0);
    bool inOrder = done;
    for (int k = 1; k <= 20 && inOrder; ++k) inOrder = shows(b.RowCount() - 1 - k, Line(Lines(paced) - k));
    if (!inOrder) state.SkipWithError("bytes lost or out of order");
    state.counters["text_calls"] = double(term->PaintedRuns() - calls0);
    port->SetOpen(false);
    form.reset();
    Report(state, seconds, cpu, TotalBytes(paced));
  }
}

// ---- picocom, its output on a pty of its own ----------------------------------------------------

void Picocom(benchmark::State& state, bool paced) {
  for (auto _ : state) {
    testsupport::PtyPair device, screen;
    const pid_t pico = ::fork();
    if (pico == 0) {
      ::setsid();
      const int tty = ::open(screen.slavePath().c_str(), O_RDWR);
      ::dup2(tty, 0);
      ::dup2(tty, 1);
      ::dup2(tty, 2);
      ::execlp("picocom", "picocom", "-q", "-b", "115200", "--nolock", device.slavePath().c_str(), nullptr);
      ::_exit(127);
    }
    // Drain what picocom shows, and wait for the END line.
    std::atomic<bool> seen{false};
    std::thread drain([&] {
      std::string tail;
      char buf[65536];
      const auto deadline = Clock::now() + std::chrono::seconds(120);
      while (!seen && Clock::now() < deadline) {
        pollfd p{screen.masterFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
        const ssize_t n = ::read(screen.masterFd(), buf, sizeof buf);
        if (n <= 0) continue;
        tail.append(buf, std::size_t(n));
        if (tail.find(Line(Lines(paced) - 1) + kEnd) != std::string::npos) seen = true;
        if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // picocom has opened the device
    const double cpu0 = CpuSecondsOf(pico);
    const auto t0 = Clock::now();
    const pid_t writer = StartWriter(device.masterFd(), paced, Lines(paced));
    drain.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSecondsOf(pico) - cpu0;
    ::waitpid(writer, nullptr, 0);
    ::kill(pico, SIGTERM);
    ::waitpid(pico, nullptr, 0);
    if (!seen) state.SkipWithError("picocom did not show the last line");
    Report(state, seconds, cpu, TotalBytes(paced));
  }
}

void BM_Flood_PlainRead(benchmark::State& s) { Plain(s, false); }
void BM_Flood_Picocom(benchmark::State& s) { Picocom(s, false); }
void BM_Flood_Control(benchmark::State& s) { Control(s, false); }
void BM_LineRate_PlainRead(benchmark::State& s) { Plain(s, true); }
void BM_LineRate_Picocom(benchmark::State& s) { Picocom(s, true); }
void BM_LineRate_Control(benchmark::State& s) { Control(s, true); }

}  // namespace

BENCHMARK(BM_Flood_PlainRead)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flood_Picocom)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flood_Control)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRate_PlainRead)
    ->Iterations(1)
    ->Repetitions(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRate_Picocom)->Iterations(1)->Repetitions(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRate_Control)->Iterations(1)->Repetitions(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--far-end") == 0) {
    FarEnd(kFarEndFd, argv[2][0] == '1', std::atoi(argv[3]));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
