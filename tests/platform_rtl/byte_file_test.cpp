// The run-time library's byte files: block reads and writes, what opens, and the I/O result codes.
#include "platform/rtl/byte_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/rtl/io_result.h"
#include "tests/support/temp_folder.h"

using namespace rtl;

namespace {

// dir_ is initialized from folder_, which works because members are initialized in declaration
// order.
class ByteFileFolder : public ::testing::Test {
 protected:
  testsupport::TempFolder folder_;
  const std::string dir_ = folder_.Path();
};

// The file holds 1000 bytes cycling through 0 to 255. Reads of 600 then 600 give 600 and 400, and
// the short read still returns 0. After a seek to 998 only two bytes remain.
TEST_F(ByteFileFolder, ReadsInBlocksWithAShortReadAtTheEnd) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i & 0xFF));
  std::ofstream(dir_ + "/f.bin", std::ios::binary) << data;

  TByteFile f;
  ASSERT_EQ(f.OpenRead(dir_ + "/f.bin"), 0);
  EXPECT_EQ(f.Size(), 1000);
  EXPECT_GT(f.Date(), 0);
  std::string back(600, '\0');
  std::size_t got = 0;
  ASSERT_EQ(f.BlockRead(back.data(), 600, got), 0);
  EXPECT_EQ(got, 600u);
  ASSERT_EQ(f.BlockRead(back.data(), 600, got), 0);
  EXPECT_EQ(got, 400u);
  // The second read overwrote the first 400 bytes of back, which must equal bytes 600 to 999 of
  // the data.
  EXPECT_EQ(back.substr(0, 400), data.substr(600));
  ASSERT_EQ(f.Seek(998), 0);
  ASSERT_EQ(f.BlockRead(back.data(), 10, got), 0);
  EXPECT_EQ(got, 2u);
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  // After Close, BlockRead returns ioNotOpen.
  EXPECT_EQ(f.BlockRead(back.data(), 1, got), ioNotOpen);
}

// Only regular files open. A directory, a FIFO and a device give ioAccessDenied; missing names,
// including the empty path, give ioFileNotFound. A failed open leaves the file closed.
TEST_F(ByteFileFolder, OnlyRegularFilesOpenAndFailuresGiveTheLibraryResults) {
  ASSERT_EQ(::mkdir((dir_ + "/d").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir_ + "/p").c_str(), 0644), 0);
  struct Case {
    std::string path;
    int result;
  } cases[] = {
      {dir_ + "/missing", ioFileNotFound}, {dir_ + "/nodir/x", ioFileNotFound},
      {dir_ + "/d", ioAccessDenied},       {dir_ + "/p", ioAccessDenied},  // never blocks on a FIFO
      {"/dev/null", ioAccessDenied},       {"", ioFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TByteFile f;
    EXPECT_EQ(f.OpenRead(c.path), c.result);
    EXPECT_FALSE(f.IsOpen());
  }
}

// Rewrite creates or truncates, and Append keeps the five bytes and writes after them. NUL, CR and
// LF are stored unchanged, and a second Rewrite empties the file.
TEST_F(ByteFileFolder, RewriteAndAppendWriteBytesAsTheyAre) {
  const std::string path = dir_ + "/cap.bin";
  TByteFile f;
  ASSERT_EQ(f.Rewrite(path), 0);
  ASSERT_EQ(f.BlockWrite("ab\0\r\n", 5), 0);
  f.Close();
  ASSERT_EQ(f.Append(path), 0);
  EXPECT_EQ(f.Size(), 5);
  ASSERT_EQ(f.BlockWrite("c", 1), 0);
  f.Close();
  ASSERT_EQ(f.OpenRead(path), 0);
  char back[8];
  std::size_t got = 0;
  ASSERT_EQ(f.BlockRead(back, sizeof back, got), 0);
  EXPECT_EQ(std::string(back, got), std::string("ab\0\r\nc", 6));
  f.Close();
  ASSERT_EQ(f.Rewrite(path), 0);
  f.Close();
  ASSERT_EQ(f.OpenRead(path), 0);
  EXPECT_EQ(f.Size(), 0);
}

TEST(IOResult, MapsSystemErrorsToTheLibraryCodes) {
  EXPECT_EQ(IOResultFromErrno(ENOENT), 2);
  EXPECT_EQ(IOResultFromErrno(ENOTDIR), 3);
  EXPECT_EQ(IOResultFromErrno(EACCES), 5);
  // A directory maps to the same result as EACCES.
  EXPECT_EQ(IOResultFromErrno(EISDIR), 5);
  EXPECT_EQ(IOResultFromErrno(EMFILE), 4);
  EXPECT_EQ(IOResultFromErrno(EIO), 100);
}

}  // namespace
