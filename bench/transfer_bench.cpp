// Text file sends on a pty, the far end reading: bytes per second and CPU seconds per MB of a
// 10 MB file sent with zero delays, beside `cat file > slave` in the same run; and a send to a far
// end that reads at 11 520 B/s (a 115200-baud line), beside picocom showing the same bytes.
// A send that cannot finish within the time limit (TRANSFER_BENCH_SECONDS, default 6) is cancelled
// and measured on what it sent by then. CPU of the send is the process's CPU less the far end's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/port/comport.h"
#include "platform/win/messages.h"
#include "tests/support/pty_pair.h"
#include "platform/win/kernel.h"
#include "transfer/protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kFileBytes = 10 * 1000 * 1000;
constexpr double kLineRate = 11520;  // bytes per second of 115200 baud, 8N1
constexpr int kCom = 42;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double TimeLimit() {
  const char* text = std::getenv("TRANSFER_BENCH_SECONDS");
  const double v = text != nullptr ? std::atof(text) : 0;
  return v > 0 ? v : 6;
}

double ProcessCpu() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ThreadCpu() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

const std::string& FilePath() {
  static const std::string path = [] {
    std::string p = "/tmp/transfer_bench_" + std::to_string(::getpid()) + ".bin";
    std::string data(kFileBytes, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 31) ^ (i >> 9));
    std::ofstream(p, std::ios::binary) << data;
    return p;
  }();
  return path;
}

// Reads the master on its own thread: as fast as it can, or paced to `rate` bytes per second.
class FarEnd {
 public:
  FarEnd(int fd, double rate) : fd_(fd), rate_(rate), thread_([this] { Run(); }) {}
  ~FarEnd() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::size_t Bytes() const { return bytes_.load(); }
  double Cpu() const { return cpu_.load(); }  // valid after Stop

 private:
  void Run() {
    char buffer[65536];
    const auto start = Clock::now();
    while (!stop_) {
      std::size_t want = sizeof buffer;
      if (rate_ > 0) {
        const double allowed = Seconds(Clock::now() - start) * rate_ - static_cast<double>(bytes_.load());
        if (allowed < 1) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        want = std::min<std::size_t>(want, static_cast<std::size_t>(allowed));
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(fd_, buffer, want);
      if (n > 0) bytes_ += static_cast<std::size_t>(n);
    }
    cpu_ = ThreadCpu();
  }
  int fd_;
  double rate_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
  std::atomic<double> cpu_{0};
  std::thread thread_;
};

// The main thread's loop until done() holds or the time is up: it sleeps until a message comes
// (or 50 ms pass), so the loop itself costs next to nothing.
template <class Done>
bool PumpUntil(Done done, double seconds) {
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 50);
  }
  return true;
}

struct Figures {
  double bytes = 0;
  double seconds = 0;
  double cpu = 0;
  bool finished = false;
};

// One send of the file through the protocol component, the far end reading at `rate` (0: free).
Figures Send(double rate) {
  win::SetMainThread();
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv env(kCom, pty.slavePath());
  vcl::TComponent form(nullptr);
  auto* port = new TApdComPort(&form);
  port->AutoOpen = false;
  port->SetComNumber(kCom);
  port->SetBaud(115200);
  port->SetOpen(true);
  auto* protocol = new TApdProtocol(&form);
  protocol->SetComPort(port);
  protocol->SetProtocolType(ptAscii);
  protocol->SetFileMask(FilePath());

  Figures f;
  FarEnd far(pty.masterFd(), rate);
  const double cpu0 = ProcessCpu();
  const auto start = Clock::now();
  protocol->BeginSend();
  f.finished = PumpUntil([&] { return !protocol->InTransfer() && far.Bytes() >= kFileBytes; }, TimeLimit());
  f.seconds = Seconds(Clock::now() - start);
  f.bytes = static_cast<double>(far.Bytes());
  f.cpu = ProcessCpu() - cpu0;
  protocol->AbortTransfer();
  far.Stop();
  f.cpu -= far.Cpu();
  return f;
}

