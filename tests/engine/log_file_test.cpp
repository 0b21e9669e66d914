// The log ring of a dispatcher and the log file written from it. The engine's clock is the test's,
// and an unopened dispatcher counts its times from 0, so every time in the file is exact.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/trace/dispatcher_recorder.h"
#include "engine/trace/dispatcher_trace_format.h"
#include "tests/engine/dispatcher_fixture.h"
#include "tests/engine/trace_fixture.h"

using namespace disptest;
using tracetest::ScopedFakeClock;
using tracetest::TempFile;

namespace {

// Splits on CR LF only; a trailing piece without CR LF is reported as a failure and dropped, and
// empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The entry lines of a log file, after its five header lines.
std::vector<std::string> EntryLines(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  EXPECT_GE(lines.size(), 5u);
  // The min keeps the erase inside the vector when a short file has fewer than five lines.
  lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(5, lines.size()));
  return lines;
}

void AddEntry(TApdBaseDispatcher& d, std::uint8_t type, std::uint8_t subtype, std::uint32_t data,
              const std::string& extra = "") {
  // Passes pointer and length rather than a C string, so an extra with zero bytes, such as
  // "\x01\x02\x00\x01", keeps its full length.
  d.AddLogEntry(type, subtype, data, extra.data(), static_cast<std::uint32_t>(extra.size()));
}

TEST(LogFile, TimesAreSecondsWithThreeDecimals) {
  struct Case {
    std::uint32_t ms;
    const char* text;
  } cases[] = {{0, "0000.000"},
               {1234, "0001.234"},
               {65432, "0065.432"},
               {9'999'999, "9999.999"},
               {10'000'000, "10000.000"},
               {12'345'678, "12345.678"},
               {0xFFFFFFFFu, "4294967.295"}};
  // The milliseconds divided by 1000 print with at least four digits, then a point and three
  // digits: 12,345,678 ms is 12345 s and 678 ms, giving "12345.678".
  for (const Case& c : cases) EXPECT_EQ(tracefmt::FormatLogTime(c.ms), c.text) << c.ms;
}

TEST(LogFile, TheHeaderThenOneLinePerEntryOldestFirst) {
  // The log's time 0 starts here, so the first entry, still at 1234 ms, prints as 0001.234.
  ScopedFakeClock clock(1234);
  TApdWin32Dispatcher d(nullptr);
  ASSERT_EQ(d.InitLog(1000), ecOK);
  AddEntry(d, 1, 2, 12, "abcdefghijkl");
  clock.Set(12'345'678);  // past 2 h 46 min the seconds widen instead of the point moving
  AddEntry(d, 2, 5, 3);
  TempFile file("header.log");
  // DumpLog writes the header and entries and ends logging, as the next check shows.
  ASSERT_EQ(d.DumpLog(file.c_str(), true, false), ecOK);
  EXPECT_FALSE(d.LoggingOn());
  // Each entry line holds the time, the type name padded to 8, the subtype name padded to 12, the
  // data as 8 hex digits, then the extra, with two spaces between columns; the wider second time
  // pushes the rest of its line one column right.
  EXPECT_EQ(Lines(file.text()), (std::vector<std::string>{
                                    "RERA v3.04",
                                    "Compiler : " + tracefmt::CompilerDescription(),
                                    "Operating System : " + tracefmt::OsDescription(),
                                    "Time      Type      SubType       Data      OtherData",
                                    "--------  --------  ------------  --------  ---------",
                                    "0001.234  Dispatch  WriteCom      0000000C  abcdefghijkl",
                                    "12345.678  Trigger   Avail         00000003  ",
                                }));
}

