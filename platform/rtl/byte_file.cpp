// Untyped byte files over POSIX descriptors.
#include "platform/rtl/byte_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/io_result.h"

namespace rtl {

int TByteFile::OpenWith(const std::string& path, int flags) {
  // Any file already open is closed first, so a failed open leaves the object closed.
  Close();
  // An empty path is reported as not found without calling open.
  if (path.empty()) return ioFileNotFound;
  // Non-blocking so that a FIFO is refused instead of waiting for a writer.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return IOResultFromErrno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int r = IOResultFromErrno(errno);
    ::close(fd);
    return r;
  }
  // Folders, FIFOs, devices and sockets all fail here; the descriptor is closed before returning,
  // so a refused open holds nothing.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return ioAccessDenied;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  // For Rewrite this is 0 after the truncation; for Append it is the existing length.
  size_ = static_cast<std::int64_t>(st.st_size);
  date_ = static_cast<std::int64_t>(st.st_mtime);
  path_ = path;
  return 0;
}

int TByteFile::OpenRead(const std::string& path) {
  const int r = OpenWith(path, O_RDONLY);
  // Advisory only: a writer that does not ask for the lock is not stopped.
  if (r == 0) ::flock(fd_, LOCK_SH | LOCK_NB);
  return r;
}

int TByteFile::Rewrite(const std::string& path) { return OpenWith(path, O_WRONLY | O_CREAT | O_TRUNC); }

int TByteFile::Append(const std::string& path) { return OpenWith(path, O_WRONLY | O_CREAT | O_APPEND); }

void TByteFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

int TByteFile::BlockRead(void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return ioNotOpen;
  auto* out = static_cast<unsigned char*>(buffer);
  // read may return fewer bytes than asked, so it loops; a return of 0 ends the loop as end of
  // file with result 0 and got below count.
  while (got < count) {
    const ssize_t n = ::read(fd_, out + got, count - got);
    if (n < 0) {
      // Interrupted by a signal before any data: the same read is retried.
      if (errno == EINTR) continue;
      return IOResultFromErrno(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int TByteFile::BlockWrite(const void* buffer, std::size_t count) {
  if (fd_ < 0) return ioNotOpen;
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  // write may accept only part of the buffer, so it loops until every byte is written or an error
  // occurs.
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IOResultFromErrno(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int TByteFile::Seek(std::int64_t position) {
  if (fd_ < 0) return ioNotOpen;
  // A negative position is refused as 100 before lseek sees it.
  if (position < 0) return ioDiskRead;
  return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0 ? IOResultFromErrno(errno) : 0;
}

}  // namespace rtl
