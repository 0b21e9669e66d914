// What the window system made of a control's font and text: the family it actually draws with,
// after the platform's face mapping and the system's own font matching, and the room a control's
// box leaves for the texts it shows.
#pragma once

#include <string>

namespace vcl {

class TControl;
class TStatusBar;
class TPageControl;
class TComboBox;

// The family name of the font the control's widget draws its text in; empty for a control without
// a widget (a graphic control).
std::string ShownFontFamily(const TControl& control);

// What a text needs, in the control's font (its advance across, its ink up and down), and the room that the
// control's box leaves it where the control draws it (inside the frame, beside the indicator, past the
// margins), in pixels.
struct TextRoom {
  int needWidth = 0;
  int needHeight = 0;
  int roomWidth = 0;
  int roomHeight = 0;
  bool Fits() const { return needWidth <= roomWidth && needHeight <= roomHeight; }
};

// The caption of a button, check box, radio button, label or group box. Other controls: nothing
// needed (an empty room).
TextRoom CaptionRoom(const TControl& control);
// The text of one panel of a status bar (the bar as it is laid out now).
TextRoom PanelRoom(const TStatusBar& bar, int index, const std::string& text);
// An item of a combo box in its edit field.
TextRoom ItemRoom(const TComboBox& box, const std::string& item);
// All the tabs of a page control side by side, in the width of the page control.
TextRoom TabsRoom(const TPageControl& pages);

}  // namespace vcl