TEST(LogFile, EachKindOfEntryInItsForm) {
  // Forty bytes do not fit on one line: the last case expects the first 33, then CR LF and 44
  // spaces, the column where extras start, then the remaining 7.
  const std::string wide(40, 'w');
  // The cases show each form: a Telnet entry names the option given in its data, and an unknown
  // one shows "[]"; status entries of types 5 and 6 name some extra bytes and show nothing for
  // others; type 9 shows every extra byte in brackets. Without hex a control byte shows as its
  // decimal code; with hex the bytes of " \r" show as hex codes; allHex turns even a letter into
  // hex, though a User entry still shows "Ab" as text.
  struct Case {
    std::uint8_t type, subtype;
    std::uint32_t data;
    std::string extra;
    bool hex, allHex;
    std::string line;
  } cases[] = {
      {10, 0, 1, "", true, false, "0000.000  Telnet                  00000001  [Echo]"},
      {10, 0, 42, "", true, false, "0000.000  Telnet                  0000002A  [Character Set]"},
      {10, 0, 43, "", true, false, "0000.000  Telnet                  0000002B  []"},
      {2, 6, 8, "", true, false, "0000.000  Trigger   Timer         00000008  "},
      {5, 15, 11, "\x03", true, false, "0000.000  TrigAllc  Status        0000000B  (Output buffer free)"},
      {6, 15, 13, "\x05", true, false, "0000.000  TrigDisp  Status        0000000D  (Output sent)"},
      {5, 15, 14, "\x09", true, false, "0000.000  TrigAllc  Status        0000000E  "},
      {9, 15, 9, std::string("\x01\x02\x00\x01", 4), true, false,
       "0000.000  TrDatChg  Status        00000009  [01][02][00][01]"},
      {1, 4, 0x31, "1", true, false, "0000.000  Dispatch  Modem status  00000031  1 (DCTS CTS DSR)"},
      {1, 1, 2, "\r ", false, false, "0000.000  Dispatch  ReadCom       00000002  [13] "},
      {1, 1, 2, " \r", true, false, "0000.000  Dispatch  ReadCom       00000002  [20][0D]"},
      {1, 1, 2, "A\r", true, true, "0000.000  Dispatch  ReadCom       00000002  [41][0D]"},
      {19, 0, 0, "Ab", true, true, "0000.000  User                    00000000  Ab"},
      {1, 2, 40, wide, true, false,
       "0000.000  Dispatch  WriteCom      00000028  " + wide.substr(0, 33) + "\r\n" + std::string(44, ' ') +
           wide.substr(33)},
  };
  // Each case gets its own dispatcher and file, so its one entry line directly follows the header.
  for (const Case& c : cases) {
    ScopedFakeClock clock(0);
    TApdWin32Dispatcher d(nullptr);
    ASSERT_EQ(d.InitLog(1000), ecOK);
    AddEntry(d, c.type, c.subtype, c.data, c.extra);
    TempFile file("form.log");
    ASSERT_EQ(d.DumpLog(file.c_str(), c.hex, c.allHex), ecOK);
    const std::string text = file.text();
    // The header's last line ends in nine dashes and CR LF, 11 characters, so the entries begin
    // right after them.
    const std::size_t entries = text.find("---------\r\n") + 11;
    EXPECT_EQ(text.substr(entries), c.line + "\r\n") << int(c.type) << "/" << int(c.subtype);
  }
}

TEST(LogFile, AFullRingDropsItsOldestEntriesWholeAndRefusesOnesItCannotHold) {
  ScopedFakeClock clock(0);
  TApdWin32Dispatcher d(nullptr);
  ASSERT_EQ(d.InitLog(100), ecOK);  // three 26-byte entries fit; every later one drops the oldest
  // Ten such entries leave only the last three, data 7, 8 and 9, each whole.
  for (std::uint32_t i = 0; i < 10; ++i) AddEntry(d, 1, 2, i, "abcdefghijkl");
  AddEntry(d, 1, 2, 99, std::string(86, 'x'));  // 14 + 86 is the whole ring: never stored
  TempFile file("full.log");
  ASSERT_EQ(d.DumpLog(file.c_str(), true, false), ecOK);
  EXPECT_EQ(EntryLines(file.text()), (std::vector<std::string>{
                                         "0000.000  Dispatch  WriteCom      00000007  abcdefghijkl",
                                         "0000.000  Dispatch  WriteCom      00000008  abcdefghijkl",
                                         "0000.000  Dispatch  WriteCom      00000009  abcdefghijkl",
                                     }));

  // InitLog on a ring that already exists empties it.
  ASSERT_EQ(d.InitLog(100), ecOK);
  AddEntry(d, 1, 2, 1, "abc");
  AddEntry(d, 1, 2, 85, std::string(85, 'y'));  // one byte short of the ring: it takes the ring
  TempFile alone("alone.log");
  ASSERT_EQ(d.DumpLog(alone.c_str(), false, false), ecOK);
  const std::vector<std::string> lines = EntryLines(alone.text());
  // The 85 bytes wrap at 33 per line, 33 + 33 + 19, over three lines, and the earlier "abc" entry
  // is gone.
  ASSERT_EQ(lines.size(), 3u);
  // The data column shows 0x55, which is 85.
  EXPECT_EQ(lines[0].substr(0, 44), "0000.000  Dispatch  WriteCom      00000055  ");
}

