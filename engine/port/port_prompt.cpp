// The hook through which a port whose ComNumber is 0 asks the user for one.
#include "engine/port/port_prompt.h"

#include <utility>

namespace {
TPortPromptFn& Hook() {
  static TPortPromptFn hook;
  return hook;
}
}  // namespace

TPortPromptFn SetPortPromptHook(TPortPromptFn hook) { return std::exchange(Hook(), std::move(hook)); }

const TPortPromptFn& PortPromptHook() { return Hook(); }
