// The stored properties of the engine's components.
#include <mutex>

#include "engine/port/comport.h"
#include "engine/gui/engine_gui.h"
#include "engine/gui/light_controller.h"
#include "engine/gui/port_select.h"
#include "engine/gui/status_light.h"
#include "engine/port/port_prompt.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/streaming.h"

using vcl::StoredValue;

namespace {

// A character stored as a number (17) or as a one-character string (#17).
std::uint8_t CharValue(const StoredValue& v) {
  // A one-character string gives that character's byte, so a stored #17 arrives here as 17; a
  // number, or a string of any other length, is left to AsInteger.
  if (v.kind == StoredValue::Kind::String && v.text.size() == 1) return static_cast<std::uint8_t>(v.text[0]);
  // The cast keeps the low eight bits, so a stored 300 becomes 44 and -1 becomes 255.
  return static_cast<std::uint8_t>(v.AsInteger());
}

// Tracing and Logging both go through this one table, so the two properties accept the same six
// names and map them to the same TTraceLogState values.
TTraceLogState TraceLogValue(const StoredValue& v) {
  return v.AsEnum<TTraceLogState>({{"tlOff", tlOff},
                                   {"tlOn", tlOn},
                                   {"tlDump", tlDump},
                                   {"tlAppend", tlAppend},
                                   {"tlClear", tlClear},
                                   {"tlPause", tlPause}});
}

using Port = TApdCustomComPort;

// Each entry ties a stored property name to how it is applied. Integer and Boolean entries pass
// the value to a member setter, Property entries get the raw StoredValue and convert it in a
// lambda, and Event entries bind a handler. Version is registered as Ignored rather than given a
// setter.
void RegisterPort() {
  vcl::RegisterPersistentClass<Port, vcl::TComponent>("TApdCustomComPort")
      .Ignored("Version")
      .Property("DeviceLayer",
                [](Port& p, const StoredValue& v) {
                  // The four device layer names map to TDeviceLayer values; a lambda is needed
                  // because SetDeviceLayer takes the enum, not a StoredValue.
                  p.SetDeviceLayer(v.AsEnum<TDeviceLayer>({{"dlWin16", dlWin16},
                                                           {"dlFossil", dlFossil},
                                                           {"dlWin32", dlWin32},
                                                           {"dlWinsock", dlWinsock}}));
                })
      .Integer("ComNumber", &Port::SetComNumber)
      .Integer("Baud", &Port::SetBaud)
      .Property(
          "Parity",
          [](Port& p, const StoredValue& v) {
            // Each of the five parity names maps to its TParity value.
            p.SetParity(v.AsEnum<TParity>(
                {{"pNone", pNone}, {"pOdd", pOdd}, {"pEven", pEven}, {"pMark", pMark}, {"pSpace", pSpace}}));
          })
      .Integer("DataBits", &Port::SetDataBits)
      .Integer("StopBits", &Port::SetStopBits)
      .Integer("InSize", &Port::SetInSize)
      .Integer("OutSize", &Port::SetOutSize)
      .Boolean("Open", &Port::SetOpen)
      .Property("AutoOpen", [](Port& p, const StoredValue& v) { p.AutoOpen = v.AsBoolean(); })
      .Property("PromptForPort", [](Port& p, const StoredValue& v) { p.PromptForPort = v.AsBoolean(); })
      .Boolean("DTR", &Port::SetDTR)
      .Boolean("RTS", &Port::SetRTS)
      .Property("HWFlowOptions",
                [](Port& p, const StoredValue& v) {
                  // AsFlags reads the set form: each listed name adds its flag, so a set naming
                  // hwfUseDTR and hwfRequireDSR yields both bits in THWFlowOptionSet.
                  p.SetHWFlowOptions(v.AsFlags<THWFlowOptionSet>({{"hwfUseDTR", hwfUseDTR},
                                                                  {"hwfUseRTS", hwfUseRTS},
                                                                  {"hwfRequireDSR", hwfRequireDSR},
                                                                  {"hwfRequireCTS", hwfRequireCTS}}));
                })
      .Property("SWFlowOptions",
                [](Port& p, const StoredValue& v) {
                  // Software flow control is a single TSWFlowOptions value read with AsEnum,
                  // unlike the hardware flag set above.
                  p.SetSWFlowOptions(v.AsEnum<TSWFlowOptions>({{"swfNone", swfNone},
                                                               {"swfReceive", swfReceive},
                                                               {"swfTransmit", swfTransmit},
                                                               {"swfBoth", swfBoth}}));
                })
      .Property("XOnChar", [](Port& p, const StoredValue& v) { p.SetXOnChar(CharValue(v)); })
      .Property("XOffChar", [](Port& p, const StoredValue& v) { p.SetXOffChar(CharValue(v)); })
      .Integer("BufferFull", &Port::SetBufferFull)
      .Integer("BufferResume", &Port::SetBufferResume)
      .Boolean("UseMSRShadow", &Port::SetUseMSRShadow)
      .Boolean("UseEventWord", &Port::SetUseEventWord)
      .Integer("CommNotificationLevel", &Port::SetCommNotificationLevel)
      .Boolean("RS485Mode", &Port::SetRS485Mode)
      .Integer("TriggerLength", &Port::SetTriggerLength)
      .Property("TapiMode",
                [](Port& p, const StoredValue& v) {
                  // TapiMode is written straight into the field with no setter call, as are
                  // AutoOpen, PromptForPort, the trace and log names and their hex switches.
                  p.TapiMode = v.AsEnum<TTapiMode>(
                      {{"tmNone", tmNone}, {"tmAuto", tmAuto}, {"tmOn", tmOn}, {"tmOff", tmOff}});
                })
      .Property("Tracing", [](Port& p, const StoredValue& v) { p.SetTracing(TraceLogValue(v)); })
      .Integer("TraceSize", &Port::SetTraceSize)
      .Property("TraceName", [](Port& p, const StoredValue& v) { p.TraceName = v.AsString(); })
      .Property("TraceHex", [](Port& p, const StoredValue& v) { p.TraceHex = v.AsBoolean(); })
      .Property("TraceAllHex", [](Port& p, const StoredValue& v) { p.TraceAllHex = v.AsBoolean(); })
      .Property("Logging", [](Port& p, const StoredValue& v) { p.SetLogging(TraceLogValue(v)); })
      .Integer("LogSize", &Port::SetLogSize)
      .Property("LogName", [](Port& p, const StoredValue& v) { p.LogName = v.AsString(); })
      .Property("LogHex", [](Port& p, const StoredValue& v) { p.LogHex = v.AsBoolean(); })
      .Property("LogAllHex", [](Port& p, const StoredValue& v) { p.LogAllHex = v.AsBoolean(); })
      .Event<TTriggerEvent>("OnTrigger", [](Port& p, TTriggerEvent e) { p.SetOnTrigger(e); })
      .Event<TTriggerAvailEvent>("OnTriggerAvail",
                                 [](Port& p, TTriggerAvailEvent e) { p.SetOnTriggerAvail(e); })
      .Event<TTriggerDataEvent>("OnTriggerData", [](Port& p, TTriggerDataEvent e) { p.SetOnTriggerData(e); })
      .Event<TTriggerStatusEvent>("OnTriggerStatus",
                                  [](Port& p, TTriggerStatusEvent e) { p.SetOnTriggerStatus(e); })
      .Event<TTriggerTimerEvent>("OnTriggerTimer",
                                 [](Port& p, TTriggerTimerEvent e) { p.SetOnTriggerTimer(e); })
      .Event<TTriggerLineErrorEvent>("OnTriggerLineError",
                                     [](Port& p, TTriggerLineErrorEvent e) { p.SetOnTriggerLineError(e); })
      .Event<vcl::TNotifyEvent>("OnTriggerModemStatus",
                                [](Port& p, vcl::TNotifyEvent e) { p.SetOnTriggerModemStatus(e); })
      .Event<vcl::TNotifyEvent>("OnTriggerOutbuffFree",
                                [](Port& p, vcl::TNotifyEvent e) { p.SetOnTriggerOutbuffFree(e); })
      .Event<vcl::TNotifyEvent>("OnTriggerOutbuffUsed",
                                [](Port& p, vcl::TNotifyEvent e) { p.SetOnTriggerOutbuffUsed(e); })
      .Event<vcl::TNotifyEvent>("OnTriggerOutSent",
                                [](Port& p, vcl::TNotifyEvent e) { p.SetOnTriggerOutSent(e); })
      .Event("OnWaitChar", &Port::OnWaitChar)
      .Event("OnPortOpen", &Port::OnPortOpen)
      .Event("OnPortClose", &Port::OnPortClose);
  // TApdComPort adds no entries of its own; it is registered with Port as its base class.
  vcl::RegisterComponentClass<TApdComPort, Port>("TApdComPort");
}

// The light class is registered before TLightSet and the controller, whose references are cast to
// it.
void RegisterLights() {
  using Light = TApdCustomStatusLight;
  // LitColor and NotLitColor pass through StoredColor before reaching the setters, which repaint
  // only when the changed colour is the one on show.
  vcl::RegisterPersistentClass<Light, vcl::TGraphicControl>("TApdCustomStatusLight")
      .Ignored("Version")
      .Boolean("Lit", &Light::SetLit)
      .Property("LitColor", [](Light& l, const StoredValue& v) { l.SetLitColor(vcl::StoredColor(v)); })
      .Property("NotLitColor", [](Light& l, const StoredValue& v) { l.SetNotLitColor(vcl::StoredColor(v)); })
      // Read into the light's own bitmap, not through SetGlyph; Loaded then sees it.
      .Nested<vcl::TBitmap>("Glyph", [](Light& l) -> vcl::TBitmap& { return l.Glyph(); });
  // TApdStatusLight, like TApdComPort, only names its base class.
  vcl::RegisterComponentClass<TApdStatusLight, Light>("TApdStatusLight");

  using Controller = TApdCustomSLController;
  // TLightSet has no base class (void) and is read as the controller's nested Lights object. Each
  // reference is cast with dynamic_cast, so a name that resolves to a component that is not a
  // status light leaves that slot nullptr.
  vcl::RegisterPersistentClass<TLightSet, void>("TLightSet")
      .Reference("CTSLight", [](TLightSet& s, vcl::TComponent* c) { s.CTSLight = dynamic_cast<Light*>(c); })
      .Reference("DSRLight", [](TLightSet& s, vcl::TComponent* c) { s.DSRLight = dynamic_cast<Light*>(c); })
      .Reference("DCDLight", [](TLightSet& s, vcl::TComponent* c) { s.DCDLight = dynamic_cast<Light*>(c); })
      .Reference("RINGLight", [](TLightSet& s, vcl::TComponent* c) { s.RINGLight = dynamic_cast<Light*>(c); })
      .Reference("TXDLight", [](TLightSet& s, vcl::TComponent* c) { s.TXDLight = dynamic_cast<Light*>(c); })
      .Reference("RXDLight", [](TLightSet& s, vcl::TComponent* c) { s.RXDLight = dynamic_cast<Light*>(c); })
      .Reference("ERRORLight",
                 [](TLightSet& s, vcl::TComponent* c) { s.ERRORLight = dynamic_cast<Light*>(c); })
      .Reference("BREAKLight",
                 [](TLightSet& s, vcl::TComponent* c) { s.BREAKLight = dynamic_cast<Light*>(c); });
  // ComPort goes through SetComPort, so a resolved reference also moves the open/close callback
  // and any monitoring to that port. A component that is not a port casts to nullptr, which
  // unbinds the controller.
  vcl::RegisterPersistentClass<Controller, vcl::TComponent>("TApdCustomSLController")
      .Ignored("Version")
      .Reference("ComPort",
                 [](Controller& c, vcl::TComponent* p) { c.SetComPort(dynamic_cast<TApdCustomComPort*>(p)); })
      .Property("ErrorOffTimeout",
                [](Controller& c, const StoredValue& v) {
                  // The five timeouts are counts of ticks; a negative stored value wraps on the
                  // cast, so -1 becomes 4294967295.
                  c.ErrorOffTimeout = static_cast<std::uint32_t>(v.AsInteger());
                })
      .Property("BreakOffTimeout",
                [](Controller& c, const StoredValue& v) {
                  c.BreakOffTimeout = static_cast<std::uint32_t>(v.AsInteger());
                })
      .Property("RXDOffTimeout",
                [](Controller& c, const StoredValue& v) {
                  c.RXDOffTimeout = static_cast<std::uint32_t>(v.AsInteger());
                })
      .Property("TXDOffTimeout",
                [](Controller& c, const StoredValue& v) {
                  c.TXDOffTimeout = static_cast<std::uint32_t>(v.AsInteger());
                })
      .Property("RingOffTimeout",
                [](Controller& c, const StoredValue& v) {
                  c.RingOffTimeout = static_cast<std::uint32_t>(v.AsInteger());
                })
      .Nested<TLightSet>("Lights", [](Controller& c) -> TLightSet& { return c.Lights(); });
  // TApdSLController only names its base class. The Lights entry above fills the controller's own
  // set in place through Lights(), not through SetLights.
  vcl::RegisterComponentClass<TApdSLController, Controller>("TApdSLController");
}

}  // namespace

// A function-local std::once_flag guards this. The first caller runs the registration and any
// concurrent caller waits for it to finish. If the registration throws, the flag stays unset and
// the next call tries again.
void RegisterEngineClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The standard classes are registered first; the engine classes name vcl::TComponent and
    // vcl::TGraphicControl as their bases.
    vcl::RegisterStandardClasses();
    RegisterPort();
    RegisterLights();
  });
}

// Class registration runs before SetPortPromptHook installs SelectPortNumber as the port prompt.
void InitializeEngineGui() {
  RegisterEngineClasses();
  SetPortPromptHook(&SelectPortNumber);
}
