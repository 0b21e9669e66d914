// The byte, time and header texts of the trace and log files.
#include "engine/trace/dispatcher_trace_format.h"

#include <sys/utsname.h>

#include <cstdio>

namespace tracefmt {

std::string HexByte(std::uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 15]};
}

std::string RecordedByte(std::uint8_t value, bool inHex, bool allHex) {
  if (allHex) return "[" + HexByte(value) + "]";
  const std::uint8_t lowest = inHex ? '!' : ' ';
  if (value >= lowest && value <= '~') return std::string(1, static_cast<char>(value));
  if (inHex) return "[" + HexByte(value) + "]";
  return "[" + std::to_string(value) + "]";
}

std::string FormatLogTime(std::uint32_t ms) {
  // Seconds and milliseconds apart: the seconds widen past 9999 rather than moving the point.
  char text[24];
  std::snprintf(text, sizeof text, "%04u.%03u", ms / 1000, ms % 1000);
  return text;
}

std::string OsDescription() {
  utsname u{};
  if (uname(&u) != 0) return "Unknown";
  return (std::string(u.sysname) + " " + u.release + " " + u.version).substr(0, 80);
}

std::string CompilerDescription() {
#if defined(__clang__)
  return "Clang C++ " + std::to_string(__clang_major__);
#elif defined(__GNUC__)
  return "GNU C++ " + std::to_string(__GNUC__);
#else
  return "C++";
#endif
}

}  // namespace tracefmt
