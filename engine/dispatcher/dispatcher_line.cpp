// Line settings, flow control, modem and line status of a dispatcher.
#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/dispatcher_threads.h"
#include "engine/errors/error_codes.h"
#include "engine/helpers/timing.h"
#include "platform/win/kernel.h"

namespace {

// Each of these four values means "keep the current setting" for its argument of SetLine: a baud
// of 0, a parity of 5, 9 data bits or 3 stop bits leaves that field of the control block as the
// device reports it.
constexpr std::uint8_t kKeepBaud = 0;
constexpr std::uint8_t kKeepParity = 5;
constexpr std::uint8_t kKeepDataBits = 9;
constexpr std::uint8_t kKeepStopBits = 3;

// Clamps any level into the range tpIdle..tpTimeCritical, so a large boost gives tpTimeCritical
// rather than an out-of-range priority.
win::TThreadPriority PriorityAt(int level) {
  if (level < win::tpIdle) level = win::tpIdle;
  if (level > win::tpTimeCritical) level = win::tpTimeCritical;
  return static_cast<win::TThreadPriority>(level);
}

}  // namespace

// Stop bits are normalized first: 0 becomes 1, and any value above 3 becomes 2. Five data bits
// always use one and a half stop bits, whether or not stop bits were asked for.
std::int32_t TApdBaseDispatcher::SetLine(std::int32_t baud, std::uint8_t parity, std::uint8_t dataBits,
                                         std::uint8_t stopBits) {
  std::uint32_t newBaud;
  std::uint8_t newParity, newDataBits, newStop;
  {
    win::CriticalSectionLock main(mainLock_);
    GetComState(dcb_);
    if (stopBits != kKeepStopBits) {
      if (stopBits == 0)
        stopBits = 1;
      else if (stopBits > 3)
        stopBits = 2;
    }
    // Each new value is the argument unless it is the keep value. Stop bits start from the current
    // setting and change only below.
    newBaud = baud == kKeepBaud ? dcb_.BaudRate : static_cast<std::uint32_t>(baud);
    newParity = parity == kKeepParity ? dcb_.Parity : parity;
    newStop = dcb_.StopBits;
    newDataBits = dataBits == kKeepDataBits ? dcb_.ByteSize : dataBits;
    if (dataBits == 5) newStop = win::ONE5STOPBITS;
    if (stopBits != kKeepStopBits) {
      newStop = stopBits == 2 ? win::TWOSTOPBITS : win::ONESTOPBIT;
      if (newDataBits == 5) newStop = win::ONE5STOPBITS;
    }
    // Nothing changed, so the call returns at once without waiting for the output to drain.
    if (newBaud == dcb_.BaudRate && newParity == dcb_.Parity && newDataBits == dcb_.ByteSize &&
        newStop == dcb_.StopBits)
      return ecOK;
  }
  // The lock's scope has ended, so the wait does not hold mainLock_ while it sleeps.
  WaitForLineIdle();
  win::CriticalSectionLock main(mainLock_);
  // The state is read again because it may have changed while the lock was free.
  GetComState(dcb_);
  dcb_.BaudRate = newBaud;
  dcb_.Parity = newParity;
  dcb_.ByteSize = newDataBits;
  dcb_.StopBits = newStop;
  return ApplyDCB(dcb_);
}

// Baud goes through ActualBaud. Stop bits report 1 only for ONESTOPBIT, so both one and a half and
// two are reported as 2.
void TApdBaseDispatcher::GetLine(std::int32_t& baud, std::uint16_t& parity, std::uint8_t& dataBits,
                                 std::uint8_t& stopBits) {
  win::CriticalSectionLock main(mainLock_);
  GetComState(dcb_);
  baud = static_cast<std::int32_t>(ActualBaud(dcb_.BaudRate));
  parity = dcb_.Parity;
  dataBits = dcb_.ByteSize;
  stopBits = dcb_.StopBits == win::ONESTOPBIT ? 1 : 2;
}

