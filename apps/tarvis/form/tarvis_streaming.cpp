// Registers the classes of Tarvis's stored form.
#include "apps/tarvis/form/tarvis_streaming.h"

#include "apps/tarvis/form/terminal_classes.h"
#include "apps/tarvis/form/tarvis_form.h"
#include "engine/gui/engine_gui.h"
#include "platform/vcl/gui/streaming.h"
#include "transfer/gui/protocol_classes.h"

void RegisterTarvisClasses() {
  static const bool registered = [] {
    // The ports, the lights, and the "Select Port" dialog for Open without a checked port.
    InitializeEngineGui();
    RegisterTerminalClasses();
    RegisterProtocolClasses();
    vcl::RegisterPersistentClass<TForm1, vcl::TForm>("TForm1");
    return true;
  }();
  (void)registered;
}
