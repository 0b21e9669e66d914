// Registers the protocol component's stored properties with the form reader.
#include "transfer/gui/protocol_classes.h"

#include <mutex>

#include "engine/port/comport.h"
#include "platform/vcl/gui/streaming.h"
#include "transfer/protocol.h"

namespace {

using vcl::StoredValue;
using Protocol = TApdCustomProtocol;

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
  if (v.kind == StoredValue::Kind::Integer) return static_cast<char>(v.AsInteger());
  const std::string& s = v.AsString();
  if (s.size() != 1) throw vcl::EReadError("Invalid property value: one character expected");
  return s[0];
}

std::uint32_t Unsigned(const StoredValue& v) { return static_cast<std::uint32_t>(v.AsInteger()); }

}  // namespace

void RegisterProtocolClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    vcl::RegisterPersistentClass<Protocol, vcl::TComponent>("TApdCustomProtocol")
        .Ignored("Version")
        .Reference("ComPort",
                   [](Protocol& p, vcl::TComponent* c) {
                     auto* port = dynamic_cast<TApdCustomComPort*>(c);
                     if (c != nullptr && port == nullptr)
                       throw vcl::EReadError("ComPort is not a port component");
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
        .Property("KermitPadCharacter",
                  [](Protocol& p, const StoredValue& v) { p.KermitPadCharacter = CharValue(v); })
        .Event("OnProtocolAccept", &Protocol::OnProtocolAccept)
        .Event("OnProtocolError", &Protocol::OnProtocolError)
        .Event("OnProtocolFinish", &Protocol::OnProtocolFinish)
        .Event("OnProtocolLog", &Protocol::OnProtocolLog)
        .Event("OnProtocolNextFile", &Protocol::OnProtocolNextFile)
        .Event("OnProtocolResume", &Protocol::OnProtocolResume)
        .Event("OnProtocolStatus", &Protocol::OnProtocolStatus);
    vcl::RegisterComponentClass<TApdProtocol, Protocol>("TApdProtocol");
  });
}
