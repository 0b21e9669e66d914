// What the program writes to the display board.
#pragma once

#include <string>

// 0x01, the mode letter ('A' to 'E'), the text as its bytes, 0x0D, 0x04.
std::string DisplayTextFrame(char modeLetter, const std::string& text);
// 0x01 'Z': clears the board.
inline const std::string kDisplayClearCommand = "\x01Z";
