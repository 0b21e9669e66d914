// The capture file: open or create with an exclusive lock, raw writes.
#include "termctl/capture_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/exceptions.h"

namespace {
// Throws a message that carries the system error text, and keeps the errno value in the exception.
[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw rtl::EInOutError(std::string(what) + " \"" + path + "\". " + std::strerror(error), error);
}
}  // namespace

TAdCaptureFile::TAdCaptureFile(const std::string& path, Mode mode) : path_(path) {
  // There is no O_TRUNC: Create makes the file if needed but empties it later. Append has no
  // O_CREAT, so a missing file fails as "Cannot open file".
  const int flags = O_WRONLY | O_CLOEXEC | (mode == Create ? O_CREAT : O_APPEND);
  fd_ = ::open(path.c_str(), flags, 0666);
  if (fd_ < 0) Fail(mode == Create ? "Cannot create file" : "Cannot open file", path, errno);
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // A lock held by another opener is reported as EACCES rather than as a would-block error.
    const int error = errno == EWOULDBLOCK ? EACCES : errno;
    ::close(fd_);
    fd_ = -1;
    Fail(mode == Create ? "Cannot create file" : "Cannot open file", path, error);
  }
  // Emptied only once the lock is ours, so a capture already running elsewhere keeps its file.
  if (mode == Create && ::ftruncate(fd_, 0) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    Fail("Cannot create file", path, error);
  }
}

TAdCaptureFile::~TAdCaptureFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TAdCaptureFile::Write(const void* bytes, std::size_t n) {
  const auto* p = static_cast<const char*>(bytes);
  while (n > 0) {
    const ssize_t done = ::write(fd_, p, n);
    // Interrupted writes are retried, and short writes advance the pointer and loop. A write that
    // returns 0 bytes is reported as ENOSPC.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) Fail("Cannot write file", path_, done < 0 ? errno : ENOSPC);
    p += done;
    n -= std::size_t(done);
  }
}
