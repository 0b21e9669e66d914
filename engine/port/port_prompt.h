// How a port whose ComNumber is 0 asks the user for one (when its PromptForPort is True).
// The "Select Port" dialog installs the hook; without one such a port refuses to open.
#pragma once

#include <cstdint>
#include <functional>

class TApdCustomComPort;

// Returns the chosen port number, or 0 when the user cancelled. Runs on the main thread.
using TPortPromptFn = std::function<std::uint16_t(TApdCustomComPort& port)>;

// Installs the hook (an empty function removes it); returns the one it replaces.
TPortPromptFn SetPortPromptHook(TPortPromptFn hook);
// The installed hook, or an empty function.
const TPortPromptFn& PortPromptHook();
