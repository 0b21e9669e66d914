// What the emulators paint on: the few drawing calls of the terminal control's canvas, so that the
// emulators need no window system (the control adapts its canvas; tests record the calls).
#pragma once

#include <cstdint>

// Pixels, [Left, Right) x [Top, Bottom).
struct TAdPaintRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool operator==(const TAdPaintRect&) const = default;
};

class TAdPaintSurface {
 public:
  virtual ~TAdPaintSurface() = default;
  // The bounding box of the area that may be painted now (clip region and pending update).
  virtual TAdPaintRect ClipBox() const = 0;
  // `rect` filled with `paper`, then the n bytes drawn in `text`, byte i at x + i * advance, in the
  // control's font; glyphs may overhang `rect` up to the clip region.
  virtual void TextOutOpaque(int x, int y, const TAdPaintRect& rect, const std::uint8_t* chars, int n,
                             int advance, std::int32_t text, std::int32_t paper) = 0;
  // A 1-pixel line that stops before its end point.
  virtual void Line(int x0, int y0, int x1, int y1, std::int32_t color) = 0;
};
