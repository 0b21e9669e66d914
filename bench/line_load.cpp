// Plays the far end of a serial line for a program under test and measures what the program costs:
// its CPU while 64-byte lines arrive at 115200-baud line rate, while the line is idle, and while
// the line floods at full pty speed (with the time the flood takes to get through).
//
//   line_load [--paced S] [--idle S] [--flood MIB] [--flood-start TEXT] [--tty] [--open CMD]
//             [--strace] [--lines N [--each]] -- PROGRAM ARGS...
//
// The line is a fresh pty pair; "{port}" in the arguments becomes its slave, and so does COM1 in
// the program's environment. --lines N plays N lines at once (COM1 to COMn), each getting the
// same traffic; with --each one instance of the program runs per line, "{port}" its own line
// (two picocom beside one program with two ports). --tty runs the program in a pseudo-terminal of
// its own (as a user would run a terminal program) and reads what it shows there. --open runs a
// shell command once the program has started, to open its ports (clicks, say); the phases start
// when every slave is held open. --strace counts the program's system calls during the paced
// phase (strace -c -f attached to every thread). CPU is the sum of every thread's run time from
// /proc/PID/task/*/schedstat, and wake-ups the times its threads were put on a processor (each
// wake-up is one, a preemption one more), per arriving line while lines arrive and per second
// while the line is idle. Prints one line of name=value pairs. With LINE_LOAD_THREADS set it also
// prints, on standard error, each thread's share of the paced phase and how often per line it was
// put on a processor: the road a line takes through the program's threads.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t kLineBytes = 64;
constexpr double kLineRate = 11520.0;  // bytes per second at 115200 baud, 8N1

struct Options {
  double pacedSeconds = 30;
  double idleSeconds = 30;
  double floodMiB = 16;
  std::string floodStart = "R";
  bool ownTty = false;
  bool strace = false;
  int lines = 1;
  bool each = false;
  std::string openCommand;
  std::vector<std::string> program;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: line_load [--paced S] [--idle S] [--flood MIB] [--flood-start TEXT] [--tty] "
               "[--open CMD] [--strace] [--lines N [--each]] -- PROGRAM ARGS...\n");
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&]() -> std::string {
    if (i + 1 >= argc) Usage();
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--paced") {
      o.pacedSeconds = std::stod(value());
    } else if (a == "--idle") {
      o.idleSeconds = std::stod(value());
    } else if (a == "--flood") {
      o.floodMiB = std::stod(value());
    } else if (a == "--flood-start") {
      o.floodStart = value();
    } else if (a == "--tty") {
      o.ownTty = true;
    } else if (a == "--open") {
      o.openCommand = value();
    } else if (a == "--strace") {
      o.strace = true;
    } else if (a == "--lines") {
      o.lines = std::stoi(value());
      if (o.lines < 1 || o.lines > 8) Usage();
    } else if (a == "--each") {
      o.each = true;
    } else {
      Usage();
    }
  }
  for (; i < argc; ++i) o.program.push_back(argv[i]);
  if (o.program.empty()) Usage();
  return o;
}

// Per thread: its name, the nanoseconds it has run and the times it was put on a processor (each
// wake-up is one; a preemption is one more).
struct ThreadStat {
  std::string name;
  double runNs = 0;
  double slices = 0;
};

std::map<std::string, ThreadStat> ThreadStats(const std::vector<pid_t>& pids) {
  std::map<std::string, ThreadStat> stats;
  for (pid_t pid : pids) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      ThreadStat t;
      std::ifstream comm(task.path() / "comm");
      std::getline(comm, t.name);
      std::ifstream in(task.path() / "schedstat");
      double waitNs = 0;
      if (in >> t.runNs >> waitNs >> t.slices) stats[task.path().filename().string()] = t;
    }
  }
  return stats;
}

