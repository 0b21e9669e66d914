// Colours, fonts, brushes, pens, bitmaps and the canvas custom-painted controls draw on.
#include "platform/vcl/gui/graphics.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QFontMetrics>
#include <QPainter>

#include <mutex>
#include <vector>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/sysutils.h"
#include "platform/vcl/gui/qt_bridge.h"

namespace vcl {

namespace {

// One entry of the name-to-colour table that IdentToColor searches.
struct NamedColor {
  const char* name;
  TColor value;
};

// The names IdentToColor accepts. The search is linear and the first match wins.
constexpr NamedColor kColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clNone", clNone},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
};

}  // namespace

TColor ColorToRGB(TColor color) {
  // A non-negative value is a plain RGB colour, and the top byte is dropped.
  if (color >= 0) return color & 0xFFFFFF;
  // A negative value is a system colour whose index is in the low byte, and each index maps to a
  // fixed colour. For example, index 0x0F gives RGB(236, 233, 216), and an index not listed gives
  // black.
  switch (static_cast<std::uint32_t>(color) & 0xFF) {
    case 0x00:
      return RGB(212, 208, 200);  // scroll bar
    case 0x01:
      return RGB(58, 110, 165);  // desktop
    case 0x02:
      return RGB(10, 36, 106);  // active caption
    case 0x03:
      return RGB(128, 128, 128);  // inactive caption
    case 0x05:
      return clWhite;  // window
    case 0x06:
      return clBlack;  // window frame
    case 0x08:
      return clBlack;  // window text
    case 0x09:
      return clWhite;  // caption text
    case 0x0D:
      return RGB(49, 106, 197);  // highlight
    case 0x0E:
      return clWhite;  // highlight text
    case 0x0F:
      return RGB(236, 233, 216);  // button face
    case 0x10:
      return RGB(172, 168, 153);  // button shadow
    case 0x11:
      return RGB(172, 168, 153);  // grey text
    case 0x12:
      return clBlack;  // button text
    case 0x14:
      return clWhite;  // button highlight
    case 0x15:
      return RGB(113, 111, 100);  // 3-D dark shadow
    case 0x16:
      return RGB(241, 239, 226);  // 3-D light
    case 0x17:
      return clBlack;  // tooltip text
    case 0x18:
      return RGB(255, 255, 225);  // tooltip background
    default:
      return clBlack;
  }
}

bool IdentToColor(std::string_view name, TColor& color) {
  // The names are compared by rtl::SameText, so "CLRED" matches clRed.
  for (const NamedColor& c : kColorNames) {
    if (rtl::SameText(name, c.name)) {
      color = c.value;
      return true;
    }
  }
  return false;
}

