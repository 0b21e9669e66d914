// display_board (installed as lumaro-board): a simulated display board on a pseudo-terminal.
// The first line on stdout is the device path of the board's port; open it as the program's COM
// port (COM1=<path>). Every frame the board receives is printed; the clear command is answered with
// the board's reply. SIGINT, SIGTERM or SIGHUP end it.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/display_board/board_reply.h"
#include "tools/display_board/event_text.h"
#include "tools/display_board/frame_parser.h"
#include "tools/display_board/pty_endpoint.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

bool InstallSignalHandlers() {
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  return true;
}

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Named as it was started: display_board in the build folder, lumaro-board once installed.
void Usage(const char* program) {
  const char* slash = std::strrchr(program, '/');
  std::fprintf(stderr,
               "usage: %s [--reply BODY]\n"
               "  Opens a pseudo-terminal and plays a display board on it. The first line printed is the\n"
               "  device path to use as the program's port, e.g. COM1=<path>.\n"
               "  --reply BODY  what the board's reply holds between its 'R' and 0x04 (default OK)\n",
               slash != nullptr ? slash + 1 : program);
}

// Watches the slave's device node, so that after a hang-up the board waits for the next open
// instead of polling a master that reports the hang-up over and over.
class SlaveWatch {
 public:
  explicit SlaveWatch(const std::string& path) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~SlaveWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Fd() const { return fd_; }
  // Reads the queued notices; true when one of them was an open.
  bool DrainSawOpen() {
    bool opened = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return opened;
      for (char* p = buf; p < buf + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        if (event->mask & IN_OPEN) opened = true;
        p += sizeof(inotify_event) + event->len;
      }
    }
  }

 private:
  int fd_ = -1;
};

void HandleEvents(const std::vector<display_board::BoardEvent>& events, display_board::PtyEndpoint& pty,
                  display_board::BoardReplies& replies) {
  for (const auto& event : events) {
    if (event.kind != display_board::BoardEvent::Kind::Clear) {
      Say(DescribeEvent(event));
      continue;
    }
    std::string reply = replies.Next();
    bool sent = pty.WriteAll(reply);
    Say("clear -> reply \"" + display_board::Printable(reply) + "\"" + (sent ? "" : " (not delivered)"));
  }
}

int Run(const std::string& replyBody) {
  display_board::PtyEndpoint pty;
  Say(pty.SlavePath());
  display_board::FrameParser parser;
  display_board::BoardReplies replies(replyBody);
  SlaveWatch watch(pty.SlavePath());
  bool slaveMayBeOpen = true;  // a fresh master reports no hang-up before the first open
  // Whether a program holds the port, as last told: each open and close is told once, also when
  // a program only looks at the port (the "Select Port" dialog opens and closes every port).
  bool portHeld = false;
  auto noteOpen = [&] {
    if (portHeld) return;
    Say("port opened by the program");
    portHeld = true;
  };

  for (;;) {
    pollfd fds[3] = {{g_signalPipe[0], POLLIN, 0}, {watch.Fd(), POLLIN, 0}, {-1, POLLIN, 0}};
    if (slaveMayBeOpen) fds[2].fd = pty.Fd();
    // Without the watch, look again for an open every 200 ms.
    int timeout = (!slaveMayBeOpen && watch.Fd() < 0) ? 200 : -1;
    int ready = ::poll(fds, 3, timeout);
    if (ready < 0 && errno != EINTR) {
      std::perror("poll");
      return 1;
    }
    if (fds[0].revents & POLLIN) break;
    const bool sawOpen = (fds[1].revents & POLLIN) && watch.DrainSawOpen();
    if (sawOpen) noteOpen();
    if (fds[2].revents) {
      std::string received;
      bool stillOpen = pty.ReadAvailable(received) && !(fds[2].revents & (POLLHUP | POLLERR));
      if (!received.empty()) noteOpen();  // bytes prove an open whose notice came earlier
      HandleEvents(parser.Feed(received), pty, replies);
      if (!stillOpen) {
        HandleEvents(parser.Flush(), pty, replies);
        if (portHeld) Say("port closed by the program");
        portHeld = false;
        slaveMayBeOpen = false;
      }
    }
    // After the hang-up test: an open seen now may be newer than the hang-up.
    if (ready == 0 || sawOpen) slaveMayBeOpen = true;
  }
  HandleEvents(parser.Flush(), pty, replies);
  Say("display board stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string replyBody = "OK";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reply") == 0 && i + 1 < argc) {
      replyBody = argv[++i];
    } else {
      Usage(argv[0]);
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  if (!InstallSignalHandlers()) {
    std::perror("display_board: pipe");
    return 1;
  }
  try {
    return Run(replyBody);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "display_board: %s\n", e.what());
    return 1;
  }
}