// Polls up to 5000 times at 2 ms (about 10 s) while output is still queued, then sleeps for a time
// derived from the frame size. Example: 9600 baud, 8 data bits, no parity, one stop bit: bitTime
// 1041, bits 10, t = 187380, which rounds up to a 19 ms sleep.
void TApdBaseDispatcher::WaitForLineIdle() {
  for (int i = 0; i < 5000 && OutBuffUsed() > 0; ++i) win::Sleep(2);
  std::uint32_t bits;
  std::uint32_t baud;
  {
    win::CriticalSectionLock main(mainLock_);
    GetComState(dcb_);
    // Data bits plus 2 (start and one stop bit), one more for parity and one more for any stop
    // setting other than one.
    bits = dcb_.ByteSize + 2u + (dcb_.Parity != win::NOPARITY ? 1u : 0u) +
           (dcb_.StopBits != win::ONESTOPBIT ? 1u : 0u);
    // Uses lastBaud_, which ApplyDCB records, rather than the block just read.
    baud = ActualBaud(lastBaud_);
  }
  if (baud == 0) return;
  std::uint32_t bitTime = 10000000u / baud;  // 100-ns units
  std::uint32_t t = bitTime * bits * 18u;
  // A delay under 1 ms (10000 units) is doubled before it is rounded up to whole milliseconds.
  if (t < 10000u) t *= 2;
  win::Sleep((t + 9999u) / 10000u);
}

// The listed field values map to the rates shown. Any other value is taken as the rate itself.
std::uint32_t TApdBaseDispatcher::ActualBaud(std::uint32_t baudField) {
  switch (baudField) {
    case 0xFEFF:
      return 115200;
    case 0xFF10:
      return 110;
    case 0xFF11:
      return 300;
    case 0xFF12:
      return 600;
    case 0xFF13:
      return 1200;
    case 0xFF14:
      return 2400;
    case 0xFF15:
      return 4800;
    case 0xFF16:
      return 9600;
    case 0xFF17:
      return 14400;
    case 0xFF18:
      return 19200;
    case 0xFF1B:
      return 38400;
    case 0xFF1F:
      return 56000;
    case 0xFF23:
      return 128000;
    case 0xFF27:
      return 256000;
    default:
      return baudField;
  }
}

// When DTR or RTS is not under handshake, its control field is set from the remembered state, so
// applying a block never changes that line. The lines are driven again after SetComState. RTS is
// skipped in RS485 mode, where the driver toggles it. The result is SetComState's.
std::int32_t TApdBaseDispatcher::ApplyDCB(win::DCB& dcb) {
  win::CriticalSectionLock main(mainLock_);
  if (!dtrAuto_) dcb.fDtrControl = dtrState_ ? win::DTR_CONTROL_ENABLE : win::DTR_CONTROL_DISABLE;
  if (!rtsAuto_) dcb.fRtsControl = rtsState_ ? win::RTS_CONTROL_ENABLE : win::RTS_CONTROL_DISABLE;
  std::int32_t r = SetComState(dcb);
  lastBaud_ = dcb.BaudRate;
  SetDTRLine(dtrState_);
  if (!rs485Mode_.load()) SetRTSLine(rtsState_);
  return r;
}

std::int32_t TApdBaseDispatcher::SetDTRLine(bool on) {
  win::CriticalSectionLock main(mainLock_);
  // Under handshake the driver owns the line: the call returns 1 and neither the line nor
  // dtrState_ changes.
  if (dtrAuto_) return 1;
  std::int32_t r = EscapeComFunction(on ? win::SETDTR : win::CLRDTR);
  dtrState_ = on;
  // A negative result from the escape becomes ecBadArgument; any other result is passed back.
  return r < 0 ? ecBadArgument : r;
}

std::int32_t TApdBaseDispatcher::SetRTSLine(bool on) {
  win::CriticalSectionLock main(mainLock_);
  if (rtsAuto_) return 1;
  std::int32_t r = EscapeComFunction(on ? win::SETRTS : win::CLRRTS);
  rtsState_ = on;
  return r < 0 ? ecBadArgument : r;
}

