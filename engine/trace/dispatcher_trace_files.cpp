// Writing the trace and the log to text files (CR LF line ends). Both writers hold the main lock for
// the whole dump, so recording waits while a file is written.
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "engine/trace/dispatcher_dump_file.h"
#include "engine/trace/dispatcher_recorder.h"
#include "engine/trace/dispatcher_trace_format.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
// A trace line breaks before any item that would take it past 78 characters, so a bracketed item
// is never split.
constexpr int kTraceLineWidth = 78;
// 8 + 2 + 8 + 2 + 12 + 2 + 8 + 2 from LogLine's format, which holds only while no field is wider
// than its minimum.
constexpr int kLogDataColumn = 44;  // the width of a log line's fixed columns
constexpr int kLogLineWidth = 79;

// Message-table texts of the log.
constexpr std::int32_t kLogTypeNames = 15001;
constexpr std::int32_t kLogSubtypeNames = 15100;
constexpr std::int32_t kLogColumnHeads = 15501;
constexpr std::int32_t kLogUnderlines = 15502;
constexpr std::int32_t kModemBitNames = 15601;
constexpr std::int32_t kTelnetOptionNames = 15700;
// An option number above this prints as "[]" instead of a table name.
constexpr std::uint32_t kLastTelnetOption = 42;

constexpr std::uint8_t kTypeTelnet = 10;
constexpr std::uint8_t kTypeTrigAlloc = 5;
constexpr std::uint8_t kTypeTrigDispose = 6;
constexpr std::uint8_t kTypeUser = 19;
constexpr std::uint8_t kSubtypeModemStatus = 4;
constexpr std::uint8_t kSubtypeStatusTrigger = 15;

std::string TraceKindLine(char kind) {
  if (kind == 'R') return "Receive: ";
  if (kind == 'T') return "Transmit: ";
  // For example, kind 'X' gives "Special-X: ".
  return std::string("Special-") + kind + ": ";
}

std::string StatusTypeName(std::uint8_t type) {
  static const char* const names[] = {"(Not active)",         "(Modem status)",       "(Line status)",
                                      "(Output buffer free)", "(Output buffer used)", "(Output sent)"};
  // A status type past the six names gives empty text.
  return type < std::size(names) ? names[type] : "";
}

std::string LogSubtypeName(std::uint8_t subtype) {
  // Subtype 0 leaves the column blank instead of looking up a table text.
  return subtype == 0 ? std::string() : ErrorText(kLogSubtypeNames + subtype);
}

// The extra bytes of an entry, wrapped so that continuation lines start under their column.
std::string LogExtraBytes(const TLogEntry& e, bool inHex, bool allHex) {
  std::string text;
  // The column counts from one past the prefix. With one-character items, 33 fit; the 34th brings
  // column to 79, starts a new line indented 44 spaces, and leaves column at 46.
  int column = kLogDataColumn + 1;
  for (std::uint8_t b : e.Extra) {
    // For user entries, allHex writes each byte raw instead of as "[XX]".
    const std::string item = allHex && e.Type == kTypeUser ? std::string(1, static_cast<char>(b))
                                                           : tracefmt::RecordedByte(b, inHex, allHex);
    const int width = static_cast<int>(item.size());
    column += width;
    if (column >= kLogLineWidth) {
      text += kLineEnd + std::string(kLogDataColumn, ' ');
      column = width + kLogDataColumn + 1;
    }
    text += item;
  }
  return text;
}

std::string ModemBitNames(std::uint32_t data) {
  std::string names;
  for (int bit = 0; bit < 8; ++bit)
    if (data & (1u << bit)) names += ErrorText(kModemBitNames + bit);
  while (!names.empty() && names.back() == ' ') names.pop_back();
  return names;
}

// One entry's line, line end included.
std::string LogLine(const TLogEntry& e, bool inHex, bool allHex) {
  // snprintf cuts a prefix longer than 95 characters instead of overrunning the buffer.
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "%8s  %-8s  %-12s  %08X  ", tracefmt::FormatLogTime(e.Time).c_str(),
                ErrorText(kLogTypeNames + e.Type).c_str(), LogSubtypeName(e.Subtype).c_str(), e.Data);
  std::string line = prefix;
  if (e.Extra.empty()) {
    if (e.Type == kTypeTelnet)
      line += e.Data > kLastTelnetOption
                  ? "[]"
                  : "[" + ErrorText(kTelnetOptionNames + static_cast<std::int32_t>(e.Data)) + "]";
  } else if ((e.Type == kTypeTrigAlloc || e.Type == kTypeTrigDispose) && e.Subtype == kSubtypeStatusTrigger) {
    line += StatusTypeName(e.Extra[0]);
  } else {
    line += LogExtraBytes(e, inHex, allHex);
    if (e.Subtype == kSubtypeModemStatus) line += " (" + ModemBitNames(e.Data) + ")";
  }
  return line + kLineEnd;
}

}  // namespace

