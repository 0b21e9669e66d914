// TApdCustomProtocol: construction, destruction, binding and the settings.
#include "transfer/protocol.h"

#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "engine/port/comport.h"
#include "platform/vcl/core/application_hooks.h"
#include "transfer/ascii.h"
#include "transfer/protocol_window.h"
#include "transfer/transfer_state.h"

namespace {

// The first component of the given kind among those the owner holds, depth first, that `free` takes.
template <class T, class Free>
T* FindFirstFree(vcl::TComponent* owner, Free free) {
  // Only the top-level call can pass a null owner; children come from Components(i).
  if (owner == nullptr) return nullptr;
  // Each direct child is examined before descending into it, so a free component nearer the owner
  // wins over one nested deeper.
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    vcl::TComponent* c = owner->Components(i);
    // A child of kind T that `free` rejects is still searched inside, because its own components
    // may hold a free one.
    if (auto* t = dynamic_cast<T*>(c); t != nullptr && free(*t)) return t;
    if (T* inner = FindFirstFree<T>(c, free)) return inner;
  }
  return nullptr;
}

// Sets or clears one bit under the state's lock. For example, Flags 0b0101 with bit 0b0100 and
// on=false becomes 0b0001.
void SetFlag(TransferState& s, std::uint32_t bit, bool on) {
  win::CriticalSectionLock lock(s.Lock);
  s.Flags = on ? (s.Flags | bit) : (s.Flags & ~bit);
}

// Writes a field of the state under its lock (a running step may read it).
template <class Field, class Value>
void Store(TransferState& s, Field& field, Value value) {
  // Takes the same lock the running send uses, so a step never reads a half-changed setting.
  win::CriticalSectionLock lock(s.Lock);
  field = value;
}

}  // namespace

TApdCustomProtocol::TApdCustomProtocol(vcl::TComponent* owner) : TApdBaseComponent(owner) {
  // The result goes through CheckException, so a failed creation surfaces before any field of the
  // state is touched.
  Check(CreateTransferState(state_, nullptr, 0));
  TransferState& s = *state_;
  // Timing defaults, in ticks, for the engine state. The ASCII settings have their own defaults in
  // the class.
  s.HandshakeWait = 182;
  s.HandshakeRetry = 10;
  s.TransTimeout = 1092;
  s.FinishWait = 364;
  s.TurnDelay = 0;
  s.Overhead = 0;
  s.UpcaseFileNames = true;
  s.Flags = 0;
  comPort_ = FindComPort(owner);
  // Only a display whose Protocol is null is taken, so one display is never claimed by two
  // protocol components.
  statusDisplay_ = FindFirstFree<TApdAbstractStatus>(
      owner, [](const TApdAbstractStatus& d) { return d.Protocol == nullptr; });
  // Claiming means pointing the display at this component. The destructor and SetStatusDisplay
  // undo this only while it still names this component.
  if (statusDisplay_ != nullptr) statusDisplay_->Protocol = this;
  protocolLog_ =
      FindFirstFree<TApdProtocolLog>(owner, [](const TApdProtocolLog& l) { return l.Protocol == nullptr; });
  if (protocolLog_ != nullptr) protocolLog_->Protocol = this;
  // The window must exist before the state gets its handle, because the engine posts its notices
  // to it.
  window_ = transfer_internal::CreateProtocolWindow(this);
  if (window_ == 0) throw EInternal(ecInternal);
  // From here on, engine notices for this state go to this component's window.
  SetTransferWindow(s, window_);
  // This overrides the member default of ptZmodem. A loaded form then calls SetProtocolType, which
  // runs in full while loading even for an unchanged type.
  protocolType_ = ptNoProtocol;
}