std::int32_t TApdBaseDispatcher::SetHardwareFlow(std::uint32_t bufferFull, std::uint32_t bufferResume,
                                                 std::uint32_t options) {
  win::CriticalSectionLock main(mainLock_);
  // bufferFull must lie between bufferResume and the input size.
  if (bufferFull < bufferResume || bufferFull > inSize_) return ecBadArgument;
  GetComState(dcb_);
  // All four handshake fields and both auto flags are cleared first, so only the options given now
  // take effect.
  dcb_.fOutxCtsFlow = 0;
  dcb_.fOutxDsrFlow = 0;
  dcb_.fDtrControl = 0;
  dcb_.fRtsControl = 0;
  dtrAuto_ = false;
  rtsAuto_ = false;
  // Option bits: 1 hands DTR to the driver, 2 hands RTS to it, 4 makes output wait for DSR, 8
  // makes output wait for CTS. A line that is not handed over keeps its remembered state.
  if (options & 1) {
    dcb_.fDtrControl = win::DTR_CONTROL_HANDSHAKE;
    dtrAuto_ = true;
  } else if (dtrState_) {
    dcb_.fDtrControl = win::DTR_CONTROL_ENABLE;
  }
  if (options & 2) {
    dcb_.fRtsControl = win::RTS_CONTROL_HANDSHAKE;
    rtsAuto_ = true;
  } else if (rtsState_) {
    dcb_.fRtsControl = win::RTS_CONTROL_ENABLE;
  }
  // RS485 mode overrides RTS handshake with the driver's toggle.
  if (rs485Mode_.load()) {
    dcb_.fRtsControl = win::RTS_CONTROL_TOGGLE;
    rtsAuto_ = true;
  }
  // XoffLim is the room left rather than the fill level. Example: inSize_ 4096 and bufferFull 3072
  // give XoffLim 1024, and XonLim is bufferResume.
  dcb_.XoffLim = static_cast<win::WORD>(inSize_ - bufferFull);
  dcb_.XonLim = static_cast<win::WORD>(bufferResume);
  if (options & 4) dcb_.fOutxDsrFlow = 1;
  if (options & 8) dcb_.fOutxCtsFlow = 1;
  return ApplyDCB(dcb_);
}

// The XON/XOFF characters are left as they stand: SetFlowChars owns them, so re-applying the flow
// options never replaces characters the port has set.
std::int32_t TApdBaseDispatcher::SetSoftwareFlow(std::uint32_t bufferFull, std::uint32_t bufferResume,
                                                 std::uint32_t options) {
  win::CriticalSectionLock main(mainLock_);
  if (bufferFull < bufferResume || bufferFull > inSize_) return ecBadArgument;
  GetComState(dcb_);
  // Option 2 turns on receive flow with the same limit fields SetHardwareFlow writes, so whichever
  // call runs last sets them. Option 1 turns on transmit flow. Neither option turns anything off;
  // ClearSoftwareFlow does that.
  if (options & 2) {
    dcb_.fInX = 1;
    dcb_.XoffLim = static_cast<win::WORD>(inSize_ - bufferFull);
    dcb_.XonLim = static_cast<win::WORD>(bufferResume);
  }
  if (options & 1) dcb_.fOutX = 1;
  return ApplyDCB(dcb_);
}

std::int32_t TApdBaseDispatcher::ClearSoftwareFlow() {
  win::CriticalSectionLock main(mainLock_);
  GetComState(dcb_);
  dcb_.fOutX = 0;
  dcb_.fInX = 0;
  return ApplyDCB(dcb_);
}

std::int32_t TApdBaseDispatcher::SetFlowChars(std::uint8_t xonChar, std::uint8_t xoffChar) {
  win::CriticalSectionLock main(mainLock_);
  GetComState(dcb_);
  dcb_.XonChar = static_cast<char>(xonChar);
  dcb_.XoffChar = static_cast<char>(xoffChar);
  return ApplyDCB(dcb_);
}

void TApdBaseDispatcher::SetPriorityBoost(std::uint8_t boost) {
  win::CriticalSectionLock main(mainLock_);
  // An unchanged boost returns without touching the threads.
  if (boost == priorityBoost_.load()) return;
  priorityBoost_ = boost;
  ApplyThreadPriorities();
}

void TApdBaseDispatcher::ApplyThreadPriorities() {
  win::CriticalSectionLock main(mainLock_);
  // All three threads share one base level. In RS485 mode the output thread runs one level higher.
  // Threads that do not exist are skipped.
  int base = win::tpNormal + priorityBoost_.load();
  if (TComThread* t = comThread_.load()) t->SetPriority(PriorityAt(base));
  if (TDispThread* t = dispThread_.load()) t->SetPriority(PriorityAt(base));
  if (TOutThread* t = outThread_.load()) t->SetPriority(PriorityAt(rs485Mode_.load() ? base + 1 : base));
}

// RS485 on this platform is the driver's RTS toggle in the control block (SetHardwareFlow); there
// is no UART to poll.
void TApdBaseDispatcher::SetRS485Mode(bool on) {
  win::CriticalSectionLock main(mainLock_);
  rs485Mode_ = on;
  ApplyThreadPriorities();
}

