// The board's answer to the clear command. The first answer of a session is 'R' ... 0x04; every
// later one has 0x01 before the 'R', as the program on the other end expects from then on.
#pragma once

#include <string>

namespace display_board {

class BoardReplies {
 public:
  explicit BoardReplies(std::string body = "OK") : body_(std::move(body)) {}
  std::string Next();
  int Count() const { return count_; }

 private:
  std::string body_;
  int count_ = 0;
};

}  // namespace display_board
