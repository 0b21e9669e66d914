// TApdDataPacket: a packet's settings, arming and the events it fires when its frame is found.
#include "apps/lumaro/adpacket.h"

#include "apps/lumaro/packet_manager.h"
#include "apps/lumaro/packet_manager_list.h"
#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "platform/vcl/core/application_hooks.h"

namespace {

// The length a start or end string has once its escapes are taken out.
std::int64_t PreparedLength(const std::string& text) {
  return static_cast<std::int64_t>(PrepareMatchString(text, false).Length());
}

}  // namespace

// ---- Construction ---------------------------------------------------------------------------------

TApdDataPacket::TApdDataPacket(vcl::TComponent* owner) : TApdBaseComponent(owner) {
  if (HasState(vcl::csDesigning) && owner != nullptr) SetComPort(FindComPort(owner));
  enabled_ = HasState(vcl::csDesigning);
}

// Leaving the port ends this packet's collecting, which offers the kept bytes to the other packets
// at once; a delivery there may end in an arming error. Nothing may escape a destructor: the error
// is shown like the other arming errors of a delivery (that packet is already disabled).
TApdDataPacket::~TApdDataPacket() {
  try {
    SetComPort(nullptr);
  } catch (...) {
    try {
      vcl::HandleException(std::current_exception());
    } catch (...) {
    }
  }
}

// ---- Properties -----------------------------------------------------------------------------------

bool TApdDataPacket::Enabled() const {
  TManagerLockGuard guard(manager_);
  return enabled_;
}

TPacketState TApdDataPacket::PacketState() const {
  TManagerLockGuard guard(manager_);
  return state_;
}

void TApdDataPacket::SetEnabled(bool value) {
  TManagerLockGuard guard(manager_);
  if (value == enabled_) return;
  if (value)
    Arm();  // raises before the value is stored
  else
    Disarm();
  enabled_ = value;
  if (guard.Manager()) guard.Manager()->RaiseDeferredError();
}

void TApdDataPacket::SetAutoEnable(bool value) {
  TManagerLockGuard guard(manager_);
  autoEnable_ = value;
}

void TApdDataPacket::SetStartCond(TPacketStartCond value) {
  TManagerLockGuard guard(manager_);
  startCond_ = value;
}

void TApdDataPacket::StoreAndRearm(const std::function<void()>& store) {
  TManagerLockGuard guard(manager_);
  bool wasEnabled = enabled_;
  SetEnabled(false);
  store();
  SetEnabled(wasEnabled);
}

void TApdDataPacket::SetEndCond(TPacketEndSet value) {
  StoreAndRearm([&] { endCond_ = value; });
}

void TApdDataPacket::SetStartString(const std::string& value) {
  TManagerLockGuard guard(manager_);
  startString_ = value;
}

void TApdDataPacket::SetEndString(const std::string& value) {
  StoreAndRearm([&] { endString_ = value; });
}

void TApdDataPacket::SetIgnoreCase(bool value) {
  TManagerLockGuard guard(manager_);
  ignoreCase_ = value;
}

void TApdDataPacket::SetPacketSize(std::int32_t value) {
  TManagerLockGuard guard(manager_);
  packetSize_ = value;
}

void TApdDataPacket::SetIncludeStrings(bool value) {
  TManagerLockGuard guard(manager_);
  includeStrings_ = value;
}

void TApdDataPacket::SetTimeOut(std::int32_t value) {
  TManagerLockGuard guard(manager_);
  timeOut_ = value;
}

void TApdDataPacket::SetComPort(TApdCustomComPort* port) {
  if (port == comPort_) return;
  // An error met while disarming (see the destructor) is raised once the move is complete, so the
  // packet never stays in a manager it has left.
  std::exception_ptr error;
  if (comPort_ != nullptr) {
    TManagerLockGuard guard(manager_);
    try {
      Disarm();
    } catch (...) {
      error = std::current_exception();
    }
    if (manager_) manager_->RemovePacket(this);
    if (!comPortComponent_->HasState(vcl::csDestroying)) comPortComponent_->RemoveFreeNotification(this);
  }
  comPort_ = port;
  comPortComponent_ = port;
  if (port != nullptr) {
    // A port of another owner tells us when it goes; one of ours does so through the owner.
    port->FreeNotification(this);
    TApdDataPacketManager* m = PacketManagers().FindByPort(port);
    if (m == nullptr) m = TApdDataPacketManager::Create(port);
    TManagerLockGuard guard(m);
    m->AddPacket(this);
  }
  if (error) std::rethrow_exception(error);
}

