// Path helpers on zero-terminated 8-bit strings: directory and name parts, delimiters.
#include "engine/helpers/path_helpers.h"

#include <cstdio>
#include <cstring>

#include "platform/rtl/sysutils.h"

namespace {

// FileNamePart copies at most this many characters, so a 256-byte destination always holds the
// name and its terminator.
constexpr std::size_t kMaxFileNameLength = 255;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDelimiter(char c) { return c == ':' || IsSeparator(c); }

// Index of the last delimiter, or -1.
std::ptrdiff_t LastDelimiter(const char* path) {
  // The scan runs from the end, so the first hit is the last delimiter; an empty path starts at -1
  // and skips the loop.
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(std::strlen(path)) - 1; i >= 0; --i)
    if (IsDelimiter(path[i])) return i;
  return -1;
}

// The first `count` characters of path; memmove, so destination may be path itself.
char* CopyPrefix(char* destination, const char* path, std::size_t count) {
  std::memmove(destination, path, count);
  destination[count] = '\0';
  return destination;
}

}  // namespace

char* CopyRange(char* destination, const char* source, std::size_t start, std::size_t count) {
  std::size_t length = std::strlen(source);
  // A start at or past the end, e.g. start 5 on "abc", gives an empty result instead of reading
  // beyond the terminator.
  if (start >= length) {
    destination[0] = '\0';
    return destination;
  }
  // n is the smaller of count and what remains: "abcdef" from 2 with count 10 gives "cdef".
  std::size_t n = count < length - start ? count : length - start;
  std::memmove(destination, source + start, n);
  destination[n] = '\0';
  return destination;
}

char* FilePathPart(char* destination, const char* path) {
  std::ptrdiff_t i = LastDelimiter(path);
  if (i < 0) return CopyPrefix(destination, path, 0);
  auto at = static_cast<std::size_t>(i);
  // A delimiter at index 0 is the root, so "\x" keeps "\" rather than giving an empty folder.
  if (at == 0) return CopyPrefix(destination, path, 1);
  // "C:\x" has its last delimiter at 2 and path[1] is ':', so 3 characters, "C:\", are kept.
  if (path[at] == ':' || path[at - 1] == ':') return CopyPrefix(destination, path, at + 1);
  return CopyPrefix(destination, path, at);
}

char* FileNamePart(char* destination, const char* path) {
  std::ptrdiff_t i = LastDelimiter(path);
  // With no delimiter i + 1 is 0 and the whole path is the name; a path ending in a delimiter
  // gives an empty name.
  return CopyRange(destination, path, static_cast<std::size_t>(i + 1), kMaxFileNameLength);
}

char* EnsureBackslash(char* destination, const char* path) {
  std::size_t length = std::strlen(path);
  bool windowsForm = std::strpbrk(path, "\\:") != nullptr;
  CopyPrefix(destination, path, length);
  // When a separator is appended the destination needs length + 2 bytes; e.g. "C:dir" gets '\'
  // because it holds ':'.
  if (length != 0 && !IsDelimiter(path[length - 1])) {
    destination[length] = windowsForm ? '\\' : '/';
    destination[length + 1] = '\0';
  }
  return destination;
}

bool FileExistsZ(const char* name) { return name != nullptr && rtl::FileExists(name); }

char* LongToPChar(char* destination, std::int32_t number) {
  // 12 bytes hold the longest 32-bit value, "-2147483648" (11 characters), and its terminator.
  std::snprintf(destination, 12, "%d", number);
  return destination;
}
