// Shared pieces of the trace and log tests: reading back a written file, a fresh file name per test,
// and a millisecond clock the test sets (log times become exact).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/helpers/timing.h"
#include "tests/support/temp_folder.h"

namespace tracetest {

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// A file name in a folder of its own (unique to the process and the test), removed with it.
class TempFile {
 public:
  explicit TempFile(const std::string& stem) : path_(folder_.File(stem)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  std::string text() const { return FileText(path_); }

 private:
  testsupport::TempFolder folder_;
  std::string path_;
};

// While it lives the engine's clock reads `ms` (start it before the port opens).
class ScopedFakeClock {
 public:
  explicit ScopedFakeClock(std::uint64_t startMs) {
    Now() = startMs;
    SetMsClockSource([] { return Now().load(); });
  }
  ~ScopedFakeClock() { SetMsClockSource(nullptr); }
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
  void Set(std::uint64_t ms) { Now() = ms; }
  void Advance(std::uint64_t ms) { Now() += ms; }

 private:
  static std::atomic<std::uint64_t>& Now() {
    static std::atomic<std::uint64_t> now{0};
    return now;
  }
};

}  // namespace tracetest
