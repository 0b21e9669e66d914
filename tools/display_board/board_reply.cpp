// The board's answers to the clear command.
#include "tools/display_board/board_reply.h"

#include "tools/display_board/board_protocol.h"

namespace display_board {

std::string BoardReplies::Next() {
  std::string reply;
  if (count_++ > 0) reply += kFrameStart;
  reply += kReplyLetter;
  reply += body_;
  reply += kFrameEnd;
  return reply;
}

}  // namespace display_board
