// The trace ring of a dispatcher and the trace file written from it.
#include <string>

#include "tests/engine/dispatcher_fixture.h"
#include "tests/engine/trace_fixture.h"

using namespace disptest;
using tracetest::TempFile;

namespace {

// Feeds the whole string as one block through AddTraceBlock rather than byte by byte.
void AddBytes(TApdBaseDispatcher& d, char kind, const std::string& bytes) {
  d.AddTraceBlock(kind, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                  static_cast<std::uint32_t>(bytes.size()));
}

// A ring of 3 entries given 4 drops the oldest, 'a'. Each run of one kind gets a header such as
// "Transmit: \r\n", and a change of kind adds an empty line. In decimal form 0x0D prints as
// "[13]", and no line end follows the last byte.
TEST(TraceFile, AWrappedRingIsWrittenOldestFirstWithOneEmptyLineAtEachChangeOfKind) {
  TApdWin32Dispatcher d(nullptr);
  ASSERT_EQ(d.InitTrace(3), ecOK);
  d.AddTraceEntry('T', 'a');
  d.AddTraceEntry('T', 'b');
  d.AddTraceEntry('R', 0x0D);
  d.AddTraceEntry('R', 'c');
  TempFile file("wrapped.trc");
  ASSERT_EQ(d.DumpTrace(file.c_str(), false, false), ecOK);
  EXPECT_EQ(file.text(), "Transmit: \r\nb\r\n\r\nReceive: \r\n[13]c");
  // The dump turns tracing off along with freeing the ring.
  EXPECT_FALSE(d.TracingOn());
  // The dump freed the ring: a second one writes nothing.
  TempFile again("again.trc");
  EXPECT_EQ(d.DumpTrace(again.c_str(), false, false), ecOK);
  // With no ring, DumpTrace still returns ecOK but creates no file.
  EXPECT_FALSE(tracetest::FileExists(again.path()));
}

TEST(TraceFile, EachByteInItsFormAndKind) {
  struct Case {
    char kind;
    std::uint8_t value;
    bool hex, allHex;
    const char* text;
  } cases[] = {
      {'R', ' ', false, false, "Receive: \r\n "},      {'R', ' ', true, false, "Receive: \r\n[20]"},
      {'R', 'A', false, true, "Receive: \r\n[41]"},    {'R', '~', true, false, "Receive: \r\n~"},
      {'R', 7, false, false, "Receive: \r\n[7]"},      {'R', 99, false, false, "Receive: \r\nc"},
      {'R', 0x7F, false, false, "Receive: \r\n[127]"}, {'R', 0xFF, true, false, "Receive: \r\n[FF]"},
      {'T', 0x0A, true, true, "Transmit: \r\n[0A]"},   {'X', 'z', false, false, "Special-X: \r\nz"},
  };
  // Plain form prints printable bytes as they are and the rest in decimal ([7], [127]). hex prints
  // space, control and high bytes as two hex digits ([20], [FF]) but keeps '~'. allHex prints
  // every byte in hex ([41]). An unknown kind 'X' gets the header "Special-X: ".
  for (const Case& c : cases) {
    TApdWin32Dispatcher d(nullptr);
    ASSERT_EQ(d.InitTrace(10), ecOK);
    d.AddTraceEntry(c.kind, c.value);
    TempFile file("form.trc");
    ASSERT_EQ(d.DumpTrace(file.c_str(), c.hex, c.allHex), ecOK);
    EXPECT_EQ(file.text(), c.text) << int(c.value) << " hex " << c.hex << " all " << c.allHex;
  }
}

TEST(TraceFile, NoLineIsLongerThan78Characters) {
  struct Case {
    std::string bytes;
    bool hex;
    std::string lines;
  } cases[] = {
      {std::string(100, 'x'), false, std::string(78, 'x') + "\r\n" + std::string(22, 'x')},
      {std::string(20, '\r'), true,
       [] {
         std::string s;
         for (int i = 0; i < 19; ++i) s += "[0D]";
         return s + "\r\n[0D]";
       }()},
      // 26 three-wide decimals fill 78 columns exactly; the next one starts a line.
      {std::string(27, '\x01'), false,
       [] {
         std::string s;
         for (int i = 0; i < 26; ++i) s += "[1]";
         return s + "\r\n[1]";
       }()},
  };
  // A line breaks before an item that would pass column 78. 100 'x' give 78 + 22. Nineteen
  // four-wide "[0D]" make 76 columns, and a twentieth would make 80, so it starts the next line.
  for (const Case& c : cases) {
    TApdWin32Dispatcher d(nullptr);
    ASSERT_EQ(d.InitTrace(200), ecOK);
    AddBytes(d, 'T', c.bytes);
    TempFile file("width.trc");
    ASSERT_EQ(d.DumpTrace(file.c_str(), c.hex, false), ecOK);
    EXPECT_EQ(file.text(), "Transmit: \r\n" + c.lines);
  }
}

TEST(TraceFile, AppendingStartsOnALineOfItsOwnAndDumpingTruncates) {
  TempFile file("append.trc");
  // Each call builds a fresh dispatcher, so each write brings its own header, even for the same
  // kind.
  auto dump = [&](char kind, const std::string& bytes, bool append) {
    TApdWin32Dispatcher d(nullptr);
    EXPECT_EQ(d.InitTrace(100), ecOK);
    AddBytes(d, kind, bytes);
    return append ? d.AppendTrace(file.c_str(), false, false) : d.DumpTrace(file.c_str(), false, false);
  };
  // Each append after the first starts with "\r\n\r\n", so the new header has a line of its own
  // after an empty line. The plain dump at the end truncates the file.
  ASSERT_EQ(dump('T', "ab", true), ecOK);  // a missing file is created
  EXPECT_EQ(file.text(), "Transmit: \r\nab");
  ASSERT_EQ(dump('R', "c", true), ecOK);
  ASSERT_EQ(dump('R', "d", true), ecOK);
  EXPECT_EQ(file.text(), "Transmit: \r\nab\r\n\r\nReceive: \r\nc\r\n\r\nReceive: \r\nd");
  ASSERT_EQ(dump('T', "new", false), ecOK);
  EXPECT_EQ(file.text(), "Transmit: \r\nnew");
}

TEST(TraceFile, ClearingAndRestartingEmptyTheRingAndBadSizesChangeNothing) {
  TApdWin32Dispatcher d(nullptr);
  // Zero and anything above 4,000,000 give ecBadArgument and leave tracing off; exactly 4,000,000
  // is accepted.
  EXPECT_EQ(d.InitTrace(4'000'001), ecBadArgument);
  EXPECT_EQ(d.InitTrace(0), ecBadArgument);
  EXPECT_FALSE(d.TracingOn());
  ASSERT_EQ(d.InitTrace(4'000'000), ecOK);
  // AbortTrace frees the ring without writing, so the next InitTrace starts with no ring.
  d.AbortTrace();

  ASSERT_EQ(d.InitTrace(5), ecOK);
  AddBytes(d, 'T', "old");
  // After ClearTrace nothing is left, so the dump below writes no file.
  ASSERT_EQ(d.ClearTrace(), ecOK);
  TempFile cleared("cleared.trc");
  EXPECT_EQ(d.DumpTrace(cleared.c_str(), false, false), ecOK);  // nothing left: no file
  EXPECT_FALSE(tracetest::FileExists(cleared.path()));

  ASSERT_EQ(d.InitTrace(5), ecOK);
  AddBytes(d, 'T', "old");
  // Pause and resume switch recording while the ring and its bytes stay.
  d.PauseTrace();
  EXPECT_FALSE(d.TracingOn());
  d.ResumeTrace();
  EXPECT_TRUE(d.TracingOn());
  ASSERT_EQ(d.InitTrace(4'000'001), ecOK);  // a ring exists: emptied, the size is not looked at
  AddBytes(d, 'R', "new");
  TempFile file("restarted.trc");
  ASSERT_EQ(d.DumpTrace(file.c_str(), false, false), ecOK);
  EXPECT_EQ(file.text(), "Receive: \r\nnew");

  d.ResumeTrace();  // no ring any more
  EXPECT_FALSE(d.TracingOn());
}

TEST(TraceFile, ABlockKeepsTheNewestBytesInOrderWhereverTheRingStands) {
  struct Case {
    std::uint32_t size;
    std::string before, block, kept;
  } cases[] = {
      {5, "abc", "defg", "cdefg"},     // the block runs over the ring's end
      {4, "a", "0123456789", "6789"},  // longer than the ring
      {4, "ab", "wxyz", "wxyz"},       // exactly the ring
      {6, "", "hello", "hello"},       // not yet wrapped
  };
  // The dump holds the last size bytes of everything added. For size 5, "abc" then "defg" makes 7
  // bytes, of which "cdefg" are kept.
  for (const Case& c : cases) {
    TApdWin32Dispatcher d(nullptr);
    ASSERT_EQ(d.InitTrace(c.size), ecOK);
    AddBytes(d, 'R', c.before);
    AddBytes(d, 'R', c.block);
    TempFile file("block.trc");
    ASSERT_EQ(d.DumpTrace(file.c_str(), false, false), ecOK);
    EXPECT_EQ(file.text(), "Receive: \r\n" + c.kept) << c.block;
  }
}

// The two sent bytes are traced as Transmit and the three received as Receive. Bytes sent after
// PauseTrace do not appear.
TEST(TraceFile, BytesOnAnOpenPortAreTracedBothWays) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  ASSERT_EQ(port.d->InitTrace(100), ecOK);
  ASSERT_EQ(port.d->PutBlock("hi", 2), ecOK);
  EXPECT_EQ(port.pty.read(2), "hi");
  port.pty.write("yo!");
  // Waits until all three bytes sit in the input buffer before reading them with GetBlock and
  // GetChar.
  ASSERT_TRUE(PumpUntil([&] { return port.d->InBuffUsed() == 3; }));
  char buf[2];
  ASSERT_EQ(port.d->GetBlock(buf, 2), 2);
  std::uint8_t c = 0;
  ASSERT_EQ(port.d->GetChar(c), ecOK);
  port.d->PauseTrace();
  ASSERT_EQ(port.d->PutBlock("not traced", 10), ecOK);
  TempFile file("port.trc");
  ASSERT_EQ(port.d->DumpTrace(file.c_str(), false, false), ecOK);
  EXPECT_EQ(file.text(), "Transmit: \r\nhi\r\n\r\nReceive: \r\nyo!");
}

}  // namespace
