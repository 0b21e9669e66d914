// The status bar texts of a port side.
#include "apps/tarvis/form/status_texts.h"

std::string RatePanelText(std::int32_t baud) { return "BR" + std::to_string(baud); }

std::string PortPanelText(int comNumber) {
  std::string text = "Current Com Port = Com" + std::to_string(comNumber);
  if (comNumber == 1) text += " [3f8-3ff]";
  if (comNumber == 2) text += " [2f8-2ff]";
  return text;
}
