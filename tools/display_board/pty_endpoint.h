// The board's end of a pseudo-terminal: the master side, raw, non-blocking. The slave's device path
// is what a program opens as its serial port.
#pragma once

#include <string>
#include <string_view>

namespace display_board {

class PtyEndpoint {
 public:
  PtyEndpoint();  // throws std::runtime_error with the system's reason
  ~PtyEndpoint();
  PtyEndpoint(const PtyEndpoint&) = delete;
  PtyEndpoint& operator=(const PtyEndpoint&) = delete;

  int Fd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

  // Appends what is waiting to `out`. False once nobody holds the slave open (nothing to read then).
  bool ReadAvailable(std::string& out);
  // Writes all bytes (waits for room); false when the other end is gone.
  bool WriteAll(std::string_view bytes);

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace display_board
