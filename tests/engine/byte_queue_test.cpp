// The byte queue: growth, order across growth and partial commits, dropping and clearing.
#include "engine/queue/byte_queue.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace {

// Copies every queued byte from the head into a string; PeekHead must hand back Count() contiguous
// bytes for this to work.
std::string Head(const TaaByteQueue& q) {
  return std::string(reinterpret_cast<const char*>(q.PeekHead(q.Count())), q.Count());
}

// Traced from the cases: capacity starts at 64 and doubles until queued plus reserved bytes fit,
// so 60 + 5 = 65 needs 128, 1000 needs 1024, and 64 + 0 stays at 64.
TEST(ByteQueue, GrowsByDoublingInWholeGranules) {
  struct Case {
    std::size_t queued, reserve, capacity;
  };
  for (Case c : {Case{0, 64, 64}, Case{0, 65, 128}, Case{0, 1000, 1024}, Case{60, 5, 128}, Case{64, 0, 64}}) {
    TaaByteQueue q;
    EXPECT_EQ(q.Capacity(), 64u);
    q.ReserveTail(c.queued);
    q.CommitTail(c.queued);
    q.ReserveTail(c.reserve);
    EXPECT_EQ(q.Capacity(), c.capacity) << c.queued << " queued + " << c.reserve;
    EXPECT_EQ(q.Count(), c.queued);
  }
}

TEST(ByteQueue, KeepsOrderAcrossGrowthAndPartialCommits) {
  TaaByteQueue q;
  std::vector<std::uint8_t> sent(5000);
  std::iota(sent.begin(), sent.end(), 0);  // wraps every 256: every byte value
  std::size_t pos = 0;
  // Only 40 of the 100 reserved bytes are committed; the next append must write over the 60
  // uncommitted ones, or a gap would break the order check.
  std::uint8_t* tail = q.ReserveTail(100);
  std::copy(sent.begin(), sent.begin() + 40, tail);
  q.CommitTail(40);  // the other 60 reserved bytes are not queued
  pos = 40;
  while (pos < sent.size()) {
    // 4960 bytes follow the first 40: six chunks of 777 and a last one of 298. The 5000 bytes end
    // up in 8192, the first doubling of 64 that holds them.
    std::size_t n = std::min<std::size_t>(777, sent.size() - pos);
    q.AppendBytes(sent.data() + pos, n);
    pos += n;
  }
  ASSERT_EQ(q.Count(), sent.size());
  EXPECT_EQ(q.Capacity(), 8192u);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), q.PeekHead(sent.size())));
}

TEST(ByteQueue, DropHeadMovesTheRestToTheHeadAndClearKeepsCapacity) {
  TaaByteQueue q;
  q.AppendBytes("0123456789", 10);
  q.DropHead(4);
  EXPECT_EQ(Head(q), "456789");
  q.DropHead(0);
  EXPECT_EQ(Head(q), "456789");
  // Grows the capacity past 64, so the check after ClearQueue shows that clearing keeps the larger
  // buffer.
  q.ReserveTail(200);
  std::size_t capacity = q.Capacity();
  q.ClearQueue();
  EXPECT_EQ(q.Count(), 0u);
  EXPECT_EQ(q.Capacity(), capacity);
  q.AppendBytes("ab", 2);
  EXPECT_EQ(Head(q), "ab");
}

TEST(ByteQueue, AskingForMoreThanQueuedFailsWithItsTextAndChangesNothing) {
  TaaByteQueue q;
  q.AppendBytes("0123456789", 10);
  q.DropHead(4);
  // The counts in the text are the 6 bytes left after dropping 4 and the 7 asked for.
  const std::string text = "Not enough data in queue (6 bytes) to satisfy read request (7 bytes)";
  try {
    q.PeekHead(7);
    ADD_FAILURE() << "PeekHead(7) did not raise";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, text);
  }
  try {
    q.DropHead(7);
    ADD_FAILURE() << "DropHead(7) did not raise";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, text);
  }
  EXPECT_EQ(Head(q), "456789");
}

TEST(ByteQueue, AnImpossibleReservationFailsAsAllocationAndKeepsTheBytes) {
  TaaByteQueue q;
  q.AppendBytes("xyz", 3);
  // The largest size_t cannot be reserved; the failure must leave both the three bytes and the
  // capacity of 64 as they were.
  EXPECT_THROW(q.ReserveTail(static_cast<std::size_t>(-1)), std::bad_alloc);
  EXPECT_EQ(Head(q), "xyz");
  EXPECT_EQ(q.Capacity(), 64u);
}

}  // namespace
