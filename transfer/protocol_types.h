// The protocol component's enumerations and event types.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/core/component.h"
#include "platform/vcl/core/method.h"

enum TProtocolType : std::uint8_t {
  ptNoProtocol = 0,
  ptXmodem = 1,
  ptXmodemCRC = 2,
  ptXmodem1K = 3,
  ptXmodem1KG = 4,
  ptYmodem = 5,
  ptYmodemG = 6,
  ptZmodem = 7,
  ptKermit = 8,
  ptAscii = 9,
  ptBPlus = 10,
};

enum TBlockCheckMethod : std::uint8_t { bcmNone, bcmChecksum, bcmChecksum2, bcmCrc16, bcmCrc32, bcmCrcK };

enum TWriteFailAction : std::uint8_t {
  wfWriteNone,
  wfWriteFail,
  wfWriteRename,
  wfWriteAnyway,
  wfWriteResume
};

enum TZmodemFileOptions : std::uint8_t {
  zfoNoOption,
  zfoWriteNewerLonger,
  zfoWriteCrc,
  zfoWriteAppend,
  zfoWriteClobber,
  zfoWriteNewer,
  zfoWriteDifferent,
  zfoWriteProtect,
};

// What a carriage return or a line feed of the file becomes on the line.
enum TAsciiEOLTranslation : std::uint32_t {
  aetNone = 0,
  aetStrip = 1,
  aetAddCRBefore = 2,
  aetAddLFAfter = 3
};

// A file name as the events pass it (this system keeps the whole name; nothing is cut).
using TPassString = std::string;

// CP is the protocol component.
using TProtocolAcceptEvent = vcl::TMethod<void(vcl::TObject* CP, bool& Accept, TPassString& FName)>;
using TProtocolErrorEvent = vcl::TMethod<void(vcl::TObject* CP, std::int32_t ErrorCode)>;
using TProtocolFinishEvent = vcl::TMethod<void(vcl::TObject* CP, std::int32_t ErrorCode)>;
using TProtocolLogEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint16_t Log)>;
using TProtocolNextFileEvent = vcl::TMethod<void(vcl::TObject* CP, TPassString& FName)>;
using TProtocolResumeEvent = vcl::TMethod<void(vcl::TObject* CP, TWriteFailAction& Resume)>;
using TProtocolStatusEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint16_t Options)>;
