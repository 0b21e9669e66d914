// The Win32 serial functions: handle look-up, argument checks and GetLastError.
#include <memory>

#include "platform/comm/comm.h"
#include "platform/comm/comm_device.h"
#include "platform/comm/overlapped_state.h"

namespace win {

using comm_internal::CommDevice;

namespace {

// A handle that yields no CommDevice gives nullptr here, and every caller turns that into
// ERROR_INVALID_HANDLE.
std::shared_ptr<CommDevice> DeviceOf(HANDLE h) { return LookupKernelObjectAs<CommDevice>(h); }

// Maps the device's DWORD result onto the Win32 BOOL convention. Every code but ERROR_SUCCESS
// returns FALSE with the code as the last error, so a started overlapped operation reports FALSE
// with ERROR_IO_PENDING.
BOOL Outcome(DWORD error) {
  if (error == ERROR_SUCCESS) return TRUE;
  SetLastError(error);
  return FALSE;
}

// Runs fn on the device behind h, or fails with ERROR_INVALID_HANDLE.
template <class Fn>
BOOL WithDevice(HANDLE h, Fn fn) {
  // Holding the shared_ptr keeps the device object alive for the whole of fn, even if another
  // thread closes the handle meanwhile.
  auto device = DeviceOf(h);
  if (!device) return Outcome(ERROR_INVALID_HANDLE);
  return Outcome(fn(*device));
}

}  // namespace

// Any status other than STATUS_PENDING counts as complete, a failed operation included.
bool HasOverlappedIoCompleted(const OVERLAPPED* ov) {
  return comm_internal::OverlappedStatus(ov) != STATUS_PENDING;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  // Only OPEN_EXISTING is accepted; any other disposition fails before the path is touched.
  if (fileName == nullptr || creationDisposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = ERROR_SUCCESS;
  // Open sets error only when it fails, so it starts as ERROR_SUCCESS.
  auto device = CommDevice::Open(CommDevicePath(fileName), &error);
  if (!device) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = RegisterKernelObject(device);
  // If no handle could be made, OnClose releases the exclusive lock and stops the I/O thread. The
  // device is then dropped along with the local shared_ptr, and INVALID_HANDLE_VALUE is returned.
  if (h == INVALID_HANDLE_VALUE) {
    device->OnClose();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return h;
}

// The kernel's tty buffers are fixed; the sizes are only advice.
BOOL SetupComm(HANDLE h, DWORD, DWORD) {
  // The only check left is that the device has not been closed behind a still-valid handle.
  return WithDevice(h, [](CommDevice& d) { return d.CheckOpen(); });
}

BOOL GetCommState(HANDLE h, DCB* dcb) {
  // Pointer checks come before the handle look-up, so a null pointer with a bad handle reports
  // ERROR_INVALID_PARAMETER.
  if (dcb == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  return WithDevice(h, [dcb](CommDevice& d) { return d.GetState(dcb); });
}

BOOL SetCommState(HANDLE h, const DCB* dcb) {
  if (dcb == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  return WithDevice(h, [dcb](CommDevice& d) { return d.SetState(*dcb); });
}

BOOL GetCommTimeouts(HANDLE h, COMMTIMEOUTS* timeouts) {
  if (timeouts == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  return WithDevice(h, [timeouts](CommDevice& d) { return d.GetTimeouts(timeouts); });
}

BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS* timeouts) {
  if (timeouts == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  return WithDevice(h, [timeouts](CommDevice& d) { return d.SetTimeouts(*timeouts); });
}

BOOL SetCommMask(HANDLE h, DWORD mask) {
  return WithDevice(h, [mask](CommDevice& d) { return d.SetMask(mask); });
}

BOOL GetCommMask(HANDLE h, DWORD* mask) {
  if (mask == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  return WithDevice(h, [mask](CommDevice& d) { return d.GetMask(mask); });
}

BOOL WaitCommEvent(HANDLE h, DWORD* eventMask, OVERLAPPED* ov) {
  if (eventMask == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  // ov is passed through unchecked; what a null ov means is left to StartWait.
  return WithDevice(h, [=](CommDevice& d) { return d.StartWait(eventMask, ov); });
}

BOOL ReadFile(HANDLE h, void* buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* ov) {
  // A null buffer is allowed when count is 0.
  if (buffer == nullptr && count > 0) return Outcome(ERROR_INVALID_PARAMETER);
  return WithDevice(h, [=](CommDevice& d) { return d.StartRead(buffer, count, bytesRead, ov); });
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD count, DWORD* bytesWritten, OVERLAPPED* ov) {
  if (buffer == nullptr && count > 0) return Outcome(ERROR_INVALID_PARAMETER);
  return WithDevice(h, [=](CommDevice& d) { return d.StartWrite(buffer, count, bytesWritten, ov); });
}

BOOL GetOverlappedResult(HANDLE h, OVERLAPPED* ov, DWORD* bytesTransferred, BOOL wait) {
  if (ov == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  // The status is read before any look-up, so an operation that already finished reports its
  // result without the handle being looked up at all.
  DWORD status = static_cast<DWORD>(comm_internal::OverlappedStatus(ov));
  if (status == STATUS_PENDING) {
    // Only the device can finish it (a close completes every operation it holds).
    auto device = DeviceOf(h);
    if (!device) return Outcome(ERROR_INVALID_HANDLE);
    status = device->WaitForResult(ov, wait != FALSE);
    // Still pending with wait false: bytesTransferred is left untouched.
    if (status == ERROR_IO_INCOMPLETE) return Outcome(status);
  }
  // The byte count is copied for failed operations as well as successful ones.
  if (bytesTransferred != nullptr) *bytesTransferred = comm_internal::OverlappedBytes(ov);
  return Outcome(status);
}

BOOL CancelIo(HANDLE h) {
  return WithDevice(h, [](CommDevice& d) { return d.CancelIo(); });
}

BOOL ClearCommError(HANDLE h, DWORD* errors, COMSTAT* stat) {
  // true asks for cbOutQue as well; ClearCommErrorInput below leaves it 0. Both errors and stat
  // may be null.
  return WithDevice(h, [=](CommDevice& d) { return d.ClearErrors(errors, stat, true); });
}

BOOL ClearCommErrorInput(HANDLE h, DWORD* errors, COMSTAT* stat) {
  return WithDevice(h, [=](CommDevice& d) { return d.ClearErrors(errors, stat, false); });
}

BOOL PurgeComm(HANDLE h, DWORD flags) {
  return WithDevice(h, [flags](CommDevice& d) { return d.Purge(flags); });
}

BOOL EscapeCommFunction(HANDLE h, DWORD function) {
  return WithDevice(h, [function](CommDevice& d) { return d.Escape(function); });
}

BOOL GetCommModemStatus(HANDLE h, DWORD* modemStatus) {
  if (modemStatus == nullptr) return Outcome(ERROR_INVALID_PARAMETER);
  return WithDevice(h, [modemStatus](CommDevice& d) { return d.ModemStatus(modemStatus); });
}

BOOL SetCommBreak(HANDLE h) {
  // The same path as EscapeCommFunction with SETBREAK and CLRBREAK.
  return WithDevice(h, [](CommDevice& d) { return d.SetBreak(true); });
}

BOOL ClearCommBreak(HANDLE h) {
  return WithDevice(h, [](CommDevice& d) { return d.SetBreak(false); });
}

}  // namespace win
