// The display board link: what goes to the board and what it answers.
//   text frame:    0x01, a mode letter 'A'..'E', the text, 0x0D, 0x04
//   clear command: 0x01, 'Z'
//   reply:         'R' ... 0x04 for the first one, 0x01 'R' ... 0x04 for every later one
#pragma once

#include <string_view>

namespace display_board {

inline constexpr char kFrameStart = 0x01;
inline constexpr char kTextEnd = 0x0D;
inline constexpr char kFrameEnd = 0x04;
inline constexpr char kClearCommand = 'Z';
inline constexpr char kReplyLetter = 'R';

inline bool IsModeLetter(char c) { return c >= 'A' && c <= 'E'; }

// What the board does with a text of this mode ("standing still", "from left to right", ...);
// empty for a letter that is not a mode.
std::string_view ModeName(char modeLetter);

}  // namespace display_board
