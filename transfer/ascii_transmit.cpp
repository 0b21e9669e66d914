// The ASCII transmitter's prepare routine and step function (one step per trigger notice).
#include <exception>
#include <string>

#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "engine/port/comport.h"
#include "transfer/ascii.h"
#include "transfer/protocol_types.h"

namespace {

constexpr std::uint8_t kLogAscii = 16;
constexpr std::uint8_t kLogAsciiStateBase = 229;
constexpr std::uint8_t kCtrlZ = 0x1A;

bool MakesAnotherPass(std::uint8_t s) {
  return s == taInitial || s == taGetBlock || s == taSendBlock || s == taFinished;
}

// The code an exception out of a port call stands for.
std::int32_t CodeOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const EAPDException& x) {
    return x.ErrorCode < 0 ? x.ErrorCode : ecProtocolError;
  } catch (const rtl::EInOutError& x) {
    return -x.ErrorCode;
  } catch (...) {
    return ecProtocolError;
  }
}

// Port calls on the way out must not fail the finish: the port may be going away.
template <class Fn>
void Quietly(Fn fn) {
  try {
    fn();
  } catch (...) {
  }
}

void ArmTimer(TransferState& s, std::int32_t ticks) {
  s.Port->SetTimerTrigger(s.TimeoutTrigger, ticks, true);
}

// The bytes of a block on their way to the port. They go out together at every pause and at the
// block's end: with delays every byte is written on its own, without them the block is one write.
class TBlockOutput {
 public:
  explicit TBlockOutput(TransferState& s) : s_(s) {}
  void Put(std::uint8_t c) {
    bytes_.push_back(static_cast<char>(c));
    ++s_.BytesTransferred;
    --s_.BytesRemaining;
  }
  void PutLineEnd() {
    Put(0x0D);
    Put(0x0A);
  }
  void Flush() {
    if (bytes_.empty()) return;
    s_.Port->PutBlock(bytes_.data(), static_cast<std::uint16_t>(bytes_.size()));
    bytes_.clear();
  }

 private:
  TransferState& s_;
  std::string bytes_;
};

void FlushOnAbort(TransferState& s) {
  if (s.Port != nullptr && s.Port->PortState() == psOpen) Quietly([&] { s.Port->FlushOutBuffer(); });
}

// Waits a delay out in the step while the step's waits stay below the limit; otherwise arms the
// protocol timer for it and answers false (the block goes on when the timer fires).
bool Pause(TransferState& s, TBlockOutput& out, std::uint32_t ms, std::int32_t ticks, std::uint32_t& busy) {
  out.Flush();
  if (busy + ms < s.Ascii.BusyWaitLimit) {
    BusyWaitMs(ms);
    busy += ms;
    return true;
  }
  ArmTimer(s, ticks);
  s.Ascii.State = taSendDelay;
  return false;
}

// Writes the rest of the block; false when it stopped for a delay timer.
bool AsciiSendBlock(TransferState& s) {
  AsciiArea& a = s.Ascii;
  TBlockOutput out(s);
  std::uint32_t busy = 0;
  while (a.BlockPos < s.LastBlockSize) {
    const std::uint8_t c = s.WorkBlock[a.BlockPos++];
    if (c == 0x0A && a.LFTranslation == aetAddCRBefore) {
      out.PutLineEnd();
    } else if (c == 0x0D && a.CRTranslation == aetAddLFAfter) {
      out.PutLineEnd();
    } else if ((c == 0x0A && a.LFTranslation == aetStrip) || (c == 0x0D && a.CRTranslation == aetStrip)) {
      // stripped: nothing is written
    } else if (c == kCtrlZ && (s.Flags & apAsciiSuppressCtrlZ)) {
      // The text ends here: neither this byte nor anything after it is sent.
      a.CtrlZSeen = true;
      s.LastBlock = true;
      out.Flush();
      return true;
    } else {
      out.Put(c);
    }
    if (c == a.EOLChar && a.LineDelay > 0 && !Pause(s, out, a.LineDelay, a.LineDelayTicks, busy))
      return false;
    if (a.CharDelay > 0 && !Pause(s, out, a.CharDelay, a.CharDelayTicks, busy)) return false;
  }
  out.Flush();
  return true;
}

void StartDrain(TransferState& s) {
  ArmTimer(s, s.TransTimeout);
  s.Port->SetStatusTrigger(s.OutBuffUsedTrigger, 0, true);
  s.Ascii.State = taFinDrain;
}

void Finish(TransferState& s) {
  if (s.ProtocolError.load() != 0 && s.Port != nullptr && s.Port->PortState() == psOpen)
    Quietly([&] { s.Port->FlushInBuffer(); });
  s.Hooks.CloseSource(s);
  s.Hooks.Log(s, s.ProtocolError.load() == 0 ? lfTransmitOk : lfTransmitFail);
  NotifyLastStatus(s);
  s.Ascii.State = taDone;
  EndTransfer(s);
}

