// Finds the texts of a form that do not fit their control's box in the platform's real fonts: each
// as the control's name, the text and the pixels missing.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/font_info.h"
#include "platform/vcl/gui/stdctrls.h"

namespace textfit {

inline std::string Describe(const std::string& where, const std::string& text, const vcl::TextRoom& r) {
  std::ostringstream out;
  out << where << " \"" << rtl::AnsiToUtf8(text) << "\":";
  if (r.needWidth > r.roomWidth)
    out << " " << r.needWidth - r.roomWidth << " pixels missing in width (needs " << r.needWidth << ", has "
        << r.roomWidth << ")";
  if (r.needHeight > r.roomHeight)
    out << " " << r.needHeight - r.roomHeight << " pixels missing in height (needs " << r.needHeight
        << ", has " << r.roomHeight << ")";
  return out.str();
}

inline void Check(std::vector<std::string>& cut, const std::string& where, const std::string& text,
                  const vcl::TextRoom& room) {
  if (!room.Fits()) cut.push_back(Describe(where, text, room));
}

// The panel's text as given, in the bar as it is laid out.
inline void CheckPanel(std::vector<std::string>& cut, const vcl::TStatusBar& bar, int index,
                       const std::string& text) {
  Check(cut, bar.Name() + " panel " + std::to_string(index), text, vcl::PanelRoom(bar, index, text));
}

// Every text the controls under `root` show now: captions, panels, combo items and tabs.
inline void CheckShown(std::vector<std::string>& cut, const vcl::TWinControl& root) {
  for (int i = 0; i < root.ControlCount(); ++i) {
    const vcl::TControl& c = *root.Controls(i);
    Check(cut, c.Name(), c.Text(), vcl::CaptionRoom(c));
    if (auto* bar = dynamic_cast<const vcl::TStatusBar*>(&c)) {
      for (int p = 0; p < bar->Panels().Count(); ++p) CheckPanel(cut, *bar, p, bar->Panels()[p].Text());
    } else if (auto* box = dynamic_cast<const vcl::TComboBox*>(&c)) {
      auto& items = const_cast<vcl::TComboBox*>(box)->Items();
      for (int n = 0; n < items.Count(); ++n)
        Check(cut, c.Name() + " item " + std::to_string(n), items[n], vcl::ItemRoom(*box, items[n]));
    } else if (auto* pages = dynamic_cast<const vcl::TPageControl*>(&c)) {
      Check(cut, c.Name() + " tabs", "", vcl::TabsRoom(*pages));
    }
    if (auto* wc = dynamic_cast<const vcl::TWinControl*>(&c)) CheckShown(cut, *wc);
  }
}

inline std::vector<std::string> CutTexts(const vcl::TWinControl& root) {
  std::vector<std::string> cut;
  CheckShown(cut, root);
  return cut;
}

}  // namespace textfit