// Runs argv with stdin/stdout as given; returns its pid.
pid_t Spawn(const char* const argv[], int in, int out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // its own session: nothing it signals to its group reaches the benchmark
    ::dup2(in, 0);
    ::dup2(out, 1);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::execvp(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  return pid;
}

double ChildCpu(pid_t pid) {
  int status = 0;
  rusage u{};
  ::wait4(pid, &status, 0, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// `cat file > slave`, the far end reading as fast as it can.
Figures Cat() {
  testsupport::PtyPair pty;
  int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  ::tcgetattr(slave, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave, TCSANOW, &t);
  int in = ::open(FilePath().c_str(), O_RDONLY);
  FarEnd far(pty.masterFd(), 0);
  const auto start = Clock::now();
  const char* argv[] = {"cat", nullptr};
  const pid_t pid = Spawn(argv, in, slave);
  Figures f;
  if (pid <= 0) return f;
  f.cpu = ChildCpu(pid);
  PumpUntil([&] { return far.Bytes() >= kFileBytes; }, 30);
  f.seconds = Seconds(Clock::now() - start);
  f.bytes = static_cast<double>(far.Bytes());
  f.finished = far.Bytes() >= kFileBytes;
  far.Stop();
  ::close(in);
  ::close(slave);
  return f;
}

// picocom showing bytes that arrive at 11 520 B/s for as long as the paced send ran.
Figures Picocom(double seconds) {
  Figures f;
  if (::system("command -v picocom > /dev/null 2>&1") != 0) return f;
  testsupport::PtyPair line;     // the far end writes to its master, picocom reads its slave
  testsupport::PtyPair display;  // picocom's terminal; its master is drained
  int term = ::open(display.slavePath().c_str(), O_RDWR | O_NOCTTY);
  const std::string device = line.slavePath();
  const char* argv[] = {"picocom", "-q", "-b", "115200", "--noreset", "--nolock", device.c_str(), nullptr};
  const pid_t pid = Spawn(argv, term, term);
  FarEnd shown(display.masterFd(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string chunk(64, 'p');
  const auto start = Clock::now();
  double written = 0;
  while (Seconds(Clock::now() - start) < seconds) {
    const double due = Seconds(Clock::now() - start) * kLineRate - written;
    if (due >= static_cast<double>(chunk.size())) {
      line.write(chunk);
      written += static_cast<double>(chunk.size());
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (pid <= 0) return f;
  ::kill(pid, SIGTERM);
  f.cpu = ChildCpu(pid);
  f.seconds = seconds;
  f.bytes = static_cast<double>(shown.Bytes());
  f.finished = true;
  shown.Stop();
  ::close(term);
  return f;
}

void BM_ZeroDelayBesideCat(benchmark::State& state) {
  for (auto _ : state) {
    const Figures cat = Cat();
    const Figures send = Send(0);
    const double sendRate = send.bytes / send.seconds;
    const double catRate = cat.bytes / cat.seconds;
    state.counters["send_B_per_s"] = sendRate;
    state.counters["send_cpu_s_per_MB"] = send.bytes > 0 ? send.cpu / (send.bytes / 1e6) : 0;
    state.counters["send_finished"] = send.finished ? 1 : 0;
    state.counters["cat_B_per_s"] = catRate;
    state.counters["cat_cpu_s_per_MB"] = cat.cpu / (cat.bytes / 1e6);
    state.counters["send_to_cat"] = sendRate / catRate;
  }
}
BENCHMARK(BM_ZeroDelayBesideCat)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PacedLineBesidePicocom(benchmark::State& state) {
  for (auto _ : state) {
    const Figures send = Send(kLineRate);
    const Figures pico = Picocom(send.seconds);
    state.counters["send_B_per_s"] = send.bytes / send.seconds;
    state.counters["send_to_line"] = send.bytes / send.seconds / kLineRate;
    state.counters["send_cpu_s"] = send.cpu;
    state.counters["send_cpu_s_per_MB"] = send.bytes > 0 ? send.cpu / (send.bytes / 1e6) : 0;
    if (pico.finished && pico.bytes > 0) {
      state.counters["picocom_cpu_s_per_MB"] = pico.cpu / (pico.bytes / 1e6);
      state.counters["send_to_picocom_cpu_per_MB"] = (send.cpu / send.bytes) / (pico.cpu / pico.bytes);
    }
  }
}
BENCHMARK(BM_PacedLineBesidePicocom)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ::unlink(FilePath().c_str());
  return 0;
}
