// TApdDataPacket: one kind of framed packet in the bytes a port receives. It starts with a start
// string (or any byte) and ends with an end string, at a size, or both; when it is complete its bytes
// go to OnPacket and OnStringPacket on the main thread. One that starts but does not end within
// TimeOut ticks fires OnTimeout and stays disabled.
//
// All packets of one port share that port's TApdDataPacketManager (packet_manager.h), which owns the
// received bytes and the lock that guards the matching state of its packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "apps/lumaro/match_string.h"
#include "apps/lumaro/packet_types.h"
#include "engine/port/base_component.h"

class TApdCustomComPort;
class TApdDataPacketManager;

class TApdDataPacket : public TApdBaseComponent {
 public:
  explicit TApdDataPacket(vcl::TComponent* owner);
  ~TApdDataPacket() override;

  // ---- Properties (main thread) -----------------------------------------------------------------
  bool Enabled() const;
  // True arms the packet (raising EInvalidProperty when its settings cannot make a packet; the value
  // then stays False), False disarms it.
  void SetEnabled(bool value);
  bool AutoEnable() const { return autoEnable_; }
  void SetAutoEnable(bool value);
  TPacketStartCond StartCond() const { return startCond_; }
  void SetStartCond(TPacketStartCond value);
  TPacketEndSet EndCond() const { return endCond_; }
  void SetEndCond(TPacketEndSet value);  // re-arms an enabled packet
  // Stored only; it takes effect at the next arming.
  const std::string& StartString() const { return startString_; }
  void SetStartString(const std::string& value);
  const std::string& EndString() const { return endString_; }
  void SetEndString(const std::string& value);  // re-arms an enabled packet
  bool IgnoreCase() const { return ignoreCase_; }
  void SetIgnoreCase(bool value);
  TApdCustomComPort* ComPort() const { return comPort_; }
  // Moves the packet to the manager of that port (none: unbound). Arms nothing.
  void SetComPort(TApdCustomComPort* port);
  std::int32_t PacketSize() const { return packetSize_; }
  void SetPacketSize(std::int32_t value);
  bool IncludeStrings() const { return includeStrings_; }
  void SetIncludeStrings(bool value);
  std::int32_t TimeOut() const { return timeOut_; }
  void SetTimeOut(std::int32_t value);

  TPacketNotifyEvent OnPacket;
  TStringPacketNotifyEvent OnStringPacket;
  vcl::TNotifyEvent OnTimeout;

  void Loaded() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  // ---- Observable state (for the form and tests) ------------------------------------------------
  TPacketState PacketState() const;
  const std::string& LogLabel() const { return logLabel_; }
  TApdDataPacketManager* Manager() const { return manager_; }

 private:
  friend class TApdDataPacketManager;

  // Disarms, stores, and arms again with the new value when the packet was enabled.
  void StoreAndRearm(const std::function<void()>& store);

  // Everything below runs with the manager's lock held (or without a manager).
  void Arm();
  void Disarm();
  // Arms and, when the settings cannot make a packet, leaves it disabled and hands back the error.
  std::exception_ptr ArmOrDisable();
  void ArmChecks() const;
  void SetPacketState(TPacketState state);
  // Offers the manager's buffer from pos on.
  void ScanData(std::size_t pos);
  // What the scan does after one byte: go on with the next, look at the byte at pos again (pos was
  // moved back), or stop (this packet was delivered).
  enum class ScanStep { Next, Stay, Done };
  ScanStep ScanWaiting(std::size_t& pos, unsigned char byte);
  ScanStep ScanCollecting(std::size_t& pos, unsigned char byte);
  void DisableInEvent();
  void DeliverPacket(bool sizePacket);
  void PacketTimedOut();
  void FirePacketEvents(const std::uint8_t* data, std::size_t length);
  void FireTimeoutEvent();
  void LogPacketEvent(TPacketLogCode code, const std::string& text = {}) const;
  void ResetMatch();

  // Properties.
  bool enabled_ = false;
  bool autoEnable_ = true;
  TPacketStartCond startCond_ = scString;
  TPacketEndSet endCond_;
  std::string startString_;
  std::string endString_;
  bool ignoreCase_ = true;
  TApdCustomComPort* comPort_ = nullptr;
  vcl::TComponent* comPortComponent_ = nullptr;  // the same port, usable while it is destroyed
  std::int32_t packetSize_ = 0;
  bool includeStrings_ = true;
  std::int32_t timeOut_ = 2184;

  // Matching state (manager's lock). Buffer positions are 0-based; -1 means none.
  TApdDataPacketManager* manager_ = nullptr;
  TPacketState state_ = TPacketState::Idle;
  std::ptrdiff_t matchStart_ = -1;
  std::size_t startIndex_ = 0;  // next position of the start match to compare
  std::size_t endIndex_ = 0;    // next position of the end match to compare
  std::ptrdiff_t endMatchStart_ = -1;
  std::int64_t sizeLimit_ = 0;
  std::size_t packetLength_ = 0;
  TMatchString startMatch_;
  TMatchString endMatch_;
  std::string logLabel_;
  bool wantCollect_ = false;
  bool armPending_ = false;
  bool isCollector_ = false;
  const bool syncEvents_ = true;
};
