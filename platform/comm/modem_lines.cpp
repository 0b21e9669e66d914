// The modem lines of a device: ioctls on a tty, emulated state on a pseudo-terminal.
#include "platform/comm/modem_lines.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "platform/comm/errno_map.h"

namespace win::comm_internal {

namespace {
// Reads and drives a device's modem lines. When TIOCMGET is refused with ENOTTY or EINVAL at
// construction, inputs come from scripted bits and DTR/RTS changes are only recorded; otherwise
// each call goes to the tty ioctls. Break always uses the ioctl, and outputs_ tracks the output
// state for both kinds.
constexpr DWORD kInputBits = MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON;
}

ModemLines::ModemLines(int fd) {
  int bits = 0;
  // Any other TIOCMGET failure still counts as a real tty, and with bits left at 0 both outputs
  // then read as off.
  emulated_ = ioctl(fd, TIOCMGET, &bits) != 0 && (errno == ENOTTY || errno == EINVAL);
  if (!emulated_) {
    outputs_.dtr = (bits & TIOCM_DTR) != 0;
    outputs_.rts = (bits & TIOCM_RTS) != 0;
  }
}

DWORD ModemLines::Inputs(int fd, DWORD* error) const {
  *error = ERROR_SUCCESS;
  if (emulated_) return scriptedInputs_;
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) {
    *error = Win32ErrorFromErrno(errno);
    return 0;
  }
  DWORD ms = 0;
  if (bits & TIOCM_CTS) ms |= MS_CTS_ON;
  if (bits & TIOCM_DSR) ms |= MS_DSR_ON;
  if (bits & TIOCM_RNG) ms |= MS_RING_ON;
  if (bits & TIOCM_CAR) ms |= MS_RLSD_ON;
  return ms;
}

DWORD ModemLines::SetLine(int fd, int tiocmBit, bool on, bool* state) {
  // The state flag changes only after the ioctl succeeds, so a failure leaves it as it was.
  if (!emulated_ && ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &tiocmBit) != 0) return Win32ErrorFromErrno(errno);
  *state = on;
  return ERROR_SUCCESS;
}

DWORD ModemLines::SetDtr(int fd, bool on) { return SetLine(fd, TIOCM_DTR, on, &outputs_.dtr); }
DWORD ModemLines::SetRts(int fd, bool on) { return SetLine(fd, TIOCM_RTS, on, &outputs_.rts); }

DWORD ModemLines::SetBreak(int fd, bool on) {
  // Ptys take the break ioctls too, so they are real everywhere.
  if (ioctl(fd, on ? TIOCSBRK : TIOCCBRK) != 0) return Win32ErrorFromErrno(errno);
  outputs_.breakOn = on;
  return ERROR_SUCCESS;
}

DWORD ModemLines::SetScriptedInputs(DWORD msBits) {
  msBits &= kInputBits;
  // Example: scripted CTS|DSR followed by CTS|RING reports DSR|RING as changed.
  DWORD changed = msBits ^ scriptedInputs_;
  scriptedInputs_ = msBits;
  return changed;
}

DWORD EventsForModemChange(DWORD changed) {
  DWORD events = 0;
  if (changed & MS_CTS_ON) events |= EV_CTS;
  if (changed & MS_DSR_ON) events |= EV_DSR;
  if (changed & MS_RING_ON) events |= EV_RING;
  if (changed & MS_RLSD_ON) events |= EV_RLSD;
  return events;
}

}  // namespace win::comm_internal
