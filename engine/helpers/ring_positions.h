// The positions of a byte ring: its count, free space and wrap, and the copies in and out that split
// in two pieces at the ring's end. The bytes themselves and the lock stay with the ring's owner.
#pragma once

#include <cstdint>
#include <cstring>

// Bytes waiting in a ring of `size` bytes: equal positions mean `size` when full, else 0.
inline std::uint32_t RingCountOf(std::uint32_t size, std::uint32_t writePos, std::uint32_t readPos,
                                 bool full) {
  if (writePos == readPos) return full ? size : 0;
  return writePos > readPos ? writePos - readPos : writePos + size - readPos;
}

// A write position (head), a read position (tail) and the flag that tells a full ring from an
// empty one when the two are equal. Every count below is at most the ring's size; a position
// moved by such a count wraps once at the size.
class TRingPositions {
 public:
  explicit TRingPositions(std::uint32_t size = 0) : size_(size) {}

  // Empty, both positions at the start; Reset also gives the ring its size.
  void Clear() {
    head_ = tail_ = 0;
    full_ = false;
  }
  void Reset(std::uint32_t size) {
    size_ = size;
    Clear();
  }

  std::uint32_t Size() const { return size_; }
  std::uint32_t Head() const { return head_; }
  std::uint32_t Tail() const { return tail_; }
  bool Full() const { return full_; }
  std::uint32_t Count() const { return RingCountOf(size_, head_, tail_, full_); }
  std::uint32_t Free() const { return size_ - Count(); }

  // `pos` moved on by `n` (pos < size, n <= size), back at 0 from the ring's end on.
  std::uint32_t Advance(std::uint32_t pos, std::uint32_t n) const {
    pos += n;
    return pos >= size_ ? pos - size_ : pos;
  }
  // The room behind the write position that one piece can fill: up to the read position when it
  // lies ahead, else up to the ring's end.
  std::uint32_t FirstFreePiece() const {
    if (full_) return 0;
    return tail_ > head_ ? tail_ - head_ : size_ - head_;
  }

  // `n` bytes were written behind the write position; the ring is full when it meets the read
  // position.
  void Produced(std::uint32_t n) {
    if (n == 0) return;
    head_ = Advance(head_, n);
    full_ = head_ == tail_;
  }
  // `n` bytes were taken from the read position. Returns whether the ring was full before.
  bool Consumed(std::uint32_t n) {
    if (n == 0) return false;
    bool wasFull = full_;
    tail_ = Advance(tail_, n);
    full_ = false;
    return wasFull;
  }

 private:
  std::uint32_t size_;
  std::uint32_t head_ = 0;
  std::uint32_t tail_ = 0;
  bool full_ = false;
};

// Copies `count` bytes (at most `size`) out of `ring` from `start` on, wrapping at `size`; returns
// the position behind the last byte copied.
inline std::uint32_t RingCopyOut(const std::uint8_t* ring, std::uint32_t size, std::uint32_t start,
                                 void* dest, std::uint32_t count) {
  auto* out = static_cast<std::uint8_t*>(dest);
  std::uint32_t first = count < size - start ? count : size - start;
  std::memcpy(out, ring + start, first);
  if (first == count) return start + first == size ? 0 : start + first;
  std::memcpy(out + first, ring, count - first);
  return count - first;
}

// Copies `count` bytes (at most `size`) into `ring` from `start` on, wrapping at `size`; returns
// the position behind the last byte copied.
inline std::uint32_t RingCopyIn(std::uint8_t* ring, std::uint32_t size, std::uint32_t start, const void* src,
                                std::uint32_t count) {
  const auto* in = static_cast<const std::uint8_t*>(src);
  std::uint32_t first = count < size - start ? count : size - start;
  std::memcpy(ring + start, in, first);
  if (first == count) return start + first == size ? 0 : start + first;
  std::memcpy(ring, in + first, count - first);
  return count - first;
}