TEST(LogFile, ReadLogEntryAnswersTrueForAnEmptyRingAndWriteLogBytesRefusesAWholeRing) {
  ScopedFakeClock clock(0);
  TApdWin32Dispatcher d(nullptr);
  TLogEntry e;
  EXPECT_TRUE(d.ReadLogEntry(e));  // no ring
  EXPECT_FALSE(d.WriteLogBytes("x", 1));
  ASSERT_EQ(d.InitLog(40), ecOK);
  EXPECT_TRUE(d.ReadLogEntry(e));
  AddEntry(d, 19, 0, 7, "abc");  // 17 bytes
  AddEntry(d, 19, 0, 8, "de");   // 16: 33 of the 40
  std::string raw(40, '\0');
  // Writing 40 raw bytes, the ring's whole size, is refused, and the two stored entries stay.
  EXPECT_FALSE(d.WriteLogBytes(raw.data(), 40));
  // ReadLogEntry answers false when it hands back an entry and true when there is none, so the
  // oldest, data 7, comes first.
  ASSERT_FALSE(d.ReadLogEntry(e));
  EXPECT_EQ(e.Data, 7u);
  EXPECT_EQ(std::string(e.Extra.begin(), e.Extra.end()), "abc");
  AddEntry(d, 19, 0, 9, "fghij");  // 19 bytes from index 33: across the end of the ring
  // Entries still come back oldest first, and the one that wrapped reads back whole.
  ASSERT_FALSE(d.ReadLogEntry(e));
  EXPECT_EQ(e.Data, 8u);
  ASSERT_FALSE(d.ReadLogEntry(e));
  EXPECT_EQ(e.Data, 9u);
  EXPECT_EQ(e.Type, 19);
  EXPECT_EQ(std::string(e.Extra.begin(), e.Extra.end()), "fghij");
  // With all three read, the ring is empty again.
  EXPECT_TRUE(d.ReadLogEntry(e));

  // A whole entry of 39 bytes (the largest a 40-byte ring holds) written as it stands: the others
  // make room for it.
  AddEntry(d, 19, 0, 1, "k");
  // The raw entry is built as the ring stores one: type in byte 0, data in bytes 6 to 9 and extra
  // length in 10 to 13, in the machine's byte order, then 25 extra bytes, for 14 + 25 = 39.
  const std::uint32_t extraLength = 25, data = 0x1234;
  raw.assign(14, '\0');
  raw[0] = 19;
  std::memcpy(raw.data() + 6, &data, 4);
  std::memcpy(raw.data() + 10, &extraLength, 4);
  raw += std::string(extraLength, 'q');
  // Taking 39 of the 40 bytes pushes out the "k" entry, so only the raw entry is read back.
  EXPECT_TRUE(d.WriteLogBytes(raw.data(), 39));
  ASSERT_FALSE(d.ReadLogEntry(e));
  EXPECT_EQ(e.Data, data);
  EXPECT_EQ(std::string(e.Extra.begin(), e.Extra.end()), std::string(25, 'q'));
  EXPECT_TRUE(d.ReadLogEntry(e));
}

TEST(LogFile, AReceiveOfAWholeRingIsWrittenWhole) {
  ScopedFakeClock clock(0);
  TApdWin32Dispatcher d(nullptr);
  ASSERT_EQ(d.InitLog(10000), ecOK);
  // One entry whose extra is a whole DispatchBufferSize receive.
  AddEntry(d, 1, 1, DispatchBufferSize, std::string(DispatchBufferSize, 'z'));
  TempFile file("whole.log");
  ASSERT_EQ(d.DumpLog(file.c_str(), true, false), ecOK);
  const std::string text = file.text();
  // Every extra byte reaches the file; none is cut.
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), 'z')), DispatchBufferSize);
  // Wrapping keeps each entry line, indentation included, within 78 characters.
  for (const std::string& line : EntryLines(text)) EXPECT_LE(line.size(), 78u);
}

TEST(LogFile, ClearingRestartingAppendingAndEmptyLogs) {
  ScopedFakeClock clock(0);
  TApdWin32Dispatcher d(nullptr);
  // A zero size is refused and leaves logging off.
  EXPECT_EQ(d.InitLog(0), ecBadArgument);
  EXPECT_FALSE(d.LoggingOn());
  TempFile file("clear.log");
  ASSERT_EQ(d.InitLog(1000), ecOK);
  EXPECT_EQ(d.DumpLog(file.c_str(), true, false), ecOK);  // empty: no file
  EXPECT_FALSE(tracetest::FileExists(file.path()));

  ASSERT_EQ(d.InitLog(1000), ecOK);
  AddEntry(d, 9, 16, 1);
  // ClearLog drops the entry, so the dump again writes no file.
  ASSERT_EQ(d.ClearLog(), ecOK);
  EXPECT_EQ(d.DumpLog(file.c_str(), true, false), ecOK);
  EXPECT_FALSE(tracetest::FileExists(file.path()));

  ASSERT_EQ(d.InitLog(1000), ecOK);
  AddEntry(d, 9, 16, 1);
  // Pausing turns logging off without dropping the ring, and ResumeLog turns it back on.
  d.PauseLog();
  EXPECT_FALSE(d.LoggingOn());
  d.ResumeLog();
  EXPECT_TRUE(d.LoggingOn());
  ASSERT_EQ(d.InitLog(50), ecOK);  // the ring exists: emptied, logging on
  AddEntry(d, 9, 16, 2);
  // AppendLog writes a whole header and the entries after whatever the file holds; the file does
  // not exist yet, so this first call creates it.
  ASSERT_EQ(d.AppendLog(file.c_str(), true, false), ecOK);
  ASSERT_EQ(d.InitLog(1000), ecOK);
  AddEntry(d, 9, 16, 3);
  ASSERT_EQ(d.AppendLog(file.c_str(), true, false), ecOK);
  const std::vector<std::string> lines = Lines(file.text());
  // Two appends of five header lines and one entry each make 12 lines, with the second header
  // starting at index 6.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[5], "0000.000  TrDatChg  Avail         00000002  ");
  EXPECT_EQ(lines[6], "RERA v3.04");
  EXPECT_EQ(lines[11], "0000.000  TrDatChg  Avail         00000003  ");

  d.ResumeLog();  // no ring any more
  EXPECT_FALSE(d.LoggingOn());
}

}  // namespace
