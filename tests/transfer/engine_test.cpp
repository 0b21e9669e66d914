// The transfer engine's parts that need no port: ticks, the read window, the file search, the
// status nesting and the file name.
#include <gtest/gtest.h>

#include "engine/errors/error_codes.h"
#include "tests/transfer/transfer_fixture.h"
#include "transfer/ascii.h"
#include "transfer/transfer_state.h"

namespace transfertest {
namespace {

TEST(MsToTicks, RoundsUpToWholeTicks) {
  const std::pair<std::uint32_t, std::int32_t> cases[] = {{0, 0},  {1, 1},   {55, 1},
                                                          {56, 2}, {300, 6}, {110, 2}};
  for (auto [ms, ticks] : cases) EXPECT_EQ(MsToTicks(ms), ticks) << ms;
}

TEST(AsciiSettings, RefusedWhileAnotherProtocolIsSelected) {
  std::unique_ptr<TransferState> s;
  CreateTransferState(s, nullptr, 0);
  EXPECT_EQ(SetAsciiDelays(*s, 5, 10), ecBadProtocolFunction);
  AsciiSetup(*s);
  EXPECT_EQ(SetAsciiDelays(*s, 5, 300), 0);
  EXPECT_EQ(s->Ascii.CharDelayTicks, 1);
  EXPECT_EQ(s->Ascii.LineDelayTicks, 6);
  EXPECT_EQ(s->BlockLen, 60u);
}

// Reads a file through the window in blocks of 60, as the transmitter does.
std::vector<std::uint32_t> BlockSizes(TransferState& s, std::string& out, bool& lastSeen) {
  std::vector<std::uint32_t> sizes;
  std::uint8_t block[60];
  lastSeen = false;
  while (!lastSeen) {
    std::uint32_t size = 60;
    lastSeen = ReadSourceBlock(s, block, size);
    sizes.push_back(size);
    out.append(reinterpret_cast<char*>(block), size);
    s.FileOfs += size;
    if (sizes.size() > 1000) break;
  }
  return sizes;
}

TEST(SourceFile, TheWindowDeliversEveryByteOnceAndMarksTheLastBlock) {
  TempFolder folder;
  // The block that crosses the first window starts at 8160; the filling after a short read must
  // never be kept as data when the next block refills the window.
  for (std::size_t length : {0, 60, 8160, 8161, 8191, 8192, 8193, 8220, 16321, 16351, 16352, 20000}) {
    SCOPED_TRACE(length);
    std::string data;
    for (std::size_t i = 0; i < length; ++i) data.push_back(static_cast<char>((i * 7) & 0xFF));
    std::unique_ptr<TransferState> s;
    CreateTransferState(s, nullptr, 0);
    s->Hooks.Status = [](TransferState&, std::uint16_t) {};
    s->PathName = folder.Write("f.bin", data);
    OpenSourceFile(*s);
    ASSERT_TRUE(s->FileOpen);
    EXPECT_EQ(s->SrcFileLen.load(), static_cast<std::int64_t>(length));
    std::string out;
    bool last = false;
    const auto sizes = BlockSizes(*s, out, last);
    EXPECT_TRUE(last);
    EXPECT_EQ(out, data);
    EXPECT_EQ(s->FileOfs, static_cast<std::int64_t>(length));
    if (length == 8192) {
      EXPECT_EQ(sizes.back(), 32u);  // the block that crosses the first window
    }
    if (length == 0) {
      EXPECT_EQ(sizes, std::vector<std::uint32_t>{0});
    }
    CloseSourceFile(*s);
    EXPECT_FALSE(s->FileOpen);
  }
}

// The size is taken at the open: bytes added later are not sent; a file cut short after its
// first window was read ends at the cut, not at the window's end.
TEST(SourceFile, AFileChangedWhileItIsReadEndsWhereItsDataEnds) {
  TempFolder folder;
  std::string data;
  for (std::size_t i = 0; i < 20000; ++i) data.push_back(static_cast<char>((i * 13) & 0xFF));
  struct Change {
    std::size_t length;  // at the open
    std::size_t cutTo;   // after the first 136 blocks; 0: grows by 5000 bytes instead
    std::size_t sent;
  };
  for (const Change& c : {Change{8200, 0, 8200}, Change{20000, 10000, 10000}, Change{20000, 8200, 8200}}) {
    SCOPED_TRACE(std::to_string(c.length) + " -> " + std::to_string(c.cutTo));
    const std::string path = folder.Write("f.bin", data.substr(0, c.length));
    std::unique_ptr<TransferState> s;
    CreateTransferState(s, nullptr, 0);
    s->Hooks.Status = [](TransferState&, std::uint16_t) {};
    s->PathName = path;
    OpenSourceFile(*s);
    ASSERT_TRUE(s->FileOpen);
    std::string out;
    std::uint8_t block[60];
    for (int i = 0; i < 136; ++i) {  // up to the block that crosses the first window
      std::uint32_t size = 60;
      ASSERT_FALSE(ReadSourceBlock(*s, block, size));
      out.append(reinterpret_cast<char*>(block), size);
      s->FileOfs += size;
    }
    if (c.cutTo != 0)
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.cutTo)), 0);
    else
      std::ofstream(path, std::ios::binary | std::ios::app) << std::string(5000, 'g');
    bool last = false;
    BlockSizes(*s, out, last);
    EXPECT_TRUE(last);
    EXPECT_EQ(out, data.substr(0, c.sent));
    CloseSourceFile(*s);
  }
}

