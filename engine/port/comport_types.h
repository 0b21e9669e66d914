// The port component's property types, events and the callback of its user list.
#pragma once

#include <cstdint>

#include "platform/vcl/core/component.h"
#include "platform/vcl/core/method.h"

enum TDeviceLayer { dlWin16, dlFossil, dlWin32, dlWinsock };
// The values are the Win32 parity codes the dispatcher takes.
enum TParity { pNone, pOdd, pEven, pMark, pSpace };

// THWFlowOptionSet is a set of these bits; their values are the dispatcher's flow option bits.
enum THWFlowOption : std::uint8_t {
  hwfUseDTR = 0x01,
  hwfUseRTS = 0x02,
  hwfRequireDSR = 0x04,
  hwfRequireCTS = 0x08,
};
using THWFlowOptionSet = std::uint8_t;

enum TSWFlowOptions { swfNone, swfReceive, swfTransmit, swfBoth };
enum TTraceLogState { tlOff, tlOn, tlDump, tlAppend, tlClear, tlPause };
enum TTapiMode { tmNone, tmAuto, tmOn, tmOff };

// PortState.
enum TPortState : std::uint8_t { psClosed = 0, psClosing = 1, psOpen = 2 };

// Trigger events; CP is the port.
using TTriggerEvent =
    vcl::TMethod<void(vcl::TObject* CP, std::uint16_t Msg, std::uint16_t TriggerHandle, std::uint16_t Data)>;
using TTriggerAvailEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint16_t Count)>;
using TTriggerDataEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint16_t TriggerHandle)>;
using TTriggerStatusEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint16_t TriggerHandle)>;
using TTriggerTimerEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint16_t TriggerHandle)>;
using TTriggerLineErrorEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint16_t Error, bool LineBreak)>;
using TWaitCharEvent = vcl::TMethod<void(vcl::TObject* CP, char C)>;

// Told True after an open and False at the start of a close.
using TPortOpenCloseCallback = vcl::TMethod<void(vcl::TObject* CP, bool Opening)>;