int MulDiv(int number, int numerator, int denominator) {
  // A zero denominator gives -1.
  if (denominator == 0) return -1;
  // The 64-bit product cannot overflow for 32-bit inputs. Halves round away from zero, so
  // MulDiv(-12, 72, 96) works on 864 plus 48, divided by 96, giving -9, and MulDiv(9, 96, 72)
  // gives 900/72, which is 12.
  long long product = static_cast<long long>(number) * numerator;
  long long half = std::llabs(static_cast<long long>(denominator)) / 2;
  long long q = (product >= 0) == (denominator > 0)
                    ? (std::llabs(product) + half) / std::llabs(denominator)
                    : -((std::llabs(product) + half) / std::llabs(denominator));
  // A quotient outside the 32-bit range also gives -1.
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

// ---- TFont -------------------------------------------------------------------------------------

TFont::TFont() = default;
// The copy goes through Assign, which copies the face fields but not OnChange, so a copy never
// calls the original's handler.
TFont::TFont(const TFont& other) : TObject() { Assign(other); }
TFont& TFont::operator=(const TFont& other) {
  Assign(other);
  return *this;
}

void TFont::Assign(const TFont& other) {
  // An equal font returns before any change, so OnChange does not fire. Otherwise OnChange fires
  // once, after all the fields are copied.
  if (*this == other) return;
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  style_ = other.style_;
  charset_ = other.charset_;
  pitch_ = other.pitch_;
  Changed();
}

// The comparison looks at the face fields only; OnChange is not compared.
bool TFont::operator==(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
         charset_ == o.charset_ && pitch_ == o.pitch_;
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

void TFont::SetName(const std::string& name) {
  if (name_ == name) return;
  name_ = name;
  Changed();
}
void TFont::SetHeight(int height) {
  if (height_ == height) return;
  height_ = height;
  Changed();
}
// A negative height is a pixel size at 96 per inch, so a height of -12 is 9 points.
int TFont::Size() const { return -MulDiv(height_, 72, 96); }
// The inverse: 9 points gives a height of -12.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, 96, 72)); }
void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}
void TFont::SetStyle(TFontStyles style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}
void TFont::SetCharset(int charset) {
  if (charset_ == charset) return;
  charset_ = charset;
  Changed();
}
void TFont::SetPitch(TFontPitch pitch) {
  if (pitch_ == pitch) return;
  pitch_ = pitch;
  Changed();
}

// ---- TCanvas -----------------------------------------------------------------------------------

namespace {

// A TRect's right and bottom are exclusive, and QRect is built from width and height so the two
// agree.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

bool Inside(const QImage& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.width() && y < img.height();
}

}  // namespace

TCanvas::TCanvas(std::shared_ptr<detail::Surface> surface) : surface_(std::move(surface)) {}
TCanvas::~TCanvas() = default;

int TCanvas::Width() const { return surface_->image.width(); }
int TCanvas::Height() const { return surface_->image.height(); }

void TCanvas::FillRect(const TRect& r) {
  QImage& img = surface_->image;
  // A null image or a clear brush paints nothing and raises no change.
  if (img.isNull() || brush_.Style == bsClear) return;
  QRect area = ToQRect(r).intersected(img.rect());
  if (area.isEmpty()) return;
  QPainter p(&img);
  p.fillRect(area, detail::ToQColor(brush_.Color));
  p.end();
  surface_->Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  // The brush is forced to solid so that a clear brush still draws the frame, and its style is
  // restored afterwards. Each side is a one-pixel strip, so Rect(0,0,10,5) colours row 0, row 4,
  // column 0 and column 9.
  TBrushStyle saved = brush_.Style;
  brush_.Style = bsSolid;
  FillRect(Rect(r.Left, r.Top, r.Right, r.Top + 1));
  FillRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
  FillRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom));
  FillRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom));
  brush_.Style = saved;
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  // The inside, one pixel in from each edge, takes the brush. The frame is then drawn by lending
  // the pen's colour to the brush, and the whole brush is put back.
  FillRect(Rect(left + 1, top + 1, right - 1, bottom - 1));
  if (pen_.Style == psClear) return;
  TBrush saved = brush_;
  brush_.Color = pen_.Color;
  brush_.Style = bsSolid;
  FrameRect(Rect(left, top, right, bottom));
  brush_ = saved;
}

void TCanvas::InvertRect(const TRect& r) {
  QImage& img = surface_->image;
  QRect area = ToQRect(r).intersected(img.rect());
  if (area.isEmpty()) return;
  // QRect's bottom and right are inclusive, hence <=. Each pixel's RGB is inverted and its alpha
  // forced opaque, which assumes 32-bit scan lines.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) line[x] = 0xFF000000u | (~line[x] & 0x00FFFFFFu);
  }
  surface_->Changed();
}

void TCanvas::MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }

