// Registers the classes Lumaro's stored form names, so that the form reader can create them.
#include "apps/lumaro/form/lumaro_streaming.h"

#include "apps/lumaro/adpacket.h"
#include "apps/lumaro/form/lumaro_form.h"
#include "engine/port/comport.h"
#include "engine/gui/engine_gui.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/streaming.h"

namespace {

// Maps each stored property name of TApdDataPacket to the setter that applies it, so the form
// reader can rebuild a packet from its stored description; a stored "Version" is read and dropped.
void RegisterDataPacket() {
  vcl::RegisterComponentClass<TApdDataPacket, vcl::TComponent>("TApdDataPacket")
      .Boolean("Enabled", &TApdDataPacket::SetEnabled)
      .Boolean("AutoEnable", &TApdDataPacket::SetAutoEnable)
      .Property(
          "StartCond",
          [](TApdDataPacket& p, const vcl::StoredValue& v) {
            p.SetStartCond(v.AsEnum<TPacketStartCond>({{"scString", scString}, {"scAnyData", scAnyData}}));
          })
      .Property("EndCond",
                [](TApdDataPacket& p, const vcl::StoredValue& v) {
                  // The stored flag names become bits 1 and 2, which FromBits turns into the
                  // end-condition set; an empty flag list gives an empty set.
                  auto bits = v.AsFlags<std::uint8_t>({{"ecString", 1}, {"ecPacketSize", 2}});
                  p.SetEndCond(TPacketEndSet::FromBits(bits));
                })
      .String("StartString", &TApdDataPacket::SetStartString)
      .String("EndString", &TApdDataPacket::SetEndString)
      .Boolean("IgnoreCase", &TApdDataPacket::SetIgnoreCase)
      .Reference("ComPort",
                 [](TApdDataPacket& p, vcl::TComponent* c) {
                   // A null reference leaves port null and unbinds the packet; a component that is
                   // not a port is refused with a read error instead of being treated as none.
                   auto* port = dynamic_cast<TApdCustomComPort*>(c);
                   if (c != nullptr && port == nullptr)
                     throw vcl::EReadError("ComPort is not a port component");
                   p.SetComPort(port);
                 })
      .Integer("PacketSize", &TApdDataPacket::SetPacketSize)
      .Boolean("IncludeStrings", &TApdDataPacket::SetIncludeStrings)
      .Integer("TimeOut", &TApdDataPacket::SetTimeOut)
      .Event("OnPacket", &TApdDataPacket::OnPacket)
      .Event("OnStringPacket", &TApdDataPacket::OnStringPacket)
      .Event("OnTimeout", &TApdDataPacket::OnTimeout)
      .Ignored("Version");
}

}  // namespace

void RegisterLumaroClasses() {
  // The static initializer runs the registrations once, however many forms call this; later calls
  // do nothing.
  static const bool registered = [] {
    // The port, the lights, and the "Select Port" dialog for OPEN without a chosen port.
    InitializeEngineGui();
    RegisterDataPacket();
    vcl::RegisterPersistentClass<TForm1, vcl::TForm>("TForm1");
    return true;
  }();
  (void)registered;
}
