// The clipboard as text: 8-bit text in the code page, NUL-terminated, handed over in a movable
// memory block that the clipboard then owns. The window system's clipboard gets the same text.
#pragma once

#include <string>

#include "platform/win/global_memory.h"
#include "platform/win/types.h"

namespace vcl {

inline constexpr win::UINT CF_TEXT = 1;

// Opens the clipboard for a window (0: for the program); FALSE while it is open already.
win::BOOL OpenClipboard(win::HWND owner);
win::BOOL CloseClipboard();
// Only while open.
win::BOOL EmptyClipboard();
// CF_TEXT only: the clipboard takes the block (text up to its first NUL). Returns the block, or 0
// when the clipboard is not open or the format is not text (the caller keeps the block then).
win::HGLOBAL SetClipboardData(win::UINT format, win::HGLOBAL block);
// The clipboard's text (empty when there is none): this program's last text, or the window
// system's when another program set it since.
std::string ClipboardText();

}  // namespace vcl
