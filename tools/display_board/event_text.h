// One readable line per event, for the board's console.
#pragma once

#include <string>
#include <string_view>

#include "tools/display_board/frame_parser.h"

namespace display_board {

// Printable ASCII as it is, quotes and backslashes escaped, every other byte as \xNN.
std::string Printable(std::string_view bytes);
std::string DescribeEvent(const BoardEvent& event);

}  // namespace display_board
