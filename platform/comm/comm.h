// Win32-style serial-port API over POSIX termios, for the serial engine.
//
// A device handle lives in the kernel-object table of platform/win/kernel.h, so win::CloseHandle
// closes it and a dead handle fails with ERROR_INVALID_HANDLE. Every failing call sets GetLastError.
//
// Device names: "\\.\COMn" (or "COMn") opens the path in the environment variable COMn, else
// /dev/ttyS<n-1>; any other name is taken as a path.
//
// Overlapped operations (ReadFile, WriteFile, WaitCommEvent with an OVERLAPPED): TRUE = done at once;
// FALSE with ERROR_IO_PENDING = running, completed later by the device's I/O thread (a comm-event
// wait by the thread blocked on it in GetOverlappedResult, when there is one), which then sets
// ov.hEvent (a win event handle, may be 0). Starting an operation resets ov.hEvent. Without an
// OVERLAPPED the call blocks until the operation is done. The OVERLAPPED must stay valid until the
// operation has completed; its Internal fields belong to this layer.
//
// Pseudo-terminals have no modem lines: DTR/RTS keep the state last set, CTS/DSR/RI/DCD come from
// the scripted line at the end of this header, and the calls succeed. Real ttys use the real ioctls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/kernel.h"
#include "platform/win/types.h"

namespace win {

using ULONG_PTR = std::uintptr_t;
using LPCSTR = const char*;

inline constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// CreateFileA
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

// OVERLAPPED::Internal while the operation runs.
inline constexpr ULONG_PTR STATUS_PENDING = 0x00000103u;

// Comm event mask bits (SetCommMask, WaitCommEvent).
// EV_RXCHAR: bytes that came and were read while no wait was pending are no news to the next one.
inline constexpr DWORD EV_RXCHAR = 0x0001;   // new bytes arrived since the last report
inline constexpr DWORD EV_RXFLAG = 0x0002;   // never reported (the received bytes are not scanned)
inline constexpr DWORD EV_TXEMPTY = 0x0004;  // every written byte has been handed to the kernel
inline constexpr DWORD EV_CTS = 0x0008;
inline constexpr DWORD EV_DSR = 0x0010;
inline constexpr DWORD EV_RLSD = 0x0020;  // DCD changed; also reported once on a hang-up
inline constexpr DWORD EV_BREAK = 0x0040;
inline constexpr DWORD EV_ERR = 0x0080;  // CE_FRAME, CE_OVERRUN, CE_RXPARITY or CE_RXOVER
inline constexpr DWORD EV_RING = 0x0100;
inline constexpr DWORD EV_PERR = 0x0200;  // this one and the three below are never reported
inline constexpr DWORD EV_RX80FULL = 0x0400;
inline constexpr DWORD EV_EVENT1 = 0x0800;
inline constexpr DWORD EV_EVENT2 = 0x1000;

// Line error bits (ClearCommError).
inline constexpr DWORD CE_RXOVER = 0x0001;
inline constexpr DWORD CE_OVERRUN = 0x0002;
inline constexpr DWORD CE_RXPARITY = 0x0004;
inline constexpr DWORD CE_FRAME = 0x0008;
inline constexpr DWORD CE_BREAK = 0x0010;
inline constexpr DWORD CE_TXFULL = 0x0100;

// PurgeComm
inline constexpr DWORD PURGE_TXABORT = 0x0001;  // completes a pending write at once (aborted)
inline constexpr DWORD PURGE_RXABORT = 0x0002;  // completes a pending read at once (aborted)
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;

// GetCommModemStatus
inline constexpr DWORD MS_CTS_ON = 0x0010;
inline constexpr DWORD MS_DSR_ON = 0x0020;
inline constexpr DWORD MS_RING_ON = 0x0040;
inline constexpr DWORD MS_RLSD_ON = 0x0080;

// EscapeCommFunction
inline constexpr DWORD SETXOFF = 1;
inline constexpr DWORD SETXON = 2;
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD RESETDEV = 7;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;
inline constexpr DWORD GETBASEIRQ = 10;  // old-driver only: fails with ERROR_INVALID_PARAMETER

// DCB field values.
inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;  // kept in the DCB; Linux cannot enforce it
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;  // CRTSCTS
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3;     // kept in the DCB; RTS left as it is

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;

inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;  // applied as two stop bits (a UART sends 1.5 with 5 data bits)
inline constexpr BYTE TWOSTOPBITS = 2;

inline constexpr DWORD CBR_110 = 110;
inline constexpr DWORD CBR_300 = 300;
inline constexpr DWORD CBR_600 = 600;
inline constexpr DWORD CBR_1200 = 1200;
inline constexpr DWORD CBR_2400 = 2400;
inline constexpr DWORD CBR_4800 = 4800;
inline constexpr DWORD CBR_9600 = 9600;
inline constexpr DWORD CBR_14400 = 14400;
inline constexpr DWORD CBR_19200 = 19200;
inline constexpr DWORD CBR_38400 = 38400;
inline constexpr DWORD CBR_57600 = 57600;
inline constexpr DWORD CBR_115200 = 115200;
inline constexpr DWORD CBR_128000 = 128000;
inline constexpr DWORD CBR_256000 = 256000;

// Device control block. GetCommState returns exactly the block last stored by SetCommState (or the
// one read from the device at open), whatever part of it the device could take.
struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 0;
  DWORD fBinary : 1 = 1;
  DWORD fParity : 1 = 0;
  DWORD fOutxCtsFlow : 1 = 0;
  DWORD fOutxDsrFlow : 1 = 0;
  DWORD fDtrControl : 2 = 0;
  DWORD fDsrSensitivity : 1 = 0;
  DWORD fTXContinueOnXoff : 1 = 0;
  DWORD fOutX : 1 = 0;
  DWORD fInX : 1 = 0;
  DWORD fErrorChar : 1 = 0;
  DWORD fNull : 1 = 0;
  DWORD fRtsControl : 2 = 0;
  DWORD fAbortOnError : 1 = 0;
  DWORD fDummy2 : 17 = 0;
  WORD wReserved = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 8;
  BYTE Parity = NOPARITY;
  BYTE StopBits = ONESTOPBIT;
  char XonChar = 0x11;
  char XoffChar = 0x13;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  WORD wReserved1 = 0;

