// TApdCustomProtocol: starting and cancelling a send, the port callback, the events and Assign.
#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "engine/port/comport.h"
#include "transfer/ascii.h"
#include "transfer/protocol.h"
#include "transfer/transfer_state.h"

// Returns quietly when no protocol is chosen, when a send is already running, or when the type is
// not ASCII. It throws only when no port is assigned. The start itself may end at once, for
// example on a port that is not open, and then XFR_FINISH is posted.
void TApdCustomProtocol::BeginSend() {
  if (protocolType_ == ptNoProtocol) return;
  if (comPort_ == nullptr) throw EPortNotAssigned(ecPortNotAssigned);
  // One send at a time: the state holds one set of triggers, one search and one open file.
  if (InTransfer()) return;
  // Only the ASCII transmitter exists; the other types are kept as settings only.
  if (protocolType_ != ptAscii) return;
  // The port goes into the state first: RegisterWithPort reads it from state_->Port, and
  // BeginTransfer takes its dispatcher from it.
  SetTransferPort(*state_, comPort_);
  // Registered before the start, so a close of the port during the send reaches PortOpenClose and
  // cancels the send. FireProtocolFinish drops the registration again.
  RegisterWithPort();
  BeginTransfer(*state_, protocolType_, &AsciiPrepareTransmit, &AsciiTransmit);
}

// Cancels by calling the step directly on the calling thread with XFR_CANCEL. Nothing happens
// without a step, a running send or a port.
void TApdCustomProtocol::AbortTransfer() {
  TransferState& s = *state_;
  if (s.StepFunction == nullptr || !InTransfer() || s.Port == nullptr) return;
  TApdBaseDispatcher* d = PortDispatcher(s.Port);
  // PortDispatcher gives none for a closed port. ValidDispatcher is then the last try before the
  // step is called.
  if (d == nullptr) d = s.Port->ValidDispatcher();  // raises ECommNotOpen
  // The step expects the dispatcher handle in the high 16 bits of lParam, as StepDispatcher
  // decodes it. For example, handle 3 gives 0x00030000.
  s.StepFunction(XFR_CANCEL, 0, static_cast<win::LPARAM>(static_cast<std::uint32_t>(d->Handle()) << 16));
}

// Only a close matters: a port closing during a send cancels that send, while its dispatcher can
// still be found.
void TApdCustomProtocol::PortOpenClose(vcl::TObject*, bool opening) {
  if (!opening && InTransfer()) AbortTransfer();
}

TPortOpenCloseCallback TApdCustomProtocol::PortCallback() {
  // Each call builds a fresh callback bound to this object. DeregisterFromPort builds it again
  // instead of keeping the one that was registered.
  return TPortOpenCloseCallback::Of<&TApdCustomProtocol::PortOpenClose>(this);
}

void TApdCustomProtocol::RegisterWithPort() {
  TApdCustomComPort* port = state_->Port;
  // Nothing to do when the callback already sits on this port. An earlier, different port is left
  // first, so only one port at a time holds this component's callback.
  if (port == callbackPort_) return;
  DeregisterFromPort();
  port->RegisterUserCallback(PortCallback());
  callbackPort_ = port;
  // Asks the VCL to notify this component when the port is freed.
  FreeNotification(port);
}

void TApdCustomProtocol::DeregisterFromPort() {
  if (callbackPort_ == nullptr) return;
  callbackPort_->DeregisterUserCallback(PortCallback());
  callbackPort_ = nullptr;
}

// ---- Events ---------------------------------------------------------------------------------------

void TApdCustomProtocol::FireAcceptFile(bool& accept, TPassString& name) {
  // Acceptance is the default. A handler may refuse the file or change its name.
  accept = true;
  if (OnProtocolAccept) OnProtocolAccept(this, accept, name);
}

void TApdCustomProtocol::FireProtocolError(std::int32_t errorCode) {
  if (OnProtocolError) OnProtocolError(this, errorCode);
}

void TApdCustomProtocol::FireProtocolFinish(std::int32_t errorCode) {
  // A finish handled after the next send has begun leaves that send's callback in place.
  if (!InTransfer()) DeregisterFromPort();
  if (OnProtocolFinish) OnProtocolFinish(this, errorCode);
}

void TApdCustomProtocol::FireProtocolLog(std::uint16_t log) {
  // The log component is updated before the user's handler runs.
  if (protocolLog_ != nullptr) protocolLog_->UpdateLog(log);
  if (OnProtocolLog) OnProtocolLog(this, log);
}

