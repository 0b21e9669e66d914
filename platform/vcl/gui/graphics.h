// Colours, fonts, brushes, pens, bitmaps and the canvas that custom-painted controls draw on.
// A canvas draws into a backing image (a bitmap's, or a control's), so a control may paint at any
// time, not only when the window system asks; the control's widget shows the image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/vcl/core/component.h"

namespace vcl {

// 0x00BBGGRR. Values with the top bit set name system colours (clBtnFace ...), which ColorToRGB
// turns into fixed RGB values.
using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;

// System colours.
inline constexpr TColor clScrollBar = static_cast<TColor>(0x80000000);
inline constexpr TColor clBackground = static_cast<TColor>(0x80000001);
inline constexpr TColor clActiveCaption = static_cast<TColor>(0x80000002);
inline constexpr TColor clInactiveCaption = static_cast<TColor>(0x80000003);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clWindowFrame = static_cast<TColor>(0x80000006);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor clCaptionText = static_cast<TColor>(0x80000009);
inline constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
inline constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010);
inline constexpr TColor clGrayText = static_cast<TColor>(0x80000011);
inline constexpr TColor clBtnText = static_cast<TColor>(0x80000012);
inline constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014);
inline constexpr TColor cl3DDkShadow = static_cast<TColor>(0x80000015);
inline constexpr TColor cl3DLight = static_cast<TColor>(0x80000016);
inline constexpr TColor clInfoText = static_cast<TColor>(0x80000017);
inline constexpr TColor clInfoBk = static_cast<TColor>(0x80000018);

// The RGB value (0x00BBGGRR) of a colour; system colours get the fixed values of this platform
// (clBtnFace is RGB(236, 233, 216)).
TColor ColorToRGB(TColor color);
// "clRed", "clBtnFace", ... or a number; false when unknown.
bool IdentToColor(std::string_view name, TColor& color);

// Character sets as the fonts store them.
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SYMBOL_CHARSET = 2;
inline constexpr int THAI_CHARSET = 222;
inline constexpr int OEM_CHARSET = 255;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font description. Height < 0 is the character height in pixels, Height > 0 the cell height;
// Size is in points at 96 pixels per inch (Height = -MulDiv(Size, 96, 72)).
// Every change calls OnChange (the owning control re-applies it).
class TFont : public TObject {
 public:
  TFont();
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);

  void Assign(const TFont& other);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  int Height() const { return height_; }
  void SetHeight(int height);
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  int Charset() const { return charset_; }
  void SetCharset(int charset);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);

  bool operator==(const TFont& other) const;
  // The handle of this description (see HFONT).
  std::uint32_t Handle() const;

  std::function<void()> OnChange;

 private:
  void Changed();
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  int charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
};

