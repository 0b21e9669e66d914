// The stand-in for a port side's terminal, and its stored properties.
#include "apps/tarvis/form/side_components.h"

#include <mutex>

#include "engine/port/comport.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/graphics.h"
#include "platform/vcl/gui/streaming.h"

// Starts black. Paint fills the whole client area with the control's current Color, so the control
// shows as one solid block of that colour and draws no text.
TApdTerminal::TApdTerminal(vcl::TComponent* owner) : vcl::TCustomControl(owner) { SetColor(vcl::clBlack); }

void TApdTerminal::Paint() {
  vcl::TCanvas& canvas = Canvas();
  canvas.Brush().Color = Color();
  canvas.FillRect(ClientRect());
}

// call_once registers the class once, however often or concurrently this is called. ComPort goes
// through dynamic_cast, so a named component of another class leaves ComPort null. The Ignored
// properties are accepted and dropped.
void RegisterSideComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    vcl::RegisterComponentClass<TApdTerminal, vcl::TCustomControl>("TApdTerminal")
        .Reference("ComPort", [](TApdTerminal& t,
                                 vcl::TComponent* c) { t.ComPort = dynamic_cast<TApdCustomComPort*>(c); })
        .Ignored("Columns")
        .Ignored("PageHeight")
        .Ignored("DisplayRows")
        .Ignored("DisplayColumns")
        .Ignored("CaptureFile")
        .Ignored("BlinkTime")
        .Ignored("PersistentMark")
        .Ignored("HalfDuplex");
  });
}
