// The trace ring (bytes sent and received) and the log ring (typed, time-stamped entries).
#include <cstring>

#include "engine/dispatcher/dispatcher.h"
#include "engine/trace/dispatcher_recorder.h"
#include "engine/errors/error_codes.h"

namespace {

constexpr std::uint32_t kMaxTraceEntries = 4000000;

}  // namespace

std::int32_t TApdBaseDispatcher::InitTrace(std::uint32_t entries) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  if (!r.trace.empty()) {
    r.traceWritePos = 0;
    r.traceWrapped = false;
  } else {
    if (entries > kMaxTraceEntries) return ecBadArgument;
    if (entries == 0) return ecBadArgument;  // a ring of no entries could hold nothing
    r.trace.assign(static_cast<std::size_t>(entries) * 2, 0);
    r.traceEntries = entries;
    r.traceWritePos = 0;
    r.traceWrapped = false;
  }
  tracingOn_ = true;
  return ecOK;
}

void TApdBaseDispatcher::AddTraceEntry(char kind, std::uint8_t value) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  if (r.trace.empty()) return;
  r.trace[r.traceWritePos * 2] = static_cast<std::uint8_t>(kind);
  r.trace[r.traceWritePos * 2 + 1] = value;
  if (++r.traceWritePos == r.traceEntries) {
    r.traceWritePos = 0;
    r.traceWrapped = true;
  }
}

std::int32_t TApdBaseDispatcher::ClearTrace() {
  win::CriticalSectionLock main(mainLock_);
  recorder_->traceWritePos = 0;
  recorder_->traceWrapped = false;
  return ecOK;
}

void TApdBaseDispatcher::AbortTrace() {
  win::CriticalSectionLock main(mainLock_);
  tracingOn_ = false;
  recorder_->trace.clear();
  recorder_->trace.shrink_to_fit();
  recorder_->traceEntries = 0;
  recorder_->traceWritePos = 0;
  recorder_->traceWrapped = false;
}

void TApdBaseDispatcher::PauseTrace() { tracingOn_ = false; }

void TApdBaseDispatcher::ResumeTrace() {
  win::CriticalSectionLock main(mainLock_);
  if (!recorder_->trace.empty()) tracingOn_ = true;
}

std::int32_t TApdBaseDispatcher::InitLog(std::uint32_t bytes) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  if (r.log.empty()) {
    if (bytes == 0) return ecBadArgument;
    r.log.assign(bytes, 0);
  }
  r.logWrite = r.logRead = 0;
  r.logFree = static_cast<std::uint32_t>(r.log.size());
  loggingOn_ = true;
  return ecOK;
}

namespace {

constexpr std::size_t kLogHeaderSize = 14;  // type, subtype, time, data, extra length

struct LogRing {
  TDispatcherRecorder& r;
  std::uint32_t size() const { return static_cast<std::uint32_t>(r.log.size()); }
  void Read(std::uint32_t& pos, void* dest, std::uint32_t n) {
    auto* out = static_cast<std::uint8_t*>(dest);
    std::uint32_t first = n < size() - pos ? n : size() - pos;
    std::memcpy(out, r.log.data() + pos, first);
    std::memcpy(out + first, r.log.data(), n - first);
    pos = (pos + n) % size();
  }
  void Write(const void* src, std::uint32_t n) {
    const auto* in = static_cast<const std::uint8_t*>(src);
    std::uint32_t first = n < size() - r.logWrite ? n : size() - r.logWrite;
    std::memcpy(r.log.data() + r.logWrite, in, first);
    std::memcpy(r.log.data(), in + first, n - first);
    r.logWrite = (r.logWrite + n) % size();
    r.logFree -= n;
  }
  bool Empty() const { return r.logFree == size(); }
  // Takes the oldest entry out; false when the ring is empty.
  bool Take(std::uint8_t header[kLogHeaderSize], std::vector<std::uint8_t>* extra) {
    if (Empty()) return false;
    Read(r.logRead, header, kLogHeaderSize);
    std::uint32_t extraLength;
    std::memcpy(&extraLength, header + 10, 4);
    if (extra != nullptr) extra->resize(extraLength);
    if (extraLength > 0) {
      if (extra != nullptr)
        Read(r.logRead, extra->data(), extraLength);
      else
        r.logRead = (r.logRead + extraLength) % size();
    }
    r.logFree += static_cast<std::uint32_t>(kLogHeaderSize) + extraLength;
    return true;
  }
};

}  // namespace

void TApdBaseDispatcher::AddLogEntry(std::uint8_t type, std::uint8_t subtype, std::uint32_t data,
                                     const void* extra, std::uint32_t extraLength) {
  win::CriticalSectionLock main(mainLock_);
  LogRing ring{*recorder_};
  std::uint64_t total = kLogHeaderSize + static_cast<std::uint64_t>(extraLength);
  if (ring.size() == 0 || total >= ring.size()) return;
  std::uint8_t oldest[kLogHeaderSize];
  while (recorder_->logFree < total && ring.Take(oldest, nullptr)) {
  }
  std::uint8_t header[kLogHeaderSize];
  std::int32_t time = ElapsedMs();
  header[0] = type;
  header[1] = subtype;
  std::memcpy(header + 2, &time, 4);
  std::memcpy(header + 6, &data, 4);
  std::memcpy(header + 10, &extraLength, 4);
  ring.Write(header, kLogHeaderSize);
  if (extraLength > 0) ring.Write(extra, extraLength);
}

std::int32_t TApdBaseDispatcher::ClearLog() {
  win::CriticalSectionLock main(mainLock_);
  recorder_->logWrite = recorder_->logRead = 0;
  recorder_->logFree = static_cast<std::uint32_t>(recorder_->log.size());
  return ecOK;
}

void TApdBaseDispatcher::AbortLog() {
  win::CriticalSectionLock main(mainLock_);
  loggingOn_ = false;
  recorder_->log.clear();
  recorder_->log.shrink_to_fit();
  recorder_->logWrite = recorder_->logRead = recorder_->logFree = 0;
}

void TApdBaseDispatcher::PauseLog() { loggingOn_ = false; }

void TApdBaseDispatcher::ResumeLog() {
  win::CriticalSectionLock main(mainLock_);
  if (!recorder_->log.empty()) loggingOn_ = true;
}

// Reading the log back for a dump: the oldest entry, false when none is left.
bool TApdBaseDispatcher::TakeLogEntry(TLogEntry& entry) {
  win::CriticalSectionLock main(mainLock_);
  LogRing ring{*recorder_};
  if (ring.size() == 0) return false;
  std::uint8_t header[kLogHeaderSize];
  if (!ring.Take(header, &entry.Extra)) return false;
  entry.Type = header[0];
  entry.Subtype = header[1];
  std::memcpy(&entry.Time, header + 2, 4);
  std::memcpy(&entry.Data, header + 6, 4);
  return true;
}
