// Small pieces the benchmarks share: the process's CPU time, a far end that writes everything to
// a pty, and a pty slave opened raw without the platform layer.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace benchsupport {

// CPU seconds of every thread of the process so far.
inline double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Writes all of data to fd (non-blocking) in pieces of at most 4 KiB, waiting for room.
inline void WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, std::min<std::size_t>(size - done, 4096));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
}

// The slave opened raw, as a plain program would: non-blocking, or with reads that block until a
// byte is there; -1 on failure.
inline int OpenRawSlave(const std::string& path, bool blocking = false) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | (blocking ? 0 : O_NONBLOCK));
  if (fd < 0) return fd;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  t.c_cc[VMIN] = blocking ? 1 : 0;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

}  // namespace benchsupport
