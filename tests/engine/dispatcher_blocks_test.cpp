// Block reads of the receive ring: across its wrap, inside and outside notices, and their failures.
#include "tests/engine/dispatcher_fixture.h"

using namespace disptest;

namespace {

// Byte i is (i * 7 + seed) & 0xFF, so seed 3 gives 3, 10, 17 for the first three bytes. The
// sequence repeats every 256 bytes, and different seeds give different sequences.
std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
  return s;
}

// Sends `n` bytes and waits until the ring holds `expectWaiting`.
void Arrive(OpenPort& port, const std::string& bytes, std::uint32_t expectWaiting) {
  port.pty.write(bytes);
  // The count must equal `expectWaiting` exactly, so callers pass the ring's total, not just the
  // length of `bytes`. On timeout the message shows the count that was reached.
  ASSERT_TRUE(PumpUntil([&] { return port.d->InBuffUsed() == expectWaiting; })) << port.d->InBuffUsed();
}

// Moves the ring's positions to `pos` by receiving and consuming that many bytes.
void MoveRingTo(OpenPort& port, std::uint32_t pos) {
  // Afterwards the ring is empty and both positions sit at `pos`. Seed 1 keeps these bytes
  // distinct from the blocks the tests send afterwards.
  Arrive(port, Pattern(pos, 1), pos);
  std::string sink(pos, '\0');
  ASSERT_EQ(port.d->GetBlock(sink.data(), static_cast<std::int32_t>(pos)), static_cast<std::int32_t>(pos));
}

}  // namespace

TEST(DispatcherBlocks, ABlockAcrossTheRingsEndComesInOrderAndTheEndPositionIsItsTail) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  // From 8000, a 500-byte block has 8192 - 8000 = 192 bytes before the ring's end and 308 after
  // its start.
  MoveRingTo(port, 8000);
  const std::string sent = Pattern(500, 3);
  Arrive(port, sent, 500);

  std::string peeked(500, '\0');
  std::uint32_t end = 0;
  EXPECT_EQ(port.d->PeekBlock(peeked.data(), 0, 500, end), 500);
  // 8000 + 500 - 8192 = 308, the position just past the block's last byte.
  EXPECT_EQ(end, 500u - 192u) << "bytes taken from the ring's start";
  EXPECT_EQ(peeked, sent);
  EXPECT_EQ(port.d->InBuffUsed(), 500u) << "peeking consumes nothing";
  // 100 + 401 is 501, one more than the 500 waiting, so the peek fails instead of returning part
  // of the block.
  EXPECT_EQ(port.d->PeekBlock(peeked.data(), 100, 401, end), ecBufferIsEmpty);

  std::string got(300, '\0');
  EXPECT_EQ(port.d->GetBlock(got.data(), 300), 300);
  EXPECT_EQ(got, sent.substr(0, 300));
  // `got` is still 300 bytes long, so only its first 200 are compared with the rest of `sent`.
  EXPECT_EQ(port.d->GetBlock(got.data(), 200), 200) << "a second call returns the bytes that follow";
  EXPECT_EQ(got.substr(0, 200), sent.substr(300));
}

TEST(DispatcherBlocks, ABlockEndingAtTheRingsLastByteEndsAtZero) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  MoveRingTo(port, 8000);
  // 8000 + 192 = 8192, exactly the ring's size. The block ends on the last byte and the end
  // position wraps to 0.
  Arrive(port, Pattern(192, 5), 192);
  std::string buf(192, '\0');
  // 99 is not a valid result, so a call that left `end` unwritten would fail the check.
  std::uint32_t end = 99;
  EXPECT_EQ(port.d->PeekBlock(buf.data(), 0, 192, end), 192);
  EXPECT_EQ(end, 0u);
}

TEST(DispatcherBlocks, AFullRingIsReadWholeOutsideANotice) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  const std::string sent = Pattern(DispatchBufferSize, 9);
  Arrive(port, sent, DispatchBufferSize);
  std::string got(DispatchBufferSize, '\0');
  EXPECT_EQ(port.d->GetBlock(got.data(), DispatchBufferSize), static_cast<std::int32_t>(DispatchBufferSize));
  EXPECT_EQ(got, sent);
  EXPECT_EQ(port.d->InBuffUsed(), 0u);
  EXPECT_FALSE(port.d->CharReady());
}