TEST(SourceFile, OpenFailuresAreReportedAsMinusTheLibraryResult) {
  TempFolder folder;
  std::unique_ptr<TransferState> s;
  CreateTransferState(s, nullptr, 0);
  const std::pair<std::string, std::int32_t> cases[] = {
      {"", ecFileNotFound}, {folder.Path() + "/missing", ecFileNotFound}, {folder.Path(), ecAccessDenied}};
  for (const auto& [name, code] : cases) {
    s->PathName = name;
    OpenSourceFile(*s);
    EXPECT_FALSE(s->FileOpen) << name;
    EXPECT_EQ(s->ProtocolError.load(), code) << name;
  }
}

TEST(FindNextMatch, NamesTheFileWithTheMasksFolderAndReportsFailures) {
  TempFolder folder;
  folder.Write("b.hex", "1");
  folder.Write("a.hex", "2");
  std::unique_ptr<TransferState> s;
  CreateTransferState(s, nullptr, 0);
  std::string name = "kept";

  s->SearchMask = "";
  EXPECT_FALSE(FindNextMatch(*s, name));
  EXPECT_EQ(s->ProtocolError.load(), ecNoSearchMask);
  EXPECT_EQ(name, "kept");

  s->SearchMask = folder.Path() + "/*.HEX";
  s->FindingFirst = true;
  ASSERT_TRUE(FindNextMatch(*s, name));
  EXPECT_EQ(name, folder.Path() + "/a.hex");
  ASSERT_TRUE(FindNextMatch(*s, name));
  EXPECT_EQ(name, folder.Path() + "/b.hex");
  s->ProtocolError = 0;
  EXPECT_FALSE(FindNextMatch(*s, name));  // the list ended: nothing to report
  EXPECT_EQ(s->ProtocolError.load(), 0);
  EXPECT_FALSE(s->SearchOpen);

  const std::pair<std::string, std::int32_t> failures[] = {
      {folder.Path() + "/nodir/*.hex", ecDirNotFound},
      {folder.Path() + "/*.txt", ecFileNotFound},
      {folder.Path() + "/c.hex", ecFileNotFound},
  };
  for (const auto& [mask, code] : failures) {
    s->SearchMask = mask;
    s->FindingFirst = true;
    name = "x";
    EXPECT_FALSE(FindNextMatch(*s, name)) << mask;
    EXPECT_EQ(s->ProtocolError.load(), code) << mask;
    EXPECT_TRUE(name.empty());
  }
}

TEST(StatusNesting, FirstAndLastNoticesPairUp) {
  std::unique_ptr<TransferState> s;
  CreateTransferState(s, nullptr, 0);
  std::vector<std::uint16_t> options;
  s->Hooks.Status = [&](TransferState&, std::uint16_t o) { options.push_back(o); };
  NotifyFirstStatus(*s);
  NotifyFirstStatus(*s);
  NotifyLastStatus(*s);
  NotifyLastStatus(*s);
  NotifyLastStatus(*s);  // unbalanced: nothing
  EXPECT_EQ(options, (std::vector<std::uint16_t>{1, 0, 0, 2}));
}

TEST(TransferFileName, ANameWithoutFolderGetsTheDestinationFolder) {
  std::unique_ptr<TransferState> s;
  CreateTransferState(s, nullptr, 0);
  s->DestDir = "/srv/out";
  EXPECT_TRUE(SetTransferFileName(*s, "a:b\\c.txt"));  // ':' and '\' are name characters here
  EXPECT_EQ(s->PathName, "/srv/out/a:b\\c.txt");
  EXPECT_TRUE(SetTransferFileName(*s, "/home/u/x.txt"));
  EXPECT_EQ(s->PathName, "/home/u/x.txt");
  EXPECT_FALSE(SetTransferFileName(*s, "/" + std::string(5000, 'n')));  // refused, not cut
  EXPECT_EQ(s->PathName, "/home/u/x.txt");
}

}  // namespace
}  // namespace transfertest
