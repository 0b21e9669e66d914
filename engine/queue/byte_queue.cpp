// TaaByteQueue: a growable first-in first-out store of bytes.
#include "engine/queue/byte_queue.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/rtl/exceptions.h"

namespace {
constexpr std::size_t kGranule = 64;

// This rounds up to a multiple of 64: 1 gives 64, 64 gives 64, 65 gives 128, and 0 gives 0.
std::size_t RoundUpToGranule(std::size_t n) { return (n + kGranule - 1) / kGranule * kGranule; }
}  // namespace

TaaByteQueue::TaaByteQueue() : storage_(new std::uint8_t[kGranule]), capacity_(kGranule) {}

TaaByteQueue::~TaaByteQueue() = default;

std::uint8_t* TaaByteQueue::ReserveTail(std::size_t n) {
  MakeRoom(n);
  return storage_.get() + count_;
}

void TaaByteQueue::CommitTail(std::size_t n) { count_ += n; }

void TaaByteQueue::AppendBytes(const void* source, std::size_t n) {
  if (n == 0) return;
  std::memcpy(ReserveTail(n), source, n);
  // AppendBytes commits its own bytes, which a caller of ReserveTail must do through CommitTail.
  count_ += n;
}

const std::uint8_t* TaaByteQueue::PeekHead(std::size_t n) const {
  CheckAvailable(n);
  return storage_.get();
}

void TaaByteQueue::DropHead(std::size_t n) {
  CheckAvailable(n);
  // The remaining bytes slide down to offset 0 so that the queue still starts its block, at a cost
  // of copying count_ - n bytes.
  std::memmove(storage_.get(), storage_.get() + n, count_ - n);
  count_ -= n;
}

void TaaByteQueue::MakeRoom(std::size_t n) {
  constexpr std::size_t kLimit = std::numeric_limits<std::size_t>::max() / 4;
  // Writing the test as n > kLimit - count_ keeps count_ + n from overflowing. Sizes above a
  // quarter of the maximum raise std::bad_alloc, so the doubling cannot wrap.
  if (n > kLimit - count_) throw std::bad_alloc();
  // Capacity doubles until it fits. With capacity 64, count 50 and n 100, the wanted size goes
  // 128, then 256.
  std::size_t wanted = capacity_;
  while (wanted < count_ + n) wanted *= 2;
  if (wanted != capacity_) Grow(wanted);
}

void TaaByteQueue::Grow(std::size_t wanted) {
  std::size_t capacity = RoundUpToGranule(wanted < count_ ? count_ : wanted);
  // Allocate first: when memory runs out the queue keeps its old storage.
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[capacity]);
  // Only the count_ queued bytes are copied; bytes reserved but not committed are lost.
  std::memcpy(block.get(), storage_.get(), count_);
  storage_ = std::move(block);
  capacity_ = capacity;
}

void TaaByteQueue::CheckAvailable(std::size_t n) const {
  if (n <= count_) return;
  throw rtl::Exception("Not enough data in queue (" + std::to_string(count_) +
                       " bytes) to satisfy read request (" + std::to_string(n) + " bytes)");
}
