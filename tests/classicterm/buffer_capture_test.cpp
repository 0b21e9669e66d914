// The capture file: exactly the bytes that reach the character output, its open modes and its
// failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/classicterm/buffer_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test runs in its own temporary directory named after the process id, so the relative
// capture names ("CAPTURE.CAP", "new.cap", "adir") are created there and removed with it.
class BufferCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("classicterm_capture_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    oldCwd = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    // The old working directory is restored before the removal, because the current directory is
    // inside dir.
    fs::current_path(oldCwd);
    fs::remove_all(dir);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The file is read in binary mode, so CR, LF, BS, BEL and 0xE1 compare byte for byte.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir, oldCwd;
  RecordingScreen screen;
};

TEST_F(BufferCapture, HoldsEveryByteWrittenButNulIncludingControlBytes) {
  {
    TBuffer b(&screen, 200, 80);
    ASSERT_EQ(b.SetCaptureState(true, false, ""), 0);  // an empty name captures to CAPTURE.CAP
    Feed(b, std::string("ab\r\n\0\b\x07\xE1", 8));
    EXPECT_EQ(b.SetCaptureState(false, false, ""), 0);
    EXPECT_FALSE(b.Capturing());
  }
  // Eight bytes go in and seven are expected: only the NUL at index 4 is missing.
  EXPECT_EQ(Read(dir / "CAPTURE.CAP"), std::string("ab\r\n\b\x07\xE1", 7));
}

TEST_F(BufferCapture, AppendAddsToTheFileOrCreatesItAndOnTruncates) {
  TBuffer b(&screen, 200, 80);
  ASSERT_EQ(b.SetCaptureState(true, true, "new.cap"), 0);  // missing: created
  Feed(b, "one");
  ASSERT_EQ(b.SetCaptureState(false, false, ""), 0);
  ASSERT_EQ(b.SetCaptureState(true, true, "new.cap"), 0);
  Feed(b, "two");
  // On again while capturing, in the other mode: the file is reopened that way.
  ASSERT_EQ(b.SetCaptureState(true, false, "new.cap"), 0);
  EXPECT_TRUE(b.Capturing());
  Feed(b, "three");
  ASSERT_EQ(b.SetCaptureState(false, false, ""), 0);
  EXPECT_EQ(Read("new.cap"), "three");
  // Big captures go out in blocks and whole.
  ASSERT_EQ(b.SetCaptureState(true, true, "new.cap"), 0);
  const std::string many(20000, 'x');
  Feed(b, many);
  b.SetCaptureState(false, false, "");
  // 5 bytes of "three" plus the 20000 appended 'x' bytes.
  EXPECT_EQ(Read("new.cap").size(), 5u + many.size());
}

TEST_F(BufferCapture, OpenFailuresGiveTheNegatedIoCodeAndLeaveNothingOpen) {
  TBuffer b(&screen, 200, 80);
  fs::create_directory("adir");
  // Each failed open returns a negative code and leaves Capturing false, and switching off with
  // nothing open still returns 0.
  EXPECT_EQ(b.SetCaptureState(true, false, "missing/dir/x.cap"), -3);
  EXPECT_EQ(b.SetCaptureState(true, false, "adir"), -5);
  EXPECT_FALSE(b.Capturing());
  EXPECT_EQ(b.SetCaptureState(false, false, ""), 0);
}

TEST_F(BufferCapture, AWriteErrorStopsTheCaptureAndIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TBuffer b(&screen, 200, 80);
  ASSERT_EQ(b.SetCaptureState(true, true, "/dev/full"), 0);
  // Exactly kCaptureBufferSize bytes force a block write to /dev/full; that write fails, so one
  // error (-101 as uint16) reaches ReportError and capturing stops while the grid keeps taking
  // bytes.
  Feed(b, std::string(kCaptureBufferSize, 'y'));
  EXPECT_FALSE(b.Capturing());
  EXPECT_EQ(screen.errors, (std::vector<std::uint16_t>{static_cast<std::uint16_t>(-101)}));
  Feed(b, "the grid goes on");
  EXPECT_EQ(b.SetCaptureState(false, false, ""), 0);
}

}  // namespace