void TApdDataPacket::Loaded() {
  TApdBaseComponent::Loaded();
  TManagerLockGuard guard(manager_);
  if (manager_) manager_->ApplyPendingEnable();
  if (armPending_) {
    Arm();
    armPending_ = false;
  }
  logLabel_ = "Packet:" + Name();
}

void TApdDataPacket::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TApdBaseComponent::Notification(component, operation);
  if (operation == vcl::opRemove) {
    if (component != nullptr && component == comPortComponent_) SetComPort(nullptr);
  } else if (comPort_ == nullptr) {
    if (auto* port = dynamic_cast<TApdCustomComPort*>(component)) SetComPort(port);
  }
}

// ---- Arming ---------------------------------------------------------------------------------------

void TApdDataPacket::ArmChecks() const {
  const bool sized = endCond_.Contains(ecPacketSize);
  if (startCond_ == scString && startString_.empty()) throw EInvalidProperty(ecStartStringEmpty);
  // The unescaped length: what the start string really takes of the packet.
  if (startCond_ == scString && sized && PreparedLength(startString_) > packetSize_)
    throw EInvalidProperty(ecPacketTooSmall);
  if (startCond_ == scAnyData && endCond_.Empty()) throw EInvalidProperty(ecNoEndCharCount);
  if (endCond_.Contains(ecString) && endString_.empty()) throw EInvalidProperty(ecEmptyEndString);
  if (sized && packetSize_ == 0) throw EInvalidProperty(ecZeroSizePacket);
}

void TApdDataPacket::Arm() {
  if (HasState(vcl::csDesigning)) return;
  if (HasState(vcl::csLoading)) {
    armPending_ = true;
    return;
  }
  if (manager_ && manager_->ManagerEnabled()) {
    if (manager_->InEvent()) {
      armPending_ = true;
      return;
    }
    ArmChecks();
    LogPacketEvent(plEnable);
    if (startCond_ == scString) {
      LogPacketEvent(plStartStr, startString_);
      startMatch_ = PrepareMatchString(startString_, ignoreCase_);
      SetPacketState(TPacketState::Waiting);
    } else if (manager_->Collector() == nullptr) {
      SetPacketState(TPacketState::Collecting);
    } else {
      wantCollect_ = true;
    }
    if (endCond_.Contains(ecString)) {
      LogPacketEvent(plEndStr, endString_);
      endMatch_ = PrepareMatchString(endString_, ignoreCase_);
    }
  }
  // Counted without the escapes, so a packet cut to its data holds PacketSize bytes.
  sizeLimit_ = packetSize_;
  if (!includeStrings_ && startCond_ == scString) sizeLimit_ += PreparedLength(startString_);
  if (!includeStrings_ && endCond_.Contains(ecString)) sizeLimit_ += PreparedLength(endString_);
  ResetMatch();
}

void TApdDataPacket::ResetMatch() {
  startIndex_ = 0;
  endIndex_ = 0;
  matchStart_ = -1;
  endMatchStart_ = -1;
}

std::exception_ptr TApdDataPacket::ArmOrDisable() {
  try {
    Arm();
    return nullptr;
  } catch (...) {
    enabled_ = false;
    return std::current_exception();
  }
}

void TApdDataPacket::Disarm() {
  if (!armPending_ && !wantCollect_ && state_ == TPacketState::Idle) return;
  armPending_ = false;
  wantCollect_ = false;
  if (manager_) {
    SetPacketState(TPacketState::Idle);
    LogPacketEvent(plDisable);
  }
}

