// The terminal and the file send of a port side, as the form holds them. Until the classic terminal
// is part of the build, a stand-in keeps the form's stored shape: an empty window in its colour.
#pragma once

#include "platform/vcl/gui/controls.h"
#include "transfer/protocol.h"

class TApdCustomComPort;

class TApdTerminal : public vcl::TCustomControl {
 public:
  explicit TApdTerminal(vcl::TComponent* owner);
  TApdCustomComPort* ComPort = nullptr;

 protected:
  void Paint() override;
};

// Makes the terminal storable in forms.
void RegisterSideComponents();
