// The simulated board's reading of its input, whole and byte by byte, and its replies.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/display_board/board_reply.h"
#include "tools/display_board/frame_parser.h"

namespace display_board {
namespace {

using Kind = BoardEvent::Kind;

// Text, Clear and Stray build the expected events; Clear and Stray always carry mode 0.
BoardEvent Text(char mode, std::string text) { return {Kind::Text, mode, std::move(text)}; }
BoardEvent Clear() { return {Kind::Clear, 0, {}}; }
BoardEvent Stray(std::string bytes) { return {Kind::Stray, 0, std::move(bytes)}; }

struct ParseCase {
  const char* name;
  std::string input;
  std::vector<BoardEvent> expected;
};

// Flush is appended so that anything the parser still holds at the end of the input is counted as
// well.
std::vector<BoardEvent> ParseWhole(const std::string& input) {
  FrameParser parser;
  auto events = parser.Feed(input);
  auto rest = parser.Flush();
  events.insert(events.end(), rest.begin(), rest.end());
  return events;
}

// Stray bytes may come in more pieces when fed byte by byte; joined they must be the same.
std::vector<BoardEvent> ParseByteByByte(const std::string& input) {
  FrameParser parser;
  std::vector<BoardEvent> events;
  // Adjacent Stray events are joined. For example, "xy" fed one byte at a time may give Stray("x")
  // and then Stray("y"); these join into the single Stray("xy") the whole-input parse gives.
  auto add = [&](std::vector<BoardEvent> more) {
    for (auto& e : more) {
      if (e.kind == Kind::Stray && !events.empty() && events.back().kind == Kind::Stray)
        events.back().bytes += e.bytes;
      else
        events.push_back(std::move(e));
    }
  };
  for (char c : input) add(parser.Feed(std::string(1, c)));
  add(parser.Flush());
  return events;
}

TEST(DisplayBoardParser, ReadsFramesClearCommandsAndStrayBytes) {
  const ParseCase cases[] = {
      {"text frame",
       "\x01"
       "BHello\r\x04",
       {Text('B', "Hello")}},
      {"empty text",
       "\x01"
       "A\r\x04",
       {Text('A', "")}},
      {"all five modes",
       "\x01"
       "A1\r\x04\x01"
       "B2\r\x04\x01"
       "C3\r\x04\x01"
       "D4\r\x04\x01"
       "E5\r\x04",
       {Text('A', "1"), Text('B', "2"), Text('C', "3"), Text('D', "4"), Text('E', "5")}},
      {"clear", "\x01Z", {Clear()}},
      {"noise before a frame", "xy\x01Z", {Stray("xy"), Clear()}},
      {"unknown command", "\x01Q\x01Z", {Stray("\x01Q"), Clear()}},
      {"lone frame start before a frame",
       "\x01\x01"
       "CHi\r\x04",
       {Stray("\x01"), Text('C', "Hi")}},
      {"frame broken by a new start",
       "\x01"
       "Dab\x01Z",
       {Stray("\x01"
              "Dab"),
        Clear()}},
      {"carriage return inside the text",
       "\x01"
       "Ea\rb\r\x04",
       {Text('E', "a\rb")}},
      {"unfinished frame at the end",
       "\x01"
       "Bab\r",
       {Stray("\x01"
              "Bab\r")}},
      {"bytes above 0x7F kept",
       "\x01"
       "A\xA1\xB2\r\x04",
       {Text('A', "\xA1\xB2")}},
  };
  // Each case has to give the same events whether it is fed whole or one byte at a time.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseWhole(c.input), c.expected) << c.name;
    EXPECT_EQ(ParseByteByByte(c.input), c.expected) << c.name << " (byte by byte)";
  }
}

TEST(DisplayBoardParser, TextTooLongForTheBoardIsDroppedAndReadingGoesOn) {
  // One byte over the limit: the whole frame is reported as Stray, and the clear that follows is
  // still read.
  std::string tooLong(FrameParser::kMaxText + 1, 'x');
  auto events = ParseWhole(
      "\x01"
      "B" +
      tooLong + "\r\x04\x01Z");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Kind::Stray);
  EXPECT_EQ(events[1], Clear());
}

