// The capture file over POSIX open and write, errno mapped to the I/O codes.
#include "classicterm/capture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Tells a missing file from a missing directory: a name without a slash counts as lying in the
// current directory, and a name like "/x" tests "/" itself.
bool ParentExists(const std::string& name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return true;
  struct stat st {};
  const std::string dir = slash == 0 ? "/" : name.substr(0, slash);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CodeOf(int err, const std::string& name) {
  switch (err) {
    case ENOENT:
      // ENOENT gives 2 when only the file is missing and 3 when its directory is missing too.
      return ParentExists(name) ? 2 : 3;
    case ENOTDIR:
      return 3;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return 5;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return 101;
    default:
      return 101;
  }
}

}  // namespace

int TCaptureFile::Open(const std::string& name, bool append) {
  Close();
  // Append keeps the existing bytes and writes after them; without it the file is emptied when it
  // opens.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) return CodeOf(errno, name);
  fd_ = fd;
  return 0;
}

int TCaptureFile::Write(const std::uint8_t* bytes, std::size_t count) {
  if (fd_ < 0) return 103;  // file not open
  std::size_t done = 0;
  // Loops until every byte is out: a partial write continues where it stopped, EINTR retries, and
  // a write of 0 bytes ends with 101.
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == ENOSPC ? 101 : CodeOf(errno, "");
    }
    if (n == 0) return 101;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int TCaptureFile::Close() {
  if (fd_ < 0) return 0;
  const int rc = ::close(fd_);
  // The descriptor is forgotten even when close fails, so IsOpen turns false and the destructor
  // does not close it again.
  fd_ = -1;
  return rc == 0 ? 0 : CodeOf(errno, "");
}