// What one thread alive at the end spent since the first reading (from zero if it started since).
ThreadStat Since(const std::map<std::string, ThreadStat>& before, const std::string& tid,
                 const ThreadStat& now) {
  ThreadStat spent = now;
  if (auto was = before.find(tid); was != before.end()) {
    spent.runNs -= was->second.runNs;
    spent.slices -= was->second.slices;
  }
  return spent;
}

// Run time (seconds) and slices of a set of threads.
struct Totals {
  double cpuSeconds = 0;
  double slices = 0;
};
// What the threads alive at the end spent between two readings. A thread that ended in between is
// left out: taking it away from the sum would count its earlier life against the phase (a pool
// thread retiring while the line is idle).
Totals Delta(const std::map<std::string, ThreadStat>& before,
             const std::map<std::string, ThreadStat>& after) {
  Totals t;
  for (const auto& [tid, now] : after) {
    const ThreadStat spent = Since(before, tid, now);
    t.cpuSeconds += spent.runNs / 1e9;
    t.slices += spent.slices;
  }
  return t;
}

// LINE_LOAD_THREADS=1: what each thread cost during a phase, on standard error: slices per line
// while lines arrive (per second while idle).
void ReportThreads(const char* phase, const std::map<std::string, ThreadStat>& before,
                   const std::map<std::string, ThreadStat>& after, double seconds, double per,
                   const char* unit) {
  for (const auto& [tid, now] : after) {
    const ThreadStat spent = Since(before, tid, now);
    if (spent.slices <= 0) continue;
    std::fprintf(stderr, "%s thread %s %s cpu_percent=%.3f slices_per_%s=%.2f us_per_slice=%.1f\n", phase,
                 tid.c_str(), now.name.c_str(), spent.runNs / 1e7 / seconds, unit, spent.slices / per,
                 spent.runNs / 1e3 / spent.slices);
  }
}

bool HoldsOpen(const std::vector<pid_t>& pids, const std::string& path) {
  for (pid_t pid : pids) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) == path) return true;
    }
  }
  return false;
}

// Reads and throws away what the program shows on its own terminal, until told to stop.
void DrainTerminal(int fd, const std::atomic<bool>& stop) {
  char buf[65536];
  while (!stop.load()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0 && ::read(fd, buf, sizeof buf) <= 0 && !(p.revents & POLLIN)) break;
  }
}

// Writes everything, waiting for room; false when the line went away.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 100);
  }
  return true;
}

// Line n: its number and printable text, 64 bytes with CR LF. No 'r' or 'R', which would start
// a display board packet in Lumaro (and arm its time-out) before the flood does.
std::string Line(std::size_t n) {
  std::string line = "line " + std::to_string(n % 100000000) + " ";
  const char text[] = "abcdefghijklmnopq stuvwxyz 0123456789 ";
  while (line.size() < kLineBytes - 2) line += text[line.size() % (sizeof text - 1)];
  return line + "\r\n";
}

// Throws away what the program writes to the line, so that it never blocks on a full pty.
void DrainLine(int fd, const std::atomic<bool>& stop) {
  char buf[4096];
  while (!stop.load()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) [[maybe_unused]]
      ssize_t ignored = ::read(fd, buf, sizeof buf);
  }
}

