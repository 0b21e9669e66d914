// Bytes through an open dispatcher on a pty: both rings, their limits, and the line.
#include <unistd.h>

#include "tests/engine/dispatcher_fixture.h"

using namespace disptest;

namespace {

// Reads the receive ring outside any notice until `count` bytes came (the far end wrote them).
std::string ReadRing(TApdBaseDispatcher& d, std::size_t count) {
  // Collects across pumps until `count` bytes have come. If the wait ends first, it returns
  // whatever was gathered.
  std::string got;
  PumpUntil([&] {
    std::uint32_t n = d.InBuffUsed();
    if (n > 0) {
      std::string buf(n, '\0');
      // Reads exactly the count seen a moment before. If more bytes arrived in between, the
      // request is still covered and they are taken on the next pump.
      if (d.GetBlock(buf.data(), static_cast<std::int32_t>(n)) == static_cast<std::int32_t>(n)) got += buf;
    }
    return got.size() >= count;
  });
  return got;
}

}  // namespace

TEST(DispatcherIO, EveryByteValuePassesBothWaysInOrder) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  // Four rounds of 0 to 255 make 1024 bytes. Every value appears once per round, in ascending
  // order.
  const std::string bytes = AllByteValues(4);

  ASSERT_EQ(port.d->PutBlock(bytes.data(), 1024), ecOK);
  EXPECT_EQ(port.pty.read(bytes.size()), bytes);

  port.pty.write(bytes);
  EXPECT_EQ(ReadRing(*port.d, bytes.size()), bytes);
}

TEST(DispatcherIO, PutBlockIsAllOrNothingAgainstTheFreeSpace) {
  // An output ring of 1000 bytes.
  OpenPort port(1000);
  ASSERT_EQ(port.result, ecOK);
  // Fill the pty's kernel buffer so the output thread cannot drain the ring.
  const std::string filler(64 * 1024, 'f');
  std::size_t stuffed = 0;
  // Offers 500-byte blocks until one is refused. The pauses let the output thread drain the ring
  // into the pty until the pty can take no more.
  while (port.d->PutBlock(filler.data(), 500) == ecOK) {
    stuffed += 500;
    PumpFor(5ms);
    if (stuffed > 1'000'000) FAIL() << "the device never filled";
  }
  // The output thread may still move a few bytes, so the free space is waited on for up to 200 ms.
  PumpUntil([&] { return port.d->OutBuffFree() < 500; }, 200ms);
  std::uint32_t freeSpace = port.d->OutBuffFree();
  ASSERT_LT(freeSpace, 500u);

  // One byte more than the free space must be refused whole.
  std::string block(freeSpace + 1, 'x');
  EXPECT_EQ(port.d->PutBlock(block.data(), freeSpace + 1), ecOutputBufferTooSmall);
  EXPECT_EQ(port.d->OutBuffFree(), freeSpace) << "a refused block must write nothing";
  // If a block exactly the size of the free space is accepted, the 1000-byte ring is full.
  if (freeSpace > 0) {
    EXPECT_EQ(port.d->PutBlock(block.data(), freeSpace), ecOK);
    EXPECT_EQ(port.d->OutBuffUsed(), 1000u);
    EXPECT_EQ(port.d->OutBuffFree(), 0u);
  }
  // A zero-length block is accepted even when the ring has no free space.
  EXPECT_EQ(port.d->PutBlock(block.data(), 0), ecOK);
}

TEST(DispatcherIO, NothingIsLostOrDoubledWhenTheFarEndReadsSlowly) {
  OpenPort port(4096);
  ASSERT_EQ(port.result, ecOK);
  std::string sent;
  // The numbers "0,1,2,..." written out up to 100,000 bytes make any lost or doubled piece change
  // the text.
  for (int i = 0; sent.size() < 100'000; ++i) sent += std::to_string(i) + ",";
  std::string received;
  std::size_t offered = 0;
  PumpUntil(
      [&] {
        // Offer whatever fits; a refused block is offered again later.
        while (offered < sent.size()) {
          std::uint32_t n = std::min<std::size_t>(sent.size() - offered, 700);
          if (port.d->PutBlock(sent.data() + offered, n) != ecOK) break;
          offered += n;
        }
        // Read slowly: small bites.
        received += port.pty.read(256, 0ms);
        return received.size() >= sent.size();
      },
      60s);
  // Gathers bytes still in transit after the loop saw enough.
  received += port.pty.readAvailable(50ms);
  EXPECT_EQ(received.size(), sent.size());
  // Compares inside EXPECT_TRUE, so a failure does not print two 100,000-byte strings.
  EXPECT_TRUE(received == sent);
}

TEST(DispatcherIO, ReceiveRingHoldsAtMost8192AndTheRestFollowsInOrder) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  std::string sent;
  for (int i = 0; sent.size() < 20000; ++i) sent += std::to_string(i) + ";";
  // 20,000 bytes are more than twice the ring's 8192. The test expects the excess to wait outside
  // the ring.
  port.pty.write(sent);
  ASSERT_TRUE(PumpUntil([&] { return port.d->InBuffUsed() == DispatchBufferSize; }));
  // The count stays at 8192 for another 120 ms, so the ring never takes more than it can hold.
  PumpFor(120ms);
  EXPECT_EQ(port.d->InBuffUsed(), DispatchBufferSize);
  EXPECT_EQ(port.d->InBuffFree(), 0u);
  EXPECT_TRUE(port.d->CharReady());
  EXPECT_EQ(ReadRing(*port.d, sent.size()), sent);
}

