// The system's sounds: MessageBeep plays through a replaceable bell, which the GUI backend points
// at the display's bell and a test may replace to count what rings.
#pragma once

#include <functional>

#include "platform/win/types.h"

namespace win {

inline constexpr UINT MB_ICONASTERISK = 0x00000040;

using MessageBeepHook = std::function<void(UINT type)>;

// Rings the bell for a sound type (MB_ICONASTERISK, ...); TRUE even when no bell is installed (as
// on a machine without sound), which is silent.
BOOL MessageBeep(UINT type);

// Installs the bell (nullptr: none) and returns the one it replaces.
MessageBeepHook SetMessageBeepHook(MessageBeepHook hook);

}  // namespace win
