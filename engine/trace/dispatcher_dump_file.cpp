// The dump's text file on POSIX calls, and how its system errors map to file error codes.
#include "engine/trace/dispatcher_dump_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::int32_t DumpFileErrorCode(int systemError, bool writing) {
  switch (systemError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return feDiskFull;
    case EMFILE:
    case ENFILE:
      return feTooManyOpenFiles;
    default:
      break;
  }
  if (writing) return feWriteFault;
  switch (systemError) {
    // The file is being created: a missing or unusable folder on its path.
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return fePathNotFound;
    // A folder in the file's place, no permission, a read-only or busy file system.
    case EISDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return feAccessDenied;
    default:
      return feCannotOpen;
  }
}

TDumpFile::~TDumpFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::int32_t TDumpFile::Open(const char* name, bool append) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
  do {
    fd_ = ::open(name, flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return -DumpFileErrorCode(errno, false);
  // Non-blocking only for the open itself; the writes wait as a file's writes do.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  struct stat st {};
  hadContent_ = append && ::fstat(fd_, &st) == 0 && st.st_size > 0;
  return 0;
}

void TDumpFile::Write(std::string_view text) {
  while (!text.empty()) {
    if (used_ == sizeof buffer_) Flush();
    std::size_t n = std::min(text.size(), sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void TDumpFile::Flush() {
  std::size_t done = 0;
  while (done < used_ && error_ == 0) {
    ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      error_ = n < 0 ? errno : ENOSPC;  // a write that takes nothing: no room left
    }
  }
  used_ = 0;
}

std::int32_t TDumpFile::Close() {
  if (fd_ < 0) return 0;
  Flush();
  if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
  fd_ = -1;
  return error_ == 0 ? 0 : -DumpFileErrorCode(error_, true);
}
