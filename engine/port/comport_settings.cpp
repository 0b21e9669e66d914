// The port's settings: stored whether the port is open or not, applied at once to an open port.
#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"

namespace {
// The flow-control thresholds, as fractions of InSize (truncated).
std::uint16_t Percent(std::uint16_t size, unsigned percent) {
  // The product is formed in 32 bits so a large size cannot wrap; size 4096 at 90 gives 368640 /
  // 100 = 3686, the .4 dropped.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(size) * percent / 100);
}
}  // namespace

TApdCustomComPort::TApdCustomComPort(vcl::TComponent* owner) : TApdBaseComponent(owner) {}

bool TApdCustomComPort::IsLoadingOrDesigning() const { return HasState(vcl::csLoading | vcl::csDesigning); }

// The setters compare the code that CheckException hands back with 0 to decide whether to keep a
// value.
std::int32_t TApdCustomComPort::Check(std::int32_t code) const { return CheckException(this, code); }

TApdBaseDispatcher* TApdCustomComPort::OpenDispatcher() const {
  // While this is null the setters only store their value; ApplySettings, run by DoOpen, later
  // sends the stored values to the device.
  return IsOpenState() ? dispatcher_.load() : nullptr;
}

void TApdCustomComPort::SetDeviceLayer(TDeviceLayer value) {
  // A change is taken only while the port is closed and only to dlWin32; any other request is
  // ignored without error, and DeviceLayerChanged runs only on a real change.
  if (value == deviceLayer_) return;
  // dlWin32 is the only layer this system has.
  if (PortState() != psClosed || value != dlWin32) return;
  deviceLayer_ = value;
  DeviceLayerChanged();
}

namespace {
// SetLine for the port's four line settings.
std::int32_t ApplyLine(TApdBaseDispatcher& d, std::int32_t baud, TParity parity, std::uint16_t dataBits,
                       std::uint16_t stopBits) {
  return d.SetLine(baud, static_cast<std::uint8_t>(parity), static_cast<std::uint8_t>(dataBits),
                   static_cast<std::uint8_t>(stopBits));
}
}  // namespace

void TApdCustomComPort::SetBaud(std::int32_t value) {
  // The new value is stored before SetLine is called, so it stays in the property even when Check
  // raises for it.
  if (value == baud_) return;
  baud_ = value;
  // All four line settings are always sent together, so changing one resends the other three as
  // stored.
  if (auto* d = OpenDispatcher()) Check(ApplyLine(*d, baud_, parity_, dataBits_, stopBits_));
}

void TApdCustomComPort::SetParity(TParity value) {
  if (value == parity_) return;
  parity_ = value;
  if (auto* d = OpenDispatcher()) Check(ApplyLine(*d, baud_, parity_, dataBits_, stopBits_));
}

void TApdCustomComPort::SetDataBits(std::uint16_t value) {
  if (value == dataBits_) return;
  dataBits_ = value;
  if (auto* d = OpenDispatcher()) Check(ApplyLine(*d, baud_, parity_, dataBits_, stopBits_));
}

void TApdCustomComPort::SetStopBits(std::uint16_t value) {
  if (value == stopBits_) return;
  stopBits_ = value;
  if (auto* d = OpenDispatcher()) Check(ApplyLine(*d, baud_, parity_, dataBits_, stopBits_));
}

void TApdCustomComPort::SetInSize(std::uint16_t value) {
  if (value == inSize_) return;
  inSize_ = value;
  // Both queue sizes are sent together, and the result is not passed to Check.
  if (auto* d = OpenDispatcher()) d->SetupQueues(inSize_, outSize_);
}

void TApdCustomComPort::SetOutSize(std::uint16_t value) {
  if (value == outSize_) return;
  outSize_ = value;
  if (auto* d = OpenDispatcher()) d->SetupQueues(inSize_, outSize_);
}

void TApdCustomComPort::SetDTR(bool value) {
  // forceUpdate_ lets ApplySettings resend an unchanged value to a freshly opened device.
  if (value == dtr_ && !forceUpdate_) return;
  auto* d = OpenDispatcher();
  // 1: the line is under hardware handshake and keeps its state; so does the property.
  if (d == nullptr || Check(d->SetDTRLine(value)) == 0) dtr_ = value;
}

void TApdCustomComPort::SetRTS(bool value) {
  if (value == rts_ && !forceUpdate_) return;
  auto* d = OpenDispatcher();
  // The same rule as for DTR: a nonzero checked result leaves rts_ as it was.
  if (d == nullptr || Check(d->SetRTSLine(value)) == 0) rts_ = value;
}

void TApdCustomComPort::SetHWFlowOptions(THWFlowOptionSet value) {
  if (value == hwFlowOptions_ && !forceUpdate_) return;
  // Only the four handshake bits reach the dispatcher as its mode.
  const std::uint32_t mode = value & (hwfUseDTR | hwfUseRTS | hwfRequireDSR | hwfRequireCTS);
  if (mode != 0) {
    // The thresholds are repaired only when some flow is on; with inSize 4096 and both at 0, full
    // becomes 3686 and resume becomes 409.
    if (bufferFull_ == 0 || bufferFull_ > inSize_) bufferFull_ = Percent(inSize_, 90);
    if (bufferResume_ == 0 || bufferResume_ > bufferFull_) bufferResume_ = Percent(inSize_, 10);
  }
  // Switching hardware flow off must reach the device too; with no flow before or after there is
  // nothing to apply (and no threshold to refuse).
  auto* d = OpenDispatcher();
  if (d != nullptr && (mode != 0 || hwFlowOptions_ != 0)) {
    Check(d->SetHardwareFlow(bufferFull_, bufferResume_, mode));
  }
  // The set is stored only after the device has accepted it, so a Check that raises leaves the old
  // options in place.
  hwFlowOptions_ = value;
  // RTS handshake and RS-485 mode exclude each other; SetRS485Mode(false) never comes back here,
  // because its clearing step runs only for True.
  if ((value & (hwfUseRTS | hwfRequireCTS)) != 0) SetRS485Mode(false);
}

