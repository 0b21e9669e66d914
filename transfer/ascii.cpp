// The ASCII transmitter's set-up, defaults and settings.
#include "transfer/ascii.h"

#include "engine/errors/error_codes.h"

std::int32_t AsciiSetup(TransferState& state) {
  state.WorkBlock.assign(kAsciiWorkBlock, 0);
  // Defaults run after the buffer is sized; the 1024-byte work block holds more than the 60-byte
  // blocks read into it.
  AsciiDefaults(state);
  InstallFileHooks(state);
  return 0;
}

void AsciiRelease(TransferState& state) {
  state.WorkBlock.clear();
  state.WorkBlock.shrink_to_fit();
}

void AsciiDefaults(TransferState& state) {
  AsciiArea& a = state.Ascii;
  a.CtrlZSeen = false;
  a.CharDelay = 0;
  a.LineDelay = 0;
  // Pauses of one step that add up to less than 250 ms are slept inside the step; longer ones
  // become the protocol timer.
  a.BusyWaitLimit = 250;
  a.BlockPos = 0;
  a.CRTranslation = 0;
  a.LFTranslation = 0;
  a.EOLChar = 13;
  a.State = taInitial;
  state.RcvTimeout = 364;
  state.BlockLen = kAsciiBlockLen;
  state.CheckType = 0;
  state.ProtocolType = kAsciiProtocol;
}

std::int32_t MsToTicks(std::uint32_t ms) {
  // Rounds up in 64 bits so ms near the top of its range cannot wrap: 100 ms at 55 ms per tick
  // gives (100 + 54) / 55 = 2 ticks, 0 ms gives 0.
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(ms) + MsPerTick - 1) / MsPerTick);
}

std::int32_t SetAsciiDelays(TransferState& state, std::uint32_t charDelay, std::uint32_t lineDelay) {
  if (state.ProtocolType != kAsciiProtocol) return ecBadProtocolFunction;
  // The step function holds the same lock, so it never sees new delays with old tick counts.
  win::CriticalSectionLock lock(state.Lock);
  state.Ascii.CharDelay = charDelay;
  state.Ascii.LineDelay = lineDelay;
  state.Ascii.CharDelayTicks = MsToTicks(charDelay);
  state.Ascii.LineDelayTicks = MsToTicks(lineDelay);
  return 0;
}

std::int32_t SetAsciiEndOfLine(TransferState& state, std::uint8_t c) {
  if (state.ProtocolType != kAsciiProtocol) return ecBadProtocolFunction;
  win::CriticalSectionLock lock(state.Lock);
  state.Ascii.EOLChar = c;
  return 0;
}

std::int32_t SetAsciiTranslations(TransferState& state, std::uint32_t cr, std::uint32_t lf) {
  if (state.ProtocolType != kAsciiProtocol) return ecBadProtocolFunction;
  win::CriticalSectionLock lock(state.Lock);
  state.Ascii.CRTranslation = cr;
  state.Ascii.LFTranslation = lf;
  return 0;
}

std::int32_t SetAsciiEofWait(TransferState& state, std::int32_t ticks) {
  if (state.ProtocolType != kAsciiProtocol) return ecBadProtocolFunction;
  state.RcvTimeout = ticks;
  return 0;
}
