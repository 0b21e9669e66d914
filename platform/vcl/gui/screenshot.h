// Pictures of windows, for tests and documentation.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/gui/graphics.h"

namespace vcl {

class TControl;

// Writes what the control shows to a PNG file; a form gets a window frame with its caption.
// The control need not be on the screen (it is drawn as it would be shown).
bool SaveScreenshot(TControl& control, const std::string& path);

// What the control shows, children and frames included, as a bitmap of the control's size (a
// form without a window frame), for reading its pixels.
void ShownPicture(TControl& control, TBitmap& picture);

// What a screen update of just these rectangles (control coordinates) paints, as ShownPicture
// gives it, over a picture first filled with `background`.
void ShownParts(TControl& control, const std::vector<TRect>& parts, TColor background, TBitmap& picture);

}  // namespace vcl
