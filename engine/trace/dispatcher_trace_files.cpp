// Writing the trace and the log to text files.
#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/dispatcher/dispatcher.h"
#include "engine/trace/dispatcher_recorder.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"

namespace {

constexpr int kTraceLineWidth = 78;
constexpr int kLogLineWidth = 79;
constexpr int kLogDataColumn = 44;
constexpr const char* kLineEnd = "\r\n";

std::string HexByte(std::uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 15]};
}

// One byte as the trace and the log write it.
std::string FormatValue(std::uint8_t value, bool inHex, bool allHex) {
  if (allHex) return "[" + HexByte(value) + "]";
  std::uint8_t lowest = inHex ? '!' : ' ';
  if (value >= lowest && value <= '~') return std::string(1, static_cast<char>(value));
  if (inHex) return "[" + HexByte(value) + "]";
  return "[" + std::to_string(value) + "]";
}

class TextFile {
 public:
  TextFile(const char* name, bool append) {
    file_ = std::fopen(name, append ? "ab" : "wb");
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOFBF, 512);
    openError_ = file_ == nullptr ? errno : 0;
  }
  ~TextFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool Open() const { return file_ != nullptr; }
  int OpenError() const { return openError_; }
  void Write(const std::string& s) {
    if (std::fwrite(s.data(), 1, s.size(), file_) != s.size() && writeError_ == 0)
      writeError_ = errno ? errno : EIO;
  }
  // Minus the error of writing or closing, 0 when none.
  std::int32_t Close() {
    int e = writeError_;
    if (std::fclose(file_) != 0 && e == 0) e = errno ? errno : EIO;
    file_ = nullptr;
    return -static_cast<std::int32_t>(e);
  }

 private:
  std::FILE* file_ = nullptr;
  int openError_ = 0;
  int writeError_ = 0;
};

std::int32_t OpenErrorCode(int e) {
  // The file is being created: a missing folder is the usual cause.
  if (e == ENOENT || e == ENOTDIR) return ecPathNotFound;
  if (e == EACCES || e == EPERM || e == EROFS) return ecAccessDenied;
  return -static_cast<std::int32_t>(e == 0 ? EIO : e);
}

std::string FormatLogTime(std::int32_t ms) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%07d", ms);
  std::string s = digits;
  s.insert(4, ".");
  return s;
}

std::string OsDescription() {
  utsname u{};
  std::string s = "Unknown";
  if (uname(&u) == 0) s = std::string(u.sysname) + " " + u.release;
  return s.substr(0, 80);
}

std::string StatusTypeName(std::uint8_t type) {
  switch (type) {
    case 0:
      return "(Not active)";
    case 1:
      return "(Modem status)";
    case 2:
      return "(Line status)";
    case 3:
      return "(Output buffer free)";
    case 4:
      return "(Output buffer used)";
    case 5:
      return "(Output sent)";
    default:
      return "";
  }
}

}  // namespace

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
  std::uint32_t first = r.traceWrapped ? r.traceWritePos : 0;
  std::uint32_t count = r.traceWrapped ? r.traceEntries : r.traceWritePos;
  if (count == 0) {
    AbortTrace();
    return ecOK;
  }
  TextFile file(fileName, append);
  if (!file.Open()) {
    AbortTrace();
    return OpenErrorCode(file.OpenError());
  }
  int column = 0;
  int previousKind = -1;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t at = (first + i) % r.traceEntries;
    char kind = static_cast<char>(r.trace[at * 2]);
    std::uint8_t value = r.trace[at * 2 + 1];
    if (kind != previousKind) {
      if (previousKind != -1) file.Write(std::string(kLineEnd) + kLineEnd);
      column = 0;
      if (kind == 'R')
        file.Write("Receive: ");
      else if (kind == 'T')
        file.Write("Transmit: ");
      else
        file.Write(std::string("Special-") + kind + ": ");
      file.Write(kLineEnd);
      previousKind = kind;
    }
    std::string text = FormatValue(value, inHex, allHex);
    int width = static_cast<int>(text.size());
    if (column + width > kTraceLineWidth) {
      file.Write(kLineEnd);
      column = 0;
    }
    column += width;
    file.Write(text);
  }
  std::int32_t result = file.Close();
  AbortTrace();
  return result;
}

std::int32_t TApdBaseDispatcher::WriteLogFile(const char* fileName, bool append, bool inHex, bool allHex) {
  win::CriticalSectionLock main(mainLock_);
  TDispatcherRecorder& r = *recorder_;
  if (r.log.empty() || r.logFree == r.log.size()) {
    AbortLog();
    return ecOK;
  }
  loggingOn_ = false;
  TextFile file(fileName, append);
  if (!file.Open()) return OpenErrorCode(file.OpenError());

  file.Write(std::string("RERA v3.04") + kLineEnd);
  file.Write(std::string("Compiler : GNU C++ ") + std::to_string(__GNUC__) + kLineEnd);
  file.Write("Operating System : " + OsDescription() + kLineEnd);
  file.Write(ErrorText(15501) + kLineEnd);
  file.Write(ErrorText(15502) + kLineEnd);

  TLogEntry e;
  while (TakeLogEntry(e)) {
    std::string typeName = ErrorText(15001 + e.Type);
    std::string subtypeName = e.Subtype == 0 ? std::string() : ErrorText(15100 + e.Subtype);
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, "%8s  %-8s  %-12s  %08X  ", FormatLogTime(e.Time).c_str(),
                  typeName.c_str(), subtypeName.c_str(), e.Data);
    std::string line = prefix;
    if (e.Extra.empty()) {
      if (e.Type == 10)
        line += e.Data > 42 ? "[]" : "[" + ErrorText(15700 + static_cast<std::int32_t>(e.Data)) + "]";
    } else if ((e.Type == 5 || e.Type == 6) && e.Subtype == 15) {
      line += StatusTypeName(e.Extra[0]);
    } else {
      int column = kLogDataColumn + 1;
      for (std::uint8_t b : e.Extra) {
        std::string text =
            (allHex && e.Type == 19) ? std::string(1, static_cast<char>(b)) : FormatValue(b, inHex, allHex);
        int width = static_cast<int>(text.size());
        column += width;
        if (column >= kLogLineWidth) {
          line += kLineEnd + std::string(kLogDataColumn, ' ');
          column = width + kLogDataColumn + 1;
        }
        line += text;
      }
      if (e.Subtype == 4) {
        std::string names;
        for (int bit = 0; bit < 8; ++bit)
          if (e.Data & (1u << bit)) names += ErrorText(15601 + bit);
        while (!names.empty() && names.back() == ' ') names.pop_back();
        line += " (" + names + ")";
      }
    }
    file.Write(line + kLineEnd);
  }
  std::int32_t result = file.Close();
  AbortLog();
  return result;
}
