// The ring positions both dispatcher rings use: count, free space, wrap and the two-piece copies.
#include "engine/helpers/ring_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A ring of `size` bytes after writing `produced` and then taking `consumed`, seen from outside.
struct PositionCase {
  const char* name;
  std::uint32_t size;
  std::vector<std::uint32_t> produced;  // applied in turn with consumed: produced[i], consumed[i]
  std::vector<std::uint32_t> consumed;
  std::uint32_t count, head, tail;
  bool full;
  // Free bytes reachable from Head before the storage ends or Tail is met: with head 3 and tail 0
  // in a ring of 8 that is 5.
  std::uint32_t firstFreePiece;
};

TEST(RingPositions, CountFreeAndWrap) {
  // Tracing "write wraps at the end": 6 in and 5 out leave head 6 and tail 5; 4 more carry head to
  // (6 + 4) mod 8 = 2 with 5 bytes held, so the free piece is bytes 2 to 4, length 3.
  const PositionCase cases[] = {
      {"empty", 8, {}, {}, 0, 0, 0, false, 8},
      {"partly filled", 8, {3}, {0}, 3, 3, 0, false, 5},
      {"full from the start", 8, {8}, {0}, 8, 0, 0, true, 0},
      {"filled to the end, read in part", 8, {8}, {2}, 6, 0, 2, false, 2},
      {"write wraps at the end", 8, {6, 4}, {5, 0}, 5, 2, 5, false, 3},
      {"full after a wrap", 8, {6, 7}, {5, 0}, 8, 5, 5, true, 0},
      {"emptied after a wrap", 8, {6, 4}, {5, 5}, 0, 2, 2, false, 6},
      {"read reaches the end", 8, {8}, {8}, 0, 0, 0, false, 8},
      {"size 1, empty", 1, {}, {}, 0, 0, 0, false, 1},
      {"size 1, full", 1, {1}, {0}, 1, 0, 0, true, 0},
      {"size 1, filled and read twice", 1, {1, 1}, {1, 1}, 0, 0, 0, false, 1},
      {"nothing moved leaves it empty", 8, {0}, {0}, 0, 0, 0, false, 8},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRingPositions ring(c.size);
    for (std::size_t i = 0; i < c.produced.size(); ++i) {
      ring.Produced(c.produced[i]);
      ring.Consumed(c.consumed[i]);
    }
    EXPECT_EQ(ring.Count(), c.count);
    EXPECT_EQ(ring.Free(), c.size - c.count);
    EXPECT_EQ(ring.Head(), c.head);
    EXPECT_EQ(ring.Tail(), c.tail);
    // Head equals Tail both when empty and when full, so Full has to rest on the count, not the
    // positions.
    EXPECT_EQ(ring.Full(), c.full);
    EXPECT_EQ(ring.FirstFreePiece(), c.firstFreePiece);
  }
}

TEST(RingPositions, ConsumedTellsWhetherTheRingWasFull) {
  TRingPositions ring(4);
  ring.Produced(4);
  // Consumed answers true only on the take that turns a full ring into one with room.
  EXPECT_FALSE(ring.Consumed(0));  // nothing taken: still full
  EXPECT_TRUE(ring.Full());
  EXPECT_TRUE(ring.Consumed(1));
  EXPECT_FALSE(ring.Consumed(1));
  EXPECT_EQ(ring.Count(), 2u);

  // Reset takes a new size and empties the ring.
  ring.Reset(16);
  EXPECT_EQ(ring.Size(), 16u);
  EXPECT_EQ(ring.Count(), 0u);
  // Advance wraps modulo the size: 15 + 1 gives 0, and 15 + 16 goes round once back to 15.
  EXPECT_EQ(ring.Advance(15, 1), 0u);
  EXPECT_EQ(ring.Advance(15, 16), 15u);
  EXPECT_EQ(ring.Advance(0, 0), 0u);
}

TEST(RingPositions, CopiesSplitAtTheEnd) {
  struct CopyCase {
    std::uint32_t start, count, end;
  };
  // Each end is (start + count) mod 8: 6 + 5 = 11 gives 3, written as bytes 6 and 7, then 0 to 2.
  const CopyCase cases[] = {
      {0, 0, 0}, {0, 3, 3}, {5, 3, 0},  // ends exactly at the ring's end
      {6, 5, 3},                        // two pieces
      {7, 1, 0}, {7, 8, 7},             // a single byte; the whole ring from its last byte
  };
  const std::uint32_t size = 8;
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
    std::string source = std::string("abcdefgh").substr(0, c.count);
    // The '.' filler stands for bytes the copy must not need; only the written positions are
    // compared.
    std::vector<std::uint8_t> ring(size, '.');
    EXPECT_EQ(RingCopyIn(ring.data(), size, c.start, source.data(), c.count), c.end);
    for (std::uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(ring[(c.start + i) % size], source[i]) << i;
    std::string back(c.count, '\0');
    // Copying out from the same start must return the same bytes and the same end position.
    EXPECT_EQ(RingCopyOut(ring.data(), size, c.start, back.data(), c.count), c.end);
    EXPECT_EQ(back, source);
  }

  // In a one-byte ring both copies wrap straight back to 0.
  std::uint8_t one = 'x', got = 0;
  EXPECT_EQ(RingCopyIn(&one, 1, 0, "y", 1), 0u);
  EXPECT_EQ(RingCopyOut(&one, 1, 0, &got, 1), 0u);
  EXPECT_EQ(got, 'y');
}

}  // namespace