// strace -c -f attached to every thread of the programs; returns once strace reports each one
// attached.
pid_t StartStrace(const std::vector<pid_t>& pids, const std::string& out) {
  std::vector<std::string> args = {"strace", "-c", "-f", "-o", out};
  if (std::getenv("LINE_LOAD_STRACE_LOG")) args[1] = "-tt";  // every call, for reading one line's road
  for (pid_t pid : pids) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      args.push_back("-p");
      args.push_back(task.path().filename().string());
    }
  }
  const std::size_t threads = (args.size() - 5) / 2;
  int report[2];
  if (::pipe(report) != 0) return -1;
  pid_t tracer = ::fork();
  if (tracer == 0) {
    ::dup2(report[1], 2);
    ::close(report[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp("strace", argv.data());
    ::_exit(127);
  }
  ::close(report[1]);
  std::string said;
  char buf[256];
  auto attached = [&] {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = said.find("attached", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (attached() < threads && Clock::now() < deadline) {
    pollfd p{report[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::read(report[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<std::size_t>(n));
  }
  // strace's later messages go nowhere; it must never block on a full pipe.
  std::thread([fd = report[0]] {
    char sink[256];
    while (::read(fd, sink, sizeof sink) > 0) {
    }
    ::close(fd);
  }).detach();
  return tracer;
}

// The "total" line of strace -c: the number of calls.
long StraceTotal(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  long calls = -1;
  while (std::getline(in, line)) {
    if (line.find("total") == std::string::npos) continue;
    // % time, seconds, usecs/call, calls, errors (optional), "total"
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
      std::size_t start = line.find_first_not_of(' ', pos);
      if (start == std::string::npos) break;
      std::size_t end = line.find(' ', start);
      words.push_back(line.substr(start, end - start));
      pos = end;
    }
    if (words.size() >= 5) calls = std::atol(words[3].c_str());
  }
  return calls;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = ParseOptions(argc, argv);
  ::signal(SIGPIPE, SIG_IGN);

  std::vector<int> masters;
  std::vector<std::string> slaves;
  for (int l = 0; l < o.lines; ++l) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      std::perror("line_load: pty");
      return 1;
    }
    termios raw{};
    ::tcgetattr(master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master, TCSANOW, &raw);
    masters.push_back(master);
    slaves.push_back(::ptsname(master));
    ::setenv(("COM" + std::to_string(l + 1)).c_str(), slaves.back().c_str(), 1);
  }

  // One instance, or one per line with that line as its "{port}".
  std::atomic<bool> stop{false};
  std::vector<pid_t> pids;
  std::vector<std::thread> screens;
  for (int l = 0; l < (o.each ? o.lines : 1); ++l) {
    std::vector<std::string> program = o.program;
    for (auto& a : program)
      for (std::size_t at; (at = a.find("{port}")) != std::string::npos;) a.replace(at, 6, slaves[l]);
    std::vector<char*> args;
    for (auto& a : program) args.push_back(a.data());
    args.push_back(nullptr);
    int terminal = -1;
    pid_t pid = o.ownTty ? ::forkpty(&terminal, nullptr, nullptr, nullptr) : ::fork();
    if (pid == 0) {
      ::execvp(args[0], args.data());
      std::perror("line_load: exec");
      ::_exit(127);
    }
    if (pid < 0) {
      std::perror("line_load: fork");
      return 1;
    }
    pids.push_back(pid);
    if (terminal >= 0) screens.emplace_back(DrainTerminal, terminal, std::cref(stop));
  }
  std::vector<std::thread> echoes;
  for (int master : masters) echoes.emplace_back(DrainLine, master, std::cref(stop));

  auto finish = [&](int code) {
    for (pid_t pid : pids) ::kill(pid, SIGTERM);
    for (pid_t pid : pids) {
      for (int i = 0; i < 50 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    stop = true;
    for (auto& t : echoes) t.join();
    for (auto& t : screens) t.join();
    return code;
  };
  auto anyEnded = [&] {
    for (pid_t pid : pids)
      if (::waitpid(pid, nullptr, WNOHANG) != 0) return true;
    return false;
  };

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (!o.openCommand.empty() && std::system(o.openCommand.c_str()) != 0) {
    std::fprintf(stderr, "line_load: the open command failed\n");
    return finish(1);
  }
  auto deadline = Clock::now() + std::chrono::seconds(20);
  for (const std::string& slave : slaves) {
    while (!HoldsOpen(pids, slave)) {
      if (Clock::now() > deadline || anyEnded()) {
        std::fprintf(stderr, "line_load: the program did not open %s\n", slave.c_str());
        return finish(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // let it settle

  // Paced: one line every 64 / 11520 s on every line, on a fixed schedule.
  std::string straceFile;
  pid_t tracer = -1;
  if (o.strace) {
    straceFile = "/tmp/line_load_strace." + std::to_string(::getpid());
    tracer = StartStrace(pids, straceFile);
  }
  const auto period = std::chrono::duration<double>(kLineBytes / kLineRate);
  const std::size_t lines = static_cast<std::size_t>(o.pacedSeconds * kLineRate / kLineBytes);
  const double arrived = static_cast<double>(lines) * o.lines;
  const bool reportThreads = std::getenv("LINE_LOAD_THREADS") != nullptr;
  const auto threads0 = ThreadStats(pids);
  auto start = Clock::now();
  bool ok = true;
  for (std::size_t n = 0; ok && n < lines; ++n) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * n));
    std::string line = Line(n);
    for (int master : masters) ok = ok && WriteAll(master, line.data(), line.size());
  }
  std::this_thread::sleep_for(period);
  double pacedWall = std::chrono::duration<double>(Clock::now() - start).count();
  const auto threads1 = ThreadStats(pids);
  const Totals paced = Delta(threads0, threads1);
  if (reportThreads) ReportThreads("paced", threads0, threads1, pacedWall, arrived, "line");
  long syscalls = -1;
  if (tracer > 0) {
    ::kill(tracer, SIGINT);
    ::waitpid(tracer, nullptr, 0);
    syscalls = StraceTotal(straceFile);
    if (!std::getenv("LINE_LOAD_KEEP_STRACE")) std::remove(straceFile.c_str());
  }

  std::this_thread::sleep_for(std::chrono::seconds(1));  // what lagged behind is not idle time
  // Idle: the ports stay open, nothing arrives.
  const auto idleThreads0 = ThreadStats(pids);
  start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(o.idleSeconds));
  double idleWall = std::chrono::duration<double>(Clock::now() - start).count();
  const auto idleThreads1 = ThreadStats(pids);
  const Totals idle = Delta(idleThreads0, idleThreads1);
  if (reportThreads) ReportThreads("idle", idleThreads0, idleThreads1, idleWall, idleWall, "second");

  // Flood: as fast as the ptys take it, until every byte is written to every line; the program's
  // CPU is counted until it has caught up (its CPU stops growing).
  std::string chunk;
  for (std::size_t n = 0; chunk.size() < 65536; ++n) chunk += Line(n);
  const std::size_t floodBytes = static_cast<std::size_t>(o.floodMiB * 1024 * 1024);
  const auto floodThreads0 = ThreadStats(pids);
  start = Clock::now();
  for (int master : masters) ok = ok && WriteAll(master, o.floodStart.data(), o.floodStart.size());
  for (std::size_t sent = o.floodStart.size(); ok && sent < floodBytes;) {
    std::size_t n = std::min(chunk.size(), floodBytes - sent);
    for (int master : masters) ok = ok && WriteAll(master, chunk.data(), n);
    sent += n;
  }
  double floodSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Caught up: less than 2 % of a core over the last 200 ms (a timer's cycles go on).
  auto settleLimit = Clock::now() + std::chrono::seconds(300);
  for (auto before = ThreadStats(pids);;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto now = ThreadStats(pids);
    if (Delta(before, now).cpuSeconds < 0.004 || Clock::now() > settleLimit) break;
    before = std::move(now);
  }
  double floodCpu = Delta(floodThreads0, ThreadStats(pids)).cpuSeconds;

  std::printf(
      "paced_cpu_percent=%.3f idle_cpu_percent=%.4f flood_seconds=%.3f flood_cpu_s_per_mb=%.4f "
      "wakeups_per_line=%.2f idle_wakeups_per_second=%.1f",
      100 * paced.cpuSeconds / pacedWall, 100 * idle.cpuSeconds / idleWall, floodSeconds,
      floodCpu / (static_cast<double>(floodBytes) * o.lines / 1e6), paced.slices / arrived,
      idle.slices / idleWall);
  if (syscalls >= 0) std::printf(" syscalls_per_line=%.2f", static_cast<double>(syscalls) / arrived);
  std::printf("\n");
  return finish(ok ? 0 : 1);
}
