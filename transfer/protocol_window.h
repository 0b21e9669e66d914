// Internal to transfer/: the hidden "awMsgHandler" windows of the protocol components and the
// process-wide table that maps each window to its component (main thread only).
#pragma once

#include "platform/win/types.h"

class TApdCustomProtocol;

namespace transfer_internal {

// A new hidden window for the component, entered in the table; 0 when it cannot be made.
win::HWND CreateProtocolWindow(TApdCustomProtocol* component);
// Removes the table entry and destroys the window.
void DestroyProtocolWindow(win::HWND window);

}  // namespace transfer_internal
