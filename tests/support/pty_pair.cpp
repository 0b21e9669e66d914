// A pseudo-terminal pair for tests: the test holds the master side and plays the far end.
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {
// Clamps a passed deadline to 0 ms, so poll returns at once instead of getting a negative timeout,
// which would mean waiting forever.
long long msLeft(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : left.count();
}
}  // namespace

PtyPair::PtyPair() {
  // Non-blocking, so a full or empty pty never hangs the test; O_NOCTTY keeps the pty from
  // becoming the process's controlling terminal.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) throw std::runtime_error(std::string("posix_openpt: ") + std::strerror(errno));
  // The slave side can be opened only after grantpt and unlockpt; the master is closed here
  // because the destructor does not run when the constructor throws.
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ::close(master_);
    throw std::runtime_error("grantpt/unlockpt failed");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    throw std::runtime_error("ptsname_r failed");
  }
  slavePath_ = name;
  termios t{};
  // Raw mode turns off echo and line editing, so bytes pass unchanged in both directions; it is
  // applied only when reading the current settings succeeds.
  if (tcgetattr(master_, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
  }
}

PtyPair::~PtyPair() { closeMaster(); }

// Setting -1 makes a second call, for example from the destructor after an explicit close, do
// nothing.
void PtyPair::closeMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyPair::exportAs(int comNumber) const {
  setenv(("COM" + std::to_string(comNumber)).c_str(), slavePath_.c_str(), 1);
}

void PtyPair::write(const std::string& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the buffer; done advances by what was accepted and the loop
    // sends the rest.
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // A full pty buffer waits up to 100 ms for room and then tries again; there is no overall
      // deadline.
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      // A write of zero bytes or any other error is reported by an exception.
      throw std::runtime_error(std::string("pty write: ") + std::strerror(errno));
    }
  }
}

void PtyPair::write(const std::vector<unsigned char>& bytes) const {
  write(std::string(bytes.begin(), bytes.end()));
}

std::string PtyPair::read(std::size_t count, std::chrono::milliseconds timeout) const {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[4096];
  while (out.size() < count) {
    pollfd p{master_, POLLIN, 0};
    // Each poll waits only for the time still left before the single deadline.
    int r = ::poll(&p, 1, static_cast<int>(msLeft(deadline)));
    // On timeout or poll error the bytes so far are returned, which may be fewer than count.
    if (r <= 0) break;
    // Asks for no more than is still missing, so bytes beyond count stay in the pty for the next
    // read.
    ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
    if (n > 0)
      out.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    else
      break;
  }
  return out;
}

std::string PtyPair::readAvailable(std::chrono::milliseconds quiet) const {
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    // The quiet period restarts after every chunk, so the call lasts as long as data keeps
    // arriving.
    if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0)
      out.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    else
      break;
  }
  return out;
}

// Sets COM<n> to the path, replacing any value already there.
ScopedComEnv::ScopedComEnv(int comNumber, const std::string& path)
    : name_("COM" + std::to_string(comNumber)) {
  setenv(name_.c_str(), path.c_str(), 1);
}
ScopedComEnv::~ScopedComEnv() { unsetenv(name_.c_str()); }

}  // namespace testsupport
