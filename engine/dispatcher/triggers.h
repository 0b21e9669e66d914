// Trigger records of a dispatcher, the copy a port keeps across a close and the next open, the
// trigger notification messages and the handler callback types.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/helpers/timing.h"
#include "platform/vcl/core/method.h"
#include "platform/win/types.h"

// Trigger notifications. wParam: the byte count for TRG_AVAIL, else the trigger handle.
// lParam: the dispatcher's Handle in the high 16 bits, the notice's data in the low 16 bits.
inline constexpr win::UINT TRG_AVAIL = 0x7E01;
inline constexpr win::UINT TRG_DATA = 0x7E02;
inline constexpr win::UINT TRG_TIMER = 0x7E03;
inline constexpr win::UINT TRG_STATUS = 0x7E04;
// Notices of the port component to its user windows, and its deferred close (to its own window).
inline constexpr win::UINT PORT_OPENED = 0x7E08;
inline constexpr win::UINT PORT_CLOSING = 0x7E09;
inline constexpr win::UINT PORT_CLOSEPENDING = 0x7E0A;

// Handle of the data-available trigger (RemoveTrigger(1) switches the TRG_AVAIL notice off).
inline constexpr std::int32_t DataAvailHandle = 1;

// Status trigger types; a status trigger's handle carries its type in the low three bits.
enum TStatusTriggerType : std::uint32_t {
  stsNotActive = 0,
  stsModemStatus = 1,
  stsLineStatus = 2,
  stsOutbuffFree = 3,
  stsOutbuffUsed = 4,
  stsOutSent = 5,
};
inline std::uint32_t StatusTriggerType(std::int32_t handle) {
  return static_cast<std::uint32_t>(handle) & 7u;
}

// Engine line-error bits as SetStatusTrigger takes them for stsLineStatus.
inline constexpr std::uint32_t lsOverrun = 1;
inline constexpr std::uint32_t lsParity = 2;
inline constexpr std::uint32_t lsFraming = 4;
inline constexpr std::uint32_t lsBreak = 8;

// Modem status bits (the dispatcher's modem status byte, and the mask of stsModemStatus).
inline constexpr std::uint8_t msDCTS = 0x01;
inline constexpr std::uint8_t msDDSR = 0x02;
inline constexpr std::uint8_t msTERI = 0x04;
inline constexpr std::uint8_t msDDCD = 0x08;
inline constexpr std::uint8_t msCTS = 0x10;
inline constexpr std::uint8_t msDSR = 0x20;
inline constexpr std::uint8_t msRI = 0x40;
inline constexpr std::uint8_t msDCD = 0x80;

// A method of an object called with (message, first parameter, second parameter).
using TTriggerEventHandler = vcl::TMethod<void(win::UINT Msg, win::UINT wParam, win::LPARAM lParam)>;
// A plain procedure with the same parameters.
using TTriggerProcHandler = void (*)(win::UINT Msg, win::UINT wParam, win::LPARAM lParam);

struct TTimerTrigger {
  std::int32_t Handle = 0;
  EventTimer Timer;
  std::int32_t Ticks = 0;  // the stored length
  bool Active = false;
};

struct TStatusTrigger {
  std::int32_t Handle = 0;  // NewTriggerHandle OR type
  std::uint32_t SType = stsNotActive;
  // stsModemStatus: low byte the masked line states at arming, high byte the mask;
  // stsLineStatus: CE_ bits; stsOutbuffFree/Used: a byte count.
  std::uint16_t Value = 0;
  bool Armed = false;
  bool Hit = false;
};

// No operation of this system adds one; kept so the lists and saved copies have their full shape.
struct TDataTrigger {
  std::int32_t Handle = 0;
  std::vector<std::uint8_t> Pattern;
  bool IgnoreCase = false;
  std::uint32_t MatchState = 0;
  bool Matched = false;
};

// The triggers a port saved at its last close (SaveTriggers), restored at its next open.
struct TTriggerSave {
  bool Saved = false;  // the lists below hold a copy
  std::int32_t AvailLength = 0;
  std::vector<TTimerTrigger> TimerTriggers;
  std::vector<TDataTrigger> DataTriggers;
  std::vector<TStatusTrigger> StatusTriggers;
};