TEST(DispatcherIO, GetCharPeekCharAndFlushOutsideANotice) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  std::uint8_t c = 0;
  EXPECT_EQ(port.d->GetChar(c), ecBufferIsEmpty);
  port.pty.write("abc");
  ASSERT_TRUE(PumpUntil([&] { return port.d->InBuffUsed() == 3; }));
  // A position of 3 gives 'c', the third waiting byte. Position 4 is past the three waiting bytes.
  EXPECT_EQ(port.d->PeekChar(c, 3), ecOK);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(port.d->PeekChar(c, 4), ecBufferIsEmpty);
  EXPECT_EQ(port.d->GetChar(c), ecOK);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(port.d->InBuffUsed(), 2u);
  EXPECT_EQ(port.d->FlushInBuffer(), ecOK);
  EXPECT_EQ(port.d->InBuffUsed(), 0u);
  EXPECT_FALSE(port.d->CharReady());
}

TEST(DispatcherIO, LinesFollowTheSettingsAndTheScriptedLine) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  const std::string path = port.pty.slavePath();
  win::ScriptedLineOutputs out;
  // The opening flags set both DTR and RTS, and the scripted line shows that state.
  ASSERT_TRUE(win::GetScriptedLineOutputs(path, &out));
  EXPECT_TRUE(out.dtr);
  EXPECT_TRUE(out.rts);
  EXPECT_EQ(port.d->SetDTRLine(false), ecOK);
  ASSERT_TRUE(win::GetScriptedLineOutputs(path, &out));
  EXPECT_FALSE(out.dtr);

  win::ScriptModemLines(path, win::MS_CTS_ON | win::MS_RLSD_ON);
  ASSERT_TRUE(PumpUntil([&] { return port.d->GetCTS(); }));
  EXPECT_TRUE(port.d->GetDCD());
  EXPECT_FALSE(port.d->GetDSR());

  win::ScriptModemLines(path, win::MS_CTS_ON | win::MS_RLSD_ON | win::MS_RING_ON);
  // The ring indicator is seen once. The read that reports it also clears it.
  ASSERT_TRUE(PumpUntil([&] { return port.d->GetTERI(); }));
  EXPECT_FALSE(port.d->GetTERI()) << "a ring is reported once";

  win::ScriptLineErrors(path, win::CE_OVERRUN | win::CE_FRAME);
  // Overrun and framing together are reported as 2, once, and then cleared.
  ASSERT_TRUE(PumpUntil([&] { return port.d->GetLineError() == 2; }));
  EXPECT_EQ(port.d->GetLineError(), 0) << "one report clears overrun and framing";
  win::ScriptBreak(path);
  ASSERT_TRUE(PumpUntil([&] { return port.d->GetLineError() == 9; }));
  EXPECT_EQ(port.d->GetLineError(), 9) << "break stays until GetLineBreak";
  EXPECT_TRUE(port.d->GetLineBreak());
  EXPECT_EQ(port.d->GetLineError(), 0);
  // Resets the scripted line so its state does not carry into other tests.
  win::ScriptedLineReset();
}

TEST(DispatcherIO, LineErrorsGatheredBeforeAWriteAreKept) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  win::ScriptLineErrors(port.pty.slavePath(), win::CE_RXPARITY);
  PumpFor(150ms);  // the dispatcher thread gathers them
  // A write after the errors were gathered must not clear them.
  EXPECT_EQ(port.d->PutChar('x'), ecOK);
  EXPECT_EQ(port.d->GetLineError(), 3);
  win::ScriptedLineReset();
}

