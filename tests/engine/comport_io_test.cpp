// The port-level I/O, trigger and status calls, and tracing and logging through the port.
#include "platform/comm/comm.h"
#include "tests/engine/comport_fixture.h"
#include "tests/engine/trace_fixture.h"

namespace comporttest {
namespace {

// Members are destroyed in reverse order of declaration, so the port goes first, while the
// recording user, its log and the far end it may still notify or write to are alive.
class ComPortIO : public ::testing::Test {
 protected:
  MainThread mainThread;
  // The far end is made for COM number 48, the same number the port below is made for, so the
  // port's writes reach far.pty and far.pty's writes reach the port.
  FarEnd far{48};
  std::vector<std::string> log;
  RecordingUser user{&log, "user"};
  std::unique_ptr<TApdComPort> port = MakePort(48);
};

// Builds the 256 byte values 0 to 255 in ascending order; std::string keeps embedded NULs and high
// bytes, so size() is 256.
std::string EveryByteValue() {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  return all;
}

// Sends all 256 values out and back, so a port that translated, stripped or dropped any byte in
// either direction would fail one of the two comparisons.
TEST_F(ComPortIO, EveryByteValuePassesBothWaysInOrder) {
  port->SetOpen(true);
  const std::string all = EveryByteValue();
  port->PutString(all);
  EXPECT_EQ(far.pty.read(all.size()), all);

  far.pty.write(all);
  // Received bytes reach the input buffer only as the port's reader delivers them, so the test
  // pumps until all 256 are there before it drains them with GetChar.
  ASSERT_TRUE(PumpUntil([&] { return port->InBuffUsed() == all.size(); }));
  std::string got;
  while (port->CharReady()) got += static_cast<char>(port->GetChar());
  EXPECT_EQ(got, all);
}

// The output ring is set to 64 bytes before the open, so a 65-byte block is one too many and a
// 64-byte string fits exactly.
TEST_F(ComPortIO, WritesAreWholeOrRefusedWhole) {
  port->SetOutSize(64);
  port->SetOpen(true);
  EXPECT_EQ(port->OutBuffFree(), 64u);
  EXPECT_FALSE(RaisedBy([&] { port->PutString(""); }));

  const std::string tooBig(65, 'x');
  auto raised = RaisedBy([&] { port->PutBlock(tooBig.data(), static_cast<std::uint16_t>(tooBig.size())); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->text, "Output buffer too small for block");
  EXPECT_EQ(raised->code, -3006);
  // A refused block puts no part of itself on the wire; a read that waits 100 ms finds nothing.
  EXPECT_EQ(far.pty.readAvailable(100ms), "");  // none of it was sent

  const std::string exact(64, 'y');
  port->PutString(exact);  // exactly the free space
  EXPECT_EQ(far.pty.read(64), exact);
  // The far end having read the 64 bytes does not mean the ring has released them yet, so the test
  // waits for all 64 free before it puts another character.
  ASSERT_TRUE(PumpUntil([&] { return port->OutBuffFree() == 64; }));
  port->PutChar('z');
  EXPECT_EQ(far.pty.read(1), "z");
}

// After the far end has gone, a write is reported as failed instead of dropped; what had arrived
// stays readable, and the port opens again on a device that is back.
TEST_F(ComPortIO, AWriteAfterTheFarEndHungUpFailsAndTheReopenedPortWorks) {
  port->SetOpen(true);
  far.pty.write("before");
  ASSERT_TRUE(PumpUntil([&] { return port->InBuffUsed() == 6; }));
  // Closing the master side is the far end hanging up.
  far.pty.closeMaster();
  // Three attempts in a row show the failure is reported on every write and not only the first.
  for (int i = 0; i < 3; ++i) {
    auto raised = RaisedBy([&] { port->PutString("lost?"); });
    ASSERT_TRUE(raised) << i;
    EXPECT_EQ(raised->text, "Failed to put entire block");
    EXPECT_EQ(raised->code, -3004);
  }
  EXPECT_TRUE(RaisedBy([&] { port->PutChar('x'); }));
  // A block that would fill the ring exactly leaves it empty, not marked full, when it is refused.
  const std::string whole(port->OutBuffFree(), 'w');
  EXPECT_TRUE(RaisedBy([&] { port->PutBlock(whole.data(), static_cast<std::uint16_t>(whole.size())); }));
  // The refused block left nothing counted as used in the ring.
  EXPECT_EQ(port->OutBuffUsed(), 0u);
  std::string got;
  while (port->CharReady()) got += static_cast<char>(port->GetChar());
  EXPECT_EQ(got, "before");

  // The port is closed before the environment points COM 48 at a fresh pty, so the next open
  // reaches the new device.
  port->SetOpen(false);
  testsupport::PtyPair back;
  testsupport::ScopedComEnv env(48, back.slavePath());
  port->SetOpen(true);
  port->PutString("again");
  EXPECT_EQ(back.read(5), "again");
  back.write("back");
  ASSERT_TRUE(PumpUntil([&] { return port->InBuffUsed() == 4; }));
}

// The output size is set on the closed port so that OutBuffFree can be checked against it without
// an open.
TEST_F(ComPortIO, AClosedPortRaisesNotOpenForCallsThatNeedItAndAnswersItsStatusQuietly) {
  port->SetOutSize(100);
  for (auto call : std::vector<std::function<void()>>{
           [&] { port->PutString("x"); }, [&] { port->PutChar('x'); }, [&] { port->GetChar(); },
           [&] { port->FlushInBuffer(); }, [&] { port->SetTimerTrigger(8, 1, true); },
           [&] { port->AddTimerTrigger(); }}) {
    auto raised = RaisedBy(call);
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->text, "ie_NOpen - device not open");
    EXPECT_EQ(raised->code, -2007);
  }
  // RemoveTrigger on a closed port returns quietly, unlike the timer calls above that raise not
  // open.
  EXPECT_FALSE(RaisedBy([&] { port->RemoveTrigger(8); }));
  EXPECT_EQ(port->OutBuffFree(), 100u);
  EXPECT_EQ(port->InBuffUsed(), 0u);
  EXPECT_EQ(port->OutBuffUsed(), 0u);
  // Every modem status line reads low on a closed port.
  EXPECT_FALSE(port->GetDSR() || port->GetCTS() || port->GetDCD() || port->GetTERI() || port->GetLineBreak());
  EXPECT_EQ(port->GetLineError(), 0);
  EXPECT_EQ(port->PortState(), psClosed);
}

TEST_F(ComPortIO, MisuseOfAnOpenPortRaisesTheDispatchersCodes) {
  port->SetOpen(true);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* text;
    std::int32_t code;
  };
  // Each row names the misuse, then the call, the text and the code it must raise; handle 8 was
  // never returned by an Add call.
  const Case cases[] = {
      {"read with nothing waiting", [&] { port->GetChar(); }, "Buffer is empty", -3007},
      {"timer of no trigger", [&] { port->SetTimerTrigger(8, 1, true); }, "Bad trigger handle", -5003},
      {"status of no trigger", [&] { port->SetStatusTrigger(8, 1, true); }, "Bad trigger handle", -5003},
      {"remove no trigger", [&] { port->RemoveTrigger(8); }, "Bad trigger handle", -5003},
      {"status type 6", [&] { port->AddStatusTrigger(6); }, "Bad argument passed to function", -1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto raised = RaisedBy(c.call);
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->text, c.text);
    EXPECT_EQ(raised->code, c.code);
  }
}

TEST_F(ComPortIO, FlushInBufferDropsWhatWaits) {
  port->SetOpen(true);
  far.pty.write("abc");
  ASSERT_TRUE(PumpUntil([&] { return port->InBuffUsed() == 3; }));
  // Bytes already waiting in the input buffer are dropped, not delivered.
  port->FlushInBuffer();
  EXPECT_EQ(port->InBuffUsed(), 0u);
  EXPECT_FALSE(port->CharReady());
}

// Triggers survive a close and are restored at the next open; this shows one removed while the
// port is closing is left out of that restore.
TEST_F(ComPortIO, ATriggerRemovedInAClosingNoticeDoesNotComeBackAtTheNextOpen) {
  port->RegisterUserCallback(user.Callback());
  port->SetOpen(true);
  const std::uint16_t kept = port->AddTimerTrigger();
  const std::uint16_t removed = port->AddTimerTrigger();
  // The user's notice gets false while the port closes, so only the closing notice removes the
  // trigger.
  user.onNotice = [&](bool opening) {
    if (!opening) port->RemoveTrigger(removed);
  };
  port->SetOpen(false);
  user.onNotice = nullptr;
  port->SetOpen(true);
  EXPECT_FALSE(RaisedBy([&] { port->SetTimerTrigger(kept, 1, false); }));
  auto raised = RaisedBy([&] { port->SetTimerTrigger(removed, 1, false); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->code, -5003);
  EXPECT_NE(port->AddTimerTrigger(), kept);  // new handles pass over the restored one
}

TEST_F(ComPortIO, DTRAndRTSFollowTheirPropertiesAndTheModemLinesAreRead) {
  const std::string device = far.pty.slavePath();
  port->SetDTR(false);  // stored while closed: the open leaves DTR low
  port->SetOpen(true);
  // Reads back what the port drove onto the device's DTR and RTS outputs.
  win::ScriptedLineOutputs lines;
  ASSERT_TRUE(win::GetScriptedLineOutputs(device, &lines));
  EXPECT_FALSE(lines.dtr);
  EXPECT_TRUE(lines.rts);

  port->SetDTR(true);
  port->SetRTS(false);
  ASSERT_TRUE(win::GetScriptedLineOutputs(device, &lines));
  EXPECT_TRUE(lines.dtr);
  EXPECT_FALSE(lines.rts);

  // With DTR under hardware flow control the driver owns the line, so SetDTR(false) is accepted
  // without error but DTR still reads high.
  port->SetHWFlowOptions(hwfUseDTR);  // the driver drives DTR now
  EXPECT_FALSE(RaisedBy([&] { port->SetDTR(false); }));
  EXPECT_TRUE(port->DTR());

  // Scripts DSR and RLSD on the device; the port reports RLSD as DCD, and CTS, not scripted, stays
  // low.
  win::ScriptModemLines(device, win::MS_DSR_ON | win::MS_RLSD_ON);
  ASSERT_TRUE(PumpUntil([&] { return port->GetDSR(); }));
  EXPECT_TRUE(port->GetDCD());
  EXPECT_FALSE(port->GetCTS());
  // Clears the scripted lines so that later tests on the same device start from none.
  win::ScriptedLineReset();
}

TEST_F(ComPortIO, TracingStatesAndSizesThroughThePort) {
  port->SetTracing(tlDump);  // a closed port remembers only On
  EXPECT_EQ(port->Tracing(), tlOff);
  // Oversized trace and log sizes are cut to their maxima rather than refused.
  port->SetTraceSize(5000000);
  EXPECT_EQ(port->TraceSize(), MaxTraceSize);
  port->SetLogSize(20000000);
  EXPECT_EQ(port->LogSize(), MaxLogSize);
  // A small trace is enough for the two short writes below.
  port->SetTraceSize(100);

  const tracetest::TempFile traceFile("comport_io.trc");
  port->TraceName = traceFile.path();
  port->SetTracing(tlOn);
  EXPECT_EQ(port->Tracing(), tlOn);
  port->SetOpen(true);  // the stored On starts the trace
  port->PutString("hi");
  port->SetTracing(tlPause);
  EXPECT_EQ(port->Tracing(), tlPause);
  port->PutString("not traced");
  port->SetOpen(false);  // a running or paused trace is written at the close
  EXPECT_EQ(port->Tracing(), tlOff);
  const std::string text = traceFile.text();
  EXPECT_NE(text.find("Transmit: "), std::string::npos) << text;
  EXPECT_NE(text.find("hi"), std::string::npos) << text;
  // Nothing written while paused is recorded; "traced" is part of the paused write "not traced".
  EXPECT_EQ(text.find("traced"), std::string::npos) << text;
}

}  // namespace
}  // namespace comporttest
