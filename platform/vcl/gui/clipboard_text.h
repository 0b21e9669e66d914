// The clipboard as text: bytes in the code page, as the terminals copy marked cells.
#pragma once

#include <string>

namespace vcl {

// Replaces the clipboard's content with the text (bytes up to the first NUL). Raises
// rtl::Exception "Cannot open clipboard" when there is no clipboard to open.
void ClipboardSetText(const std::string& bytes);
// The clipboard's text in the code page ("" when it holds none).
std::string ClipboardText();

}  // namespace vcl