TEST(DispatcherIO, SetLineAndGetLine) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  // The test expects GetLine to report the settings the port was opened with afterwards.
  EXPECT_EQ(port.d->SetLine(0, 5, 9, 3), ecOK);
  std::int32_t baud;
  std::uint16_t parity;
  std::uint8_t data, stop;
  port.d->GetLine(baud, parity, data, stop);
  EXPECT_EQ(baud, 19200);
  EXPECT_EQ(parity, 0);
  EXPECT_EQ(data, 8);
  EXPECT_EQ(stop, 1);

  EXPECT_EQ(port.d->SetLine(9600, 2, 5, 1), ecOK);
  port.d->GetLine(baud, parity, data, stop);
  EXPECT_EQ(baud, 9600);
  EXPECT_EQ(parity, 2);
  EXPECT_EQ(data, 5);
  EXPECT_EQ(stop, 2) << "5 data bits take 1.5 stop bits, reported as 2";

  EXPECT_EQ(TApdBaseDispatcher::ActualBaud(0xFF20), 0xFF20u);
  EXPECT_EQ(TApdBaseDispatcher::ActualBaud(0xFEFF), 115200u);
  EXPECT_EQ(TApdBaseDispatcher::ActualBaud(0xFF16), 9600u);
}

TEST(DispatcherIO, FlowControlChecksItsLimitsAndDriverLinesAreLeftAlone) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  // The test expects these limits to be refused.
  EXPECT_EQ(port.d->SetHardwareFlow(100, 200, 1), ecBadArgument);
  EXPECT_EQ(port.d->SetSoftwareFlow(5000, 100, 3), ecBadArgument) << "above the input size";
  EXPECT_EQ(port.d->SetHardwareFlow(3686, 409, 1), ecOK);
  // With hardware flow on, setting DTR returns 1 instead of ecOK.
  EXPECT_EQ(port.d->SetDTRLine(false), 1) << "DTR is driven by the driver now";
  EXPECT_EQ(port.d->SetFlowChars('A', 'B'), ecOK);
  EXPECT_EQ(port.d->SetSoftwareFlow(3072, 1024, 3), ecOK);
  // Switching XON/XOFF on keeps the characters the port set, on the device too.
  win::DCB dcb{};
  ASSERT_TRUE(win::GetCommState(port.d->ComHandle(), &dcb));
  EXPECT_EQ(dcb.XonChar, 'A');
  EXPECT_EQ(dcb.XoffChar, 'B');
  EXPECT_EQ(dcb.fInX, 1u);
  EXPECT_EQ(dcb.fOutX, 1u);
  // Switching XON/XOFF off keeps the flow characters.
  EXPECT_EQ(port.d->ClearSoftwareFlow(), ecOK);
  ASSERT_TRUE(win::GetCommState(port.d->ComHandle(), &dcb));
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.XonChar, 'A');
}

TEST(DispatcherIO, AnOutputFlushWhileAWriteIsPendingEmptiesTheRingAndLaterBytesGoOutWhole) {
  OpenPort port(4096);
  ASSERT_EQ(port.result, ecOK);
  const std::string stuck(4096, 's');
  // Nobody reads the master: the device fills up and the output thread's write stays pending.
  while (port.d->PutBlock(stuck.data(), 1024) == ecOK) PumpFor(2ms);
  ASSERT_GT(port.d->OutBuffUsed(), 0u);
  EXPECT_EQ(port.d->FlushOutBuffer(), ecOK);
  EXPECT_EQ(port.d->OutBuffUsed(), 0u);
  // Drops what the device took before the flush, so the next read starts with the new block.
  port.pty.readAvailable(50ms);  // whatever the device had taken before the flush

  const std::string after = AllByteValues(2);
  ASSERT_EQ(port.d->PutBlock(after.data(), static_cast<std::uint32_t>(after.size())), ecOK);
  // The 512 new bytes arrive whole, in order, with nothing of the flushed block before them.
  EXPECT_EQ(port.pty.read(after.size()), after);
  EXPECT_EQ(port.pty.readAvailable(50ms), "") << "nothing of the flushed block comes after";
}

TEST(DispatcherIO, ALineCallOnAClosedDeviceReportsTheFailure) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  port.d->ClosePort();
  // After ClosePort, the test expects line calls to return ecBadArgument.
  EXPECT_EQ(port.d->SetDTRLine(true), ecBadArgument);
  EXPECT_EQ(port.d->SetRTSLine(false), ecBadArgument);
}
