// Image, bevel and timer.
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/extctrls.h"

namespace vcl {

using detail::WidgetOf;

// ---- TImage ------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  // Any change to the picture repaints the image.
  picture_.OnChange = [this] { Invalidate(); };
  SetBounds(0, 0, 105, 105);
}

void TImage::SetStretch(bool v) {
  stretch_ = v;
  Invalidate();
}
void TImage::SetCenter(bool v) {
  center_ = v;
  Invalidate();
}
void TImage::SetProportional(bool v) {
  proportional_ = v;
  Invalidate();
}
void TImage::SetTransparent(bool v) {
  transparent_ = v;
  Invalidate();
}

void TImage::Paint() {
  // Cleared to transparent first, so parts the bitmap does not cover show what is beneath.
  Canvas().Surface().image.fill(Qt::transparent);
  const TBitmap& bmp = picture_.Bitmap();
  if (bmp.Empty()) return;
  int w = bmp.Width(), h = bmp.Height();
  if (stretch_) {
    w = Width();
    h = Height();
    // Example: a 200x100 bitmap in a 105x105 control scales by min(0.525, 1.05), giving 105x52.
    if (proportional_) {
      const double scale =
          std::min(static_cast<double>(Width()) / bmp.Width(), static_cast<double>(Height()) / bmp.Height());
      w = static_cast<int>(bmp.Width() * scale);
      h = static_cast<int>(bmp.Height() * scale);
    }
  }
  // Continuing the example, centring puts y at (105-52)/2 = 26. Without centring the picture sits
  // at the top-left and may be clipped.
  const int x = center_ ? (Width() - w) / 2 : 0, y = center_ ? (Height() - h) / 2 : 0;
  const TRect dest = Bounds(x, y, w, h), src = Rect(0, 0, bmp.Width(), bmp.Height());
  if (transparent_) {
    // The bottom-left pixel's colour is see-through.
    const TColor key = bmp.Canvas().Pixel(0, bmp.Height() - 1);
    // Scaled to w by h, which is the bitmap's own size unless stretch is on.
    QImage img = bmp.Canvas().Surface().image.scaled(w, h).convertToFormat(QImage::Format_ARGB32);
    // Only RGB is compared, ignoring alpha, and matching pixels become fully transparent.
    const QRgb k = detail::ToQRgb(key) & 0x00FFFFFFu;
    for (int yy = 0; yy < img.height(); ++yy)
      for (int xx = 0; xx < img.width(); ++xx)
        if ((img.pixel(xx, yy) & 0x00FFFFFFu) == k) img.setPixel(xx, yy, 0);
    QPainter p(&Canvas().Surface().image);
    p.drawImage(x, y, img);
    return;
  }
  Canvas().CopyRect(dest, bmp.Canvas(), src);
}

// ---- TBevel ------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  clicksFromMouse_ = false;
  // The bevel lets mouse events pass to whatever lies beneath it.
  WidgetOf(this)->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v) {
  shape_ = v;
  Invalidate();
}
void TBevel::SetStyle(TBevelStyle v) {
  style_ = v;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas& c = Canvas();
  c.Surface().image.fill(Qt::transparent);
  const TColor dark = clBtnShadow, light = clBtnHighlight;
  // Lowered puts shadow top-left and highlight bottom-right; any other style reverses them.
  const TColor first = style_ == bsLowered ? dark : light, second = style_ == bsLowered ? light : dark;
  const int w = Width(), h = Height();
  auto line = [&](TColor color, int x0, int y0, int x1, int y1) {
    c.Pen().Color = color;
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
  };
  // Top-left in one colour, bottom-right in the other (the end pixel of LineTo is not drawn).
  auto frame = [&](int l, int t, int r, int b, TColor tl, TColor br) {
    line(tl, l, b, l, t);
    line(tl, l, t, r, t);
    // Ending at b+1 draws the bottom-right corner pixel in the bottom-right colour. The last line
    // then stops before (l,b), which the first line already drew.
    line(br, r, t, r, b + 1);
    line(br, r, b, l, b);
  };
  switch (shape_) {
    case bsBox:
      frame(0, 0, w - 1, h - 1, first, second);
      break;
    case bsFrame:
      // Two frames one pixel apart: the outer one in the first colour, the inner one in the
      // second.
      frame(0, 0, w - 2, h - 2, first, first);
      frame(1, 1, w - 1, h - 1, second, second);
      break;
    case bsTopLine:
      // Ending at w reaches pixel w-1, since LineTo skips its end pixel.
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case bsBottomLine:
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    case bsSpacer:
      break;
  }
}

// ---- TTimer ------------------------------------------------------------------------------------

struct TTimer::Impl {
  QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), impl_(std::make_unique<Impl>()) {
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    detail::Guarded([this] {
      if (onTimer_) onTimer_(this);
    });
  });
}

TTimer::~TTimer() { impl_->timer.stop(); }

void TTimer::SetEnabled(bool value) {
  enabled_ = value;
  Update();
}

void TTimer::SetInterval(unsigned ms) {
  interval_ = ms;
  Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = handler;
  Update();
}

// Runs only when enabled, with a positive interval and a handler set. Every setter re-checks, and
// start restarts the countdown.
void TTimer::Update() {
  if (enabled_ && interval_ > 0 && onTimer_)
    impl_->timer.start(static_cast<int>(interval_));
  else
    impl_->timer.stop();
}

}  // namespace vcl
