// The control's canvas as the emulators' paint surface.
#include "termctl/terminal_surface.h"

#include <algorithm>
#include <string_view>

#include "termctl/terminal_control.h"

namespace {
// Bounds of the overlap of two rectangles; when they do not overlap the result is inverted, e.g.
// a=(0,0,10,10) and b=(20,0,30,10) give (20,0,10,10), so each caller either tests for emptiness or
// collapses it.
vcl::TRect Intersect(const vcl::TRect& a, const vcl::TRect& b) {
  return vcl::Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                   std::min(a.Bottom, b.Bottom));
}
}  // namespace

// The client rectangle, met with the paint rectangle (set only while a WM_PAINT is handled) and
// with the selected clip; an inverted result is collapsed to an empty box at its left and top
// edges.
TAdPaintRect TAdTerminalSurface::ClipBox() const {
  vcl::TRect r = control_.ClientRect();
  if (control_.paintRect_ != nullptr) r = Intersect(r, *control_.paintRect_);
  if (clip_) r = Intersect(r, *clip_);
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return TAdPaintRect{r.Left, r.Top, r.Right, r.Bottom};
}

void TAdTerminalSurface::TextOutOpaque(int x, int y, const TAdPaintRect& rect, const std::uint8_t* chars,
                                       int n, int advance, std::int32_t text, std::int32_t paper) {
  const TAdPaintRect box = ClipBox();
  const vcl::TRect r = Intersect(vcl::Rect(rect.Left, rect.Top, rect.Right, rect.Bottom),
                                 vcl::Rect(box.Left, box.Top, box.Right, box.Bottom));
  // An empty target draws nothing and is not counted.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  ++textCalls_;
  vcl::TCanvas& canvas = control_.Canvas();
  canvas.Brush().Color = paper;
  canvas.Brush().Style = vcl::bsSolid;
  // The control's font is copied on every call, then given the run's text colour.
  canvas.Font().Assign(control_.Font());
  canvas.Font().SetColor(text);
  // Drawn opaque: the cell rectangle r is filled with the paper colour, and each glyph is placed
  // advance pixels after the last.
  canvas.TextOutFixed(x, y, r, true, std::string_view(reinterpret_cast<const char*>(chars), std::size_t(n)),
                      advance);
}

void TAdTerminalSurface::Line(int x0, int y0, int x1, int y1, std::int32_t color) {
  const TAdPaintRect box = ClipBox();
  // The emulators draw horizontal lines only (underline, strike-through).
  if (y0 != y1 || y0 < box.Top || y0 >= box.Bottom) return;
  // The endpoints are ordered, then clamped to the clip: x0=50, x1=10, box 0..30 gives a line from
  // 10 to 30.
  const int from = std::max(std::min(x0, x1), box.Left);
  const int to = std::min(std::max(x0, x1), box.Right);
  if (to <= from) return;
  vcl::TCanvas& canvas = control_.Canvas();
  canvas.Pen().Color = color;
  canvas.MoveTo(from, y0);
  canvas.LineTo(to, y0);
}
