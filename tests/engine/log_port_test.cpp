// The log of a port's life: what an open, a write, a receive, triggers and a close leave in the
// file, each entry at its time (the engine's clock is the test's).
#include <cstdio>
#include <mutex>

#include "tests/engine/comport_fixture.h"
#include "tests/engine/trace_fixture.h"

using namespace comporttest;
using tracetest::ScopedFakeClock;
using tracetest::TempFile;

namespace {

// Returns everything after the dash line that ends the log header, or an empty string when there
// is none.
std::string EntriesOf(const std::string& logText) {
  const std::size_t start = logText.find("---------\r\n");
  return start == std::string::npos ? std::string() : logText.substr(start + 11);
}

// Prints the low 32 bits as eight uppercase hex digits, the form of the log's data column, so
// window and trigger handles can be matched.
std::string Hex8(std::uint64_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

class LogPort : public ::testing::Test {
 protected:
  MainThread mainThread;
  FarEnd far{43};
  std::unique_ptr<TApdComPort> port = MakePort(43);
  EventRecorder events;
  // True if the recorder holds exactly this call text.
  bool Saw(const std::string& call) {
    return std::find(events.calls.begin(), events.calls.end(), call) != events.calls.end();
  }
};

TEST_F(LogPort, AnOpenAWriteAReceiveTriggersAndACloseAreLoggedAtTheirTimes) {
  ScopedFakeClock clock(50'000);
  TempFile file("life.log");
  port->LogName = file.path();
  port->SetLogging(tlOn);
  port->SetOnTriggerAvail(events.OnAvail());
  port->SetOnTriggerTimer(events.OnTimer());
  std::string received;
  // Draining every ready character whenever an event is recorded collects what the port received.
  events.after = [&] {
    while (port->CharReady()) received += static_cast<char>(port->GetChar());
  };
  // Opening itself logs two entries at time 0: an Avail data trigger change with data 1 and a
  // handler allocation whose data is the port's window.
  port->SetOpen(true);  // the log's time 0
  const std::string window = Hex8(static_cast<std::uint64_t>(port->ComWindow()));

  clock.Set(51'234);
  port->PutString("hi");
  EXPECT_EQ(far.pty.read(2), "hi");

  clock.Set(52'500);
  far.pty.write("yo");
  ASSERT_TRUE(PumpUntil([&] { return Saw("avail 2"); }));
  EXPECT_EQ(received, "yo");

  clock.Set(53'000);
  const std::uint16_t timer = port->AddTimerTrigger();
  // The logged extra [02][00][00][00] is the 2 ticks as four bytes, low first.
  port->SetTimerTrigger(timer, 2, true);
  // The expected time 0003.165 means three ticks are 165 ms past 53,000.
  clock.Set(53'000 + 3 * MsPerTick);
  ASSERT_TRUE(PumpUntil([&] { return Saw("timer " + std::to_string(timer)); }));

  clock.Set(54'000);
  port->SetOpen(false);
  // Closing ends logging and writes the file checked below.
  EXPECT_EQ(port->Logging(), tlOff);
  const std::string handle = Hex8(timer);
  EXPECT_EQ(EntriesOf(file.text()),
            "0000.000  TrDatChg  Avail         00000001  \r\n"
            "0000.000  TrgHdAlc  Window        " +
                window +
                "  \r\n"
                "0001.234  Dispatch  WriteCom      00000002  hi\r\n"
                "0002.500  Dispatch  ReadCom       00000002  yo\r\n"
                "0002.500  Trigger   Avail         00000002  \r\n"
                "0003.000  TrigAllc  Timer         " +
                handle +
                "  \r\n"
                "0003.000  TrDatChg  Timer         " +
                handle +
                "  [02][00][00][00]\r\n"
                "0003.165  Trigger   Timer         " +
                handle + "  \r\n");
}

}  // namespace