// One pass of the step: the state's action for this notice.
void Pass(TransferState& s, TApdBaseDispatcher* d, win::UINT msg, win::UINT triggerId) {
  AsciiArea& a = s.Ascii;
  if (d != nullptr && d->LoggingOn())
    d->AddLogEntry(kLogAscii, static_cast<std::uint8_t>(kLogAsciiStateBase + a.State.load()), 0, nullptr, 0);

  if ((triggerId != 0 && triggerId == s.NoCarrierTrigger) || msg == XFR_CANCEL) {
    s.ProtocolStatus = msg == XFR_CANCEL ? psCancelRequested : psAbortNoCarrier;
    FlushOnAbort(s);
    a.State = taFinished;
    s.ForceStatus = false;
  }

  if ((triggerId != 0 && triggerId == s.StatusTrigger) || s.ForceStatus) {
    s.ElapsedTicks = TicksElapsed(s.Timer);
    std::int32_t left = 0;
    if (d == nullptr || d->TimerTicksRemaining(s.StatusTrigger, left) < 0) left = 0;
    if (left <= 0) {
      s.Hooks.Status(s, 0);
      s.Port->SetTimerTrigger(s.StatusTrigger, s.StatusInterval, true);
      s.ForceStatus = false;
    }
  }

  switch (a.State.load()) {
    case taInitial:
      // File names are opened exactly as found: changing their case would open another file here.
      s.Hooks.Log(s, lfTransmitStart);
      s.Hooks.OpenSource(s);
      if (s.ProtocolError.load() != 0 || !s.FileOpen) {
        if (s.ProtocolError.load() == 0) s.ProtocolError = ecFileNotFound;
        a.State = taFinished;
        break;
      }
      ArmTimer(s, s.TransTimeout);
      StartTimer(s.Timer, 0);
      a.State = taGetBlock;
      break;

    case taGetBlock: {
      s.LastBlockSize = s.BlockLen;
      s.LastBlock = s.Hooks.ReadSource(s, s.WorkBlock.data(), s.LastBlockSize);
      if (s.ProtocolError.load() != 0) {
        a.State = taFinished;
      } else if (s.LastBlockSize > 0) {
        a.BlockPos = 0;
        ArmTimer(s, s.TransTimeout);
        // A translation can turn every byte of the block into two.
        const bool grows = a.CRTranslation == aetAddLFAfter || a.LFTranslation == aetAddCRBefore;
        const std::uint32_t room = (grows ? 2 * s.LastBlockSize : s.LastBlockSize) + 1;
        s.Port->SetStatusTrigger(s.OutBuffFreeTrigger, static_cast<std::uint16_t>(room), true);
        a.State = taWaitFrSpc;
      } else if (s.BlockNum > 0) {
        // The data ended without its last block being marked (a file cut short): what was written
        // still has to leave the ring before the send counts as done.
        StartDrain(s);
      } else {
        a.State = taFinished;
      }
      break;
    }

    case taWaitFrSpc:
      if (triggerId != 0 && triggerId == s.OutBuffFreeTrigger) {
        a.State = taSendBlock;
      } else if (triggerId != 0 && triggerId == s.TimeoutTrigger) {
        // No room within the transmit timeout: the rest of the file was not sent.
        ReportTransferError(s, ecTimeout);
        a.State = taFinished;
      }
      break;

    case taSendBlock:
      if (AsciiSendBlock(s)) {
        ++s.BlockNum;
        s.FileOfs += s.LastBlockSize;
        s.ElapsedTicks = TicksElapsed(s.Timer);
        s.ForceStatus = true;
        if (s.LastBlock) {
          StartDrain(s);
        } else {
          a.State = taGetBlock;
        }
      }
      break;

    case taSendDelay:
      if (triggerId != 0 && triggerId == s.TimeoutTrigger) a.State = taSendBlock;
      break;

    case taFinDrain:
      if (triggerId != 0 && triggerId == s.OutBuffUsedTrigger) {
        s.ProtocolStatus = psEndFile;
        a.State = taFinished;
      } else if (triggerId != 0 && triggerId == s.TimeoutTrigger) {
        ReportTransferError(s, ecTimeout);
        a.State = taFinished;
      }
      break;

    case taFinished:
      Finish(s);
      break;

    default:
      break;
  }
}

}  // namespace

bool AsciiPrepareTransmit(TransferState& state) {
  state.FindingFirst = true;
  ResetTransferCounters(state);
  NotifyFirstStatus(state);
  if (!state.Hooks.NextFile(state)) {
    // A next-file event may answer nothing without a reason: the send still ends as a failure.
    if (state.ProtocolError.load() == 0) ReportTransferError(state, ecNoMatchingFiles);
    NotifyLastStatus(state);
    return false;
  }
  state.Ascii.CtrlZSeen = false;
  state.BlockNum = 0;
  state.ForceStatus = true;
  state.Ascii.State = taInitial;
  state.ProtocolError = 0;
  state.LastBlock = false;
  return true;
}

void AsciiTransmit(win::UINT msg, win::UINT triggerId, win::LPARAM lParam) {
  TStepPin pin(lParam);
  TransferState* state = pin.get();
  if (state == nullptr) return;
  TApdBaseDispatcher* d = StepDispatcher(lParam);
  win::CriticalSectionLock lock(state->Lock);
  TransferState& s = *state;
  // A notice that found the state just before its send ended has nothing left to do.
  if (s.Ascii.State.load() == taDone || s.Ended) return;
  // Bytes arriving during a send change nothing.
  if (msg == TRG_AVAIL) triggerId = 0;
  do {
    try {
      Pass(s, d, msg, triggerId);
    } catch (...) {
      // A port call failed inside the step: the send ends with that failure instead of resting in
      // a state that nothing will ever move on.
      const std::uint8_t was = s.Ascii.State.load();
      ReportTransferError(s, CodeOf(std::current_exception()));
      if (was == taFinished || was == taDone) {
        // The finish itself failed: end for good without another try.
        s.Ascii.State = taDone;
        Quietly([&] { s.Hooks.CloseSource(s); });
        if (s.StatusNesting.load() > 0) Quietly([&] { NotifyLastStatus(s); });
        if (!s.Ended) Quietly([&] { EndTransfer(s); });
      } else {
        s.Ascii.State = taFinished;
      }
    }
  } while (MakesAnotherPass(s.Ascii.State.load()));
}
