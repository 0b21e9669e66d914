// The trace ring: the bytes sent ('T') and received ('R') in the order they passed.
#include <algorithm>

#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/trace/dispatcher_recorder.h"

namespace {

// The cap on ring entries; at two bytes each, a ring never exceeds 8,000,000 bytes.
constexpr std::uint32_t kMaxTraceEntries = 4000000;

}  // namespace

// If a ring already exists, entries is ignored and only the positions reset; otherwise a new ring
// is allocated. Either way tracing is switched on.
std::int32_t TApdBaseDispatcher::InitTrace(std::uint32_t entries) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  if (!r.trace.empty()) {
    r.traceWritePos = 0;
    r.traceWrapped = false;
  } else {
    if (entries > kMaxTraceEntries) return ecBadArgument;
    if (entries == 0) return ecBadArgument;  // a ring of no entries could hold nothing
    // Two bytes per entry, kind then value: 1000 entries take 2000 bytes.
    r.trace.assign(static_cast<std::size_t>(entries) * 2, 0);
    r.traceEntries = entries;
    r.traceWritePos = 0;
    r.traceWrapped = false;
  }
  tracingOn_ = true;
  return ecOK;
}

void TApdBaseDispatcher::AddTraceEntry(char kind, std::uint8_t value) { AddTraceBlock(kind, &value, 1); }

void TApdBaseDispatcher::AddTraceBlock(char kind, const std::uint8_t* bytes, std::uint32_t count) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  if (r.trace.empty() || count == 0) return;
  // Of a block longer than the ring only its newest bytes stay; the position moves on by all.
  const std::uint32_t kept = std::min(count, r.traceEntries);
  const std::uint32_t skipped = count - kept;
  // Skipped bytes still move the position, and the 64-bit sum keeps writePos + skipped from
  // wrapping. Example: 4 entries, writePos 1, count 10 gives kept 4 and skipped 6, so writing
  // starts at 3; bytes 6..9 land at 3, 0, 1, 2 and writePos ends at 3.
  std::uint32_t pos = static_cast<std::uint32_t>((std::uint64_t{r.traceWritePos} + skipped) % r.traceEntries);
  if (skipped > 0) r.traceWrapped = true;
  std::uint8_t* ring = r.trace.data();
  const auto kindByte = static_cast<std::uint8_t>(kind);
  for (std::uint32_t i = skipped; i < count; ++i) {
    ring[pos * 2] = kindByte;
    ring[pos * 2 + 1] = bytes[i];
    if (++pos == r.traceEntries) {
      pos = 0;
      r.traceWrapped = true;
    }
  }
  r.traceWritePos = pos;
}

// The buffer and tracingOn_ stay as they are; with the positions at zero, a later dump finds no
// entries.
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
  // Zero entries goes with the empty ring, which AddTraceBlock tests before it uses traceEntries
  // as a modulus.
  recorder_->traceEntries = 0;
  recorder_->traceWritePos = 0;
  recorder_->traceWrapped = false;
}

void TApdBaseDispatcher::PauseTrace() { tracingOn_ = false; }

void TApdBaseDispatcher::ResumeTrace() {
  win::CriticalSectionLock main(mainLock_);
  // Without a ring there is nothing to record into, so tracing stays off.
  if (!recorder_->trace.empty()) tracingOn_ = true;
}
