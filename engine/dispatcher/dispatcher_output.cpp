// The output ring as its writers see it: PutBlock, the counts and the flush.
#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/dispatcher_log_codes.h"
#include "engine/errors/error_codes.h"

namespace {

constexpr char kTraceTransmit = 'T';

}  // namespace

std::uint32_t TApdBaseDispatcher::OutputRingCount() {
  win::CriticalSectionLock out(outLock_);
  return out_.Count();
}

std::int32_t TApdBaseDispatcher::PutBlock(const void* bytes, std::uint32_t count) {
  if (count == 0) return ecOK;
  std::int32_t result = ecOK;
  std::int32_t n;
  {
    win::CriticalSectionLock out(outLock_);
    win::COMSTAT stat{};
    // Added to, not replaced: errors gathered by the dispatcher thread stay until they are read.
    lineErrors_.fetch_or(static_cast<std::uint32_t>(GetComError(stat)) & 0x1F);
    std::uint32_t freeSpace = outBuff_ ? outSize_ - stat.cbOutQue : 0;
    if (count > freeSpace) return ecOutputBufferTooSmall;
    n = WriteCom(static_cast<const std::uint8_t*>(bytes), count);
    if (n <= 0) {
      result = ecPutBlockFail;
      n = -n;
      win::COMSTAT again{};
      lineErrors_.fetch_or(static_cast<std::uint32_t>(GetComError(again)) & 0x1F);
    }
    outSent_ = true;
  }
  WakeDispatcher();  // a sent trigger is due now, and free and used change from here on
  if (loggingOn_.load() || tracingOn_.load()) {
    win::CriticalSectionLock main(mainLock_);
    if (loggingOn_.load())
      AddLogEntry(logcode::ltDispatch, logcode::lsWriteCom, static_cast<std::uint32_t>(n),
                  n > 0 ? bytes : nullptr, static_cast<std::uint32_t>(n));
    if (tracingOn_.load())
      AddTraceBlock(kTraceTransmit, static_cast<const std::uint8_t*>(bytes), static_cast<std::uint32_t>(n));
  }
  return result;
}

std::uint32_t TApdBaseDispatcher::OutBuffUsed() {
  win::CriticalSectionLock out(outLock_);
  win::COMSTAT stat{};
  lineErrors_.fetch_or(static_cast<std::uint32_t>(GetComError(stat)) & 0x1F);
  return stat.cbOutQue;
}

std::uint32_t TApdBaseDispatcher::OutBuffFree() {
  win::CriticalSectionLock out(outLock_);
  win::COMSTAT stat{};
  lineErrors_.fetch_or(static_cast<std::uint32_t>(GetComError(stat)) & 0x1F);
  return outSize_ - stat.cbOutQue;
}

std::int32_t TApdBaseDispatcher::FlushOutBuffer() { return FlushCom(0); }

void TApdBaseDispatcher::GetBufferSizes(std::uint32_t& inSize, std::uint32_t& outSize) const {
  inSize = inSize_;
  outSize = outSize_;
}
