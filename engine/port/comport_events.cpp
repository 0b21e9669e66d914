// The port's trigger events: their setters, the port-handler flag and the firing operations.
#include <typeinfo>

#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"

// A single assigned handler among the ten trigger events is enough to keep the port handler
// enabled.
bool TApdCustomComPort::AnyTriggerEventAssigned() const {
  return onTrigger_ || onTriggerAvail_ || onTriggerData_ || onTriggerStatus_ || onTriggerTimer_ ||
         onTriggerLineError_ || onTriggerModemStatus_ || onTriggerOutbuffFree_ || onTriggerOutbuffUsed_ ||
         onTriggerOutSent_;
}

// The hidden window gets notices only while one of the events wants them.
void TApdCustomComPort::UpdatePortHandler() {
  // A closed port has no dispatcher to update, so only the field changes; DoOpen calls this again
  // once the port is open, so events set before opening still take effect.
  if (auto* d = OpenDispatcher()) {
    d->UpdateHandlerFlags(AnyTriggerEventAssigned() ? fuEnablePort : fuDisablePort);
    // The listener set is refreshed after every flag change, so assigning or clearing an Avail or
    // Data handler reaches SetPortWindowListeners too.
    TellWindowListeners();
  }
}

// Which data notices the hidden window has a listener for, so that the dispatcher spares the
// main thread a send that would fire nothing. A derived port may override the firing operations,
// so it is taken to hear every notice.
void TApdCustomComPort::TellWindowListeners() {
  TApdBaseDispatcher* d = dispatcher_.load();
  // The dispatcher is read directly rather than through OpenDispatcher; without it or the hidden
  // window there is no one to tell.
  if (d == nullptr || comWindow_ == 0) return;
  // Example: an instance of a class derived from TApdComPort matches neither typeid, so derived is
  // true and both listener flags go out as true whatever handlers are assigned.
  const bool derived = typeid(*this) != typeid(TApdCustomComPort) && typeid(*this) != typeid(TApdComPort);
  // An assigned OnTrigger handler counts as a listener for both notices, just as a derived port
  // does.
  const bool every = derived || onTrigger_;
  d->SetPortWindowListeners(comWindow_, every || onTriggerAvail_, every || onTriggerData_);
}

// Each setter stores the handler and then calls UpdatePortHandler, so on an open port the
// dispatcher's flag follows the assigned events at once.
void TApdCustomComPort::SetOnTrigger(TTriggerEvent value) {
  onTrigger_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerAvail(TTriggerAvailEvent value) {
  onTriggerAvail_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerData(TTriggerDataEvent value) {
  onTriggerData_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerStatus(TTriggerStatusEvent value) {
  onTriggerStatus_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerTimer(TTriggerTimerEvent value) {
  onTriggerTimer_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerLineError(TTriggerLineErrorEvent value) {
  onTriggerLineError_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerModemStatus(vcl::TNotifyEvent value) {
  onTriggerModemStatus_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerOutbuffFree(vcl::TNotifyEvent value) {
  onTriggerOutbuffFree_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerOutbuffUsed(vcl::TNotifyEvent value) {
  onTriggerOutbuffUsed_ = value;
  UpdatePortHandler();
}
void TApdCustomComPort::SetOnTriggerOutSent(vcl::TNotifyEvent value) {
  onTriggerOutSent_ = value;
  UpdatePortHandler();
}

// Each Fire operation passes this port as CP and does nothing when no handler is assigned.
void TApdCustomComPort::FireTrigger(std::uint16_t msg, std::uint16_t triggerHandle, std::uint16_t data) {
  if (onTrigger_) onTrigger_(this, msg, triggerHandle, data);
}
void TApdCustomComPort::FireTriggerAvail(std::uint16_t count) {
  if (onTriggerAvail_) onTriggerAvail_(this, count);
}
void TApdCustomComPort::FireTriggerData(std::uint16_t triggerHandle) {
  if (onTriggerData_) onTriggerData_(this, triggerHandle);
}
void TApdCustomComPort::FireTriggerStatus(std::uint16_t triggerHandle) {
  if (onTriggerStatus_) onTriggerStatus_(this, triggerHandle);
}
void TApdCustomComPort::FireTriggerTimer(std::uint16_t triggerHandle) {
  if (onTriggerTimer_) onTriggerTimer_(this, triggerHandle);
}
void TApdCustomComPort::FireTriggerLineError(std::uint16_t error, bool lineBreak) {
  if (onTriggerLineError_) onTriggerLineError_(this, error, lineBreak);
}
void TApdCustomComPort::FireTriggerModemStatus() {
  if (onTriggerModemStatus_) onTriggerModemStatus_(this);
}
void TApdCustomComPort::FireTriggerOutbuffFree() {
  if (onTriggerOutbuffFree_) onTriggerOutbuffFree_(this);
}
void TApdCustomComPort::FireTriggerOutbuffUsed() {
  if (onTriggerOutbuffUsed_) onTriggerOutbuffUsed_(this);
}
void TApdCustomComPort::FireTriggerOutSent() {
  if (onTriggerOutSent_) onTriggerOutSent_(this);
}
// OnWaitChar is a plain member outside the ten trigger events, so assigning it changes neither the
// handler flag nor the window listeners.
void TApdCustomComPort::FireWaitChar(char c) {
  if (OnWaitChar) OnWaitChar(this, c);
}
