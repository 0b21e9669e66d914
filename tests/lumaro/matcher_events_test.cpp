// The packet's events and the manager's life around them: the main thread runs them while the
// dispatcher thread waits, a time-out fires once, and a port closed or a packet unbound by an event
// handler, or a failure in one, leaves nothing broken behind.
#include "tests/lumaro/packet_fixture.h"

namespace packettest {
namespace {

const std::string EOT = "\x04";

TApdDataPacket* Reply(TApdDataPacket* packet) {
  packet->SetStartString("R");
  packet->SetEndString(EOT);
  packet->SetEndCond({ecString});
  packet->SetEnabled(true);
  return packet;
}

std::size_t BufferCapacityOf(TApdDataPacket* packet) {
  TManagerLockGuard guard(packet->Manager());
  return guard.Manager() ? guard.Manager()->BufferCapacity() : 0;
}

TEST_F(PacketTest, EventRunsOnMainThreadWhileDispatcherWaitsAndMayChangeTheStrings) {
  TApdDataPacket* packet = Reply(AddPacket(rec));
  port->SetOpen(true);
  bool nested = false;
  rec.duringPacket = [&](const void*, int) {
    if (rec.packets.size() > 1) return;
    // Set under the manager's lock, which the waiting dispatcher thread has let go of.
    packet->SetStartString("\x01R");
    packet->SetEndString(EOT);
    // More replies arrive while this handler runs; pumping here would run their events now if
    // the dispatcher thread were not waiting for this one.
    Send("R2" + EOT + "\x01R3" + EOT);
    PumpFor(150ms);
    nested = rec.packets.size() > 1;
  };
  Send("R1" + EOT);
  ASSERT_TRUE(WaitForPackets(rec, 2));
  PumpFor(50ms);
  EXPECT_FALSE(nested);
  EXPECT_TRUE(rec.onMainThread);
  // The new start string holds from the second reply on, so "R2" is no reply any more.
  EXPECT_EQ(rec.packets, (std::vector<std::string>{"R1" + EOT, "\x01R3" + EOT}));
}

TEST_F(PacketTest, TimeOutFiresOnceLeavesThePacketDisabledAndOthersRescanTheKeptBytes) {
  TApdDataPacket* packet = Reply(AddPacket(rec));
  packet->SetTimeOut(2);  // about 110 ms
  TApdDataPacket* other = AddPacket(rec2);
  other->SetStartString("Q");
  other->SetEnabled(true);
  port->SetOpen(true);

  Send("RQ");  // the first packet collects the Q too, until it times out
  ASSERT_TRUE(PumpUntil([&] { return rec.timeouts == 1; }));
  ASSERT_TRUE(WaitForPackets(rec2, 1));
  EXPECT_EQ(rec2.packets, std::vector<std::string>{"Q"});

  PumpFor(300ms);
  EXPECT_EQ(rec.timeouts, 1);
  EXPECT_TRUE(rec.onMainThread);
  EXPECT_FALSE(packet->Enabled());
  Send("R4" + EOT);
  PumpFor(150ms);
  EXPECT_TRUE(rec.packets.empty());  // stays disabled until the application enables it again
}

TEST_F(PacketTest, TimerNoticeOfAnEarlierCollectionDoesNotTimeOutTheNextOne) {
  TApdDataPacket* first = Reply(AddPacket(rec));
  first->SetTimeOut(1);  // about 55 ms
  TApdDataPacket* next = Reply(AddPacket(rec2));
  next->SetStartString("Q");
  next->SetTimeOut(40);  // about 2.2 s
  port->SetOpen(true);

  Send("RQ");
  ASSERT_TRUE(PumpUntil([&] { return BufferCapacityOf(first) > 0; }));
  PumpFor(20ms);  // the bytes are scanned: the first packet collects "RQ"
  {
    // Held past the first packet's time-out: the dispatcher's timer notice waits for this lock.
    // Disabling the first packet hands the kept bytes to the next, whose collecting starts
    // before that notice gets in.
    TManagerLockGuard guard(first->Manager());
    std::this_thread::sleep_for(300ms);
    first->SetEnabled(false);
  }
  PumpFor(500ms);
  EXPECT_EQ(rec.timeouts, 0);
  EXPECT_EQ(rec2.timeouts, 0);
  Send(EOT);
  ASSERT_TRUE(WaitForPackets(rec2, 1));
  EXPECT_EQ(rec2.packets, std::vector<std::string>{"Q" + EOT});
}

TEST_F(PacketTest, PortClosedDuringTheEventKeepsTheDataValidAndReopensClean) {
  TApdDataPacket* packet = Reply(AddPacket(rec));
  port->SetOpen(true);
  std::string seenAfterClose;
  rec.duringPacket = [&](const void* data, int size) {
    if (rec.packets.size() > 1) return;
    port->SetOpen(false);
    seenAfterClose.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  Send("R1" + EOT + "R2" + EOT);
  ASSERT_TRUE(WaitForPackets(rec, 1));
  ASSERT_TRUE(PumpUntil([&] { return port->PortState() == psClosed; }));
  PumpFor(100ms);
  EXPECT_EQ(seenAfterClose, "R1" + EOT);
  EXPECT_EQ(rec.packets.size(), 1u);  // the close dropped what the manager had not delivered
  EXPECT_EQ(BufferCapacityOf(packet), 0u);

  port->SetOpen(true);
  Send("R5" + EOT);
  ASSERT_TRUE(WaitForPackets(rec, 2));
  EXPECT_EQ(rec.packets.back(), "R5" + EOT);
}

TEST_F(PacketTest, PacketUnboundDuringTheEventRetiresTheManagerSafely) {
  TApdDataPacket* packet = Reply(AddPacket(rec));
  port->SetOpen(true);
  std::string seenAfterUnbind;
  rec.duringPacket = [&](const void* data, int size) {
    packet->SetComPort(nullptr);
    seenAfterUnbind.assign(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  Send("R1" + EOT + "R2" + EOT);
  ASSERT_TRUE(WaitForPackets(rec, 1));
  PumpFor(150ms);
  EXPECT_EQ(seenAfterUnbind, "R1" + EOT);
  EXPECT_EQ(packet->Manager(), nullptr);
  EXPECT_EQ(PacketManagers().Count(), 0u);
  Send("R3" + EOT);
  PumpFor(100ms);
  EXPECT_EQ(rec.packets.size(), 1u);
  EXPECT_TRUE(port->Open());
}

// A handler that raises is shown and the packet goes on; a packet whose strings a handler left
// unusable is disabled when the event ends, the error shown, and the port keeps dispatching.
TEST_F(PacketTest, FailuresInEventsAreShownAndMatchingGoesOn) {
  TApdDataPacket* first = Reply(AddPacket(rec));
  TApdDataPacket* second = Reply(AddPacket(rec2));
  second->SetStartString("A");
  port->SetOpen(true);
  int calls = 0;
  rec.duringPacket = [&](const void*, int) {
    if (++calls == 1) throw rtl::Exception("handler failed");
    first->SetStartString("");  // arming after this event fails on the dispatcher thread
  };
  Send("R1" + EOT);
  ASSERT_TRUE(WaitForPackets(rec, 1));
  EXPECT_TRUE(rec.stringPackets.empty());  // the rest of the events were skipped
  Send("R2" + EOT);
  ASSERT_TRUE(WaitForPackets(rec, 2));
  ASSERT_TRUE(PumpUntil([&] { return errors.texts.size() == 2; }));
  EXPECT_EQ(errors.texts[0], "handler failed");
  EXPECT_EQ(errors.texts[1], "Start string is empty");
  EXPECT_FALSE(first->Enabled());

  Send("A9" + EOT);
  ASSERT_TRUE(WaitForPackets(rec2, 1));
  EXPECT_EQ(rec2.packets.back(), "A9" + EOT);
}

// Deleting a packet that collects offers its kept bytes to the others at once; one delivered there
// whose handler left its settings unusable fails to re-arm. That error is shown, never raised out
// of the destructor, and the manager keeps only the packets that are left.
TEST_F(PacketTest, PacketDeletedWhileCollectingShowsTheOthersArmingError) {
  TApdDataPacket* collecting = AddPacket(rec);
  collecting->SetStartString("S");
  collecting->SetEndString("E");
  collecting->SetEndCond({ecString});
  collecting->SetEnabled(true);
  TApdDataPacket* sized = AddPacket(rec2);
  sized->SetStartString("1");
  sized->SetEndCond({ecPacketSize});
  sized->SetPacketSize(3);
  sized->SetEnabled(true);
  rec2.duringPacket = [&](const void*, int) {
    if (rec2.packets.size() == 1) sized->SetStartString("1234");
  };
  port->SetOpen(true);
  Send("S12X45");
  ASSERT_TRUE(PumpUntil([&] {
    TManagerLockGuard guard(collecting->Manager());
    return collecting->PacketState() == TPacketState::Collecting && guard.Manager()->BufferLength() == 6;
  }));

  delete collecting;
  EXPECT_EQ(rec2.packets, std::vector<std::string>{"12X"});
  ASSERT_EQ(errors.texts, std::vector<std::string>{"Packet size cannot be smaller than start string"});
  EXPECT_FALSE(sized->Enabled());
  {
    TManagerLockGuard guard(sized->Manager());
    EXPECT_EQ(guard.Manager()->Packets(), std::vector<TApdDataPacket*>{sized});
    EXPECT_EQ(guard.Manager()->Collector(), nullptr);
  }
  sized->SetStartString("1");
  sized->SetEnabled(true);
  Send("123");
  ASSERT_TRUE(WaitForPackets(rec2, 2));
  EXPECT_EQ(rec2.packets.back(), "123");
}

TEST_F(PacketTest, FailedArmingAtOpenLeavesNoHooksBehind) {
  TApdDataPacket* packet = AddPacket(rec);
  packet->SetEndString(EOT);
  packet->SetEndCond({ecString});
  packet->SetEnabled(true);  // a closed port checks nothing yet; the start string is empty
  EXPECT_THROW(port->SetOpen(true), EInvalidProperty);
  EXPECT_FALSE(port->Open());
  {
    TManagerLockGuard guard(packet->Manager());
    EXPECT_FALSE(guard.Manager()->HooksInstalled());
    EXPECT_FALSE(guard.Manager()->ManagerEnabled());
  }
  packet->SetStartString("R");
  port->SetOpen(true);
  Send("R1" + EOT);
  ASSERT_TRUE(WaitForPackets(rec, 1));
}

TEST_F(PacketTest, BytesThatCannotBeginAPacketAreNotKept) {
  TApdDataPacket* packet = AddPacket(rec);
  packet->SetStartString("START");
  packet->SetEndString("END");
  packet->SetEndCond({ecString});
  packet->SetEnabled(true);
  port->SetOpen(true);
  Send("noise noise");
  PumpFor(100ms);
  EXPECT_EQ(BufferCapacityOf(packet), 0u);
  Send("noise STA");  // a partial start is kept for the next read
  PumpFor(100ms);
  EXPECT_GT(BufferCapacityOf(packet), 0u);
}

// A port put into the packet's owner later binds an unbound packet; destroying it while open (its
// destructor closes it first) unbinds the packet and retires the manager.
TEST_F(PacketTest, PortInsertedLaterIsBoundAndItsDestructionUnbindsThePacket) {
  vcl::TComponent form(nullptr);
  auto* packet = Reply(new TApdDataPacket(&form));
  rec.Attach(*packet);
  auto* later = new TApdComPort(nullptr);
  later->AutoOpen = false;
  later->SetComNumber(kCom);
  form.InsertComponent(later);
  ASSERT_EQ(packet->ComPort(), later);
  later->SetOpen(true);
  Send("R1" + EOT);
  ASSERT_TRUE(WaitForPackets(rec, 1));

  delete later;
  EXPECT_EQ(packet->ComPort(), nullptr);
  EXPECT_EQ(packet->Manager(), nullptr);
  EXPECT_EQ(PacketManagers().Count(), 0u);
  EXPECT_TRUE(packet->Enabled());  // kept for a port bound later
}

}  // namespace
}  // namespace packettest
