// Tracing and logging through the port's properties: clear and append, sizes and their limits.
#include "tests/engine/comport_fixture.h"
#include "tests/engine/trace_fixture.h"

using namespace comporttest;
using tracetest::TempFile;

namespace {

// Each test gets a main thread, a far end on 44 and a port on 44.
class TracePort : public ::testing::Test {
 protected:
  MainThread mainThread;
  FarEnd far{44};
  std::unique_ptr<TApdComPort> port = MakePort(44);
  // Reading the bytes back at the far end confirms they went out before the next tracing or
  // logging change.
  void Send(const std::string& bytes) {
    port->PutString(bytes);
    EXPECT_EQ(far.pty.read(bytes.size()), bytes);
  }
};

TEST_F(TracePort, ClearEmptiesTheRecordAndAppendAddsToTheFile) {
  TempFile trace("port.trc");
  TempFile log("port.log");
  port->TraceName = trace.path();
  port->LogName = log.path();
  port->SetOpen(true);
  port->SetTracing(tlOn);
  port->SetLogging(tlOn);
  Send("gone");
  // tlClear empties both records but keeps them on, so "gone" reaches neither file.
  port->SetTracing(tlClear);
  port->SetLogging(tlClear);
  EXPECT_EQ(port->Tracing(), tlOn);
  EXPECT_EQ(port->Logging(), tlOn);
  Send("ab");
  // tlAppend writes to the file and then turns recording off.
  port->SetTracing(tlAppend);
  port->SetLogging(tlAppend);
  EXPECT_EQ(port->Tracing(), tlOff);
  EXPECT_EQ(port->Logging(), tlOff);
  port->SetTracing(tlOn);
  port->SetLogging(tlOn);
  Send("cd");
  port->SetTracing(tlAppend);
  port->SetLogging(tlAppend);
  EXPECT_EQ(trace.text(), "Transmit: \r\nab\r\n\r\nTransmit: \r\ncd");
  const std::string text = log.text();
  EXPECT_EQ(text.find("gone"), std::string::npos) << text;
  const std::size_t ab = text.find("WriteCom      00000002  ab\r\n");
  // Searching from offset 1 skips the header at the start of the file. Finding a second header
  // between "ab" and "cd" shows that each append wrote a log of its own.
  const std::size_t second = text.find("RERA v3.04", 1);
  const std::size_t cd = text.find("WriteCom      00000002  cd\r\n");
  EXPECT_TRUE(ab < second && second < cd && cd != std::string::npos) << text;
}

TEST_F(TracePort, SizesAreCappedAndARingOfNoEntriesIsRefused) {
  port->SetOpen(true);
  // Requests above the caps are cut to MaxTraceSize and MaxLogSize, and recording still starts.
  port->StartTracing(MaxTraceSize + 1);
  EXPECT_EQ(port->TraceSize(), MaxTraceSize);
  EXPECT_EQ(port->Tracing(), tlOn);
  port->StartLogging(MaxLogSize + 1);
  EXPECT_EQ(port->LogSize(), MaxLogSize);
  EXPECT_EQ(port->Logging(), tlOn);

  // A running trace restarts with the new size; none at all is a bad argument.
  port->SetTraceSize(3);
  EXPECT_EQ(port->Tracing(), tlOn);
  // A size of 0 raises -1002 and leaves tracing off; the close afterwards raises nothing.
  auto raised = RaisedBy([&] { port->SetTraceSize(0); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->code, -1002);
  EXPECT_EQ(raised->text, "Bad argument passed to function");
  EXPECT_EQ(port->Tracing(), tlOff);
  EXPECT_FALSE(RaisedBy([&] { port->SetOpen(false); }));
}

}  // namespace
