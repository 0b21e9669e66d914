// Line errors and breaks of a real tty, from the driver's interrupt counters.
#include "platform/comm/line_error_counters.h"

#include <sys/ioctl.h>

#include "platform/comm/comm.h"

namespace win::comm_internal {

// Turns growth of a tty's TIOCGICOUNT counters into CE_ bits: the constructor stores a baseline,
// and each Poll compares a fresh read against it and keeps that read as the new baseline. A failed
// first read turns Poll off for good.
LineErrorCounters::LineErrorCounters(int fd) { available_ = Read(fd, &last_); }

bool LineErrorCounters::Read(int fd, serial_icounter_struct* counts) const {
  return ioctl(fd, TIOCGICOUNT, counts) == 0;
}

DWORD LineErrorCounters::Poll(int fd) {
  if (!available_) return 0;
  serial_icounter_struct now{};
  // A failed read keeps the old baseline, so any growth shows up at the next successful poll.
  if (!Read(fd, &now)) return 0;
  DWORD ce = 0;
  if (now.frame != last_.frame) ce |= CE_FRAME;
  if (now.parity != last_.parity) ce |= CE_RXPARITY;
  if (now.overrun != last_.overrun) ce |= CE_OVERRUN;
  if (now.buf_overrun != last_.buf_overrun) ce |= CE_RXOVER;
  if (now.brk != last_.brk) ce |= CE_BREAK;
  last_ = now;
  return ce;
}

DWORD EventsForLineErrors(DWORD ce) {
  DWORD events = 0;
  if (ce & (CE_FRAME | CE_RXPARITY | CE_OVERRUN | CE_RXOVER)) events |= EV_ERR;
  if (ce & CE_BREAK) events |= EV_BREAK;
  return events;
}

}  // namespace win::comm_internal