void TApdBaseDispatcher::SetEventFlag(std::uint32_t bits) {
  win::CriticalSectionLock main(mainLock_);
  optionWord_ |= bits;
}

void TApdBaseDispatcher::ClearEventFlag(std::uint32_t bits) {
  win::CriticalSectionLock main(mainLock_);
  optionWord_ &= ~bits;
}

// Holds the break for the given ticks, pumping messages if asked. It takes no lock and returns
// ClearCommBreak's result.
std::int32_t TApdBaseDispatcher::SendBreak(std::int32_t ticks, bool pumpMessages) {
  win::HANDLE h = ComHandle();
  win::SetCommBreak(h);
  DelayTicks(ticks, pumpMessages);
  return win::ClearCommBreak(h);
}

void TApdBaseDispatcher::RefreshLineErrors() {
  win::COMSTAT stat{};
  std::uint32_t errors = static_cast<std::uint32_t>(GetComError(stat));
  // Only the low five bits are kept. They are ORed in, so errors build up until GetLineError or
  // GetLineBreak clears them.
  lineErrors_.fetch_or(errors & 0x1F);
}

// The high nibble holds the line states. Each line that differs from the last read sets the
// matching low-nibble bit, which stays set until it is masked off. Example: old 0x10, new 0x30:
// the XOR gives 0x20, shifted right by 4 it gives 0x02.
void TApdBaseDispatcher::RefreshModemStatus() {
  win::CriticalSectionLock main(mainLock_);
  std::uint8_t old = modemStatus_;
  GetModemStatus(0xFF);
  modemStatus_ |= static_cast<std::uint8_t>(((modemStatus_ ^ old) & 0xF0) >> 4);
}

std::uint8_t TApdBaseDispatcher::GetModemStatus(std::uint8_t keepMask) {
  win::CriticalSectionLock main(mainLock_);
  win::DWORD lines = 0;
  // When the status query fails, the last known line states are kept.
  if (!win::GetCommModemStatus(ComHandle(), &lines)) lines = modemStatus_ & 0xF0u;
  modemStatus_ = static_cast<std::uint8_t>((lines & 0xF0u) | (modemStatus_ & 0x0Fu));
  // A ring seen by the comm-event thread is taken once and reported as msTERI.
  if (ringSeen_.exchange(false)) modemStatus_ |= msTERI;
  std::uint8_t result = modemStatus_;
  // The returned value is taken before the mask, so bits cleared by keepMask are still reported by
  // this call.
  modemStatus_ &= keepMask;
  return result;
}

// Each getter clears one low-nibble bit after its read (0xFE clears bit 0, 0xFD bit 1, 0xF7 bit 3,
// 0xFB bit 2) and keeps all other bits.
bool TApdBaseDispatcher::GetCTS() { return (GetModemStatus(0xFE) & msCTS) != 0; }
bool TApdBaseDispatcher::GetDSR() { return (GetModemStatus(0xFD) & msDSR) != 0; }
bool TApdBaseDispatcher::GetDCD() { return (GetModemStatus(0xF7) & msDCD) != 0; }
bool TApdBaseDispatcher::GetTERI() { return (GetModemStatus(0xFB) & msTERI) != 0; }

std::int32_t TApdBaseDispatcher::GetLineError() {
  win::CriticalSectionLock main(mainLock_);
  std::uint32_t e = lineErrors_.load();
  std::int32_t code = 0;
  // Only the first error found in this order is reported.
  if (e & win::CE_RXOVER)
    code = 1;
  else if (e & win::CE_OVERRUN)
    code = 2;
  else if (e & win::CE_RXPARITY)
    code = 3;
  else if (e & win::CE_FRAME)
    code = 4;
  else if (e & win::CE_BREAK)
    code = 9;
  // Only the low four bits are cleared, so a break bit stays for GetLineBreak.
  if (code != 0) lineErrors_.fetch_and(~0x0Fu);
  return code;
}

bool TApdBaseDispatcher::GetLineBreak() {
  win::CriticalSectionLock main(mainLock_);
  // fetch_and returns the old word, so testing and clearing the break happen in one atomic step.
  return (lineErrors_.fetch_and(~static_cast<std::uint32_t>(win::CE_BREAK)) & win::CE_BREAK) != 0;
}
