// The plain-text emulator every terminal control makes for itself: bytes from 0x20 up are shown,
// BEL, BS, TAB, LF and CR act, every other control byte and every escape sequence is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "termctl/terminal_emulator.h"

// Cell attribute bits as the painter shows them.
inline constexpr std::uint8_t kAttrBold = 0x01;
inline constexpr std::uint8_t kAttrUnderline = 0x02;
inline constexpr std::uint8_t kAttrStrike = 0x04;
inline constexpr std::uint8_t kAttrReverse = 0x10;
inline constexpr std::uint8_t kAttrInvisible = 0x20;
inline constexpr std::uint8_t kAttrSelected = 0x40;

class TAdTTYEmulator : public TAdTerminalEmulator {
 public:
  explicit TAdTTYEmulator(vcl::TComponent* owner);
  ~TAdTTYEmulator() override;

  bool NeedsRepaint() override;
  void EraseDisplay() override;
  void ResetDisplay() override;
  // Backspace goes as DEL; then SendCharToPort with echo.
  void HandleKeyPress(char& ch) override;
  // Paints the changed rectangle (every screen row after a colour change) of the visible cells.
  void PaintChanges() override;
  // Paints the cells under the surface's clip box.
  void PaintArea() override;
  void ProcessIncoming(const std::uint8_t* bytes, int count) override;

  bool RepaintAll() const { return repaintAll_; }

 private:
  struct Run {
    int first, last;
    std::int32_t fore, back;
    std::uint8_t attr;
  };
  void RelayCursorMoved(vcl::TObject* sender, std::int32_t row, std::int32_t col);
  void SyncColors();
  void PaintRowSpan(int row, int firstCol, int lastCol);
  void DrawRuns(int row);

  std::unique_ptr<TAdTerminalBuffer> ownBuffer_;
  bool repaintAll_ = false;
  std::vector<Run> runs_;  // reused between rows, so painting allocates nothing once grown
};
