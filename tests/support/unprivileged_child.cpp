// A child process as the user "nobody", reporting back through a pipe.
#include "tests/support/unprivileged_child.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool RestrictToRoot(const std::string& path) {
  // If chown fails, chmod is never tried; the result is true only when both succeed.
  return ::chown(path.c_str(), 0, 0) == 0 && ::chmod(path.c_str(), 0600) == 0;
}

std::optional<std::string> RunAsUnprivilegedUser(const std::function<std::string()>& body) {
  // Only root may switch to another user, so there is nothing to run otherwise.
  if (::geteuid() != 0) return std::nullopt;
  const passwd* user = ::getpwnam("nobody");
  // A "nobody" entry with uid 0 would not give root up.
  if (user == nullptr || user->pw_uid == 0) return std::nullopt;
  const uid_t uid = user->pw_uid;
  const gid_t gid = user->pw_gid;
  int fds[2];
  if (::pipe(fds) != 0) return "child failed: no pipe";
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return "child failed: no fork";
  }
  if (child == 0) {
    ::close(fds[0]);
    std::string report = "child failed: could not drop root";
    // setgroups and setgid need root, so they come before setuid; the final geteuid check confirms
    // root is really gone before body runs.
    if (::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() != 0) {
      try {
        report = body();
      } catch (...) {
        report = "child failed: the body raised";
      }
    }
    const char* p = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char chunk[256];
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;)
    report.append(chunk, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal or exiting non-zero replaces whatever partial report arrived.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: it did not end normally";
  return report;
}

}  // namespace testsupport
