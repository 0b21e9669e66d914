// Registers the protocol component's stored properties with the form reader.
#include "transfer/gui/protocol_classes.h"

#include <functional>
#include <mutex>

#include "engine/port/comport.h"
#include "platform/vcl/gui/streaming.h"
#include "transfer/protocol.h"

namespace {

using vcl::StoredValue;
using Protocol = TApdCustomProtocol;

// Turns a stored identifier such as "ptAscii" into its TProtocolType through this name table. The
// strings are the names the form holds, so renaming an enumerator means changing its string here
// as well.
TProtocolType ProtocolTypeValue(const StoredValue& v) {
  return v.AsEnum<TProtocolType>({{"ptNoProtocol", ptNoProtocol},
                                  {"ptXmodem", ptXmodem},
                                  {"ptXmodemCRC", ptXmodemCRC},
                                  {"ptXmodem1K", ptXmodem1K},
                                  {"ptXmodem1KG", ptXmodem1KG},
                                  {"ptYmodem", ptYmodem},
                                  {"ptYmodemG", ptYmodemG},
                                  {"ptZmodem", ptZmodem},
                                  {"ptKermit", ptKermit},
                                  {"ptAscii", ptAscii},
                                  {"ptBPlus", ptBPlus}});
}

// The block check names a form may store, each paired with its TBlockCheckMethod.
TBlockCheckMethod BlockCheckValue(const StoredValue& v) {
  return v.AsEnum<TBlockCheckMethod>({{"bcmNone", bcmNone},
                                      {"bcmChecksum", bcmChecksum},
                                      {"bcmChecksum2", bcmChecksum2},
                                      {"bcmCrc16", bcmCrc16},
                                      {"bcmCrc32", bcmCrc32},
                                      {"bcmCrcK", bcmCrcK}});
}

// A stored character: #n or a one-character string.
char CharValue(const StoredValue& v) {
  // The #n form arrives as an integer and is narrowed to a char, so #13 gives the byte 13.
  if (v.kind == StoredValue::Kind::Integer) return static_cast<char>(v.AsInteger());
  const std::string& s = v.AsString();
  // An empty string, or one longer than a single character, is rejected rather than truncated.
  if (s.size() != 1) throw vcl::EReadError("Invalid property value: one character expected");
  return s[0];
}

// The write-fail names, looked up the same way as the protocol type.
TWriteFailAction WriteFailValue(const StoredValue& v) {
  return v.AsEnum<TWriteFailAction>({{"wfWriteNone", wfWriteNone},
                                     {"wfWriteFail", wfWriteFail},
                                     {"wfWriteRename", wfWriteRename},
                                     {"wfWriteAnyway", wfWriteAnyway},
                                     {"wfWriteResume", wfWriteResume}});
}

// Shared by AsciiCRTranslation and AsciiLFTranslation, which store the same four names.
TAsciiEOLTranslation TranslationValue(const StoredValue& v) {
  return v.AsEnum<TAsciiEOLTranslation>({{"aetNone", aetNone},
                                         {"aetStrip", aetStrip},
                                         {"aetAddCRBefore", aetAddCRBefore},
                                         {"aetAddLFAfter", aetAddLFAfter}});
}

// Read only into the kept ZmodemFileOption field, which nothing else uses.
TZmodemFileOptions ZmodemFileOptionValue(const StoredValue& v) {
  return v.AsEnum<TZmodemFileOptions>({{"zfoNoOption", zfoNoOption},
                                       {"zfoWriteNewerLonger", zfoWriteNewerLonger},
                                       {"zfoWriteCrc", zfoWriteCrc},
                                       {"zfoWriteAppend", zfoWriteAppend},
                                       {"zfoWriteClobber", zfoWriteClobber},
                                       {"zfoWriteNewer", zfoWriteNewer},
                                       {"zfoWriteDifferent", zfoWriteDifferent},
                                       {"zfoWriteProtect", zfoWriteProtect}});
}

// Reinterprets the stored integer as unsigned, so a stored -1 becomes 4294967295 rather than being
// rejected.
std::uint32_t Unsigned(const StoredValue& v) { return static_cast<std::uint32_t>(v.AsInteger()); }

// A stored setting of a protocol this system does not run, kept in its public field.
template <class V, class Convert>
std::function<void(Protocol&, const StoredValue&)> Kept(V Protocol::*field, Convert convert) {
  // Builds a reader for a setting that has no setter: it converts the stored value with `convert`,
  // casts it to the field's type and writes it straight into the member via the pointer-to-member.
  // For example, Kept(&Protocol::KermitMaxLen, Unsigned) stores the integer as std::uint32_t.
  return [field, convert](Protocol& p, const StoredValue& v) { p.*field = static_cast<V>(convert(v)); };
}
// Adapts AsBoolean to the converter shape that Kept expects.
bool Flag(const StoredValue& v) { return v.AsBoolean(); }

}  // namespace

