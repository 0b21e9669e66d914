// The single-byte code page that stands for both the "ANSI" and the "OEM" code page: Windows-874
// (Thai; ASCII in 0x00-0x7F). Bytes on the wire and in files are in this page; the GUI works in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// Every byte maps to one Unicode character (unassigned bytes to U+FFFD).
std::u32string AnsiToUnicode(std::string_view bytes);
std::string AnsiToUtf8(std::string_view bytes);
// Characters with no byte in the page become '?'.
std::string UnicodeToAnsi(std::u32string_view text);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace rtl
