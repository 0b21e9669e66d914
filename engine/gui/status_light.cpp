// TApdStatusLight: paints one state as a lit or unlit box, or a glyph.
#include "engine/gui/status_light.h"

using vcl::TColor;

TApdCustomStatusLight::TApdCustomStatusLight(vcl::TComponent* owner)
    : vcl::TGraphicControl(owner), glyph_(std::make_unique<vcl::TBitmap>()) {
  // Without a glyph the light starts at 13 x 13.
  SetBounds(0, 0, 13, 13);
}

TApdCustomStatusLight::~TApdCustomStatusLight() = default;

// hasGlyph_ is set before SetBounds so that the override sizes from the copied glyph; a 32 x 16
// bitmap gives a 16 x 16 light.
void TApdCustomStatusLight::SetGlyph(const vcl::TBitmap* bitmap) {
  glyph_->Assign(bitmap);
  hasGlyph_ = bitmap != nullptr;
  if (hasGlyph_)
    SetBounds(Left(), Top(), bitmap->Width() / 2, bitmap->Height());
  else
    SetBounds(Left(), Top(), 13, 13);
  Repaint();
}

void TApdCustomStatusLight::SetLit(bool value) {
  if (value == lit_) return;
  lit_ = value;
  Repaint();
}

void TApdCustomStatusLight::SetLitColor(TColor value) {
  if (value == litColor_) return;
  litColor_ = value;
  if (!hasGlyph_ && lit_) Repaint();
}

void TApdCustomStatusLight::SetNotLitColor(TColor value) {
  if (value == notLitColor_) return;
  notLitColor_ = value;
  if (!hasGlyph_ && !lit_) Repaint();
}

// While a glyph is set, the requested width and height are replaced, so the light keeps the
// glyph's size.
void TApdCustomStatusLight::SetBounds(int left, int top, int width, int height) {
  if (hasGlyph_) {
    width = glyph_->Width() / 2;
    height = glyph_->Height();
  }
  vcl::TGraphicControl::SetBounds(left, top, width, height);
}

void TApdCustomStatusLight::Loaded() {
  vcl::TGraphicControl::Loaded();
  // A glyph read in through Glyph() bypasses SetGlyph, so after loading the flag comes from
  // whether the bitmap has a handle.
  hasGlyph_ = glyph_->HandleAllocated();
}

void TApdCustomStatusLight::Paint() {
  vcl::TCanvas& c = Canvas();
  const int w = Width(), h = Height();
  const vcl::TRect r = vcl::Rect(0, 0, w, h);
  if (hasGlyph_) {
    vcl::TRect source = r;
    // When unlit the right half is shown, by moving the source one light-width to the right.
    if (!lit_) vcl::OffsetRect(source, w, 0);
    c.Brush().Color = Parent() != nullptr ? Parent()->Brush().Color : Color();
    c.Brush().Style = vcl::bsSolid;
    // The glyph's top-left pixel colour marks transparent areas, which are filled with the
    // parent's brush colour, or with the light's own colour when it has no parent.
    c.BrushCopy(r, *glyph_, source, glyph_->Canvas().Pixel(0, 0));
    return;
  }
  c.Brush().Color = lit_ ? litColor_ : notLitColor_;
  c.Brush().Style = vcl::bsSolid;
  c.FillRect(r);
  // White on the top and left edges and grey on the right and bottom give the raised edge.
  c.Pen().Color = vcl::clWhite;
  c.MoveTo(0, 0);
  c.LineTo(w, 0);
  c.MoveTo(0, 0);
  c.LineTo(0, h);
  c.Pen().Color = vcl::clGray;
  c.MoveTo(w - 1, 1);
  c.LineTo(w - 1, h);
  c.MoveTo(1, h - 1);
  c.LineTo(w, h - 1);
}
