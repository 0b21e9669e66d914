// Splits the byte stream the board receives into text frames, clear commands and stray bytes.
// Bytes may arrive in any pieces; a frame split across reads is put together.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace display_board {

struct BoardEvent {
  enum class Kind {
    Text,   // a complete text frame: mode and text
    Clear,  // the clear command
    Stray,  // bytes that are no frame: before a frame start, an unknown command, a broken frame
  };
  Kind kind = Kind::Stray;
  char mode = 0;      // Text: the mode letter
  std::string bytes;  // Text: the text (without 0x0D 0x04); Stray: the bytes dropped

  bool operator==(const BoardEvent&) const = default;
};

class FrameParser {
 public:
  // A text longer than this is no frame the board could show; its bytes are dropped as stray.
  static constexpr std::size_t kMaxText = 4096;

  std::vector<BoardEvent> Feed(std::string_view bytes);
  // Stray bytes held back because they might still belong to a frame are reported by the next Feed
  // or here (for instance when the sender goes away).
  std::vector<BoardEvent> Flush();

 private:
  enum class State { Outside, AfterStart, InText, AfterCr };
  void Byte(char c, std::vector<BoardEvent>& out);
  void AbandonFrame();  // the bytes of the frame being read become stray bytes
  void EmitStray(std::vector<BoardEvent>& out);
  void StartFrame(std::vector<BoardEvent>& out);

  State state_ = State::Outside;
  char mode_ = 0;
  std::string text_;   // text of the frame being read
  std::string stray_;  // bytes dropped since the last event
};

}  // namespace display_board
