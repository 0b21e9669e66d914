// The receive ring: filling it from the device, and the reads of its users.
//
// While a TRG_AVAIL or TRG_DATA notice is dispatched, every read sees the bytes from the read
// position on as the running handler sees them: the handler read count says how far that handler
// got, and the ring is consumed when the notice has been delivered (DispatchTrigger).
#include <cstring>

#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/dispatcher_log_codes.h"
#include "engine/errors/error_codes.h"

namespace {

constexpr char kTraceReceive = 'R';

}  // namespace

// Bytes waiting for the reader: a flush during a data notice empties the ring for its handlers.
std::uint32_t TApdBaseDispatcher::WaitingCount() const { return inFlushed_ ? 0 : in_.Count(); }

// Each piece asks for all the room up to the ring's end (or up to the read position), and the
// device returns what it holds: no count is asked for first. The line errors are refreshed by the
// cycle that calls this, once, rather than before every read.
bool TApdBaseDispatcher::ReadInput() {
  bool roomFilled = false;
  return ReadInput(roomFilled);
}

bool TApdBaseDispatcher::ReadInput(bool& roomFilled) {
  roomFilled = false;
  win::CriticalSectionLock in(inLock_);
  if (in_.Full()) return true;
  if (!inBuff_) return false;

  auto readPiece = [&](std::uint32_t count) -> std::uint32_t {
    std::int32_t got = ReadCom(inBuff_.get() + in_.Head(), count);
    if (got <= 0) return 0;
    if (loggingOn_.load())
      AddLogEntry(logcode::ltDispatch, logcode::lsReadCom, static_cast<std::uint32_t>(got),
                  inBuff_.get() + in_.Head(), static_cast<std::uint32_t>(got));
    return static_cast<std::uint32_t>(got);
  };

  const std::uint32_t freeSpace = in_.Free();
  const std::uint32_t firstPiece = in_.FirstFreePiece();
  std::uint32_t got = readPiece(firstPiece);
  if (got == 0) return false;
  in_.Produced(got);
  rxArrived_ = true;
  roomFilled = got == firstPiece;
  // The first piece reached the ring's end: the rest of the room is at its start.
  if (got == firstPiece && freeSpace > firstPiece) {
    std::uint32_t second = readPiece(freeSpace - firstPiece);
    in_.Produced(second);
    roomFilled = second == freeSpace - firstPiece;
  }
  return true;
}

// A full ring that gets room again has bytes waiting in the device, which the dispatcher reads at
// once rather than at its next cycle.
void TApdBaseDispatcher::Consume(std::uint32_t n) {
  if (!in_.Consumed(n)) return;
  inputLeft_ = true;
  if (!OnDispatcherThread()) WakeDispatcher();
}

bool TApdBaseDispatcher::CharReady() {
  win::CriticalSectionLock in(inLock_);
  if (dataDispatch_.load()) {
    if (inFlushed_) return false;
    if (in_.Advance(in_.Tail(), handlerReadCount_) != in_.Head()) return true;
    return in_.Full() && handlerReadCount_ < DispatchBufferSize;
  }
  return in_.Count() != 0;
}

std::int32_t TApdBaseDispatcher::PeekChar(std::uint8_t& c, std::uint32_t n) {
  win::CriticalSectionLock in(inLock_);
  if (n > WaitingCount() || !inBuff_) return ecBufferIsEmpty;
  c = inBuff_[(in_.Tail() + n - 1) % DispatchBufferSize];
  return ecOK;
}

std::int32_t TApdBaseDispatcher::GetChar(std::uint8_t& c) {
  win::CriticalSectionLock in(inLock_);
  std::int32_t r;
  if (dataDispatch_.load()) {
    ++handlerReadCount_;
    r = PeekChar(c, handlerReadCount_);
    if (r < 0) --handlerReadCount_;
  } else {
    r = PeekChar(c, 1);
    if (r == ecOK) Consume(1);
  }
  if (r == ecOK && tracingOn_.load()) AddTraceEntry(kTraceReceive, c);
  return r;
}

std::int32_t TApdBaseDispatcher::PeekBlock(void* dest, std::uint32_t offset, std::uint32_t count,
                                           std::uint32_t& endPos) {
  win::CriticalSectionLock in(inLock_);
  std::uint32_t waiting = WaitingCount();
  const std::uint32_t start = in_.Advance(in_.Tail(), offset);
  endPos = start;
  // 64-bit sum: offset + count can never wrap past the waiting count.
  if (static_cast<std::uint64_t>(offset) + count > waiting || (count > 0 && !inBuff_)) return ecBufferIsEmpty;
  if (count == 0) return 0;
  endPos = RingCopyOut(inBuff_.get(), DispatchBufferSize, start, dest, count);
  return static_cast<std::int32_t>(count);
}

std::int32_t TApdBaseDispatcher::GetBlock(void* dest, std::int32_t count) {
  if (count < 0) return ecBufferIsEmpty;
  std::int32_t result;
  {
    win::CriticalSectionLock in(inLock_);
    std::uint32_t endPos = 0;
    if (dataDispatch_.load()) {
      result = PeekBlock(dest, handlerReadCount_, static_cast<std::uint32_t>(count), endPos);
      if (result > 0) handlerReadCount_ += static_cast<std::uint32_t>(result);
    } else {
      result = PeekBlock(dest, 0, static_cast<std::uint32_t>(count), endPos);
      if (result > 0) Consume(static_cast<std::uint32_t>(result));
    }
  }
  if (result > 0 && tracingOn_.load())
    AddTraceBlock(kTraceReceive, static_cast<const std::uint8_t*>(dest), static_cast<std::uint32_t>(result));
  return result;
}

std::uint32_t TApdBaseDispatcher::InBuffUsed() {
  win::CriticalSectionLock in(inLock_);
  std::uint32_t waiting = WaitingCount();
  if (dataDispatch_.load() && !inFlushed_) waiting -= handlerReadCount_;
  return waiting;
}

std::uint32_t TApdBaseDispatcher::InBuffFree() {
  win::CriticalSectionLock in(inLock_);
  std::uint32_t freeSpace = in_.Free();
  if (dataDispatch_.load()) freeSpace += inFlushed_ ? in_.Count() : handlerReadCount_;
  return freeSpace;
}

std::int32_t TApdBaseDispatcher::FlushInBuffer() {
  win::CriticalSectionLock in(inLock_);
  std::int32_t r = FlushCom(1);
  if (dataDispatch_.load()) {
    // The handlers of this notice see nothing more, and the notice consumes every waiting byte.
    largestReadCount_ = in_.Count();
    inFlushed_ = true;
  } else {
    Consume(in_.Count());
    handlerReadCount_ = 0;
  }
  ResetDataMatches();
  return r;
}
