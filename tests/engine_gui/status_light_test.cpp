// The status light's painting and when it repaints.
#include "engine/gui/status_light.h"

#include <gtest/gtest.h>

#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;

namespace {

class TCountedLight : public TApdStatusLight {
 public:
  using TApdStatusLight::TApdStatusLight;
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    TApdStatusLight::Paint();
  }
};

class StatusLightTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = std::make_unique<TForm>(Application);
    form->SetColor(clSilver);
    light = new TCountedLight(form.get());
    light->SetParent(form.get());
    light->SetLeft(10);
    form->Show();
    input::ProcessMessages();
  }
  TColor At(int x, int y) { return light->Canvas().Pixel(x, y); }
  std::unique_ptr<TForm> form;
  TCountedLight* light = nullptr;
};

TEST_F(StatusLightTest, ANewLightIsAnUnlitGreenBoxWithLightAndDarkEdges) {
  EXPECT_EQ(light->Width(), 13);
  EXPECT_EQ(light->Height(), 13);
  EXPECT_FALSE(light->Lit());
  EXPECT_EQ(At(6, 6), clGreen);
  EXPECT_EQ(At(6, 0), clWhite);   // top
  EXPECT_EQ(At(0, 12), clWhite);  // left, to the bottom
  EXPECT_EQ(At(12, 0), clWhite);  // the top line reaches the right edge
  EXPECT_EQ(At(12, 6), clGray);   // right
  EXPECT_EQ(At(6, 12), clGray);   // bottom
}

TEST_F(StatusLightTest, RepaintsAtOnceOnlyWhenWhatShowsChanges) {
  const int before = light->paints;
  light->SetLit(false);        // its value already
  light->SetLitColor(clLime);  // unlit: the lit colour does not show
  EXPECT_EQ(light->paints, before);
  light->SetLit(true);
  EXPECT_EQ(light->paints, before + 1);
  EXPECT_EQ(At(6, 6), clLime);      // painted before SetLit returned
  light->SetNotLitColor(clYellow);  // lit: does not show
  light->SetLitColor(clRed);
  EXPECT_EQ(light->paints, before + 2);
  EXPECT_EQ(At(6, 6), clRed);
}

TEST_F(StatusLightTest, AGlyphShowsItsLeftHalfLitAndItsRightHalfUnlit) {
  TBitmap glyph;
  glyph.SetSize(26, 13);
  TCanvas& g = glyph.Canvas();
  g.Brush().Color = clFuchsia;  // pixel (0, 0): the transparent colour
  g.FillRect(Rect(0, 0, 26, 13));
  g.Brush().Color = clBlue;
  g.FillRect(Rect(4, 4, 9, 9));  // lit picture
  g.Brush().Color = clMaroon;
  g.FillRect(Rect(17, 4, 22, 9));  // unlit picture
  light->SetGlyph(&glyph);
  EXPECT_EQ(light->Width(), 13);
  EXPECT_EQ(light->Height(), 13);
  EXPECT_EQ(At(6, 6), clMaroon);
  EXPECT_EQ(At(1, 1), clSilver);  // the parent's background through the transparent colour
  light->SetLit(true);
  EXPECT_EQ(At(6, 6), clBlue);
  light->SetBounds(0, 0, 40, 40);  // the glyph keeps the size
  EXPECT_EQ(light->Width(), 13);
  EXPECT_EQ(light->Height(), 13);

  light->SetGlyph(nullptr);  // back to colours
  light->SetWidth(20);
  EXPECT_EQ(light->Width(), 20);
  light->SetGlyph(nullptr);
  EXPECT_EQ(light->Width(), 13);
  EXPECT_EQ(At(6, 6), clRed);
}

}  // namespace