// With 3 bytes waiting, a request for 4 and a negative request both fail. A request for 0 returns
// 0. None of them moves the read position, so all 3 bytes can still be taken.
TEST(DispatcherBlocks, FailuresChangeNothing) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  Arrive(port, "abc", 3);
  char buf[8];
  EXPECT_EQ(port.d->GetBlock(buf, 4), ecBufferIsEmpty);
  EXPECT_EQ(port.d->GetBlock(buf, -1), ecBufferIsEmpty);
  EXPECT_EQ(port.d->GetBlock(buf, 0), 0);
  EXPECT_EQ(port.d->InBuffUsed(), 3u);
  EXPECT_EQ(port.d->GetBlock(buf, 3), 3);
}

TEST(DispatcherBlocks, InsideANoticeEveryHandlerReadsTheSameBytesAndReadsAreConsecutive) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  // With 6 as the avail length, "uvwxyz" is announced once, as a single notice carrying all six
  // bytes.
  port.d->SetAvailLength(6);
  struct Result {
    std::string first, second;
    std::int32_t tooMany = 0, negative = 0, afterFailures = 0;
  } a, b;
  auto reader = [&](Result& r) {
    return [&](win::UINT msg, win::UINT count, win::LPARAM) {
      if (msg != TRG_AVAIL) return;
      char buf[16] = {};
      port.d->GetBlock(buf, 2);
      r.first.assign(buf, 2);
      r.negative = port.d->GetBlock(buf, -2);  // must not wrap into a huge copy
      // `count` is 6, so this asks for 5 while only 4 remain after this handler's first read. The
      // read fails and does not move the handler's position.
      r.tooMany = port.d->GetBlock(buf, static_cast<std::int32_t>(count) - 1);
      r.afterFailures = port.d->GetBlock(buf, 4);
      r.second.assign(buf, 4);
    };
  };
  // A read count of 0 stops the recorders from reading, so only `reader` takes bytes during the
  // notice.
  Recorder ra(port.d.get(), "a", 0), rb(port.d.get(), "b", 0);
  ra.also = reader(a);
  rb.also = reader(b);
  port.d->RegisterEventHandler(ra.Handler());
  port.d->RegisterEventHandler(rb.Handler());
  port.pty.write("uvwxyz");
  ASSERT_TRUE(PumpUntil([&] { return rb.Count(TRG_AVAIL) == 1; }));
  // Lets the notice finish, so the ring's count is checked after the consumption that follows the
  // last handler.
  PumpFor(60ms);
  // Both handlers expect the same results, because reads inside a notice start from the notice's
  // first byte for each handler.
  for (const Result* r : {&a, &b}) {
    EXPECT_EQ(r->first, "uv");
    EXPECT_EQ(r->negative, ecBufferIsEmpty);
    EXPECT_EQ(r->tooMany, ecBufferIsEmpty);
    EXPECT_EQ(r->afterFailures, 4);
    EXPECT_EQ(r->second, "wxyz");
  }
  EXPECT_EQ(port.d->InBuffUsed(), 0u) << "consumed once by six";
}

// A block read during a timer notice takes the bytes from the ring at once, instead of waiting for
// a notice's end.
TEST(DispatcherBlocks, AReadDuringATimerNoticeConsumes) {
  OpenPort port;
  ASSERT_EQ(port.result, ecOK);
  Arrive(port, "hello", 5);
  std::string got;
  Recorder timer(port.d.get(), "timer", 0);
  timer.also = [&](win::UINT msg, win::UINT, win::LPARAM) {
    char buf[5];
    if (msg == TRG_TIMER && port.d->GetBlock(buf, 5) == 5) got.assign(buf, 5);
  };
  port.d->RegisterEventHandler(timer.Handler());
  std::int32_t h = port.d->AddTimerTrigger();
  port.d->SetTimerTrigger(h, 0, true);
  ASSERT_TRUE(PumpUntil([&] { return timer.Count(TRG_TIMER) == 1; }));
  EXPECT_EQ(got, "hello");
  EXPECT_EQ(port.d->InBuffUsed(), 0u);
}
