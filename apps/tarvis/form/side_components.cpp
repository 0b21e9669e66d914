// The stand-ins for a port side's terminal and file send, and their stored properties.
#include "apps/tarvis/form/side_components.h"

#include <mutex>

#include "engine/port/comport.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/graphics.h"
#include "platform/vcl/gui/streaming.h"

TApdTerminal::TApdTerminal(vcl::TComponent* owner) : vcl::TCustomControl(owner) { SetColor(vcl::clBlack); }

void TApdTerminal::Paint() {
  vcl::TCanvas& canvas = Canvas();
  canvas.Brush().Color = Color();
  canvas.FillRect(ClientRect());
}

void TApdProtocol::BeginSend() { ++sends_; }

void RegisterSideComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    using vcl::StoredValue;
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
    vcl::RegisterComponentClass<TApdProtocol, vcl::TComponent>("TApdProtocol")
        .Reference("ComPort", [](TApdProtocol& p,
                                 vcl::TComponent* c) { p.ComPort = dynamic_cast<TApdCustomComPort*>(c); })
        .Property("ProtocolType",
                  [](TApdProtocol& p, const StoredValue& v) {
                    p.SetProtocolType(v.AsEnum<TProtocolType>(
                        {{"ptNoProtocol", ptNoProtocol}, {"ptZmodem", ptZmodem}, {"ptAscii", ptAscii}}));
                  })
        .String("FileMask", &TApdProtocol::SetFileMask)
        .String("FileName", &TApdProtocol::SetFileName)
        .Ignored("BlockCheckMethod")
        .Ignored("HandshakeWait")
        .Ignored("Overhead")
        .Ignored("StatusInterval")
        .Ignored("KermitPadCharacter");
  });
}
