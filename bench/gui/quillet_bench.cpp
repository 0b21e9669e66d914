// Quillet at the line rate of 115200 baud: the CPU the whole program takes (its main form, the
// port opened from the lists, the terminal showing every line that arrives) beside the terminal
// control alone on a port fed the same way, measured in turns in one run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/quillet/form/quillet_form.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"
#include "termctl/terminal_control.h"
#include "tests/support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBytesPerSecond = 11520;  // 115200 baud, 10 bits a byte
constexpr int kMeasureMs = 3000;

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Writes lines of text to the far end at the line rate in 10-ms slices; counts its own CPU so that
// it can be taken off the process's.
class LineRateFeed {
 public:
  explicit LineRateFeed(const testsupport::PtyPair& far) : far_(far), thread_([this] { Run(); }) {}
  ~LineRateFeed() {
    stop_ = true;
    thread_.join();
  }
  double CpuSeconds() const { return cpu_.load(); }
  long Bytes() const { return bytes_.load(); }

 private:
  void Run() {
    const std::string line =
        "Vantrel QC bench 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuv\r\n";
    const auto start = Clock::now();
    long sent = 0;
    std::size_t at = 0;
    while (!stop_) {
      const auto due =
          static_cast<long>(std::chrono::duration<double>(Clock::now() - start).count() * kBytesPerSecond);
      std::string slice;
      for (; sent < due; ++sent) {
        slice += line[at];
        at = (at + 1) % line.size();
      }
      if (!slice.empty()) far_.write(slice);
      bytes_ = sent;
      far_.readAvailable(std::chrono::milliseconds(0));  // nothing is expected back; keep it drained
      cpu_ = ::CpuSeconds(RUSAGE_THREAD);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cpu_ = ::CpuSeconds(RUSAGE_THREAD);
  }

  const testsupport::PtyPair& far_;
  std::atomic<bool> stop_{false};
  std::atomic<double> cpu_{0};
  std::atomic<long> bytes_{0};
  std::thread thread_;
};

// Percent of a core the process used (less the feed) while it received for kMeasureMs.
double MeasureReceiving(const testsupport::PtyPair& far) {
  LineRateFeed feed(far);
  vcl::input::WaitUntil([] { return false; }, 300);  // settle into the stream
  const double cpu0 = CpuSeconds(RUSAGE_SELF), feed0 = feed.CpuSeconds();
  const auto t0 = Clock::now();
  vcl::input::WaitUntil([] { return false; }, kMeasureMs);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0 - (feed.CpuSeconds() - feed0);
  return 100.0 * cpu / wall;
}

// The terminal control alone: a bare form with a port and the control as Quillet stores it.
double ControlAlone() {
  testsupport::PtyPair far;
  testsupport::ScopedComEnv env(1, far.slavePath());
  auto form = std::make_unique<vcl::TForm>(vcl::Application);
  form->SetBounds(34, 32, 1034, 804);
  auto* port = new TApdComPort(form.get());
  port->AutoOpen = false;
  port->SetComNumber(1);
  port->SetBaud(115200);
  auto* term = new TAdTerminal(form.get());
  term->SetParent(form.get());
  term->SetBounds(7, 260, 986, 453);
  term->SetColor(vcl::clBlue);
  term->Font().SetName("Terminal");
  term->Font().SetColor(vcl::clWhite);
  term->Font().SetHeight(-15);
  term->SetScrollback(false);
  term->SetComPort(port);
  term->SetActive(true);
  form->Show();
  vcl::input::ProcessMessages();
  port->SetOpen(true);
  return MeasureReceiving(far);
}

// The whole program: Quillet's form, COM1 and 115200 picked from its lists.
double WholeProgram() {
  testsupport::PtyPair far;
  testsupport::ScopedComEnv env(1, far.slavePath());
  auto form = std::make_unique<TForm1>(vcl::Application);
  form->Show();
  vcl::input::ProcessMessages();
  vcl::input::PickItem(*form->com, 0);
  vcl::input::PickItem(*form->baud, 10);
  return MeasureReceiving(far);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_QuilletAtLineRate(benchmark::State& state) {
  vcl::InitApplication();
  for (auto _ : state) {
    std::vector<double> control, program;
    for (int round = 0; round < 3; ++round) {
      control.push_back(ControlAlone());
      program.push_back(WholeProgram());
    }
    state.counters["control_cpu_percent"] = Median(control);
    state.counters["quillet_cpu_percent"] = Median(program);
    state.counters["quillet_minus_control_pp"] = Median(program) - Median(control);
  }
}

}  // namespace

BENCHMARK(BM_QuilletAtLineRate)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