TApdCustomProtocol::~TApdCustomProtocol() {
  try {
    // A destructor must not throw, so a failing abort is handed to the application's exception
    // handler and teardown goes on.
    AbortTransfer();
  } catch (...) {
    vcl::HandleException(std::current_exception());
  }
  // The port callback is removed before the window and state go, so a closing port can no longer
  // reach a half-destroyed component.
  DeregisterFromPort();
  transfer_internal::DestroyProtocolWindow(window_);
  window_ = 0;
  // Runs while protocolType_ still holds the selected type, because ReleaseEngine decides from it
  // what to free. That is why the reset comes after.
  ReleaseEngine();
  protocolType_ = ptNoProtocol;
  // A display or log that meanwhile took another protocol keeps that link.
  if (statusDisplay_ != nullptr && statusDisplay_->Protocol == this) statusDisplay_->Protocol = nullptr;
  if (protocolLog_ != nullptr && protocolLog_->Protocol == this) protocolLog_->Protocol = nullptr;
  FreeTransferState(state_);
}

bool TApdCustomProtocol::LoadingNow() const { return HasState(vcl::csLoading); }

std::int32_t TApdCustomProtocol::Check(std::int32_t code) const { return CheckException(this, code); }

// ---- Binding --------------------------------------------------------------------------------------

void TApdCustomProtocol::SetComPort(TApdCustomComPort* value) {
  // While a send runs, the state's port and the callback registration are left alone so the send
  // keeps its port. Only the bound port changes.
  if (value == comPort_) return;
  if (!InTransfer()) {
    DeregisterFromPort();
    SetTransferPort(*state_, value);
  }
  comPort_ = value;
  // Asks for opRemove notification so that Notification can drop the pointer.
  if (value != nullptr) FreeNotification(value);
}

void TApdCustomProtocol::SetStatusDisplay(TApdAbstractStatus* value) {
  if (statusDisplay_ != nullptr && statusDisplay_->Protocol == this) statusDisplay_->Protocol = nullptr;
  statusDisplay_ = value;
  if (value != nullptr) {
    value->Protocol = this;
    FreeNotification(value);
  }
}

void TApdCustomProtocol::SetProtocolLog(TApdProtocolLog* value) {
  if (protocolLog_ != nullptr && protocolLog_->Protocol == this) protocolLog_->Protocol = nullptr;
  protocolLog_ = value;
  if (value != nullptr) {
    value->Protocol = this;
    FreeNotification(value);
  }
}

void TApdCustomProtocol::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TApdBaseComponent::Notification(component, operation);
  if (operation == vcl::opRemove) {
    // A component that is only being removed from its owner, not destroyed, still exists, so
    // cleanup differs.
    const bool destroyed = component->HasState(vcl::csDestroying);
    if (component == callbackPort_ && destroyed) callbackPort_ = nullptr;  // it is gone with its list
    if (component == state_->Port && destroyed) state_->Port = nullptr;    // its close ended the send
    if (component == comPort_) {
      if (destroyed) {
        comPort_ = nullptr;
      } else {
        // A port that merely left the owner is detached through SetComPort, which also deregisters
        // the callback when no send runs. A destroyed port gets no calls.
        SetComPort(nullptr);
      }
    }
    if (component == statusDisplay_) statusDisplay_ = nullptr;
    if (component == protocolLog_) protocolLog_ = nullptr;
  } else if (operation == vcl::opInsert) {
    // A newly inserted port, display or log is bound only where nothing is bound yet. A display or
    // log is bound only if it is free.
    if (comPort_ == nullptr) {
      if (auto* port = dynamic_cast<TApdCustomComPort*>(component)) SetComPort(port);
    }
    if (statusDisplay_ == nullptr) {
      if (auto* d = dynamic_cast<TApdAbstractStatus*>(component); d != nullptr && d->Protocol == nullptr)
        SetStatusDisplay(d);
    }
    if (protocolLog_ == nullptr) {
      if (auto* l = dynamic_cast<TApdProtocolLog*>(component); l != nullptr && l->Protocol == nullptr)
        SetProtocolLog(l);
    }
  }
}

// ---- Selecting a protocol -------------------------------------------------------------------------

void TApdCustomProtocol::ReleaseEngine() {
  // Only ptAscii allocates anything in SetProtocolType, so this is the only type with anything to
  // release.
  if (protocolType_ == ptAscii) AsciiRelease(*state_);
  // The other types set nothing up here, so there is nothing to release.
}

