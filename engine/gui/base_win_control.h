// The common base of the engine's windowed controls (the terminals): a custom-painted windowed
// control with the published property Version.
#pragma once

#include <string>

#include "engine/port/base_component.h"
#include "platform/vcl/gui/controls.h"

class TApdBaseWinControl : public vcl::TCustomControl {
 public:
  using vcl::TCustomControl::TCustomControl;

  std::string Version() const { return kApdVersion; }
  // Form streaming stores the value; it is read and dropped.
  void SetVersion(const std::string&) {}
};
