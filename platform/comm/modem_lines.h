// The modem lines of one device: real ioctls on a tty, emulation on a pseudo-terminal (which refuses
// every modem ioctl). Not locked: the device calls it under its own lock.
#pragma once

#include "platform/comm/comm.h"

namespace win::comm_internal {

class ModemLines {
 public:
  // Probes the fd: emulated when TIOCMGET is refused.
  explicit ModemLines(int fd);

  bool emulated() const { return emulated_; }

  // MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON, or ERROR_* through *error.
  DWORD Inputs(int fd, DWORD* error) const;
  DWORD SetDtr(int fd, bool on);  // ERROR_SUCCESS or a Win32 error
  DWORD SetRts(int fd, bool on);
  DWORD SetBreak(int fd, bool on);

  // Emulated inputs; returns the bits that changed.
  DWORD SetScriptedInputs(DWORD msBits);
  ScriptedLineOutputs Outputs() const { return outputs_; }

 private:
  DWORD SetLine(int fd, int tiocmBit, bool on, bool* state);

  bool emulated_ = false;
  DWORD scriptedInputs_ = 0;
  ScriptedLineOutputs outputs_{true, true, false};  // an open raises DTR and RTS
};

// Maps a set of changed MS_ bits to the comm events they raise.
DWORD EventsForModemChange(DWORD changedMsBits);

}  // namespace win::comm_internal
