// Conversion and formatting helpers of the run-time library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// Strict whole-number conversion: optional leading/trailing blanks, an optional sign, decimal digits
// or a '$' / "0x" hexadecimal number, within 32 bits. Anything else raises EConvertError
// "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
std::string IntToStr(std::int64_t value);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Case-insensitive comparison of ASCII letters (other bytes compare as they are), as identifiers,
// property names and colour names are compared. CompareText is negative, 0 or positive like strcmp.
int CompareText(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// The class library's file test: true for an existing entry that is not a directory.
bool FileExists(const std::string& path);

}  // namespace rtl
