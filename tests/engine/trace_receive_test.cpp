// Tracing and logging while bytes arrive at full pty speed: nothing is lost, and the files then hold
// the newest bytes in order.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/engine/dispatcher_fixture.h"
#include "tests/engine/trace_fixture.h"

using namespace disptest;
using tracetest::TempFile;

namespace {

// Fixed pseudo-random bytes: a linear congruential step from seed 12345, keeping bits 16 to 23 of
// each state. Every run sends the same data.
std::string Payload(std::size_t size) {
  std::string s(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// Every "[XX]" of an all-hex text, as bytes.
std::string HexBytes(const std::string& text) {
  std::string bytes;
  // Parses the two hex digits after each '['; this relies on the all-hex dump writing every byte
  // as "[XX]".
  for (std::size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1))
    bytes.push_back(static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16)));
  return bytes;
}

// Reads every notice's bytes whole and keeps them.
struct Collector {
  TApdBaseDispatcher* d = nullptr;
  std::mutex m;
  std::condition_variable cv;
  std::string got;
  // Acts only on TRG_AVAIL. It reads up to count bytes and keeps what GetBlock returned, then
  // wakes WaitFor under the lock.
  void OnTrigger(win::UINT msg, win::UINT count, win::LPARAM) {
    if (msg != TRG_AVAIL) return;
    std::string buf(count, '\0');
    const std::int32_t n = d->GetBlock(buf.data(), static_cast<std::int32_t>(count));
    std::lock_guard<std::mutex> lock(m);
    if (n > 0) got.append(buf.data(), static_cast<std::size_t>(n));
    cv.notify_all();
  }
  bool WaitFor(std::size_t size) {
    std::unique_lock<std::mutex> lock(m);
    // Gives up after 15 s and returns false if fewer bytes arrived.
    return cv.wait_for(lock, std::chrono::seconds(15), [&] { return got.size() >= size; });
  }
  TTriggerEventHandler Handler() { return TTriggerEventHandler::Of<&Collector::OnTrigger>(this); }
};

TEST(TraceReceive, AtFullSpeedTheDumpsHoldTheNewestBytesInOrder) {
  constexpr std::uint32_t kTraceSize = 10000;
  const std::string data = Payload(512 * 1024);
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  Collector collector;
  collector.d = port.d.get();
  ASSERT_EQ(port.d->InitTrace(kTraceSize), ecOK);
  ASSERT_EQ(port.d->InitLog(10000), ecOK);
  // An avail length of 1 raises a notice for any arrival, so the collector drains the input as it
  // comes.
  port.d->SetAvailLength(1);
  port.d->RegisterEventHandler(collector.Handler());

  // Writing on its own thread lets this thread wait on the collector while the pty is filled.
  std::thread far([&] { port.pty.write(data); });
  const bool all = collector.WaitFor(data.size());
  far.join();
  // Deregistered before the collector goes out of scope.
  port.d->DeregisterEventHandler(collector.Handler());
  ASSERT_TRUE(all) << collector.got.size() << " of " << data.size();
  EXPECT_TRUE(collector.got == data) << "bytes lost or out of order";

  TempFile trace("receive.trc");
  ASSERT_EQ(port.d->DumpTrace(trace.c_str(), false, true), ecOK);
  const std::string text = trace.text();
  ASSERT_EQ(text.rfind("Receive: \r\n", 0), 0u);
  // A 10000-entry ring dumped all in hex gives back the last 10000 bytes sent.
  EXPECT_TRUE(HexBytes(text) == data.substr(data.size() - kTraceSize)) << "the trace holds the last bytes";

  // The newest log entry is the last read from the device, with the bytes it read.
  TempFile log("receive.log");
  ASSERT_EQ(port.d->DumpLog(log.c_str(), false, true), ecOK);
  const std::string logText = log.text();
  const std::size_t last = logText.rfind("Dispatch  ReadCom       ");
  ASSERT_NE(last, std::string::npos);
  // The match is 24 characters long, so the 8 hex digits of the read's byte count start there. The
  // bytes follow at 34, after two spaces.
  const std::size_t count = std::stoul(logText.substr(last + 24, 8), nullptr, 16);
  const std::string lastRead = HexBytes(logText.substr(last + 34));
  // The bytes are parsed to the end of the file, so matching the count shows this read is the last
  // entry.
  EXPECT_EQ(lastRead.size(), count);
  EXPECT_TRUE(lastRead == data.substr(data.size() - count)) << "the log holds the last read";
}

}  // namespace