// Each setter below reaches the engine only because protocolType_ is already ptAscii when
// SetProtocolType calls this. Otherwise they would only store the cached values.
void TApdCustomProtocol::ApplyAsciiSettings() {
  SetAsciiCharDelay(asciiCharDelay_);
  SetAsciiLineDelay(asciiLineDelay_);
  SetAsciiEOLChar(asciiEOLChar_);
  SetAsciiCRTranslation(asciiCRTranslation_);
  SetAsciiLFTranslation(asciiLFTranslation_);
  SetAsciiEOFTimeout(asciiEOFTimeout_);
}

void TApdCustomProtocol::SetProtocolType(TProtocolType value) {
  // A repeated type is ignored at run time. While loading it is always set up, since the
  // constructor starts from ptNoProtocol with no engine.
  if (value == protocolType_ && !LoadingNow()) return;
  // The engine's buffers go with the old type: a send that uses them ends first.
  if (InTransfer()) AbortTransfer();
  ReleaseEngine();
  std::int32_t r = 0;
  // Only ptAscii needs setup. For the other types r stays 0 and the type is simply recorded.
  if (value == ptAscii) r = AsciiSetup(*state_);
  // On a nonzero setup result, Check receives the code and protocolType_ keeps its previous value.
  if (r != 0) {
    Check(r);
    return;
  }
  protocolType_ = value;
  if (value == ptAscii) ApplyAsciiSettings();
}

// ---- Settings in the state ------------------------------------------------------------------------

std::string TApdCustomProtocol::DestinationDirectory() const { return state_->DestDir; }
// These writes take no lock, unlike the Store-based setters further down.
void TApdCustomProtocol::SetDestinationDirectory(const std::string& value) { state_->DestDir = value; }
std::string TApdCustomProtocol::FileMask() const { return state_->SearchMask; }
void TApdCustomProtocol::SetFileMask(const std::string& value) { state_->SearchMask = value; }
std::string TApdCustomProtocol::FileName() const {
  win::CriticalSectionLock lock(state_->Lock);
  return state_->PathName;
}
void TApdCustomProtocol::SetFileName(const std::string& value) {
  win::CriticalSectionLock lock(state_->Lock);
  // The check and the rename happen under one lock, so a send cannot open the file between them.
  if (state_->FileOpen) return;
  SetTransferFileName(*state_, value);
}

TBlockCheckMethod TApdCustomProtocol::BlockCheckMethod() const {
  return static_cast<TBlockCheckMethod>(state_->CheckType);
}
void TApdCustomProtocol::SetBlockCheckMethod(TBlockCheckMethod value) {
  // Equal values and running sends are ignored. Each type accepts only its own methods, so
  // bcmCrc32 under ptXmodem changes nothing.
  if (value == state_->CheckType || InTransfer()) return;
  switch (protocolType_) {
    case ptXmodem:
      // For Xmodem the check method is implied by the protocol type, so the type is switched
      // instead of CheckType.
      if (value == bcmCrc16) SetProtocolType(ptXmodemCRC);
      break;
    case ptXmodemCRC:
      if (value == bcmChecksum) SetProtocolType(ptXmodem);
      break;
    case ptZmodem:
      if (value == bcmCrc16 || value == bcmCrc32) state_->CheckType = value;
      break;
    case ptKermit:
      if (value == bcmChecksum || value == bcmChecksum2 || value == bcmCrcK) state_->CheckType = value;
      break;
    default:
      break;
  }
}

