// Conversion and formatting helpers: StrToInt, Format, FileExists and the like.
#include "platform/rtl/sysutils.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace rtl {

namespace {

// Only space and tab are trimmed; a newline or other control character makes the text invalid.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The message quotes the caller's original text, blanks and sign included.
[[noreturn]] void NotAnInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  bool negative = false;
  // The sign comes before the hex prefix, so "-$10" gives -16 and "$-10" is invalid.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Raises for "", "+", "$" or "0x" alone, where no digits remain.
  if (s.empty()) NotAnInteger(text);
  // Decimal numbers must fit a signed 32-bit value; hexadecimal ones any 32-bit pattern
  // ($FFFFFFFF is -1), as the class library read them.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  std::uint64_t value = 0;
  for (char c : s) {
    const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) NotAnInteger(text);
    value = value * base + static_cast<unsigned>(digit);
    // Checked after every digit, so value stays at most 0xFFFFFFFF before a multiply and cannot
    // overflow 64 bits.
    if (value > limit) NotAnInteger(text);
  }
  const auto bits = static_cast<std::uint32_t>(value);
  // Negation is done in unsigned 32-bit arithmetic: "-2147483648" keeps 0x80000000, the smallest
  // int32; "$FFFFFFFF" and "-$1" both give -1.
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf consumes its va_list, so the length pass uses a copy and the real pass
  // gets the original args.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // A length of zero, or negative on a formatting error, gives an empty string.
  if (length > 0) {
    out.resize(static_cast<std::size_t>(length));
    // The size passed includes the terminating null, which lands in the string's own terminator
    // slot.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
  }
  va_end(args);
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    // Compared as unsigned bytes, so bytes above 0x7F sort after every ASCII character.
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other the shorter sorts first: "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool FileExists(const std::string& path) {
  struct stat info;
  // stat follows links, so a broken link is false while a FIFO or device is true.
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace rtl