void TCanvas::LineTo(int x, int y) {
  QImage& img = surface_->image;
  const TPoint from = penPos_;
  // The pen moves to the end point even when nothing is drawn.
  penPos_ = TPoint{x, y};
  if (img.isNull() || pen_.Style == psClear) return;
  const QRgb rgb = detail::ToQRgb(pen_.Color);
  // Bresenham, leaving out the end point as the platform's line drawing does.
  int x0 = from.X, y0 = from.Y;
  const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
  const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
  int err = dx + dy;
  // Widths above 1 draw a square of side 2*half+1 at each step, so widths 2 and 3 both stamp 3x3.
  const int half = pen_.Width > 1 ? pen_.Width / 2 : 0;
  // The loop stops on reaching the end point, so it is never drawn. From (0,0) to (3,1) it plots
  // (0,0), (1,0) and (2,1).
  while (x0 != x || y0 != y) {
    for (int oy = -half; oy <= half; ++oy)
      for (int ox = -half; ox <= half; ++ox)
        if (Inside(img, x0 + ox, y0 + oy)) img.setPixel(x0 + ox, y0 + oy, rgb);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  surface_->Changed();
}

TColor TCanvas::Pixel(int x, int y) const {
  const QImage& img = surface_->image;
  // A point outside the image reads as clNone.
  if (!Inside(img, x, y)) return clNone;
  return detail::FromQColor(QColor(img.pixel(x, y)));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  QImage& img = surface_->image;
  if (!Inside(img, x, y)) return;
  img.setPixel(x, y, detail::ToQRgb(color));
  surface_->Changed();
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  QImage& img = surface_->image;
  if (img.isNull()) return;
  const QFont qf = detail::ToQFont(font_);
  const QFontMetrics fm(qf);
  const QString s = detail::ToQString(text);
  QPainter p(&img);
  p.setFont(qf);
  // The background box is the text's advance wide and the font's height tall. y is the top of the
  // text, and the baseline is y plus the ascent.
  if (brush_.Style != bsClear)
    p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), detail::ToQColor(brush_.Color));
  p.setPen(detail::ToQColor(font_.Color()));
  p.drawText(x, y + fm.ascent(), s);
  p.end();
  surface_->Changed();
}

