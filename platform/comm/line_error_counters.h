// Line errors and breaks of a real tty, from the driver's counters (TIOCGICOUNT): each poll turns
// the growth since the last one into CE_ bits. Ptys have no counters; then nothing is reported.
#pragma once

#include <linux/serial.h>

#include "platform/win/types.h"

namespace win::comm_internal {

class LineErrorCounters {
 public:
  explicit LineErrorCounters(int fd);
  // CE_ bits for the counters that grew since the last poll.
  DWORD Poll(int fd);

 private:
  bool Read(int fd, serial_icounter_struct* counts) const;

  bool available_ = false;
  serial_icounter_struct last_{};
};

// The comm events raised by a set of CE_ bits.
DWORD EventsForLineErrors(DWORD ceBits);

}  // namespace win::comm_internal
