// Internal to termctl. The terminal control's canvas as its emulator's paint surface, with the
// clip rectangle the control selects around the text area.
#pragma once

#include <optional>

#include "platform/vcl/gui/graphics.h"
#include "termctl/paint_surface.h"

class TAdCustomTerminal;

class TAdTerminalSurface : public TAdPaintSurface {
 public:
  explicit TAdTerminalSurface(TAdCustomTerminal& control) : control_(control) {}

  // The clip region (nullopt: the whole client); ClipBox is it met with the client.
  void SelectClip(std::optional<vcl::TRect> clip) { clip_ = clip; }

  TAdPaintRect ClipBox() const override;
  void TextOutOpaque(int x, int y, const TAdPaintRect& rect, const std::uint8_t* chars, int n, int advance,
                     std::int32_t text, std::int32_t paper) override;
  void Line(int x0, int y0, int x1, int y1, std::int32_t color) override;

  // Counted text calls (runs), for the benchmark and tests.
  std::uint64_t TextCalls() const { return textCalls_; }

 private:
  TAdCustomTerminal& control_;
  std::optional<vcl::TRect> clip_;
  std::uint64_t textCalls_ = 0;
};
