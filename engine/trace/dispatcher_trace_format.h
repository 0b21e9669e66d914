// How the trace and log files write a recorded byte and a log time, and the texts of the log's
// header lines.
#pragma once

#include <cstdint>
#include <string>

namespace tracefmt {

// Two uppercase hexadecimal digits, high nibble first.
std::string HexByte(std::uint8_t value);

// One recorded byte as the files write it, the first form that applies: with allHex "[XX]"; a
// printable character from ' ' (from '!' with inHex) to '~' as itself; with inHex "[XX]";
// otherwise "[" + decimal + "]".
std::string RecordedByte(std::uint8_t value, bool inHex, bool allHex);

// Milliseconds as seconds with three decimals and at least four digits before the point:
// 0 -> "0000.000", 65432 -> "0065.432", 12345678 -> "12345.678". Unsigned, so it stays right for
// the 49.7 days that a 32-bit millisecond count spans.
std::string FormatLogTime(std::uint32_t ms);

// The operating system's name and release, at most 80 characters.
std::string OsDescription();

// The build tool's short name and major version, e.g. "GNU C++ 12".
std::string CompilerDescription();

}  // namespace tracefmt
