// Starting and ending a transfer: the triggers, the dispatcher's user slot, the step function.
#include <exception>
#include <string>

#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/port/comport.h"
#include "platform/win/messages.h"
#include "transfer/transfer_state.h"

namespace {

// Log entry type of a transfer's end, by protocol type.
std::uint8_t EndLogType(std::uint8_t protocolType) {
  if (protocolType >= 1 && protocolType <= 4) return 12;
  if (protocolType == 5 || protocolType == 6) return 13;
  if (protocolType >= 7 && protocolType <= 10) return static_cast<std::uint8_t>(protocolType + 7);
  return 0;
}

// The error code a final status stands for when no error was stored.
std::int32_t StatusError(std::int32_t status) {
  switch (status) {
    case psFileRejected:
      return ecFileRejected;
    case psFileSkipped:
      return ecCantWriteFile;
    case psTimeout:
      return ecTimeout;
    case psProtocolError:
      return ecProtocolError;
    case psCancelRequested:
      return ecCancelRequested;
    case psSequenceError:
      return ecSequenceError;
    case psAbortNoCarrier:
      return ecAbortNoCarrier;
    case psAbort:
      return ecProtocolAbort;
    default:
      return 0;
  }
}

win::LPARAM StepParam(const TApdBaseDispatcher& d) {
  return static_cast<win::LPARAM>(static_cast<std::uint32_t>(d.Handle()) << 16);
}

}  // namespace

void DropTransferTriggers(TransferState& state) {
  TApdCustomComPort* port = state.Port;
  // The port removes triggers while it is open and while it is closing, so none of ours is saved
  // with the port's triggers at a close during the send.
  for (std::uint16_t* handle : {&state.TimeoutTrigger, &state.StatusTrigger, &state.OutBuffFreeTrigger,
                                &state.OutBuffUsedTrigger, &state.NoCarrierTrigger}) {
    if (*handle != 0 && port != nullptr) {
      try {
        port->RemoveTrigger(*handle);
      } catch (...) {
        // Already gone with its dispatcher: nothing is left to remove.
      }
    }
    *handle = 0;
  }
  if (TApdBaseDispatcher* d = PortDispatcher(port)) {
    if (state.StepFunction != nullptr) d->DeregisterProcHandler(state.StepFunction);
    void* slot = nullptr;
    if (d->GetUserData(slot, 1) >= 0 && slot == &state) d->SetUserData(nullptr, 1);
  }
  if (state.SearchOpen) {
    rtl::FindClose(state.SearchRec);
    state.SearchOpen = false;
  }
  if (state.FileOpen) state.Hooks.CloseSource(state);
}

void EndTransfer(TransferState& state) {
  state.Ended = true;
  DropTransferTriggers(state);
  if (state.ProtocolError.load() == 0) state.ProtocolError = StatusError(state.ProtocolStatus.load());
  const std::int32_t code = state.ProtocolError.load();
  if (TApdBaseDispatcher* d = PortDispatcher(state.Port); d != nullptr && d->LoggingOn()) {
    const std::string extra = "ErrorCode:" + std::to_string(code);
    d->AddLogEntry(EndLogType(state.ProtocolType), 8, 0, extra.data(),
                   static_cast<std::uint32_t>(extra.size()));
  }
  win::PostMessage(state.MessageWindow, XFR_FINISH, static_cast<win::WPARAM>(code), 0);
}

void BeginTransfer(TransferState& state, std::uint8_t protocolType, TPrepareProc prepare, TStepProc step) {
  // Held from the start to the first step: a notice of an earlier send that reached the step on
  // the dispatcher thread and waits for the lock must not find this send prepared but its step not
  // yet registered. It would make the first step there and arm the wait for room, whose notice
  // would then reach no step, and the send would rest until its timeout.
  win::CriticalSectionLock lock(state.Lock);
  state.ProtocolType = protocolType;
  state.StepFunction = step;
  state.FindingFirst = true;
  state.Ended = false;
  TApdCustomComPort* port = state.Port;
  TApdBaseDispatcher* d = port != nullptr && port->PortState() == psOpen ? port->Dispatcher() : nullptr;
  if (d == nullptr) {
    state.ProtocolError = ecNotOpen;
    EndTransfer(state);
    return;
  }
  d->SetAvailLength(1);
  try {
    state.TimeoutTrigger = port->AddTimerTrigger();
    state.StatusTrigger = port->AddTimerTrigger();
    state.OutBuffFreeTrigger = port->AddStatusTrigger(stsOutbuffFree);
    state.OutBuffUsedTrigger = port->AddStatusTrigger(stsOutbuffUsed);
    state.NoCarrierTrigger = port->AddStatusTrigger(stsModemStatus);
  } catch (...) {
    // None of this send's triggers may stay behind.
    DropTransferTriggers(state);
    throw;
  }
  d->SetUserData(&state, 1);

  if (!prepare(state) || state.ProtocolError.load() != 0) {
    EndTransfer(state);
    return;
  }

  d->RegisterProcHandler(step);
  step(0, 0, StepParam(*d));
  if (state.Ended) return;
  port->SetTimerTrigger(state.StatusTrigger, state.StatusInterval, true);
  if (state.Flags & apAbortNoCarrier) {
    if (d->GetDCD()) {
      port->SetStatusTrigger(state.NoCarrierTrigger, msDCD, true);
    } else {
      // As if the carrier trigger had fired: the protocol ends the send through its own finish, which
      // closes the file and balances the status notices.
      step(TRG_STATUS, state.NoCarrierTrigger, StepParam(*d));
    }
  }
}
