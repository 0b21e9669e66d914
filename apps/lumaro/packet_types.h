// Property and event types of the data packet.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/vcl/core/component.h"
#include "platform/vcl/core/method.h"

enum TPacketStartCond : std::uint8_t { scString = 0, scAnyData = 1 };
enum TPacketEndCond : std::uint8_t { ecString = 0, ecPacketSize = 1 };

// A set of end conditions: ecString is bit 0, ecPacketSize bit 1 (as stored).
class TPacketEndSet {
 public:
  constexpr TPacketEndSet() = default;
  constexpr TPacketEndSet(std::initializer_list<TPacketEndCond> conditions) {
    for (auto c : conditions) bits_ |= Bit(c);
  }
  static constexpr TPacketEndSet FromBits(std::uint8_t bits) {
    TPacketEndSet s;
    s.bits_ = bits & 3u;
    return s;
  }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr bool Contains(TPacketEndCond c) const { return (bits_ & Bit(c)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const TPacketEndSet&) const = default;

 private:
  static constexpr std::uint8_t Bit(TPacketEndCond c) { return static_cast<std::uint8_t>(1u << c); }
  std::uint8_t bits_ = 0;
};

enum class TPacketState : std::uint8_t { Idle = 0, Waiting = 1, Collecting = 2 };

// Data points into the manager's buffer and is valid only during the call.
using TPacketNotifyEvent = vcl::TMethod<void(vcl::TObject* Sender, const void* Data, int Size)>;
// The same bytes as a string of their own (it may hold NUL bytes).
using TStringPacketNotifyEvent = vcl::TMethod<void(vcl::TObject* Sender, const std::string& Data)>;

// Log subtypes of the dispatcher's packet log entries (type 18).
inline constexpr std::uint8_t lltPacket = 18;
enum TPacketLogCode : std::uint8_t {
  plEnable = 242,
  plDisable = 243,
  plStringPacket = 244,
  plSizePacket = 245,
  plTimeout = 246,
  plStartStr = 247,
  plEndStr = 248,
  plIdle = 249,
  plWaiting = 250,
  plCollecting = 251,
};
