// Sends on a pty pair, the far end reading: what arrives, in which order, and with which delays.
#include "tests/transfer/transfer_fixture.h"

namespace transfertest {
namespace {

struct SendCase {
  std::string name;
  std::string data;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class WholeFile : public TransferTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(WholeFile, EveryByteArrivesOnceAndInOrder) {
  OpenPort();
  FarReader far(pty_.masterFd());
  const std::string& data = GetParam().data;
  const std::string path = folder_.Write("file.bin", data);
  StartSend(path);
  ASSERT_EQ(AwaitFinish(), 0);
  EXPECT_EQ(far.BytesOnceCount(data.size()), data);
  EXPECT_TRUE(events_.errors.empty());
  EXPECT_EQ(events_.logs, (std::vector<std::uint16_t>{lfTransmitStart, lfTransmitOk}));
  ASSERT_GE(events_.statuses.size(), 2u);
  EXPECT_EQ(events_.statuses.front(), 1);
  EXPECT_EQ(events_.statuses.back(), 2);
  EXPECT_TRUE(events_.onMainThread);
  EXPECT_FALSE(protocol_->InTransfer());
  EXPECT_EQ(protocol_->FileName(), path);
  EXPECT_EQ(protocol_->BytesTransferred(), static_cast<std::int64_t>(data.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, WholeFile,
    ::testing::Values(SendCase{"AllByteValues", AllByteValues(2)},  // 0x1A and 0x00 included
                      SendCase{"LongLineWithoutLineEnd", std::string(700, 'x')},
                      SendCase{"Lines", "one\r\ntwo\r\n\r\nthree"},
                      SendCase{"OneBlock", std::string(60, 'b')}, SendCase{"Empty", ""},
                      // Larger than the 8 KB read window and the 4 KB output ring.
                      SendCase{"LargerThanWindowAndRing", AllByteValues(36) + "tail"}),
    [](const ::testing::TestParamInfo<SendCase>& p) { return std::string(p.param.name); });

// `length` bytes of every value but 0x1A (CR and LF among them), so a filling byte that slipped
// out would show.
std::string WithoutCtrlZ(std::size_t length) {
  std::string s;
  for (std::size_t i = 0; s.size() < length; ++i)
    if (const char c = static_cast<char>(i % 256); c != '\x1A') s.push_back(c);
  return s;
}

std::vector<SendCase> SizeCases() {
  std::vector<SendCase> cases;
  // Every edge of a block (60), of the read window (8192) and of the block that crosses it
  // (8160 = 136 blocks), once and twice over.
  for (std::size_t size : {1, 59, 60, 61, 8159, 8160, 8161, 8190, 8191, 8192, 8193, 16319, 16320, 16321,
                           16351, 16352, 16353, 20000})
    cases.push_back({"Bytes" + std::to_string(size), WithoutCtrlZ(size)});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeFile, ::testing::ValuesIn(SizeCases()),
                         [](const ::testing::TestParamInfo<SendCase>& p) { return p.param.name; });

// Byte i cannot arrive before i character delays have passed since the send began; the whole send
// ends no sooner than n delays and well within what the timer ticks add.
TEST_F(TransferTest, CharacterDelaySpacesEveryByte) {
  OpenPort();
  FarReader far(pty_.masterFd());
  const std::string data = std::string(110, 'c');
  StartSend(folder_.Write("c.txt", data), 5);
  ASSERT_EQ(AwaitFinish(), 0);
  const auto took = Clock::now() - sendStart_;
  ASSERT_EQ(far.BytesOnceCount(data.size()), data);
  const auto times = far.Times();
  for (std::size_t i = 0; i < times.size(); ++i)
    ASSERT_GE(times[i] - sendStart_, std::chrono::milliseconds(5 * i)) << "byte " << i;
  EXPECT_GE(took, 550ms);
  // Two blocks, each with one 55-ms tick timer, plus the waits for room and the drain.
  EXPECT_LT(took, 3000ms);
}

TEST_F(TransferTest, LineDelayFollowsEveryCarriageReturn) {
  OpenPort();
  FarReader far(pty_.masterFd());
  const std::string data = "a\rb\rc\rd";
  StartSend(folder_.Write("l.txt", data), 0, 120);
  ASSERT_EQ(AwaitFinish(), 0);
  ASSERT_EQ(far.BytesOnceCount(data.size()), data);
  const auto times = far.Times();
  int linesBefore = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    EXPECT_GE(times[i] - sendStart_, std::chrono::milliseconds(120 * linesBefore)) << "byte " << i;
    if (data[i] == '\r') ++linesBefore;
  }
}

TEST_F(TransferTest, SuppressedCtrlZEndsTheText) {
  OpenPort();
  FarReader far(pty_.masterFd());
  protocol_->SetAsciiSuppressCtrlZ(true);
  StartSend(folder_.Write("z.txt", std::string("abc\x1A"
                                               "def",
                                               7)));
  ASSERT_EQ(AwaitFinish(), 0);
  EXPECT_EQ(far.BytesOnceCount(3), "abc");
}

TEST_F(TransferTest, StrippedCarriageReturnsStillGetTheLineDelay) {
  OpenPort();
  FarReader far(pty_.masterFd());
  protocol_->SetProtocolType(ptAscii);
  protocol_->SetAsciiCRTranslation(aetStrip);
  protocol_->SetAsciiLFTranslation(aetAddCRBefore);
  StartSend(folder_.Write("t.txt", "a\rb\nc"), 0, 60);
  ASSERT_EQ(AwaitFinish(), 0);
  EXPECT_GE(Clock::now() - sendStart_, 60ms);
  EXPECT_EQ(far.BytesOnceCount(5), "ab\r\nc");
}

// The file is cut short, or removed, after it was opened for the send.
TEST_F(TransferTest, AFileCutShortEndsWhereItsDataEndsAndARemovedOneIsSentWhole) {
  OpenPort();
  FarReader far(pty_.masterFd());
  const std::string cut = folder_.Write("cut.txt", std::string(3000, 'k'));
  events_.onStatus = [&](std::uint16_t options) {
    // The status notice of the open comes after the size was taken and before the first read.
    if (options == 0 && protocol_->SourceFileSize() == 3000) ::truncate(cut.c_str(), 100);
  };
  StartSend(cut);
  ASSERT_EQ(AwaitFinish(), 0);

  const std::string gone = folder_.Write("gone.txt", std::string(150, 'g'));
  events_.onStatus = [&](std::uint16_t options) {
    if (options == 0 && protocol_->SourceFileSize() == 150) ::unlink(gone.c_str());
  };
  StartSend(gone);
  ASSERT_EQ(AwaitFinish(), 0);
  EXPECT_EQ(far.BytesOnceCount(250), std::string(100, 'k') + std::string(150, 'g'));
}

}  // namespace
}  // namespace transfertest