enum TBrushStyle { bsSolid, bsClear };
class TBrush : public TObject {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

enum TPenStyle { psSolid, psClear };
class TPen : public TObject {
 public:
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

struct TPoint {
  int X = 0;
  int Y = 0;
};

// [Left, Right) x [Top, Bottom).
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
  return TRect{left, top, left + width, top + height};
}
// Positions and sizes of controls are held within +-kMaxCoordinate, far more than any screen shows,
// so that geometry adding or subtracting a few of them cannot overflow, whatever a form stored.
inline constexpr int kMaxCoordinate = (1 << 24) - 1;
inline int ClampCoordinate(std::int64_t v) {
  return static_cast<int>(v < -kMaxCoordinate ? -kMaxCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v);
}
inline void OffsetRect(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

// Text metrics of the canvas font, in pixels.
struct TTextMetric {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  // TMPF_FIXED_PITCH set means a font of variable pitch (the bit's well-known inverted sense).
  int tmPitchAndFamily = 0;
};
inline constexpr int TMPF_FIXED_PITCH = 0x01;

// A font handle: a small id naming one font description (name, height, style, character set and
// pitch; the colour is not part of it). Equal descriptions get the same id; 0 is no font.
using HFONT = std::uint32_t;
// The stock fixed-pitch font of the OEM character set (a 12-pixel fixed face).
HFONT StockOemFixedFont();
// The description behind a handle (the stock font's for 0); false for an unknown handle.
bool FontOfHandle(HFONT handle, TFont* font);
// Metrics of the font a handle names (0: the stock font).
TTextMetric FontMetrics(HFONT handle);

class TBitmap;
namespace detail {
struct Surface;
}

// Draws into an image. All coordinates are pixels of that image.
class TCanvas : public TObject {
 public:
  explicit TCanvas(std::shared_ptr<detail::Surface> surface);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush& Brush() { return brush_; }
  TPen& Pen() { return pen_; }
  TFont& Font() { return font_; }

  int Width() const;
  int Height() const;

  void FillRect(const TRect& r);                             // with the brush
  void FrameRect(const TRect& r);                            // a 1-pixel frame in the brush colour
  void Rectangle(int left, int top, int right, int bottom);  // pen outline, brush inside
  void InvertRect(const TRect& r);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);  // the end pixel is not drawn
  TPoint PenPos() const { return penPos_; }

  TColor Pixel(int x, int y) const;  // clNone outside the image
  void SetPixel(int x, int y, TColor color);

  // Text in the code page's bytes. The background is filled with the brush unless its style is
  // bsClear. (x, y) is the top-left of the text cell.
  void TextOut(int x, int y, std::string_view text);
  // As TextOut, clipped to `clip`; with `opaque` the clip rectangle is filled with the brush first.
  // A positive `advance` places character i at x + i * advance (fixed cells); 0 uses the font's.
  void TextOutFixed(int x, int y, const TRect& clip, bool opaque, std::string_view text, int advance);
  void TextRect(const TRect& r, int x, int y, std::string_view text);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  TTextMetric TextMetrics() const;

  void Draw(int x, int y, const TBitmap& bitmap);
  // Copies `source` of the other canvas into `dest` (scaled when the sizes differ).
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
  // Copies `source` of the bitmap into `dest`; pixels of `transparent` become the brush colour.
  void BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& source, TColor transparent);
  // Moves the pixels of `r` by (dx, dy) within `r`; the uncovered strip keeps its old pixels.
  void ScrollRect(const TRect& r, int dx, int dy);

  detail::Surface& Surface() const { return *surface_; }

 private:
  std::shared_ptr<detail::Surface> surface_;
  TBrush brush_;
  TPen pen_;
  TFont font_;
  TPoint penPos_;
};

// A device-independent bitmap with its own canvas. A new bitmap is empty (0 x 0, no handle).
class TBitmap : public TObject {
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const;
  int Height() const;
  void SetWidth(int w);
  void SetHeight(int h);
  void SetSize(int w, int h);  // new pixels are white
  bool Empty() const { return Width() == 0 || Height() == 0; }
  bool HandleAllocated() const { return handleAllocated_; }

  // A deep copy; nullptr makes the bitmap empty again.
  void Assign(const TBitmap* other);
  // PNG, BMP and the other formats the image library reads; false on failure.
  bool LoadFromFile(const std::string& path);
  // The bytes of an image file.
  bool LoadFromData(const std::string& bytes);
  bool SaveToFile(const std::string& path) const;

  TCanvas& Canvas() { return *canvas_; }
  const TCanvas& Canvas() const { return *canvas_; }

 private:
  std::shared_ptr<detail::Surface> surface_;
  std::unique_ptr<TCanvas> canvas_;
  bool handleAllocated_ = false;
};

// The picture of an image control: a bitmap (other graphic formats are loaded into it).
class TPicture : public TObject {
 public:
  TBitmap& Bitmap() { return bitmap_; }
  const TBitmap& Bitmap() const { return bitmap_; }
  bool LoadFromFile(const std::string& path);
  std::function<void()> OnChange;
  void Changed() {
    if (OnChange) OnChange();
  }

 private:
  TBitmap bitmap_;
};

// number * numerator / denominator, rounded, from a 64-bit product; -1 when the denominator is 0
// or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

}  // namespace vcl
