// The display board link: mode names and what the board is sent and answers.
#include "tools/display_board/board_protocol.h"

namespace display_board {

std::string_view ModeName(char modeLetter) {
  switch (modeLetter) {
    case 'A':
      return "standing still";
    case 'B':
      return "from right to left";
    case 'C':
      return "from left to right";
    case 'D':
      return "from bottom to top";
    case 'E':
      return "from top to bottom";
    default:
      return {};
  }
}

}  // namespace display_board
