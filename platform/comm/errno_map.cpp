// errno values to the system error codes the engine expects from the serial layer.
#include "platform/comm/errno_map.h"

#include <cerrno>

namespace win::comm_internal {

DWORD Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
    case ENODEV:
    case ENXIO:  // a ttyS minor without a UART behind it
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:  // the user may not open the device (not in its group, say)
    case EPERM:
      return ERROR_PERMISSION_REFUSED;
    case EBUSY:   // TIOCEXCL held by another opener
    case EAGAIN:  // flock held by another opener (EWOULDBLOCK is the same value)
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_GEN_FAILURE;
  }
}

bool ErrnoMeansDeviceGone(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

}  // namespace win::comm_internal
