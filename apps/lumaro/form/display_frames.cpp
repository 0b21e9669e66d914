// The bytes of the text frame and the clear command that the program writes to the display board.
#include "apps/lumaro/form/display_frames.h"

std::string DisplayTextFrame(char modeLetter, const std::string& text) {
  std::string frame;
  frame.reserve(text.size() + 4);
  frame += '\x01';
  frame += modeLetter;
  frame += text;
  frame += "\r\x04";
  return frame;
}
