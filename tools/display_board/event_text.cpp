// One readable line per board event, for the board's console.
#include "tools/display_board/event_text.h"

#include <cstdio>

#include "tools/display_board/board_protocol.h"

namespace display_board {

// Quote and backslash get a leading backslash, so the text stays readable inside the double quotes
// DescribeEvent wraps it in.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      // Four characters plus the terminator fit the buffer; a carriage return 0x0D prints as \x0D.
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string DescribeEvent(const BoardEvent& event) {
  switch (event.kind) {
    case BoardEvent::Kind::Text:
      return "text  mode " + std::string(1, event.mode) + " (" + std::string(ModeName(event.mode)) + "): \"" +
             Printable(event.bytes) + "\"";
    case BoardEvent::Kind::Clear:
      return "clear";
    // Stray leaves the switch and is described below, with its byte count.
    case BoardEvent::Kind::Stray:
      break;
  }
  return "stray " + std::to_string(event.bytes.size()) + " byte(s) ignored: \"" + Printable(event.bytes) +
         "\"";
}

}  // namespace display_board
