// Splits the bytes the board receives into text frames, clear commands and stray bytes.
#include "tools/display_board/frame_parser.h"

#include "tools/display_board/board_protocol.h"

namespace display_board {

std::vector<BoardEvent> FrameParser::Feed(std::string_view bytes) {
  std::vector<BoardEvent> out;
  for (char c : bytes) Byte(c, out);
  // Stray bytes outside a frame can be reported at once; inside a frame they wait for its end.
  if (state_ == State::Outside) EmitStray(out);
  return out;
}

std::vector<BoardEvent> FrameParser::Flush() {
  std::vector<BoardEvent> out;
  AbandonFrame();
  EmitStray(out);
  return out;
}

void FrameParser::AbandonFrame() {
  if (state_ == State::Outside) return;
  stray_ += kFrameStart;
  if (state_ != State::AfterStart) stray_ += mode_;
  stray_ += text_;
  if (state_ == State::AfterCr) stray_ += kTextEnd;
  text_.clear();
  state_ = State::Outside;
}

void FrameParser::EmitStray(std::vector<BoardEvent>& out) {
  if (stray_.empty()) return;
  out.push_back({BoardEvent::Kind::Stray, 0, std::move(stray_)});
  stray_.clear();
}

// A frame start inside a frame abandons the broken frame: its bytes are stray, the new frame counts.
void FrameParser::StartFrame(std::vector<BoardEvent>& out) {
  AbandonFrame();
  EmitStray(out);
  state_ = State::AfterStart;
}

void FrameParser::Byte(char c, std::vector<BoardEvent>& out) {
  if (c == kFrameStart) {
    StartFrame(out);
    return;
  }
  switch (state_) {
    case State::Outside:
      stray_ += c;
      break;
    case State::AfterStart:
      if (c == kClearCommand) {
        out.push_back({BoardEvent::Kind::Clear, 0, {}});
        state_ = State::Outside;
      } else if (IsModeLetter(c)) {
        mode_ = c;
        state_ = State::InText;
      } else {
        stray_ += kFrameStart;
        stray_ += c;
        state_ = State::Outside;
      }
      break;
    case State::InText:
      if (c == kTextEnd) {
        state_ = State::AfterCr;
      } else if (text_.size() < kMaxText) {
        text_ += c;
      } else {
        AbandonFrame();
        stray_ += c;
      }
      break;
    case State::AfterCr:
      if (c == kFrameEnd) {
        out.push_back({BoardEvent::Kind::Text, mode_, std::move(text_)});
        text_.clear();
        state_ = State::Outside;
      } else {
        // A carriage return inside the text: keep it and read on.
        text_ += kTextEnd;
        state_ = State::InText;
        Byte(c, out);
      }
      break;
  }
}

}  // namespace display_board