namespace {

// What a run of fixed cells needs of a face, worked out once per face: one face is in use at a time
// (a terminal's), so the last one is kept. Painting is on the main thread only; the cache outlives
// the application (no font work at exit).
struct FixedFace {
  QFont font;
  QRawFont raw;
  int ascent = 0;
  bool fixedPitch = false;
  double advance = 0;  // of 'M', unrounded
};

const FixedFace& FaceOf(const QFont& qf) {
  // A single slot that is never freed. The reference stays valid, but its contents are replaced by
  // the next call with a different font.
  static FixedFace* const last = new FixedFace;
  if (!(last->font == qf) || !last->raw.isValid()) {
    last->font = qf;
    last->raw = QRawFont::fromFont(qf);
    last->ascent = QFontMetrics(qf).ascent();
    last->fixedPitch = QFontInfo(qf).fixedPitch();
    last->advance = QFontMetricsF(qf).horizontalAdvance(QChar('M'));
  }
  return *last;
}

// The glyphs of the text in the face itself, each at its cell: one call for the whole run, as a
// text output with an advance per character does it. False when a character has no glyph in that
// face (it would be drawn from a fallback face): the caller then places the characters one by one.
bool DrawAtFixedAdvance(QPainter& p, const FixedFace& face, int x, int baseline, const QString& text,
                        int advance) {
  if (!face.raw.isValid()) return false;
  const QList<quint32> all = face.raw.glyphIndexesForString(text);
  // Each character must map to one glyph, and glyph index 0 marks one missing from the face.
  if (all.size() != text.size() || all.contains(0u)) return false;
  // Blanks leave no ink: a terminal row is mostly blanks after its text.
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(all.size());
  positions.reserve(all.size());
  for (qsizetype i = 0; i < all.size(); ++i) {
    if (text[i] == QLatin1Char(' ')) continue;
    glyphs.append(all[i]);
    // The positions are absolute and the run is drawn at the origin. With x 10 and an advance of
    // 7, character 3 lands at 31.
    positions.append(QPointF(x + static_cast<double>(i) * advance, baseline));
  }
  // A run of blanks only counts as drawn.
  if (glyphs.isEmpty()) return true;
  QGlyphRun run;
  run.setRawFont(face.raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  p.drawGlyphRun(QPointF(0, 0), run);
  return true;
}

}  // namespace

void TCanvas::TextOutFixed(int x, int y, const TRect& clip, bool opaque, std::string_view text, int advance) {
  QImage& img = surface_->image;
  if (img.isNull()) return;
  const QFont qf = detail::ToQFont(font_);
  const FixedFace& face = FaceOf(qf);
  QPainter p(&img);
  p.setClipRect(ToQRect(clip));
  // Opaque output fills the whole clip rectangle, not just the text's width.
  if (opaque) p.fillRect(ToQRect(clip), detail::ToQColor(brush_.Color));
  p.setFont(qf);
  p.setPen(detail::ToQColor(font_.Color()));
  const QString all = detail::ToQString(text);
  // This is true when each byte became one UTF-16 unit. Only then does a character index match a
  // cell, which the two cell-based paths rely on.
  const bool oneToOne = all.size() == static_cast<qsizetype>(text.size());
  const int baseline = y + face.ascent;
  // A fixed face whose own advance is exactly the cell width draws the run as a line of text.
  // Otherwise each character goes to its cell (an advance of 6.3 pixels drifts a cell in 20
  // characters): the face's glyphs placed in one call, or one call per character when the face
  // lacks one of them.
  const bool asText = advance <= 0 || (oneToOne && face.fixedPitch && face.advance == advance);
  if (asText) {
    p.drawText(x, baseline, all);
  } else if (!oneToOne || !DrawAtFixedAdvance(p, face, x, baseline, all, advance)) {
    int pos = x;
    // The fallback works byte by byte. With an advance of 8 and x 0, byte 2 is drawn at 16.
    for (char byte : text) {
      p.drawText(pos, baseline, detail::ToQString(std::string_view(&byte, 1)));
      pos += advance;
    }
  }
  p.end();
  surface_->Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  // An advance of 0 takes the plain-text path, and the background is painted unless the brush is
  // clear.
  TextOutFixed(x, y, r, brush_.Style != bsClear, text, 0);
}

int TCanvas::TextWidth(std::string_view text) const {
  return QFontMetrics(detail::ToQFont(font_)).horizontalAdvance(detail::ToQString(text));
}

// The text is ignored: this is the font's line height.
int TCanvas::TextHeight(std::string_view) const { return QFontMetrics(detail::ToQFont(font_)).height(); }

TTextMetric TCanvas::TextMetrics() const {
  const QFont qf = detail::ToQFont(font_);
  const QFontMetrics fm(qf);
  TTextMetric tm;
  tm.tmAscent = fm.ascent();
  tm.tmDescent = fm.descent();
  tm.tmHeight = fm.ascent() + fm.descent();
  // The internal leading is the part of the height above the font's pixel size, never below 0.
  tm.tmInternalLeading = std::max(0, tm.tmHeight - detail::FontPixelSize(font_));
  tm.tmExternalLeading = std::max(0, fm.leading());
  tm.tmAveCharWidth = fm.averageCharWidth();
  tm.tmMaxCharWidth = fm.maxWidth();
  // The bit is set for faces that are not fixed-pitch, which is the platform's meaning of
  // TMPF_FIXED_PITCH.
  tm.tmPitchAndFamily = QFontInfo(qf).fixedPitch() ? 0 : TMPF_FIXED_PITCH;
  return tm;
}

// ---- font handles ------------------------------------------------------------------------------

namespace {

struct FontTable {
  std::mutex mutex;
  // A handle is the index plus one, so 0 never names an entry. The table only grows, and the mutex
  // guards it.
  std::vector<TFont> fonts;  // handle = index + 1
};

FontTable& TheFonts() {
  static FontTable* table = new FontTable;  // handles stay valid for the process's life
  return *table;
}

// Colour is left out, so fonts that differ only in colour share a handle, and the stored colour is
// that of the first one registered.
bool SameFace(const TFont& a, const TFont& b) {
  return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
         a.Charset() == b.Charset() && a.Pitch() == b.Pitch();
}

TFont StockFont() {
  TFont f;
  f.SetName("Terminal");
  f.SetHeight(-12);
  f.SetCharset(OEM_CHARSET);
  f.SetPitch(fpFixed);
  return f;
}

}  // namespace

std::uint32_t TFont::Handle() const {
  FontTable& t = TheFonts();
  std::lock_guard<std::mutex> lock(t.mutex);
  // The search is linear; an unseen face is appended, so the first distinct face gets handle 1.
  for (std::size_t i = 0; i < t.fonts.size(); ++i)
    if (SameFace(t.fonts[i], *this)) return static_cast<std::uint32_t>(i + 1);
  TFont copy;
  copy.Assign(*this);
  // The stored copy drops OnChange so the table never calls back into the original's owner.
  copy.OnChange = nullptr;
  t.fonts.push_back(copy);
  return static_cast<std::uint32_t>(t.fonts.size());
}

// The stock face is registered like any other, so this handle is not 0.
HFONT StockOemFixedFont() { return StockFont().Handle(); }

bool FontOfHandle(HFONT handle, TFont* font) {
  // Handle 0 stands for the stock face. A null `font` lets a caller only test whether a handle is
  // known.
  if (handle == 0) {
    if (font != nullptr) font->Assign(StockFont());
    return true;
  }
  FontTable& t = TheFonts();
  std::lock_guard<std::mutex> lock(t.mutex);
  // An unknown handle gives false and leaves `font` untouched.
  if (handle > t.fonts.size()) return false;
  if (font != nullptr) font->Assign(t.fonts[handle - 1]);
  return true;
}

TTextMetric FontMetrics(HFONT handle) {
  TFont f;
  // An unknown handle gives all-zero metrics. Otherwise the metrics come from a throwaway canvas
  // over an empty surface.
  if (!FontOfHandle(handle, &f)) return {};
  auto surface = std::make_shared<detail::Surface>();
  TCanvas canvas(surface);
  canvas.Font().Assign(f);
  return canvas.TextMetrics();
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  const QImage& src = bitmap.Canvas().Surface().image;
  QImage& img = surface_->image;
  if (src.isNull() || img.isNull()) return;
  QPainter p(&img);
  // The bitmap is drawn at its own size, not scaled.
  p.drawImage(x, y, src);
  p.end();
  surface_->Changed();
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  QImage& img = surface_->image;
  if (img.isNull() || source.surface_->image.isNull()) return;
  const QImage src = source.surface_->image.copy(ToQRect(sourceRect));  // a copy: source may be us
  QPainter p(&img);
  // Drawing into the destination rectangle stretches the source part to fit.
  p.drawImage(ToQRect(dest), src);
  p.end();
  surface_->Changed();
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& source, TColor transparent) {
  QImage& img = surface_->image;
  const QImage& src = bitmap.Canvas().Surface().image;
  if (img.isNull() || src.isNull() || dest.Width() <= 0 || dest.Height() <= 0) return;
  // Only the RGB parts are compared, so alpha never keeps a pixel from counting as transparent.
  const QRgb key = detail::ToQRgb(ColorToRGB(transparent)) & 0x00FFFFFFu;
  const QRgb fill = detail::ToQRgb(ColorToRGB(brush_.Color));
  for (int dy = 0; dy < dest.Height(); ++dy) {
    // Nearest-neighbour scaling by integer division. With a dest width of 20 and a source width of
    // 10, dx 7 reads source column Left + 3.
    const int sy = source.Top + dy * source.Height() / dest.Height();
    for (int dx = 0; dx < dest.Width(); ++dx) {
      const int sx = source.Left + dx * source.Width() / dest.Width();
      const int tx = dest.Left + dx, ty = dest.Top + dy;
      if (!Inside(img, tx, ty)) continue;
      // Source pixels outside the bitmap and pixels of the transparent colour both take the
      // brush's colour.
      QRgb pixel = Inside(src, sx, sy) ? src.pixel(sx, sy) : fill;
      if ((pixel & 0x00FFFFFFu) == key) pixel = fill;
      img.setPixel(tx, ty, pixel);
    }
  }
  surface_->Changed();
}

void TCanvas::ScrollRect(const TRect& r, int dx, int dy) {
  QImage& img = surface_->image;
  QRect area = ToQRect(r).intersected(img.rect());
  // Only pixels inside r move. The strip they leave keeps its old content, and a zero shift does
  // nothing.
  if (area.isEmpty() || (dx == 0 && dy == 0)) return;
  if (img.depth() == 32) {
    // In place, one line move per scan line: a terminal scrolls its whole window once a line.
    const QRect target = area.translated(dx, dy).intersected(area);
    if (!target.isEmpty()) {
      const auto bytes = static_cast<std::size_t>(target.width()) * 4;
      auto line = [&](int y) {
        std::memmove(img.scanLine(y) + static_cast<std::size_t>(target.left()) * 4,
                     img.constScanLine(y - dy) + static_cast<std::size_t>(target.left() - dx) * 4, bytes);
      };
      // The rows are walked against the shift so that none is overwritten before it is read. With
      // dy -10 over rows 0 to 99, rows 0 to 89 take rows 10 to 99, from the top down. memmove
      // handles the overlap within a row when dx is not 0.
      if (dy > 0)
        for (int y = target.bottom(); y >= target.top(); --y) line(y);
      else
        for (int y = target.top(); y <= target.bottom(); ++y) line(y);
    }
  } else {
    // For other depths, a copy of the area is drawn back shifted, clipped to the area.
    const QImage moved = img.copy(area);
    QPainter p(&img);
    p.setClipRect(area);
    p.drawImage(area.topLeft() + QPoint(dx, dy), moved);
    p.end();
  }
  surface_->Changed();
}

// ---- TBitmap -----------------------------------------------------------------------------------

TBitmap::TBitmap()
    : surface_(std::make_shared<detail::Surface>()), canvas_(std::make_unique<TCanvas>(surface_)) {}
TBitmap::~TBitmap() = default;

// A null image reports 0.
int TBitmap::Width() const { return surface_->image.width(); }
int TBitmap::Height() const { return surface_->image.height(); }
void TBitmap::SetWidth(int w) { SetSize(w, Height()); }
void TBitmap::SetHeight(int h) { SetSize(Width(), h); }

void TBitmap::SetSize(int w, int h) {
  // Negative sizes become 0, and either side at 0 leaves a null image.
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == Width() && h == Height()) return;
  QImage next;
  if (w > 0 && h > 0) {
    // The new image is white, with the old content copied to the top-left, so it is cropped or
    // padded. The flag stays set if the size later drops to 0.
    next = QImage(w, h, QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!surface_->image.isNull()) {
      QPainter p(&next);
      p.drawImage(0, 0, surface_->image);
    }
    handleAllocated_ = true;
  }
  surface_->image = next;
  surface_->Changed();
}