TEST(DisplayBoardReplies, FirstReplyHasNoFrameStartLaterOnesHave) {
  BoardReplies replies;
  // Only the first reply lacks the leading 0x01; each reply after it, however many, carries it.
  EXPECT_EQ(replies.Next(), "ROK\x04");
  EXPECT_EQ(replies.Next(), "\x01ROK\x04");
  EXPECT_EQ(replies.Next(), "\x01ROK\x04");
}

// The program itself: its port path first, replies on its pty, no spinning once the program that
// held the port has gone, and a clean end on SIGTERM.
class DisplayBoardProgram : public ::testing::Test {
 protected:
  // The child's stdout is sent into the pipe. The parent closes its copy of the write end, so
  // reads see end of file once the child exits. _exit(127) runs only if execl fails. The program's
  // first output line is its port path.
  void SetUp() override {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(DISPLAY_BOARD_EXE, "display_board", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    path_ = ReadLine();
  }
  // pid_ is -1 once a test has already reaped the child, so a finished process is never killed
  // again.
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  std::string ReadLine() {
    std::string line;
    char c;
    while (Readable(out_, 5000) && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  static bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  // Raw mode keeps the line discipline from changing bytes such as '\r' and 0x04 on their way to
  // or from the board.
  int OpenPort() {
    int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
  }
  static std::string Ask(int fd, const std::string& bytes, std::size_t replyLength) {
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string reply;
    char buf[64];
    // Stops once replyLength bytes have arrived, or after 3 s with nothing to read.
    while (reply.size() < replyLength && Readable(fd, 3000)) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      reply.append(buf, static_cast<std::size_t>(n));
    }
    return reply;
  }
  long CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may contain spaces, so parsing starts after the last ')';
    // the +2 skips ") ". The loop then counts stat fields from 3, which makes fields 14 and 15 the
    // user and system CPU times in clock ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string path_;
};

TEST_F(DisplayBoardProgram, AnswersOnItsPortAcrossReopensAndEndsCleanly) {
  ASSERT_EQ(path_.rfind("/dev/pts/", 0), 0u) << path_;
  int fd = OpenPort();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Ask(fd,
                "\x01"
                "BHello\r\x04\x01Z",
                4),
            "ROK\x04");
  EXPECT_EQ(ReadLine(), "port opened by the program");
  EXPECT_EQ(ReadLine(), "text  mode B (from right to left): \"Hello\"");
  EXPECT_EQ(ReadLine(), "clear -> reply \"ROK\\x04\"");
  ::close(fd);
  EXPECT_EQ(ReadLine(), "port closed by the program");

  const long before = CpuTicks();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // At most 3 ticks in 300 ms; at 100 ticks per second, that is 30 ms of CPU time.
  EXPECT_LE(CpuTicks() - before, 3) << "the board spins while nobody holds its port";

  // A look at the port (open and close, as the "Select Port" dialog does), then a session.
  ::close(OpenPort());
  EXPECT_EQ(ReadLine(), "port opened by the program");
  EXPECT_EQ(ReadLine(), "port closed by the program");
  fd = OpenPort();
  // The reply counter carries over across reopens: the first reply was used in the earlier
  // session, so this one is five bytes with the frame start.
  EXPECT_EQ(Ask(fd, "\x01Z", 5), "\x01ROK\x04");
  EXPECT_EQ(ReadLine(), "port opened by the program");
  ::close(fd);
  EXPECT_EQ(ReadLine(), "clear -> reply \"\\x01ROK\\x04\"");
  EXPECT_EQ(ReadLine(), "port closed by the program");

  ::kill(pid_, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid_, &status, 0), pid_);
  // The child is reaped here, so TearDown must not send a signal to this pid again.
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace display_board
