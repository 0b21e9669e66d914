// The classes Quillet's stored form names, registered for the form reader.
#include "apps/quillet/form/quillet_streaming.h"

#include "apps/quillet/form/quillet_form.h"
#include "engine/gui/engine_gui.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/streaming.h"
#include "termctl/terminal_control.h"
#include "transfer/gui/protocol_classes.h"

void RegisterQuilletClasses() {
  static const bool registered = [] {
    // The port, the lights, and the "Select Port" dialog for Open Port without a chosen port.
    InitializeEngineGui();
    RegisterTerminalControlClasses();
    RegisterProtocolClasses();
    vcl::RegisterPersistentClass<TForm1, vcl::TForm>("TForm1");
    return true;
  }();
  (void)registered;
}