// Registration runs once per process, so every form-loading program can call this before reading a
// form.
void RegisterProtocolClasses() {
  static std::once_flag once;
  // call_once makes repeated calls do nothing, and a concurrent caller waits until the first
  // registration has finished.
  std::call_once(once, [] {
    // Registers the properties under the stored class name "TApdCustomProtocol", with TComponent
    // as its base. "Version" is accepted and discarded so that stored forms carrying it still
    // load.
    vcl::RegisterPersistentClass<Protocol, vcl::TComponent>("TApdCustomProtocol")
        .Ignored("Version")
        .Reference("ComPort",
                   [](Protocol& p, vcl::TComponent* c) {
                     // A null reference passes through as SetComPort(nullptr), which detaches the
                     // port. A component of any other kind is an error rather than being silently
                     // dropped.
                     auto* port = dynamic_cast<TApdCustomComPort*>(c);
                     if (c != nullptr && port == nullptr)
                       throw vcl::EReadError("ComPort is not a port component");
                     // SetComPort also asks for a free notification, so the protocol learns when
                     // this port is removed.
                     p.SetComPort(port);
                   })
        .Property("ProtocolType",
                  [](Protocol& p, const StoredValue& v) { p.SetProtocolType(ProtocolTypeValue(v)); })
        .String("DestinationDirectory", &Protocol::SetDestinationDirectory)
        .String("FileMask", &Protocol::SetFileMask)
        .String("FileName", &Protocol::SetFileName)
        .Property("BlockCheckMethod",
                  [](Protocol& p, const StoredValue& v) { p.SetBlockCheckMethod(BlockCheckValue(v)); })
        .Property("HandshakeRetry",
                  [](Protocol& p, const StoredValue& v) { p.SetHandshakeRetry(Unsigned(v)); })
        .Property("HandshakeWait", [](Protocol& p, const StoredValue& v) { p.SetHandshakeWait(Unsigned(v)); })
        .Property("TransmitTimeout",
                  [](Protocol& p, const StoredValue& v) { p.SetTransmitTimeout(Unsigned(v)); })
        .Property("FinishWait", [](Protocol& p, const StoredValue& v) { p.SetFinishWait(Unsigned(v)); })
        .Property("TurnDelay", [](Protocol& p, const StoredValue& v) { p.SetTurnDelay(Unsigned(v)); })
        .Property("Overhead", [](Protocol& p, const StoredValue& v) { p.SetOverhead(Unsigned(v)); })
        .Boolean("UpcaseFileNames", &Protocol::SetUpcaseFileNames)
        .Property("StatusInterval",
                  [](Protocol& p, const StoredValue& v) { p.SetStatusInterval(Unsigned(v)); })
        .Property("AsciiCharDelay",
                  [](Protocol& p, const StoredValue& v) { p.SetAsciiCharDelay(Unsigned(v)); })
        .Property("AsciiLineDelay",
                  [](Protocol& p, const StoredValue& v) { p.SetAsciiLineDelay(Unsigned(v)); })
        .Property("AsciiEOLChar", [](Protocol& p, const StoredValue& v) { p.SetAsciiEOLChar(CharValue(v)); })
        .Property("AsciiEOFTimeout",
                  [](Protocol& p, const StoredValue& v) { p.SetAsciiEOFTimeout(Unsigned(v)); })
        .Reference("StatusDisplay",
                   [](Protocol& p, vcl::TComponent* c) {
                     // Same check as ComPort: null detaches the display, and a component that is
                     // not a status display fails the read.
                     auto* display = dynamic_cast<TApdAbstractStatus*>(c);
                     if (c != nullptr && display == nullptr)
                       throw vcl::EReadError("StatusDisplay is not a status display");
                     // SetStatusDisplay points the display back at this protocol and releases a
                     // previous display that still named it.
                     p.SetStatusDisplay(display);
                   })
        .Reference("ProtocolLog",
                   [](Protocol& p, vcl::TComponent* c) {
                     // Same pattern for the log: null is allowed, and any other kind of component
                     // fails the read.
                     auto* log = dynamic_cast<TApdProtocolLog*>(c);
                     if (c != nullptr && log == nullptr)
                       throw vcl::EReadError("ProtocolLog is not a protocol log");
                     // SetProtocolLog links the log both ways, the same way SetStatusDisplay does.
                     p.SetProtocolLog(log);
                   })
        .Property("WriteFailAction",
                  [](Protocol& p, const StoredValue& v) { p.SetWriteFailAction(WriteFailValue(v)); })
        .Boolean("IncludeDirectory", &Protocol::SetIncludeDirectory)
        .Boolean("HonorDirectory", &Protocol::SetHonorDirectory)
        .Boolean("RTSLowForWrite", &Protocol::SetRTSLowForWrite)
        .Boolean("AbortNoCarrier", &Protocol::SetAbortNoCarrier)
        .Boolean("BP2KTransmit", &Protocol::SetBP2KTransmit)
        .Boolean("AsciiSuppressCtrlZ", &Protocol::SetAsciiSuppressCtrlZ)
        .Property("AsciiCRTranslation",
                  [](Protocol& p, const StoredValue& v) { p.SetAsciiCRTranslation(TranslationValue(v)); })
        .Property("AsciiLFTranslation",
                  [](Protocol& p, const StoredValue& v) { p.SetAsciiLFTranslation(TranslationValue(v)); })
        .Property("XYmodemBlockWait", Kept(&Protocol::XYmodemBlockWait, Unsigned))
        .Property("ZmodemOptionOverride", Kept(&Protocol::ZmodemOptionOverride, Flag))
        .Property("ZmodemSkipNoFile", Kept(&Protocol::ZmodemSkipNoFile, Flag))
        .Property("ZmodemFileOption", Kept(&Protocol::ZmodemFileOption, ZmodemFileOptionValue))
        .Property("ZmodemRecover", Kept(&Protocol::ZmodemRecover, Flag))
        .Property("Zmodem8K", Kept(&Protocol::Zmodem8K, Flag))
        .Property("ZmodemFinishRetry", Kept(&Protocol::ZmodemFinishRetry, Unsigned))
        .Property("KermitMaxLen", Kept(&Protocol::KermitMaxLen, Unsigned))
        .Property("KermitMaxWindows", Kept(&Protocol::KermitMaxWindows, Unsigned))
        .Property("KermitSWCTurnDelay", Kept(&Protocol::KermitSWCTurnDelay, Unsigned))
        .Property("KermitTimeoutSecs", Kept(&Protocol::KermitTimeoutSecs, Unsigned))
        .Property("KermitPadCharacter", Kept(&Protocol::KermitPadCharacter, CharValue))
        .Property("KermitPadCount", Kept(&Protocol::KermitPadCount, Unsigned))
        .Property("KermitTerminator", Kept(&Protocol::KermitTerminator, CharValue))
        .Property("KermitCtlPrefix", Kept(&Protocol::KermitCtlPrefix, CharValue))
        .Property("KermitHighbitPrefix", Kept(&Protocol::KermitHighbitPrefix, CharValue))
        .Property("KermitRepeatPrefix", Kept(&Protocol::KermitRepeatPrefix, CharValue))
        .Event("OnProtocolAccept", &Protocol::OnProtocolAccept)
        .Event("OnProtocolError", &Protocol::OnProtocolError)
        .Event("OnProtocolFinish", &Protocol::OnProtocolFinish)
        .Event("OnProtocolLog", &Protocol::OnProtocolLog)
        .Event("OnProtocolNextFile", &Protocol::OnProtocolNextFile)
        .Event("OnProtocolResume", &Protocol::OnProtocolResume)
        .Event("OnProtocolStatus", &Protocol::OnProtocolStatus);
    // TApdProtocol adds nothing of its own and is registered as a component class whose parent is
    // the class just registered.
    vcl::RegisterComponentClass<TApdProtocol, Protocol>("TApdProtocol");
  });
}