void TApdDataPacket::SetPacketState(TPacketState state) {
  if (state == state_) return;
  if (state == TPacketState::Collecting) {
    manager_->BeginCollecting(this, timeOut_);
    state_ = state;
  } else {
    const bool endsCollecting = state_ == TPacketState::Collecting && isCollector_;
    // Stored first: ending the collecting offers the buffer again, and this packet must not take
    // part in that offer as if it still collected.
    state_ = state;
    if (endsCollecting) manager_->EndCollecting(this);
  }
  static constexpr TPacketLogCode kStateLog[] = {plIdle, plWaiting, plCollecting};
  LogPacketEvent(kStateLog[static_cast<int>(state)]);
}

// ---- Scanning -------------------------------------------------------------------------------------

void TApdDataPacket::ScanData(std::size_t pos) {
  if (!enabled_) return;
  TApdDataPacketManager& m = *manager_;
  const std::uint64_t epoch = m.bufferEpoch_;
  while (pos < m.bufferLength_) {
    // Bytes that can neither begin the start string nor the end string change nothing: skip them.
    if (state_ == TPacketState::Waiting && startIndex_ == 0 && matchStart_ == -1) {
      pos = FindFirstCandidate(startMatch_, m.buffer_.get(), pos, m.bufferLength_);
    } else if (state_ == TPacketState::Collecting && endIndex_ == 0 && matchStart_ != -1 &&
               endCond_ == TPacketEndSet{ecString}) {
      pos = FindFirstCandidate(endMatch_, m.buffer_.get(), pos, m.bufferLength_);
    }
    if (pos >= m.bufferLength_) return;
    const unsigned char byte = m.buffer_.get()[pos];
    if (state_ == TPacketState::Idle) {
      if (!wantCollect_) return;
      wantCollect_ = false;
      SetPacketState(TPacketState::Collecting);  // and this byte is its first
    }
    const ScanStep step =
        state_ == TPacketState::Waiting ? ScanWaiting(pos, byte) : ScanCollecting(pos, byte);
    // A delivery ends the scan; `this` may be gone by then.
    if (step == ScanStep::Done) return;
    if (m.bufferEpoch_ != epoch) return;
    if (step == ScanStep::Next) ++pos;
  }
}

TApdDataPacket::ScanStep TApdDataPacket::ScanWaiting(std::size_t& pos, unsigned char byte) {
  // A start string that is empty once its escapes are gone never begins a packet.
  if (startMatch_.Length() == 0) return ScanStep::Done;
  if (startMatch_.Matches(startIndex_, byte)) {
    if (matchStart_ == -1) matchStart_ = static_cast<std::ptrdiff_t>(pos);
    if (startIndex_ + 1 < startMatch_.Length()) {
      ++startIndex_;
      return ScanStep::Next;
    }
    if (endCond_.Empty()) {
      packetLength_ = pos - static_cast<std::size_t>(matchStart_) + 1;
      DeliverPacket(true);
      return ScanStep::Done;
    }
    SetPacketState(TPacketState::Collecting);
    return ScanStep::Next;
  }
  if (matchStart_ == -1) return ScanStep::Next;
  // A failed partial match: start again one byte after the one it began at.
  pos = static_cast<std::size_t>(matchStart_) + 1;
  startIndex_ = 0;
  matchStart_ = -1;
  return ScanStep::Stay;
}

TApdDataPacket::ScanStep TApdDataPacket::ScanCollecting(std::size_t& pos, unsigned char byte) {
  if (matchStart_ == -1) matchStart_ = static_cast<std::ptrdiff_t>(pos);
  const std::size_t length = pos - static_cast<std::size_t>(matchStart_) + 1;
  // The size is tested first: at the same byte it wins over the end string.
  if (endCond_.Contains(ecPacketSize) && static_cast<std::int64_t>(length) >= sizeLimit_) {
    packetLength_ = length;
    DeliverPacket(true);
    return ScanStep::Done;
  }
  if (!endCond_.Contains(ecString) || endMatch_.Length() == 0) return ScanStep::Next;
  if (endMatch_.Matches(endIndex_, byte)) {
    if (endIndex_ == 0) endMatchStart_ = static_cast<std::ptrdiff_t>(pos);
    if (endIndex_ + 1 < endMatch_.Length()) {
      ++endIndex_;
      return ScanStep::Next;
    }
    packetLength_ = length;
    DeliverPacket(false);
    return ScanStep::Done;
  }
  if (endIndex_ == 0) return ScanStep::Next;
  pos = static_cast<std::size_t>(endMatchStart_) + 1;
  endIndex_ = 0;
  endMatchStart_ = -1;
  return ScanStep::Stay;
}

