// The common base of the engine's non-visual components: a component with the published
// property Version.
#pragma once

#include <string>

#include "platform/vcl/core/component.h"

inline constexpr const char* kApdVersion = "v3.04";

class TApdBaseComponent : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;

  std::string Version() const { return kApdVersion; }
  // Form streaming stores the value; it is read and dropped.
  void SetVersion(const std::string&) {}
};
