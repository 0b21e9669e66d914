// The dispatcher's trace and log rings and the files written from them.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/engine/dispatcher_fixture.h"

using namespace disptest;

namespace {

// Binary mode keeps the \r\n pairs the dumps write, so the expected texts can spell them out; a
// file that was never written reads back as an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test writes under the test framework's temporary directory and removes its file when done.
std::string TempName(const char* stem) { return ::testing::TempDir() + stem; }

}  // namespace

// With room for 3 entries the fourth entry overwrites 'a', so the dump holds b, 13 and c, oldest
// first; each run of one kind gets one header, a blank line separates runs, and the control byte
// 13 is written as [13].
TEST(DispatcherTrace, AWrappedRingIsWrittenOldestFirstInRunsOfOneKind) {
  TApdWin32Dispatcher d(nullptr);
  ASSERT_EQ(d.InitTrace(3), ecOK);
  d.AddTraceEntry('T', 'a');
  d.AddTraceEntry('T', 'b');
  d.AddTraceEntry('R', 0x0D);
  d.AddTraceEntry('R', 'c');
  const std::string name = TempName("dispatcher_trace.trc");
  ASSERT_EQ(d.DumpTrace(name.c_str(), false, false), ecOK);
  EXPECT_EQ(FileText(name), "Transmit: \r\nb\r\n\r\nReceive: \r\n[13]c");
  // Dumping the trace also turns tracing off.
  EXPECT_FALSE(d.TracingOn());
  std::remove(name.c_str());
}

// In plain form a space stays a space and byte 7 becomes decimal [7]; the first hex flag writes
// the space as [20] while 'z' stays as text, and the second flag writes even 'A' as [41].
TEST(DispatcherTrace, HexFormsAndLineWidth) {
  struct Case {
    bool hex, allHex;
    std::uint8_t value;
    const char* text;
  };
  for (const Case& c :
       {Case{false, false, ' ', " "}, Case{true, false, ' ', "[20]"}, Case{false, true, 'A', "[41]"},
        Case{false, false, 7, "[7]"}, Case{true, false, 'z', "z"}}) {
    TApdWin32Dispatcher d(nullptr);
    ASSERT_EQ(d.InitTrace(10), ecOK);
    d.AddTraceEntry('R', c.value);
    const std::string name = TempName("dispatcher_trace_hex.trc");
    ASSERT_EQ(d.DumpTrace(name.c_str(), c.hex, c.allHex), ecOK);
    EXPECT_EQ(FileText(name), std::string("Receive: \r\n") + c.text) << int(c.value);
    std::remove(name.c_str());
  }
  // 100 transmitted bytes break after 78 characters, which leaves 22 on the second line.
  TApdWin32Dispatcher d(nullptr);
  ASSERT_EQ(d.InitTrace(200), ecOK);
  for (int i = 0; i < 100; ++i) d.AddTraceEntry('T', 'x');
  const std::string name = TempName("dispatcher_trace_width.trc");
  ASSERT_EQ(d.DumpTrace(name.c_str(), false, false), ecOK);
  EXPECT_EQ(FileText(name), "Transmit: \r\n" + std::string(78, 'x') + "\r\n" + std::string(22, 'x'));
  std::remove(name.c_str());
}

// A size of 4,000,001 and a size of 0 are both refused; a ring that is set up but never written
// dumps with ecOK and creates no file.
TEST(DispatcherTrace, EmptyRingsWriteNoFileAndBadSizesAreRefused) {
  TApdWin32Dispatcher d(nullptr);
  EXPECT_EQ(d.InitTrace(4'000'001), ecBadArgument);
  EXPECT_EQ(d.InitTrace(0), ecBadArgument);
  ASSERT_EQ(d.InitTrace(10), ecOK);
  ASSERT_EQ(d.InitLog(1000), ecOK);
  const std::string name = TempName("dispatcher_empty.trc");
  // Removed first, so the check at the end only sees a file made by these two dumps.
  std::remove(name.c_str());
  EXPECT_EQ(d.DumpTrace(name.c_str(), false, false), ecOK);
  EXPECT_EQ(d.DumpLog(name.c_str(), false, false), ecOK);
  EXPECT_FALSE(std::ifstream(name).good());
}

// By the sizes in the comment each entry takes 26 bytes, so at most three fit in 100; the test
// only requires that the first entry is gone and the last one is kept whole.
TEST(DispatcherTrace, AFullLogDropsItsOldestEntriesWhole) {
  TApdWin32Dispatcher d(nullptr);
  ASSERT_EQ(d.InitLog(100), ecOK);  // room for a few 14-byte headers with 12 extra bytes each
  for (std::uint32_t i = 0; i < 10; ++i) d.AddLogEntry(1, 1, i, "abcdefghijkl", 12);
  const std::string name = TempName("dispatcher_log.log");
  ASSERT_EQ(d.DumpLog(name.c_str(), false, false), ecOK);
  std::string text = FileText(name);
  EXPECT_EQ(text.find("00000000  abcdefghijkl"), std::string::npos) << "the oldest went";
  EXPECT_NE(text.find("00000009  abcdefghijkl\r\n"), std::string::npos) << text;
  // rfind starting at position 0 checks that the file begins with this line.
  EXPECT_EQ(text.rfind("RERA v3.04\r\n", 0), 0u);
  std::remove(name.c_str());
}

// On an open port, sent and received bytes both land in the trace, each kind under its own header.
TEST(DispatcherTrace, BytesOnAnOpenPortAreTracedBothWays) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  ASSERT_EQ(port.d->InitTrace(100), ecOK);
  ASSERT_EQ(port.d->PutBlock("hi", 2), ecOK);
  // Drains the two sent bytes at the far end of the pty.
  port.pty.read(2);
  port.pty.write("yo");
  // Waiting until both bytes are in the input buffer means the Receive run is complete before the
  // dump.
  ASSERT_TRUE(PumpUntil([&] { return port.d->InBuffUsed() == 2; }));
  char buf[2];
  ASSERT_EQ(port.d->GetBlock(buf, 2), 2);
  const std::string name = TempName("dispatcher_port.trc");
  ASSERT_EQ(port.d->DumpTrace(name.c_str(), false, false), ecOK);
  EXPECT_EQ(FileText(name), "Transmit: \r\nhi\r\n\r\nReceive: \r\nyo");
  std::remove(name.c_str());
}
