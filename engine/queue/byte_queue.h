// A growable first-in first-out store of bytes. The queued bytes always lie at the start of one
// block of storage, so a consumer can hand the whole queue on in one piece.
// Not thread-safe: the owner serialises every use (and every use of an address handed out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/vcl/core/component.h"

class TaaByteQueue : public vcl::TObject {
 public:
  TaaByteQueue();
  ~TaaByteQueue() override;
  TaaByteQueue(const TaaByteQueue&) = delete;
  TaaByteQueue& operator=(const TaaByteQueue&) = delete;

  std::size_t Count() const { return count_; }
  std::size_t Capacity() const { return capacity_; }

  // Makes room for n more bytes and returns where the caller may write them; the count is unchanged
  // until CommitTail. The address stays valid until the next operation that grows the queue.
  std::uint8_t* ReserveTail(std::size_t n);
  void CommitTail(std::size_t n);
  void AppendBytes(const void* source, std::size_t n);

  // The head, when at least n bytes are queued; raises rtl::Exception otherwise.
  const std::uint8_t* PeekHead(std::size_t n) const;
  // Removes the first n bytes; raises rtl::Exception (queue unchanged) when fewer are queued.
  void DropHead(std::size_t n);
  void ClearQueue() { count_ = 0; }

 private:
  void MakeRoom(std::size_t n);
  void Grow(std::size_t wanted);
  void CheckAvailable(std::size_t n) const;

  std::unique_ptr<std::uint8_t[]> storage_;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
};