void TApdCustomProtocol::FireNextFile(TPassString& name) {
  if (OnProtocolNextFile) {
    OnProtocolNextFile(this, name);
    return;
  }
  // Without a handler, the next match of SearchMask gives the name. An empty name means there is
  // no further file, and the window then answers 0.
  if (!FindNextMatch(*state_, name)) name.clear();
}

void TApdCustomProtocol::FireResume(TWriteFailAction& resume) {
  if (OnProtocolResume) OnProtocolResume(this, resume);
}

void TApdCustomProtocol::FireProtocolStatus(std::uint16_t options) {
  // Bit 0 marks the first status notice of a run and bit 1 the last, matching the 1 and 2 that
  // XFR_STATUS carries.
  if (statusDisplay_ != nullptr) statusDisplay_->UpdateDisplay((options & 1) != 0, (options & 2) != 0);
  if (OnProtocolStatus) OnProtocolStatus(this, options);
}

// ---- Assign ---------------------------------------------------------------------------------------

void TApdCustomProtocol::Assign(vcl::TObject* source) {
  auto* from = dynamic_cast<TApdCustomProtocol*>(source);
  // Nothing is copied from an object that is not a protocol component, or from itself.
  if (from == nullptr || from == this) return;
  // The type is read before the source is set to no protocol below, because that would lose the
  // value restored at the end.
  const TProtocolType type = from->protocolType_;
  // Both sides stay at ptNoProtocol while the settings are copied, and both end on the source's
  // type.
  SetProtocolType(ptNoProtocol);
  from->SetProtocolType(ptNoProtocol);

  // The settings of the state; this component keeps its own lock, window and running parts.
  const TransferState& a = *from->state_;
  TransferState& b = *state_;
  b.CheckType = a.CheckType;
  b.HandshakeRetry = a.HandshakeRetry;
  b.HandshakeWait = a.HandshakeWait;
  b.BlockLen = a.BlockLen;
  b.Flags = a.Flags;
  b.TransTimeout = a.TransTimeout;
  b.FinishWait = a.FinishWait;
  b.RcvTimeout = a.RcvTimeout;
  b.Overhead = a.Overhead;
  b.TurnDelay = a.TurnDelay;
  b.StatusInterval = a.StatusInterval;
  b.WriteFailOpt = a.WriteFailOpt;
  b.UpcaseFileNames = a.UpcaseFileNames;
  b.PathName = a.PathName;
  b.SearchMask = a.SearchMask;
  b.DestDir = a.DestDir;
  b.StepFunction = a.StepFunction;

  // These go through the setters rather than being copied like the fields above.
  SetComPort(from->comPort_);
  SetStatusDisplay(from->statusDisplay_);
  SetProtocolLog(from->protocolLog_);
  asciiCharDelay_ = from->asciiCharDelay_;
  asciiLineDelay_ = from->asciiLineDelay_;
  asciiEOLChar_ = from->asciiEOLChar_;
  asciiCRTranslation_ = from->asciiCRTranslation_;
  asciiLFTranslation_ = from->asciiLFTranslation_;
  asciiEOFTimeout_ = from->asciiEOFTimeout_;
  XYmodemBlockWait = from->XYmodemBlockWait;
  ZmodemOptionOverride = from->ZmodemOptionOverride;
  ZmodemSkipNoFile = from->ZmodemSkipNoFile;
  ZmodemFileOption = from->ZmodemFileOption;
  ZmodemRecover = from->ZmodemRecover;
  Zmodem8K = from->Zmodem8K;
  ZmodemFinishRetry = from->ZmodemFinishRetry;
  KermitMaxLen = from->KermitMaxLen;
  KermitMaxWindows = from->KermitMaxWindows;
  KermitSWCTurnDelay = from->KermitSWCTurnDelay;
  KermitTimeoutSecs = from->KermitTimeoutSecs;
  KermitPadCharacter = from->KermitPadCharacter;
  KermitPadCount = from->KermitPadCount;
  KermitTerminator = from->KermitTerminator;
  KermitCtlPrefix = from->KermitCtlPrefix;
  KermitHighbitPrefix = from->KermitHighbitPrefix;
  KermitRepeatPrefix = from->KermitRepeatPrefix;
  OnProtocolAccept = from->OnProtocolAccept;
  OnProtocolError = from->OnProtocolError;
  OnProtocolFinish = from->OnProtocolFinish;
  OnProtocolLog = from->OnProtocolLog;
  OnProtocolNextFile = from->OnProtocolNextFile;
  OnProtocolResume = from->OnProtocolResume;
  OnProtocolStatus = from->OnProtocolStatus;

  SetProtocolType(type);
  from->SetProtocolType(type);
}