void TApdCustomComPort::SetSWFlowOptions(TSWFlowOptions value) {
  if (value == swFlowOptions_ && !forceUpdate_) return;
  std::uint32_t mode = 0;
  // Transmit and receive are bits 1 and 2; both sets the two together, giving 3.
  switch (value) {
    case swfBoth:
      mode = 3;
      break;
    case swfTransmit:
      mode = 1;
      break;
    case swfReceive:
      mode = 2;
      break;
    case swfNone:
      mode = 0;
      break;
  }
  if (mode != 0) {
    // Software flow fills in 75 and 25 percent instead: inSize 4096 gives 3072 and 1024.
    // Thresholds already in range, such as those set by hardware flow, are kept.
    if (bufferFull_ == 0 || bufferFull_ > inSize_) bufferFull_ = Percent(inSize_, 75);
    if (bufferResume_ == 0 || bufferResume_ > bufferFull_) bufferResume_ = Percent(inSize_, 25);
  }
  if (auto* d = OpenDispatcher()) {
    Check(mode != 0 ? d->SetSoftwareFlow(bufferFull_, bufferResume_, mode) : d->ClearSoftwareFlow());
  }
  swFlowOptions_ = value;
}

void TApdCustomComPort::ApplyFlowOptionsAgain() {
  // The previous flag is restored afterwards rather than cleared, so a call made during
  // ApplySettings leaves its forced pass intact.
  const bool saved = forceUpdate_;
  forceUpdate_ = true;
  try {
    SetHWFlowOptions(hwFlowOptions_);
    SetSWFlowOptions(swFlowOptions_);
  } catch (...) {
    forceUpdate_ = saved;
    throw;
  }
  forceUpdate_ = saved;
}

void TApdCustomComPort::SetBufferFull(std::uint16_t value) {
  if (value == bufferFull_ && !forceUpdate_) return;
  // A value above InSize is replaced by 90 percent of it: with inSize 1000, a value of 2000
  // becomes 900.
  bufferFull_ = value > inSize_ ? Percent(inSize_, 90) : value;
  // Both flow setters run forced, so an open device gets the new threshold even though the option
  // sets are unchanged.
  ApplyFlowOptionsAgain();
}

void TApdCustomComPort::SetBufferResume(std::uint16_t value) {
  if (value == bufferResume_ && !forceUpdate_) return;
  // The fallback here is based on BufferFull, not InSize: with bufferFull 900, a value of 1000
  // becomes 90.
  bufferResume_ = value > bufferFull_ ? Percent(bufferFull_, 10) : value;
  ApplyFlowOptionsAgain();
}

void TApdCustomComPort::SetXOnChar(std::uint8_t value) {
  if (value == xonChar_ && !forceUpdate_) return;
  xonChar_ = value;
  // Both characters are always sent as a pair.
  if (auto* d = OpenDispatcher()) Check(d->SetFlowChars(xonChar_, xoffChar_));
}

void TApdCustomComPort::SetXOffChar(std::uint8_t value) {
  if (value == xoffChar_ && !forceUpdate_) return;
  xoffChar_ = value;
  if (auto* d = OpenDispatcher()) Check(d->SetFlowChars(xonChar_, xoffChar_));
}

// The device always keeps a shadow of its modem status: the property stays True.
void TApdCustomComPort::SetUseMSRShadow(bool) {}

void TApdCustomComPort::SetUseEventWord(bool value) {
  if (value == useEventWord_ && !forceUpdate_) return;
  useEventWord_ = value;
  if (auto* d = OpenDispatcher()) {
    if (value) {
      d->SetEventFlag(4);
    } else {
      d->ClearEventFlag(4);
    }
  }
}

void TApdCustomComPort::SetCommNotificationLevel(std::uint16_t value) {
  if (value == commNotificationLevel_ && !forceUpdate_) return;
  // The level is only stored; nothing is sent to the device.
  commNotificationLevel_ = value;
}

void TApdCustomComPort::SetRS485Mode(bool value) {
  if (value == rs485Mode_ && !forceUpdate_) return;
  rs485Mode_ = value;
  // The mode reaches the device before the RTS handshake is removed and RTS is lowered.
  if (auto* d = OpenDispatcher()) d->SetRS485Mode(value);
  if (value) {
    // The transmitter drives RTS in this mode: no RTS handshake.
    SetHWFlowOptions(hwFlowOptions_ & ~(hwfUseRTS | hwfRequireCTS));
    SetRTS(false);
  }
}

void TApdCustomComPort::SetPriorityBoost(std::uint8_t value) {
  if (value == priorityBoost_ && !forceUpdate_) return;
  priorityBoost_ = value;
  if (auto* d = OpenDispatcher()) d->SetPriorityBoost(value);
}

void TApdCustomComPort::SetTriggerLength(std::uint16_t value) {
  if (value == triggerLength_ && !forceUpdate_) return;
  triggerLength_ = value;
  // The trigger length is sent to the dispatcher as its avail length.
  if (auto* d = OpenDispatcher()) d->SetAvailLength(value);
}