// ---- Delivery and time-out ------------------------------------------------------------------------

void TApdDataPacket::DisableInEvent() {
  if (!enabled_) return;
  Disarm();
  enabled_ = false;
}

void TApdDataPacket::DeliverPacket(bool sizePacket) {
  // Held until the delivery is over: the event may unbind this packet and retire the manager.
  std::shared_ptr<TApdDataPacketManager> keep = manager_->shared_from_this();
  TApdDataPacketManager& m = *keep;
  const std::size_t start = static_cast<std::size_t>(matchStart_);
  const std::size_t whole = packetLength_;
  std::exception_ptr error;
  try {
    m.SetInEvent(true, this);
    DisableInEvent();
    const std::uint8_t* data = m.buffer_.get() + start;
    std::size_t length = whole;
    if (startCond_ == scString && !includeStrings_) {
      std::size_t cut = std::min(length, startMatch_.Length());
      data += cut;
      length -= cut;
    }
    if (!includeStrings_ && !sizePacket) length -= std::min(length, endMatch_.Length());
    LogPacketEvent(plStringPacket, logLabel_);
    LogPacketEvent(sizePacket ? plSizePacket : plStringPacket,
                   std::string(reinterpret_cast<const char*>(data), length));
    if (syncEvents_)
      m.RunEvent([&] { FirePacketEvents(data, length); });
    else
      FirePacketEvents(data, length);
  } catch (...) {
    error = std::current_exception();
  }
  // From here on only `m` and locals: the packet may have been unbound, or even freed, by the event.
  TApdDataPacket* stillBound = m.eventPacket_;
  try {
    m.ConsumeData(start, whole);
    if (stillBound && stillBound->autoEnable_ && !stillBound->enabled_) {
      stillBound->Arm();  // the event is still on, so this only marks the arming as pending
      stillBound->enabled_ = true;
    }
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  try {
    m.SetInEvent(false);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  if (error) std::rethrow_exception(error);
}

void TApdDataPacket::PacketTimedOut() {
  std::shared_ptr<TApdDataPacketManager> keep = manager_->shared_from_this();
  TApdDataPacketManager& m = *keep;
  std::exception_ptr error;
  try {
    m.SetInEvent(true, this);
    LogPacketEvent(plTimeout);
    // Stays disabled whatever AutoEnable says, until the application enables it again.
    DisableInEvent();
    if (syncEvents_)
      m.RunEvent([&] { FireTimeoutEvent(); });
    else
      FireTimeoutEvent();
  } catch (...) {
    error = std::current_exception();
  }
  try {
    m.SetInEvent(false);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  if (error) std::rethrow_exception(error);
}

void TApdDataPacket::FirePacketEvents(const std::uint8_t* data, std::size_t length) {
  try {
    if (OnPacket) OnPacket(this, data, static_cast<int>(length));
    if (OnStringPacket) OnStringPacket(this, std::string(reinterpret_cast<const char*>(data), length));
  } catch (...) {
    vcl::HandleException(std::current_exception());
  }
}

void TApdDataPacket::FireTimeoutEvent() {
  try {
    if (OnTimeout) OnTimeout(this);
  } catch (...) {
    vcl::HandleException(std::current_exception());
  }
}

void TApdDataPacket::LogPacketEvent(TPacketLogCode code, const std::string& text) const {
  if (manager_ == nullptr) return;
  TApdBaseDispatcher* d = manager_->dispatcher_;
  if (d == nullptr || !d->LoggingOn()) return;
  const std::string& extra = text.empty() ? logLabel_ : text;
  d->AddLogEntry(lltPacket, code, 0, extra.data(), static_cast<std::uint32_t>(extra.size()));
}