std::uint32_t TApdCustomProtocol::HandshakeRetry() const { return state_->HandshakeRetry; }
// The setters store under the lock. Several state fields are signed, so the value is cast to
// std::int32_t on the way in and back to unsigned in the getter.
void TApdCustomProtocol::SetHandshakeRetry(std::uint32_t v) { Store(*state_, state_->HandshakeRetry, v); }
std::uint32_t TApdCustomProtocol::HandshakeWait() const {
  return static_cast<std::uint32_t>(state_->HandshakeWait);
}
void TApdCustomProtocol::SetHandshakeWait(std::uint32_t v) {
  Store(*state_, state_->HandshakeWait, static_cast<std::int32_t>(v));
}
std::uint32_t TApdCustomProtocol::TransmitTimeout() const {
  return static_cast<std::uint32_t>(state_->TransTimeout);
}
void TApdCustomProtocol::SetTransmitTimeout(std::uint32_t v) {
  Store(*state_, state_->TransTimeout, static_cast<std::int32_t>(v));
}
std::uint32_t TApdCustomProtocol::FinishWait() const {
  return static_cast<std::uint32_t>(state_->FinishWait);
}
void TApdCustomProtocol::SetFinishWait(std::uint32_t v) {
  Store(*state_, state_->FinishWait, static_cast<std::int32_t>(v));
}
std::uint32_t TApdCustomProtocol::TurnDelay() const { return state_->TurnDelay; }
void TApdCustomProtocol::SetTurnDelay(std::uint32_t v) { Store(*state_, state_->TurnDelay, v); }
std::uint32_t TApdCustomProtocol::Overhead() const { return state_->Overhead; }
void TApdCustomProtocol::SetOverhead(std::uint32_t v) { Store(*state_, state_->Overhead, v); }
TWriteFailAction TApdCustomProtocol::WriteFailAction() const {
  return static_cast<TWriteFailAction>(state_->WriteFailOpt);
}
void TApdCustomProtocol::SetWriteFailAction(TWriteFailAction v) {
  Store(*state_, state_->WriteFailOpt, static_cast<std::uint8_t>(v));
}
// The masked bit converts to true whenever it is set.
bool TApdCustomProtocol::IncludeDirectory() const { return state_->Flags & apIncludeDirectory; }
void TApdCustomProtocol::SetIncludeDirectory(bool v) { SetFlag(*state_, apIncludeDirectory, v); }
bool TApdCustomProtocol::HonorDirectory() const { return state_->Flags & apHonorDirectory; }
void TApdCustomProtocol::SetHonorDirectory(bool v) { SetFlag(*state_, apHonorDirectory, v); }
bool TApdCustomProtocol::RTSLowForWrite() const { return state_->Flags & apRTSLowForWrite; }
void TApdCustomProtocol::SetRTSLowForWrite(bool v) { SetFlag(*state_, apRTSLowForWrite, v); }
bool TApdCustomProtocol::AbortNoCarrier() const { return state_->Flags & apAbortNoCarrier; }
void TApdCustomProtocol::SetAbortNoCarrier(bool v) { SetFlag(*state_, apAbortNoCarrier, v); }
bool TApdCustomProtocol::BP2KTransmit() const { return state_->Flags & apBP2KTransmit; }
void TApdCustomProtocol::SetBP2KTransmit(bool v) { SetFlag(*state_, apBP2KTransmit, v); }
bool TApdCustomProtocol::AsciiSuppressCtrlZ() const { return state_->Flags & apAsciiSuppressCtrlZ; }
void TApdCustomProtocol::SetAsciiSuppressCtrlZ(bool v) { SetFlag(*state_, apAsciiSuppressCtrlZ, v); }
std::uint32_t TApdCustomProtocol::StatusInterval() const {
  return static_cast<std::uint32_t>(state_->StatusInterval);
}
void TApdCustomProtocol::SetStatusInterval(std::uint32_t v) {
  Store(*state_, state_->StatusInterval, static_cast<std::int32_t>(v));
}
bool TApdCustomProtocol::UpcaseFileNames() const { return state_->UpcaseFileNames; }
void TApdCustomProtocol::SetUpcaseFileNames(bool v) { Store(*state_, state_->UpcaseFileNames, v); }

// ---- ASCII settings: kept here, applied to the engine while ptAscii is selected -------------------

