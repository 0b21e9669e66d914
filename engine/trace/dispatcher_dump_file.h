// The text file that a trace or log dump writes, with its failures as the run-time library's file
// error codes.
#pragma once

#include <cstdint>
#include <string_view>

// File error codes of the run-time library that a dump reports (negated in the results).
inline constexpr std::int32_t fePathNotFound = 3;
inline constexpr std::int32_t feTooManyOpenFiles = 4;
inline constexpr std::int32_t feAccessDenied = 5;
inline constexpr std::int32_t feDiskFull = 101;
inline constexpr std::int32_t feCannotOpen = 110;  // any other reason a file cannot be opened
inline constexpr std::int32_t feWriteFault = 29;   // any other reason a write fails

// The code for a system error met while opening (`writing` false) or while writing or closing.
std::int32_t DumpFileErrorCode(int systemError, bool writing);

// Writes through a 512-byte buffer. The first failure is kept; later writes are dropped and Close
// reports it. Never blocks on opening (a FIFO without a reader is refused at once).
class TDumpFile {
 public:
  TDumpFile() = default;
  ~TDumpFile();
  TDumpFile(const TDumpFile&) = delete;
  TDumpFile& operator=(const TDumpFile&) = delete;

  // Creates or truncates the file, or with append adds to it (creating it when missing).
  // 0, or minus the file error code.
  std::int32_t Open(const char* name, bool append);
  // True after an append onto a file that already held something.
  bool HadContent() const { return hadContent_; }
  void Write(std::string_view text);
  // Flushes and closes: 0, or minus the code of the first failure in writing or closing.
  std::int32_t Close();

 private:
  void Flush();

  int fd_ = -1;
  bool hadContent_ = false;
  int error_ = 0;  // the first system error in writing
  char buffer_[512];
  std::size_t used_ = 0;
};
