// The device control block on termios: what each DCB field becomes on the line, and back.
#pragma once

#include <termios.h>

#include "platform/comm/comm.h"

namespace win::comm_internal {

// Raw 8N1 without flow control, never blocking, not dropping the modem lines on close.
void MakeRawMode(termios* t);

// The termios speed constant of a baud rate, or 0 (B0) when termios has none.
speed_t SpeedFromBaud(DWORD baud);
DWORD BaudFromSpeed(speed_t speed);

// Puts the line fields of the DCB into t (keeps the raw-mode flags). ERROR_SUCCESS, or
// ERROR_INVALID_PARAMETER for a value no device takes.
DWORD DcbToTermios(const DCB& dcb, termios* t);

// The DCB a freshly opened device reports: its current speed, 8N1, DTR and RTS on, no flow control.
DCB InitialDcb(const termios& t);

// Applies the DCB to the open fd and reads it back. A pseudo-terminal cannot hold a character size
// other than 8 or parity: there those are left out (the shadow DCB keeps them). ERROR_SUCCESS or a
// Win32 error; on failure the previous settings are restored.
DWORD ApplyDcb(int fd, const DCB& dcb, bool pseudoTerminal);

}  // namespace win::comm_internal
