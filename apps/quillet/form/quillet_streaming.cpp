// The classes Quillet's stored form names, registered for the form reader.
#include "apps/quillet/form/quillet_streaming.h"

#include "apps/quillet/form/quillet_form.h"
#include "engine/gui/engine_gui.h"
#include "platform/vcl/gui/streaming.h"

void RegisterQuilletClasses() {
  static const bool registered = [] {
    InitializeEngineGui();
    vcl::RegisterPersistentClass<TForm1, vcl::TForm>("TForm1");
    return true;
  }();
  (void)registered;
}
