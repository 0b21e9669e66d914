// The terminal's bounded receive queue between a real dispatcher on a pty and a slow consumer: a
// flood far larger than the bound arrives whole and in order while the queue stays within its
// bound, and releasing it frees a handler that waits for room, so deregistration never hangs.
#include "termctl/receive_queue.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/dispatcher_fixture.h"

using namespace std::chrono_literals;

namespace {

// What the control does on the dispatcher thread: each notice's bytes into the queue.
struct QueueHandler {
  TApdBaseDispatcher* d;
  TAdReceiveQueue& queue;
  void OnTrigger(win::UINT msg, win::UINT wParam, win::LPARAM) {
    if (msg != TRG_AVAIL) return;
    queue.Put(wParam, [this](std::uint8_t* dest, std::int32_t n) { return d->GetBlock(dest, n); });
  }
  TTriggerEventHandler Handler() { return TTriggerEventHandler::Of<&QueueHandler::OnTrigger>(this); }
};

// Byte i of the flood: a sequence that shows any loss, doubling or reordering.
std::uint8_t FloodByte(std::size_t i) { return std::uint8_t((i * 7 + i / 251) & 0xFF); }

// The far end writes `total` bytes as fast as the pty takes them.
std::thread Flood(int fd, std::size_t total, std::atomic<bool>& stop) {
  return std::thread([fd, total, &stop] {
    std::vector<std::uint8_t> chunk(16384);
    std::size_t sent = 0;
    while (sent < total && !stop) {
      const std::size_t n = std::min(chunk.size(), total - sent);
      for (std::size_t k = 0; k < n; ++k) chunk[k] = FloodByte(sent + k);
      const ssize_t done = ::write(fd, chunk.data(), n);
      if (done > 0) {
        sent += std::size_t(done);
      } else {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 20);
      }
    }
  });
}

class ReceiveQueue : public ::testing::Test {
 protected:
  static constexpr std::size_t kBound = 64 * 1024;
  void SetUp() override {
    ASSERT_EQ(port.result, 0);
    port.d->RegisterEventHandler(handler.Handler());
    port.d->SetAvailLength(1);
  }
  void TearDown() override {
    queue.Release();
    port.d->DeregisterEventHandler(handler.Handler());
  }
  disptest::OpenPort port;
  TAdReceiveQueue queue{kBound};
  QueueHandler handler{port.d.get(), queue};
};

TEST_F(ReceiveQueue, AFloodLargerThanTheBoundArrivesWholeAndInOrder) {
  constexpr std::size_t kTotal = 3 * 1024 * 1024;
  std::atomic<bool> stop{false};
  std::thread far = Flood(port.pty.masterFd(), kTotal, stop);
  // Nothing is taken until the queue has reached its bound and the handler waits for room (the
  // far end is held back), however slowly this machine moves the bytes; then full speed.
  const auto slowUntil = std::chrono::steady_clock::now() + 30s;
  while (queue.Waits() == 0 && std::chrono::steady_clock::now() < slowUntil) std::this_thread::sleep_for(5ms);
  std::vector<std::uint8_t> slice;
  std::size_t got = 0, wrong = 0;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (got < kTotal && std::chrono::steady_clock::now() < deadline) {
    bool more = false;
    const std::size_t n = queue.Take(slice, 16 * 1024, more);
    for (std::size_t k = 0; k < n; ++k) wrong += slice[k] != FloodByte(got + k);
    got += n;
    if (n == 0) std::this_thread::sleep_for(1ms);
  }
  stop = true;
  far.join();
  EXPECT_EQ(got, kTotal);
  EXPECT_EQ(wrong, 0u);
  EXPECT_GT(queue.Waits(), 0u);  // the handler did wait for room
  EXPECT_LE(queue.Peak(), kBound + DispatchBufferSize);
  EXPECT_GE(queue.Peak(), kBound);
}

TEST_F(ReceiveQueue, ReleaseFreesAWaitingHandlerSoItsDeregistrationReturns) {
  std::atomic<bool> stop{false};
  std::thread far = Flood(port.pty.masterFd(), 1024 * 1024, stop);
  // Nobody drains: the handler ends up waiting for room on the dispatcher thread.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return queue.Waits() > 0; }, 10s));
  testsupport::PumpFor(20ms);
  const auto t0 = std::chrono::steady_clock::now();
  queue.Release();
  port.d->DeregisterEventHandler(handler.Handler());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  // Released, the queue takes what fits and never waits again; nothing above the bound.
  EXPECT_LE(queue.Count(), kBound + DispatchBufferSize);
  stop = true;
  far.join();
  // After a Resume the next attach may wait again; one drain is under way at a time.
  queue.Resume();
  std::vector<std::uint8_t> slice;
  bool more = true;
  while (more) queue.Take(slice, 1 << 20, more);
  EXPECT_FALSE(queue.RequestDrain());  // nothing waits
  EXPECT_EQ(queue.Append("xy", 2), 2u);
  EXPECT_TRUE(queue.RequestDrain());
  EXPECT_FALSE(queue.RequestDrain());  // one drain under way at a time
  queue.Take(slice, 1, more);
  EXPECT_TRUE(more);
  EXPECT_FALSE(queue.RequestDrain());  // still under way: the pass that left a byte posts the next
  queue.Take(slice, 1, more);
  EXPECT_FALSE(more);
  queue.Append("z", 1);
  EXPECT_TRUE(queue.RequestDrain());
}

}  // namespace

// A block read that fails (more asked than waits) commits nothing; one that succeeds commits what
// it read, at one less than, exactly and one more than what waits.
TEST(ReceiveQueueReads, OnlyTheBytesABlockReadDeliveredAreQueued) {
  disptest::OpenPort port;
  ASSERT_EQ(port.result, 0);
  TAdReceiveQueue queue;
  const auto read = [&](std::uint8_t* dest, std::int32_t n) { return port.d->GetBlock(dest, n); };
  port.pty.write("abc");
  ASSERT_TRUE(disptest::PumpUntil([&] { return port.d->InBuffUsed() == 3; }));
  EXPECT_EQ(queue.Put(4, read), 0u);
  EXPECT_EQ(queue.Put(2, read), 2u);
  EXPECT_EQ(queue.Put(2, read), 2u);  // one waits: the read fails whole and the byte stays
  EXPECT_EQ(port.d->InBuffUsed(), 1u);
  EXPECT_EQ(queue.Put(1, read), 3u);
  std::vector<std::uint8_t> out;
  bool more = true;
  EXPECT_EQ(queue.Take(out, 100, more), 3u);
  EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
  EXPECT_FALSE(more);
}