std::uint32_t TApdCustomProtocol::AsciiCharDelay() {
  // While ptAscii is selected the engine holds the live value, so the getter refreshes its cache
  // from it; that makes these getters non-const. Under other types the last set value is returned.
  if (protocolType_ == ptAscii) asciiCharDelay_ = state_->Ascii.CharDelay;
  return asciiCharDelay_;
}
void TApdCustomProtocol::SetAsciiCharDelay(std::uint32_t v) {
  asciiCharDelay_ = v;
  // SetAsciiDelays takes both delays at once, so the cached line delay goes along with the new
  // character delay.
  if (protocolType_ == ptAscii) Check(SetAsciiDelays(*state_, v, asciiLineDelay_));
}
std::uint32_t TApdCustomProtocol::AsciiLineDelay() {
  if (protocolType_ == ptAscii) asciiLineDelay_ = state_->Ascii.LineDelay;
  return asciiLineDelay_;
}
void TApdCustomProtocol::SetAsciiLineDelay(std::uint32_t v) {
  asciiLineDelay_ = v;
  if (protocolType_ == ptAscii) Check(SetAsciiDelays(*state_, asciiCharDelay_, v));
}
char TApdCustomProtocol::AsciiEOLChar() {
  if (protocolType_ == ptAscii) asciiEOLChar_ = static_cast<char>(state_->Ascii.EOLChar);
  return asciiEOLChar_;
}
void TApdCustomProtocol::SetAsciiEOLChar(char v) {
  asciiEOLChar_ = v;
  // The engine takes the end-of-line character as a byte, so the char is cast to std::uint8_t.
  if (protocolType_ == ptAscii) Check(SetAsciiEndOfLine(*state_, static_cast<std::uint8_t>(v)));
}
TAsciiEOLTranslation TApdCustomProtocol::AsciiCRTranslation() {
  if (protocolType_ == ptAscii)
    asciiCRTranslation_ = static_cast<TAsciiEOLTranslation>(state_->Ascii.CRTranslation);
  return asciiCRTranslation_;
}
void TApdCustomProtocol::SetAsciiCRTranslation(TAsciiEOLTranslation v) {
  asciiCRTranslation_ = v;
  // Both translations are set together, so the other one comes from its cache.
  if (protocolType_ == ptAscii) Check(SetAsciiTranslations(*state_, v, asciiLFTranslation_));
}
TAsciiEOLTranslation TApdCustomProtocol::AsciiLFTranslation() {
  if (protocolType_ == ptAscii)
    asciiLFTranslation_ = static_cast<TAsciiEOLTranslation>(state_->Ascii.LFTranslation);
  return asciiLFTranslation_;
}
void TApdCustomProtocol::SetAsciiLFTranslation(TAsciiEOLTranslation v) {
  asciiLFTranslation_ = v;
  if (protocolType_ == ptAscii) Check(SetAsciiTranslations(*state_, asciiCRTranslation_, v));
}
std::uint32_t TApdCustomProtocol::AsciiEOFTimeout() {
  // The ASCII EOF timeout is kept in the state's RcvTimeout.
  if (protocolType_ == ptAscii) asciiEOFTimeout_ = static_cast<std::uint32_t>(state_->RcvTimeout);
  return asciiEOFTimeout_;
}
void TApdCustomProtocol::SetAsciiEOFTimeout(std::uint32_t v) {
  asciiEOFTimeout_ = v;
  // The unsigned setting is cast to the engine's signed wait.
  if (protocolType_ == ptAscii) Check(SetAsciiEofWait(*state_, static_cast<std::int32_t>(v)));
}

// ---- Read-only values -----------------------------------------------------------------------------

std::int32_t TApdCustomProtocol::CurrentStatus() const { return state_->ProtocolStatus.load(); }
std::int64_t TApdCustomProtocol::SourceFileSize() const { return state_->SrcFileLen.load(); }
// A nonzero status nesting counts as a running send.
bool TApdCustomProtocol::InTransfer() const { return state_->StatusNesting.load() != 0; }
std::int32_t TApdCustomProtocol::TransferTicks() const { return state_->ElapsedTicks.load(); }
std::int64_t TApdCustomProtocol::BytesTransferred() const { return state_->BytesTransferred.load(); }
std::int64_t TApdCustomProtocol::BytesRemaining() const { return state_->BytesRemaining.load(); }

std::string TApdCustomProtocol::StatusText(std::int32_t code) {
  // Codes outside psOK..4723 return an empty string without consulting the message table.
  if (code < psOK || code > 4723) return {};
  char buffer[80];
  // ErrorTextZ fills the 80-byte buffer, and the result is copied into the returned std::string
  // before the buffer goes out of scope.
  return ErrorTextZ(buffer, code);
}
