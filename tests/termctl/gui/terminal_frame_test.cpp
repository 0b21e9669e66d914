// The terminal control's border as the screen shows it: a sunken edge on a 3D control, a line
// without 3D, nothing for no border; always inside the control's size, the client less the frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/gui/graphics.h"
#include "platform/vcl/gui/screenshot.h"
#include "platform/vcl/gui/window_api.h"
#include "platform/win/metrics.h"
#include "tests/termctl/gui/terminal_fixture.h"

namespace {

using vcl::ColorToRGB;

TEST_F(TerminalControl, TheBorderIsDrawnInsideTheControlAndTheClientShrinksByIt) {
  term->SetColor(vcl::clBlue);
  form->Show();
  vcl::input::ProcessMessages();
  term->Handle();
  const vcl::TColor blue = vcl::clBlue, line = ColorToRGB(vcl::clWindowFrame);
  const vcl::TColor shadow = ColorToRGB(vcl::clBtnShadow), dark = ColorToRGB(vcl::cl3DDkShadow);
  const vcl::TColor light = ColorToRGB(vcl::cl3DLight), highlight = ColorToRGB(vcl::clBtnHighlight);
  struct Case {
    bool ctl3D;
    TAdBorderStyle style;
    int frame;
    // Going in from the left edge at mid-height, and up from the bottom edge: the first pixels.
    std::vector<vcl::TColor> fromLeft, fromBottom;
  } cases[] = {
      {true, tbsSingle, 2, {shadow, dark, blue}, {highlight, light, blue}},
      {false, tbsSingle, 1, {line, blue}, {line, blue}},
      {true, tbsNone, 0, {blue}, {blue}},
      {false, tbsNone, 0, {blue}, {blue}},
      {true, tbsSingle, 2, {shadow, dark, blue}, {highlight, light, blue}},  // and back again
  };
  const int bar = win::GetSystemMetrics(win::SM_CXVSCROLL);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Ctl3D " << c.ctl3D << ", border " << c.style);
    term->SetBorderStyle(c.style);
    term->SetCtl3D(c.ctl3D);
    vcl::input::ProcessMessages();
    EXPECT_EQ(term->Width(), 640);
    EXPECT_EQ(term->Height(), 400);
    vcl::TRect client;
    ASSERT_TRUE(vcl::GetClientRect(term->Handle(), &client));
    EXPECT_EQ(client.Right, 640 - 2 * c.frame - bar);  // the vertical bar of the scroll-back
    EXPECT_EQ(client.Bottom, 400 - 2 * c.frame);
    vcl::TBitmap picture;
    vcl::ShownPicture(*term, picture);
    ASSERT_EQ(picture.Width(), 640);
    ASSERT_EQ(picture.Height(), 400);
    for (int i = 0; i < static_cast<int>(c.fromLeft.size()); ++i) {
      EXPECT_EQ(picture.Canvas().Pixel(i, 200), c.fromLeft[i]) << "x " << i;
      EXPECT_EQ(picture.Canvas().Pixel(100, 399 - i), c.fromBottom[i]) << "y " << 399 - i;
    }
    if (c.frame > 0) {  // the frame goes round the scroll bar too
      EXPECT_EQ(picture.Canvas().Pixel(639, 200), c.frame == 2 ? highlight : line);
      EXPECT_EQ(picture.Canvas().Pixel(100, 0), c.frame == 2 ? shadow : line);
    }
  }
}

}  // namespace
