// errno to the run-time library's I/O result codes.
#include "platform/rtl/io_result.h"

#include <cerrno>

namespace rtl {

// Several errno values share one code, so a result cannot be turned back into its errno; negative
// and unlisted values both reach the default.
int IOResultFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return ioFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ioPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ioAccessDenied;
    case EMFILE:
    case ENFILE:
      return ioTooManyFiles;
    case ENOMEM:
      return ioOutOfMemory;
    case ENOSPC:
      return ioDiskFull;
    default:
      return ioDiskRead;
  }
}

}  // namespace rtl
