// A small light that shows one state as lit or unlit: a box in LitColor or NotLitColor with
// white top-left and grey bottom-right edges, or a glyph holding the lit image on its left half
// and the unlit one on its right half.
#pragma once

#include <memory>
#include <string>

#include "engine/port/base_component.h"
#include "platform/vcl/gui/controls.h"

class TApdCustomStatusLight : public vcl::TGraphicControl {
 public:
  // Unlit, 13 x 13, red when lit and green when not, without a glyph.
  explicit TApdCustomStatusLight(vcl::TComponent* owner);
  ~TApdCustomStatusLight() override;

  // Copies the bitmap (nullptr: no glyph); the light takes half its width and its height (13 x 13
  // without one) and repaints at once.
  void SetGlyph(const vcl::TBitmap* bitmap);
  vcl::TBitmap& Glyph() { return *glyph_; }
  bool HasGlyph() const { return hasGlyph_; }

  bool Lit() const { return lit_; }
  void SetLit(bool value);
  vcl::TColor LitColor() const { return litColor_; }
  void SetLitColor(vcl::TColor value);
  vcl::TColor NotLitColor() const { return notLitColor_; }
  void SetNotLitColor(vcl::TColor value);

  std::string Version() const { return kApdVersion; }
  void SetVersion(const std::string&) {}

  // With a glyph the size stays half the glyph's width by its height.
  void SetBounds(int left, int top, int width, int height) override;
  void Loaded() override;

 protected:
  void Paint() override;

 private:
  std::unique_ptr<vcl::TBitmap> glyph_;
  bool hasGlyph_ = false;
  bool lit_ = false;
  vcl::TColor litColor_ = vcl::clRed;
  vcl::TColor notLitColor_ = vcl::clGreen;
};

class TApdStatusLight : public TApdCustomStatusLight {
 public:
  using TApdCustomStatusLight::TApdCustomStatusLight;
};