  bool operator==(const DCB&) const = default;
};

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};

struct COMSTAT {
  DWORD fCtsHold : 1 = 0;
  DWORD fDsrHold : 1 = 0;
  DWORD fRlsdHold : 1 = 0;
  DWORD fXoffHold : 1 = 0;
  DWORD fXoffSent : 1 = 0;
  DWORD fEof : 1 = 0;
  DWORD fTxim : 1 = 0;
  DWORD fReserved : 25 = 0;
  DWORD cbInQue = 0;   // bytes the driver holds for reading
  DWORD cbOutQue = 0;  // bytes handed to the device and not yet sent
};

struct OVERLAPPED {
  ULONG_PTR Internal = 0;      // STATUS_PENDING while running, then the completion's error code
  ULONG_PTR InternalHigh = 0;  // bytes moved
  DWORD Offset = 0;
  DWORD OffsetHigh = 0;
  HANDLE hEvent = 0;
};

// Reads ov.Internal safely while the I/O thread may complete the operation.
bool HasOverlappedIoCompleted(const OVERLAPPED* ov);

// Opening. A device is always exclusive, whatever `shareMode` says; `security`, `templateFile` and
// the access and flag words are ignored; `creationDisposition` must be OPEN_EXISTING.
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (no such device, or not a serial device),
// ERROR_PATH_NOT_FOUND (a path component is not a directory), ERROR_ACCESS_DENIED (held by another
// opener), ERROR_PERMISSION_REFUSED (the user may not open it) or ERROR_INVALID_PARAMETER; for the
// two refusals the OS reason is also written to stderr.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// "\\.\COMn" / "COMn" -> $COMn or /dev/ttyS<n-1>; anything else unchanged.
std::string CommDevicePath(const std::string& name);
// The name of the device's group when that group may both read and write it (the group a user
// joins to open it, "dialout" for the usual serial devices); empty when it may not, or the device
// or its group is unknown.
std::string CommDeviceReadWriteGroup(const std::string& path);

