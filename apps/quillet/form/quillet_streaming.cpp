// The classes Quillet's stored form names, registered for the form reader.
#include "apps/quillet/form/quillet_streaming.h"

#include "apps/quillet/form/quillet_form.h"
#include "engine/gui/engine_gui.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/streaming.h"
#include "termctl/terminal_control.h"
#include "transfer/protocol.h"

namespace {

using vcl::StoredValue;

// The protocol component's stored settings as Quillet's form holds them.
void RegisterProtocol() {
  using P = TApdProtocol;
  vcl::RegisterComponentClass<P, vcl::TComponent>("TApdProtocol")
      .Ignored("Version")
      .Reference("ComPort",
                 [](P& p, vcl::TComponent* c) {
                   auto* port = dynamic_cast<TApdCustomComPort*>(c);
                   if (c != nullptr && port == nullptr)
                     throw vcl::EReadError("ComPort is not a port component");
                   p.SetComPort(port);
                 })
      .Property("ProtocolType",
                [](P& p, const StoredValue& v) {
                  p.SetProtocolType(v.AsEnum<TProtocolType>({{"ptNoProtocol", ptNoProtocol},
                                                             {"ptXmodem", ptXmodem},
                                                             {"ptXmodemCRC", ptXmodemCRC},
                                                             {"ptXmodem1K", ptXmodem1K},
                                                             {"ptXmodem1KG", ptXmodem1KG},
                                                             {"ptYmodem", ptYmodem},
                                                             {"ptYmodemG", ptYmodemG},
                                                             {"ptZmodem", ptZmodem},
                                                             {"ptKermit", ptKermit},
                                                             {"ptAscii", ptAscii},
                                                             {"ptBPlus", ptBPlus}}));
                })
      .String("FileMask", &P::SetFileMask)
      .Property("BlockCheckMethod",
                [](P& p, const StoredValue& v) {
                  p.SetBlockCheckMethod(v.AsEnum<TBlockCheckMethod>({{"bcmNone", bcmNone},
                                                                     {"bcmChecksum", bcmChecksum},
                                                                     {"bcmChecksum2", bcmChecksum2},
                                                                     {"bcmCrc16", bcmCrc16},
                                                                     {"bcmCrc32", bcmCrc32},
                                                                     {"bcmCrcK", bcmCrcK}}));
                })
      .Integer("HandshakeWait", &P::SetHandshakeWait)
      .Integer("Overhead", &P::SetOverhead)
      .Integer("StatusInterval", &P::SetStatusInterval)
      .Property("KermitPadCharacter",
                [](P& p, const StoredValue& v) { p.KermitPadCharacter = static_cast<char>(v.AsInteger()); });
}

}  // namespace

void RegisterQuilletClasses() {
  static const bool registered = [] {
    // The port, the lights, and the "Select Port" dialog for Open Port without a chosen port.
    InitializeEngineGui();
    RegisterTerminalControlClasses();
    RegisterProtocol();
    vcl::RegisterPersistentClass<TForm1, vcl::TForm>("TForm1");
    return true;
  }();
  (void)registered;
}
