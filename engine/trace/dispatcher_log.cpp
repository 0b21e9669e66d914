// The log ring: typed, time-stamped entries back to back; when it is full the oldest entries make
// room, each whole with its extra bytes.
#include <algorithm>
#include <cstring>

#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/trace/dispatcher_recorder.h"

namespace {

// type (1), subtype (1), time (4), data (4), extra length (4).
constexpr std::uint32_t kLogHeaderSize = 14;

struct LogRing {
  TDispatcherRecorder& r;
  std::uint32_t size() const { return static_cast<std::uint32_t>(r.log.size()); }
  bool Empty() const { return r.logFree == size(); }
  // Reads n bytes at pos, across the ring's end, and moves pos on.
  void Read(std::uint32_t& pos, void* dest, std::uint32_t n) const {
    auto* out = static_cast<std::uint8_t*>(dest);
    const std::uint32_t first = std::min(n, size() - pos);
    std::memcpy(out, r.log.data() + pos, first);
    std::memcpy(out + first, r.log.data(), n - first);
    pos = static_cast<std::uint32_t>((std::uint64_t{pos} + n) % size());
  }
  // Stores n bytes at the write index; the room must have been made.
  void Write(const void* src, std::uint32_t n) {
    const auto* in = static_cast<const std::uint8_t*>(src);
    const std::uint32_t first = std::min(n, size() - r.logWrite);
    std::memcpy(r.log.data() + r.logWrite, in, first);
    std::memcpy(r.log.data(), in + first, n - first);
    r.logWrite = static_cast<std::uint32_t>((std::uint64_t{r.logWrite} + n) % size());
    r.logFree -= n;
  }
  // Takes the oldest entry out (its extra bytes into *extra, or skipped); false when empty.
  bool Take(std::uint8_t (&header)[kLogHeaderSize], std::vector<std::uint8_t>* extra) {
    if (Empty()) return false;
    Read(r.logRead, header, kLogHeaderSize);
    std::uint32_t extraLength;
    std::memcpy(&extraLength, header + 10, 4);
    if (extra != nullptr) {
      extra->resize(extraLength);
      if (extraLength > 0) Read(r.logRead, extra->data(), extraLength);
    } else {
      r.logRead = static_cast<std::uint32_t>((std::uint64_t{r.logRead} + extraLength) % size());
    }
    r.logFree += kLogHeaderSize + extraLength;
    return true;
  }
};

}  // namespace

std::int32_t TApdBaseDispatcher::InitLog(std::uint32_t bytes) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  if (r.log.empty()) {
    if (bytes == 0) return ecBadArgument;  // a ring of no bytes could hold nothing
    r.log.assign(bytes, 0);
  }
  r.logWrite = r.logRead = 0;
  r.logFree = static_cast<std::uint32_t>(r.log.size());
  loggingOn_ = true;
  return ecOK;
}

void TApdBaseDispatcher::AddLogEntry(std::uint8_t type, std::uint8_t subtype, std::uint32_t data,
                                     const void* extra, std::uint32_t extraLength) {
  win::CriticalSectionLock main(mainLock_);
  // Never stored in part: an entry must be smaller than the whole ring (WriteLogBytes refuses it).
  const std::uint64_t total = kLogHeaderSize + std::uint64_t{extraLength};
  if (total >= recorder_->log.size()) return;
  std::vector<std::uint8_t>& entry = recorder_->logEntry;
  entry.resize(static_cast<std::size_t>(total));
  const std::uint32_t time = ElapsedMs();
  entry[0] = type;
  entry[1] = subtype;
  std::memcpy(entry.data() + 2, &time, 4);
  std::memcpy(entry.data() + 6, &data, 4);
  std::memcpy(entry.data() + 10, &extraLength, 4);
  if (extraLength > 0) std::memcpy(entry.data() + kLogHeaderSize, extra, extraLength);
  WriteLogBytes(entry.data(), static_cast<std::uint32_t>(total));
}

bool TApdBaseDispatcher::WriteLogBytes(const void* bytes, std::uint32_t length) {
  win::CriticalSectionLock main(mainLock_);
  LogRing ring{*recorder_};
  if (length >= ring.size()) return false;
  std::uint8_t oldest[kLogHeaderSize];
  while (recorder_->logFree < length && ring.Take(oldest, nullptr)) {
  }
  ring.Write(bytes, length);
  return true;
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
  recorder_->logEntry.clear();
  recorder_->logEntry.shrink_to_fit();
  recorder_->logWrite = recorder_->logRead = recorder_->logFree = 0;
}

void TApdBaseDispatcher::PauseLog() { loggingOn_ = false; }

void TApdBaseDispatcher::ResumeLog() {
  win::CriticalSectionLock main(mainLock_);
  if (!recorder_->log.empty()) loggingOn_ = true;
}

bool TApdBaseDispatcher::HasLogRing() {
  win::CriticalSectionLock main(mainLock_);
  return !recorder_->log.empty();
}

bool TApdBaseDispatcher::ReadLogEntry(TLogEntry& entry) {
  win::CriticalSectionLock main(mainLock_);
  LogRing ring{*recorder_};
  if (ring.size() == 0) return true;
  std::uint8_t header[kLogHeaderSize];
  if (!ring.Take(header, &entry.Extra)) return true;
  entry.Type = header[0];
  entry.Subtype = header[1];
  std::memcpy(&entry.Time, header + 2, 4);
  std::memcpy(&entry.Data, header + 6, 4);
  return false;
}