BOOL SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue);  // sizes are advisory: TRUE
BOOL GetCommState(HANDLE h, DCB* dcb);
BOOL SetCommState(HANDLE h, const DCB* dcb);  // ERROR_INVALID_PARAMETER for values no device takes
BOOL GetCommTimeouts(HANDLE h, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS* timeouts);

// Any SetCommMask call, from any thread, completes a pending WaitCommEvent at once with mask 0.
BOOL SetCommMask(HANDLE h, DWORD mask);
BOOL GetCommMask(HANDLE h, DWORD* mask);
// Completes with the events in the mask that happened since the last report (written to *eventMask
// on completion). One wait at a time per device: a second one fails with ERROR_INVALID_PARAMETER.
// CloseHandle completes a pending wait with mask 0.
BOOL WaitCommEvent(HANDLE h, DWORD* eventMask, OVERLAPPED* ov);

// Reads follow the comm time-outs; ReadIntervalTimeout = MAXDWORD with both totals 0 returns at once
// with what is there (possibly nothing). One pending read at a time (else ERROR_INVALID_PARAMETER).
BOOL ReadFile(HANDLE h, void* buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* ov);
// Writes what the device takes now; the rest is written by the I/O thread as the device drains.
// Once the device has gone (a hang-up was seen, or a write failed with EIO, ENXIO or ENODEV) every
// write, pending or new and of any length, fails with ERROR_DEVICE_NOT_CONNECTED; so a write of
// nothing tells whether the device can still take bytes.
BOOL WriteFile(HANDLE h, const void* buffer, DWORD count, DWORD* bytesWritten, OVERLAPPED* ov);
// The result of an overlapped operation started on h with ov. wait = FALSE on a running one fails
// with ERROR_IO_INCOMPLETE; an aborted one fails with ERROR_OPERATION_ABORTED (bytes still reported).
BOOL GetOverlappedResult(HANDLE h, OVERLAPPED* ov, DWORD* bytesTransferred, BOOL wait);
// Aborts every pending read and write of the device (ERROR_OPERATION_ABORTED).
BOOL CancelIo(HANDLE h);

// Returns and clears the CE_ bits gathered since the last call; fills *stat when given.
BOOL ClearCommError(HANDLE h, DWORD* errors, COMSTAT* stat);
// The same for a caller that keeps its own output count: *stat (when given) gets only the input
// count, cbOutQue stays 0, and a system call is spared.
BOOL ClearCommErrorInput(HANDLE h, DWORD* errors, COMSTAT* stat);
BOOL PurgeComm(HANDLE h, DWORD flags);
BOOL EscapeCommFunction(HANDLE h, DWORD function);
BOOL GetCommModemStatus(HANDLE h, DWORD* modemStatus);
BOOL SetCommBreak(HANDLE h);
BOOL ClearCommBreak(HANDLE h);

// ---- Scripted line -------------------------------------------------------------------------------
// What a pty cannot do, scripted by tests for a device path (the path the COM name resolves to; the
// state is kept per path, also before the device is opened, until ScriptedLineReset).
// Input lines of emulated devices: MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON (default none).
// A change raises EV_CTS / EV_DSR / EV_RING / EV_RLSD on an open device.
void ScriptModemLines(const std::string& devicePath, DWORD msBits);
// Adds CE_ bits to the pending line errors of the open device at the path (emulated or not) and
// raises EV_ERR; CE_BREAK raises EV_BREAK. Nothing happens when no device is open there.
void ScriptLineErrors(const std::string& devicePath, DWORD ceBits);
// A received break: CE_BREAK and EV_BREAK.
inline void ScriptBreak(const std::string& devicePath) { ScriptLineErrors(devicePath, CE_BREAK); }

// The output lines of an open emulated device as last set (DTR, RTS; break while SetCommBreak holds).
struct ScriptedLineOutputs {
  bool dtr = false;
  bool rts = false;
  bool breakOn = false;
};
// FALSE when no open device has this path.
BOOL GetScriptedLineOutputs(const std::string& devicePath, ScriptedLineOutputs* out);
// Forgets every scripted state (between tests).
void ScriptedLineReset();

}  // namespace win
