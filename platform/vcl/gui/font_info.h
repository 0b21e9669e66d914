// What the window system made of a control's font: the family it actually draws with, after the
// platform's face mapping and the system's own font matching.
#pragma once

#include <string>

namespace vcl {

class TControl;

// The family name of the font the control's widget draws its text in; empty for a control without
// a widget (a graphic control).
std::string ShownFontFamily(const TControl& control);

}  // namespace vcl