// The four public writers differ only in the append flag that reaches TDumpFile::Open.
std::int32_t TApdBaseDispatcher::DumpTrace(const char* fileName, bool inHex, bool allHex) {
  return WriteTraceFile(fileName, false, inHex, allHex);
}

std::int32_t TApdBaseDispatcher::AppendTrace(const char* fileName, bool inHex, bool allHex) {
  return WriteTraceFile(fileName, true, inHex, allHex);
}

std::int32_t TApdBaseDispatcher::DumpLog(const char* fileName, bool inHex, bool allHex) {
  return WriteLogFile(fileName, false, inHex, allHex);
}

std::int32_t TApdBaseDispatcher::AppendLog(const char* fileName, bool inHex, bool allHex) {
  return WriteLogFile(fileName, true, inHex, allHex);
}

std::int32_t TApdBaseDispatcher::WriteTraceFile(const char* fileName, bool append, bool inHex, bool allHex) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  if (r.trace.empty()) return ecOK;
  tracingOn_ = false;
  // Once wrapped, writePos marks the oldest entry and the whole ring counts. Example: 4 entries,
  // wrapped, writePos 3 gives the order 3, 0, 1, 2.
  const std::uint32_t first = r.traceWrapped ? r.traceWritePos : 0;
  const std::uint32_t count = r.traceWrapped ? r.traceEntries : r.traceWritePos;
  if (count == 0) {
    // Every exit past this point calls AbortTrace, so the ring is freed whether the file is
    // written, cannot be opened, or has nothing to hold.
    AbortTrace();
    return ecOK;
  }
  TDumpFile file;
  if (std::int32_t opened = file.Open(fileName, append); opened != 0) {
    AbortTrace();
    return opened;
  }
  // A run appended to an earlier dump starts as a change of kind does, not on that dump's last line.
  bool separate = file.HadContent();
  int column = 0;
  int previousKind = -1;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = (first + i) % r.traceEntries;
    const char kind = static_cast<char>(r.trace[at * 2]);
    const std::uint8_t value = r.trace[at * 2 + 1];
    // A kind line is written each time the kind differs from the previous entry's, so bytes of one
    // direction are grouped.
    if (kind != previousKind) {
      // One empty line between runs.
      if (separate) file.Write(std::string(kLineEnd) + kLineEnd);
      separate = true;
      file.Write(TraceKindLine(kind) + kLineEnd);
      column = 0;
      previousKind = kind;
    }
    const std::string text = tracefmt::RecordedByte(value, inHex, allHex);
    const int width = static_cast<int>(text.size());
    if (column + width > kTraceLineWidth) {
      file.Write(kLineEnd);
      column = 0;
    }
    column += width;
    file.Write(text);
  }
  const std::int32_t result = file.Close();
  // The result of Close is returned, but the trace is gone either way.
  AbortTrace();
  return result;
}

std::int32_t TApdBaseDispatcher::WriteLogFile(const char* fileName, bool append, bool inHex, bool allHex) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  // With the whole ring free there are no entries, so the log is released and no file is made.
  if (r.log.empty() || r.logFree == r.log.size()) {
    AbortLog();
    return ecOK;
  }
  // Logging stays off after a failed open too; the entries wait for another dump.
  loggingOn_ = false;
  TDumpFile file;
  // The ring stays, so that a dump to a file that can be written still finds the entries.
  if (std::int32_t opened = file.Open(fileName, append); opened != 0) return opened;

  file.Write(std::string("RERA v3.04") + kLineEnd);
  file.Write("Compiler : " + tracefmt::CompilerDescription() + kLineEnd);
  file.Write("Operating System : " + tracefmt::OsDescription() + kLineEnd);
  file.Write(ErrorText(kLogColumnHeads) + kLineEnd);
  file.Write(ErrorText(kLogUnderlines) + kLineEnd);
  TLogEntry e;
  while (!ReadLogEntry(e)) file.Write(LogLine(e, inHex, allHex));
  const std::int32_t result = file.Close();
  // AbortLog runs only after the file is closed, so the state of the log is released once every
  // entry has been read out.
  AbortLog();
  return result;
}
