// The trace and log rings of one dispatcher (guarded by the dispatcher's main lock).
#pragma once

#include <cstdint>
#include <vector>

// One log entry as read back for a dump.
struct TLogEntry {
  std::uint8_t Type = 0;
  std::uint8_t Subtype = 0;
  std::uint32_t Time = 0;  // ms since the port was opened
  std::uint32_t Data = 0;
  std::vector<std::uint8_t> Extra;
};

struct TDispatcherRecorder {
  // Trace: 2-byte entries {kind, value}.
  std::vector<std::uint8_t> trace;  // empty: no ring
  std::uint32_t traceEntries = 0;
  std::uint32_t traceWritePos = 0;
  bool traceWrapped = false;

  // Log: entries back to back, wrapping.
  std::vector<std::uint8_t> log;  // empty: no ring
  std::uint32_t logWrite = 0;
  std::uint32_t logRead = 0;
  std::uint32_t logFree = 0;
  std::vector<std::uint8_t> logEntry;  // an entry being put together: grows once, then reused
};
