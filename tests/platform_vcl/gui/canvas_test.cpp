// Drawing into backing images, and custom-painted controls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/gui/controls.h"
#include "platform/vcl/gui/graphics.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;

namespace {

// The pixels of one row, as 'x' where the colour is `ink` and '.' elsewhere.
std::string Row(const TCanvas& c, int y, TColor ink, int width) {
  std::string out;
  for (int x = 0; x < width; ++x) out += c.Pixel(x, y) == ink ? 'x' : '.';
  return out;
}

class CanvasTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    bmp.SetSize(8, 8);
    bmp.Canvas().Brush().Color = clWhite;
    bmp.Canvas().FillRect(Rect(0, 0, 8, 8));
  }
  TBitmap bmp;
};

TEST_F(CanvasTest, FillRectCoversLeftTopButNotRightBottom) {
  TCanvas& c = bmp.Canvas();
  c.Brush().Color = clRed;
  c.FillRect(Rect(1, 2, 4, 3));
  EXPECT_EQ(Row(c, 1, clRed, 8), "........");
  EXPECT_EQ(Row(c, 2, clRed, 8), ".xxx....");
  EXPECT_EQ(Row(c, 3, clRed, 8), "........");
  // 0x00BBGGRR: clRed is pure red on the screen.
  EXPECT_EQ(c.Pixel(1, 2), RGB(255, 0, 0));
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(236, 233, 216));
}

TEST_F(CanvasTest, LinesLeaveOutTheirEndPixel) {
  TCanvas& c = bmp.Canvas();
  c.Pen().Color = clGray;
  c.MoveTo(0, 0);
  c.LineTo(5, 0);  // horizontal
  c.MoveTo(7, 1);
  c.LineTo(7, 4);  // vertical
  c.MoveTo(0, 2);
  c.LineTo(3, 5);  // diagonal
  EXPECT_EQ(Row(c, 0, clGray, 8), "xxxxx...");
  EXPECT_EQ(Row(c, 1, clGray, 8), ".......x");
  EXPECT_EQ(Row(c, 3, clGray, 8), ".x.....x");
  EXPECT_EQ(Row(c, 4, clGray, 8), "..x.....");
  EXPECT_EQ(Row(c, 5, clGray, 8), "........");
  EXPECT_EQ(c.PenPos().X, 3);
}

TEST_F(CanvasTest, BrushCopyPaintsTheTransparentColourWithTheBrush) {
  TBitmap glyph;
  glyph.SetSize(4, 1);
  glyph.Canvas().SetPixel(0, 0, clFuchsia);
  glyph.Canvas().SetPixel(1, 0, clBlue);
  glyph.Canvas().SetPixel(2, 0, clFuchsia);
  glyph.Canvas().SetPixel(3, 0, clLime);
  TCanvas& c = bmp.Canvas();
  c.Brush().Color = clYellow;
  c.BrushCopy(Rect(0, 0, 2, 1), glyph, Rect(2, 0, 4, 1), clFuchsia);  // the right half
  EXPECT_EQ(c.Pixel(0, 0), clYellow);
  EXPECT_EQ(c.Pixel(1, 0), clLime);
  EXPECT_EQ(c.Pixel(2, 0), clWhite);  // outside the destination
}

TEST_F(CanvasTest, FixedAdvancesPlaceEachCharacterInItsCell) {
  TBitmap wide;
  wide.SetSize(60, 20);
  TCanvas& c = wide.Canvas();
  c.Brush().Color = clWhite;
  c.FillRect(Rect(0, 0, 60, 20));
  c.Font().SetName("Terminal");
  c.Font().SetHeight(-12);
  c.Font().SetColor(clBlack);
  c.TextOutFixed(0, 0, Rect(0, 0, 60, 20), true, "||", 20);
  auto firstInk = [&](int from) {
    for (int x = from; x < 60; ++x)
      for (int y = 0; y < 20; ++y)
        if (GetRValue(c.Pixel(x, y)) < 128) return x;
    return -1;
  };
  const int first = firstInk(0);
  ASSERT_GE(first, 0);
  EXPECT_EQ(firstInk(first + 5), first + 20);
}

TEST_F(CanvasTest, ARunAtFixedAdvancesLooksAsItsCharactersDrawnOneByOne) {
  // The terminal's face: 11 pixels, whose own advance (about 6.6) is not the 7-pixel cell.
  auto draw = [](const std::string& text, bool oneCall) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(200, 16);
    TCanvas& c = b->Canvas();
    c.Brush().Color = clBlue;
    c.FillRect(Rect(0, 0, 200, 16));
    c.Font().SetName("Terminal");
    c.Font().SetHeight(-11);
    c.Font().SetColor(clWhite);
    if (oneCall) {
      c.TextOutFixed(3, 2, Rect(0, 0, 200, 16), false, text, 7);
    } else {
      for (std::size_t i = 0; i < text.size(); ++i)
        c.TextOutFixed(3 + 7 * static_cast<int>(i), 2, Rect(0, 0, 200, 16), false, text.substr(i, 1), 7);
    }
    return b;
  };
  // The second has bytes the face lacks (Thai, through the code page): characters one by one.
  for (const std::string& text : {std::string("line 1234 ..|Mi_W"), std::string("ab\xA1\xB9"
                                                                                "cd")}) {
    SCOPED_TRACE(text);
    const auto run = draw(text, true), single = draw(text, false);
    int differ = 0, inked = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 200; ++x) {
        differ += run->Canvas().Pixel(x, y) != single->Canvas().Pixel(x, y);
        inked += run->Canvas().Pixel(x, y) != clBlue;
      }
    EXPECT_GT(inked, 30);
    EXPECT_EQ(differ, 0);
  }
}

// A graphic control that counts its paints and every bounds change.
class TCounted : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  void SetBounds(int l, int t, int w, int h) override {
    ++boundsCalls;
    TGraphicControl::SetBounds(l, t, w, std::max(h, 5));  // a control may force its size here
  }
  int paints = 0;
  int boundsCalls = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas().Brush().Color = clBlue;
    Canvas().FillRect(ClientRect());
  }
};

TEST_F(CanvasTest, GraphicControlsPaintAtOnceWhenShowingAndOnlyThen) {
  TForm form(Application);
  auto* c = new TCounted(&form);
  c->SetParent(&form);
  c->SetWidth(10);
  c->SetHeight(1);
  EXPECT_EQ(c->Height(), 5);  // the property went through SetBounds
  EXPECT_EQ(c->boundsCalls, 2);
  c->Repaint();
  EXPECT_EQ(c->paints, 0);  // not showing: nothing
  form.Show();
  input::ProcessMessages();
  const int afterShow = c->paints;
  EXPECT_EQ(afterShow, 1);  // the paint that was due
  c->Repaint();
  EXPECT_EQ(c->paints, afterShow + 1);  // at once
  EXPECT_EQ(c->Canvas().Pixel(0, 0), clBlue);
  input::ProcessMessages();
  EXPECT_EQ(c->paints, afterShow + 1);  // showing the image again paints nothing
}

}  // namespace