void TBitmap::Assign(const TBitmap* other) {
  // Assigning nullptr empties the bitmap, and any other bitmap is copied deeply. Either way, a
  // change is raised.
  if (other == this) return;
  if (other == nullptr) {
    surface_->image = QImage();
    handleAllocated_ = false;
  } else {
    surface_->image = other->surface_->image.copy();
    handleAllocated_ = other->handleAllocated_;
  }
  surface_->Changed();
}

bool TBitmap::LoadFromFile(const std::string& path) {
  QImage loaded;
  // If loading fails, the bitmap is left as it was.
  if (!loaded.load(QString::fromStdString(path))) return false;
  // The image is converted to 32-bit RGB so that the canvas's 32-bit paths apply to loaded images.
  surface_->image = loaded.convertToFormat(QImage::Format_RGB32);
  handleAllocated_ = true;
  surface_->Changed();
  return true;
}

bool TBitmap::LoadFromData(const std::string& bytes) {
  QImage loaded;
  // The byte count is passed on as an int.
  if (!loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())))
    return false;
  surface_->image = loaded.convertToFormat(QImage::Format_RGB32);
  handleAllocated_ = true;
  surface_->Changed();
  return true;
}

bool TBitmap::SaveToFile(const std::string& path) const {
  // An empty bitmap is never saved, and Qt picks the format from the path.
  return !surface_->image.isNull() && surface_->image.save(QString::fromStdString(path));
}

bool TPicture::LoadFromFile(const std::string& path) {
  const bool ok = bitmap_.LoadFromFile(path);
  // The picture raises a change even when loading failed.
  Changed();
  return ok;
}

}  // namespace vcl
