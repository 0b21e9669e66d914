// Pictures of windows, for tests and documentation.
#pragma once

#include <string>

namespace vcl {

class TControl;
class TBitmap;

// Writes what the control shows to a PNG file; a form gets a window frame with its caption.
// The control need not be on the screen (it is drawn as it would be shown).
bool SaveScreenshot(TControl& control, const std::string& path);

// What the control shows, children and frames included, as a bitmap of the control's size (a
// form without a window frame), for reading its pixels.
void ShownPicture(TControl& control, TBitmap& picture);

}  // namespace vcl
