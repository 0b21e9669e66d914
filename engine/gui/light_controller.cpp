// TApdSLController: lights a port's status lights from its lines, errors and traffic.
#include "engine/gui/light_controller.h"

#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "engine/dispatcher/triggers.h"

namespace {
// ERROR and BREAK both use stsLineStatus triggers but are armed with separate masks. Overrun,
// parity or framing fires the error trigger, and a break fires only the break trigger, so each
// light has its own handle and off timer.
constexpr std::uint16_t kLineErrors = lsOverrun | lsParity | lsFraming;
constexpr std::uint16_t kLineBreak = lsBreak;
}  // namespace

// The loop stops at the first owned component that casts to TApdCustomComPort. With no owner or no
// port, port_ stays nullptr and nothing is registered.
TApdCustomSLController::TApdCustomSLController(vcl::TComponent* owner) : TApdBaseComponent(owner) {
  if (owner != nullptr) {
    for (int i = 0; i < owner->ComponentCount() && port_ == nullptr; ++i)
      port_ = dynamic_cast<TApdCustomComPort*>(owner->Components(i));
  }
  // Registered at once, so that a controller made in code follows its port too.
  if (port_ != nullptr) Register();
}

// Monitoring is switched off only while a port is still bound. Any exception is swallowed, because
// a destructor that throws ends the program. Deregister then drops the callback from the port that
// holds it.
TApdCustomSLController::~TApdCustomSLController() {
  try {
    if (monitoring_ && port_ != nullptr) Switch(false);
  } catch (...) {
    // Freeing goes on; the port's triggers go with its dispatcher.
  }
  Deregister();
}

// This does nothing without a port or when already registered with this port, so the constructor,
// the reference fix-up and Loaded together register once. A registration with an earlier port is
// dropped first, and FreeNotification makes the port report its removal through Notification.
void TApdCustomSLController::Register() {
  if (port_ == nullptr || registeredWith_ == port_) return;
  Deregister();
  port_->RegisterUserCallback(Callback());
  registeredWith_ = port_;
  FreeNotification(port_);
}

// This works from registeredWith_, so it reaches the port that actually holds the callback
// whatever port_ currently names.
void TApdCustomSLController::Deregister() {
  if (registeredWith_ == nullptr) return;
  registeredWith_->DeregisterUserCallback(Callback());
  registeredWith_ = nullptr;
}

// Order matters. The callback and monitoring are taken off the old port while port_ still names
// it, because Switch works on port_; only then is the new port bound.
void TApdCustomSLController::SetComPort(TApdCustomComPort* port) {
  if (port == port_) return;
  Deregister();
  const bool wasMonitoring = monitoring_;
  if (monitoring_) Switch(false);
  port_ = port;
  if (port_ == nullptr) {
    // Left without a port: the state waits for the next one, no exception out of unbinding.
    pending_ = pending_ || wasMonitoring;
    return;
  }
  Register();
  // Going through SetMonitoring means a new port that is still closed only records the wish, and
  // its next opening acts on it.
  if (wasMonitoring) SetMonitoring(true);
}

// The eight pointers are copied slot by slot in field order, through begin/end of both sets. Each
// non-null light gets a free notification so Notification can clear it.
void TApdCustomSLController::SetLights(const TLightSet& lights) {
  auto from = lights.begin();
  for (TApdCustomStatusLight*& mine : lights_) {
    mine = *from++;
    if (mine != nullptr) FreeNotification(mine);
  }
}

// Requests are ignored while loading or designing. Without a port, a request that matches the
// current state does nothing and any other throws. On a closed port the wish is stored: on returns
// at once, while off clears a pending start and still switches off if running. Example: with the
// port closed, SetMonitoring(true) sets pending_ and returns; the next opening calls it again, and
// it switches on.
void TApdCustomSLController::SetMonitoring(bool wanted) {
  if (HasState(vcl::csLoading) || HasState(vcl::csDesigning)) return;
  if (port_ == nullptr) {
    if (wanted == monitoring_) return;
    throw EPortNotAssigned(ecPortNotAssigned);
  }
  if (port_->PortState() != psOpen) {
    // Always the caller's last wish, also one to switch a pending start off.
    pending_ = wanted;
    if (wanted) return;
  }
  if (wanted == monitoring_) return;
  Switch(wanted);
}

// Switching on saves the port's three trigger handlers before putting this controller's in their
// place. The replacements pass each event on to the saved handler, so the port's own handling
// keeps running.
void TApdCustomSLController::Switch(bool on) {
  if (on) {
    savedAvail_ = port_->OnTriggerAvail();
    savedStatus_ = port_->OnTriggerStatus();
    savedTimer_ = port_->OnTriggerTimer();
    port_->SetOnTriggerAvail(TTriggerAvailEvent::Of<&TApdCustomSLController::PortTriggerAvail>(this));
    port_->SetOnTriggerStatus(TTriggerStatusEvent::Of<&TApdCustomSLController::PortTriggerStatus>(this));
    port_->SetOnTriggerTimer(TTriggerTimerEvent::Of<&TApdCustomSLController::PortTriggerTimer>(this));
    monitoring_ = true;
    // If adding or arming a trigger throws, whatever was added is removed, the saved handlers go
    // back and monitoring_ is false before the exception is passed on. A failure during that
    // removal is swallowed, so the rethrown exception is the first one.
    try {
      StartMonitoring();
    } catch (...) {
      // Back to not monitoring: no trigger left, the port's own events back, a retry possible.
      modemMask_ = 0;
      try {
        StopMonitoring();
      } catch (...) {
      }
      port_->SetOnTriggerAvail(savedAvail_);
      port_->SetOnTriggerStatus(savedStatus_);
      port_->SetOnTriggerTimer(savedTimer_);
      monitoring_ = false;
      UpdateLights();
      throw;
    }
  } else {
    // When switching off, the saved handlers go back before the triggers are removed.
    monitoring_ = false;
    port_->SetOnTriggerAvail(savedAvail_);
    port_->SetOnTriggerStatus(savedStatus_);
    port_->SetOnTriggerTimer(savedTimer_);
    StopMonitoring();
  }
  UpdateLights();
}

// Zero means no trigger. StopMonitoring skips zero handles, so clearing them all records that
// nothing is left to remove.
void TApdCustomSLController::ResetTriggerHandles() {
  modemMask_ = 0;
  modemHandle_ = lineErrorHandle_ = breakHandle_ = transmitHandle_ = 0;
  errorOffHandle_ = breakOffHandle_ = receiveOffHandle_ = transmitOffHandle_ = ringOffHandle_ = 0;
}

// Triggers are added first and armed afterwards, once modemMask_ is known. One modem status
// trigger serves CTS, DSR, DCD and RING; of these only RING gets an off timer, while the three
// line lights follow the line state.
void TApdCustomSLController::StartMonitoring() {
  ResetTriggerHandles();
  if (port_ == nullptr) return;
  const TLightSet& l = lights_;
  const bool modem = l.CTSLight || l.DSRLight || l.DCDLight || l.RINGLight;
  if (modem) {
    modemHandle_ = port_->AddStatusTrigger(stsModemStatus);
    if (l.RINGLight) ringOffHandle_ = port_->AddTimerTrigger();
  }
  if (l.ERRORLight) {
    lineErrorHandle_ = port_->AddStatusTrigger(stsLineStatus);
    errorOffHandle_ = port_->AddTimerTrigger();
  }
  if (l.BREAKLight) {
    breakHandle_ = port_->AddStatusTrigger(stsLineStatus);
    breakOffHandle_ = port_->AddTimerTrigger();
  }
  if (l.RXDLight) receiveOffHandle_ = port_->AddTimerTrigger();
  if (l.TXDLight) {
    transmitHandle_ = port_->AddStatusTrigger(stsOutSent);
    transmitOffHandle_ = port_->AddTimerTrigger();
  }
  // The mask has one bit per assigned modem light; with only CTS and DCD lights it is msCTS |
  // msDCD.
  modemMask_ = static_cast<std::uint16_t>((l.CTSLight ? msCTS : 0) | (l.DSRLight ? msDSR : 0) |
                                          (l.DCDLight ? msDCD : 0) | (l.RINGLight ? msTERI : 0));
  if (modem) port_->SetStatusTrigger(modemHandle_, modemMask_, true);
  if (l.ERRORLight) port_->SetStatusTrigger(lineErrorHandle_, kLineErrors, true);
  if (l.BREAKLight) port_->SetStatusTrigger(breakHandle_, kLineBreak, true);
  // TXD's stsOutSent trigger is armed with a mask of 0, and it is armed the same way again when
  // the TXD light goes off.
  if (l.TXDLight) port_->SetStatusTrigger(transmitHandle_, 0, true);
}

// Handles are reset whether removal succeeds or throws, so a later stop finds only zeros and
// removes nothing twice.
void TApdCustomSLController::StopMonitoring() {
  // Every trigger that was added, whichever lights are assigned now.
  try {
    if (port_ != nullptr) {
      for (std::uint16_t handle :
           {modemHandle_, ringOffHandle_, lineErrorHandle_, errorOffHandle_, breakHandle_, breakOffHandle_,
            receiveOffHandle_, transmitHandle_, transmitOffHandle_})
        if (handle != 0) port_->RemoveTrigger(handle);
    }
  } catch (...) {
    ResetTriggerHandles();
    throw;
  }
  ResetTriggerHandles();
}

// This skips a missing light and calls SetLit only when the state differs.
void TApdCustomSLController::SetLightIf(TApdCustomStatusLight* light, bool lit) {
  if (light != nullptr && light->Lit() != lit) light->SetLit(lit);
}

// Every light goes dark first. While monitoring, only CTS, DSR and DCD are relit from the current
// lines; the others wait for their events.
void TApdCustomSLController::UpdateLights() {
  for (TApdCustomStatusLight* light : lights_)
    if (light != nullptr) light->SetLit(false);
  if (port_ == nullptr || !monitoring_) return;
  SetLightIf(lights_.CTSLight, port_->GetCTS());
  SetLightIf(lights_.DSRLight, port_->GetDSR());
  SetLightIf(lights_.DCDLight, port_->GetDCD());
}

void TApdCustomSLController::Loaded() {
  TApdBaseComponent::Loaded();
  Register();  // at most once per port: the reference fix-up may have registered already
}

// A port that is being freed is not called into; the controller drops its own state for that port
// directly. Any other removal of the port unbinds through SetComPort. A removed light is cleared
// from every slot that holds it.
void TApdCustomSLController::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TApdBaseComponent::Notification(component, operation);
  if (operation == vcl::opRemove) {
    if (component == port_) {
      if (component->HasState(vcl::csDestroying)) {
        // The port is being freed: it closed (telling us) already and must not be touched.
        monitoring_ = false;
        ResetTriggerHandles();
        registeredWith_ = nullptr;
        port_ = nullptr;
        UpdateLights();
      } else {
        SetComPort(nullptr);
      }
      // This runs after both branches and overrides the wish SetComPort may have kept, so a
      // removed port leaves nothing pending.
      pending_ = false;
    }
    for (TApdCustomStatusLight*& light : lights_)
      if (light == component) light = nullptr;
  } else if (operation == vcl::opInsert && port_ == nullptr) {
    // A controller without a port adopts the first port component inserted after it.
    if (auto* port = dynamic_cast<TApdCustomComPort*>(component)) SetComPort(port);
  }
}

// The port calls this on each open and close. On close, running monitoring becomes the wish for
// the next opening and is switched off while the port's triggers still exist. On open, a pending
// wish is cleared and handed to SetMonitoring, which switches on now that the port is open.
void TApdCustomSLController::PortOpenClose(vcl::TObject*, bool opening) {
  if (HasState(vcl::csDesigning)) return;
  if (!opening) {
    // The wish for the next opening is what runs now; the triggers go while the dispatcher lives.
    pending_ = monitoring_;
    if (monitoring_) Switch(false);
  } else if (pending_) {
    pending_ = false;
    SetMonitoring(true);
  }
}

// Incoming data lights RXD once and starts its off timer; data arriving while the light is on
// leaves the timer alone. The event then goes on to the port's saved handler.
void TApdCustomSLController::PortTriggerAvail(vcl::TObject* port, std::uint16_t count) {
  if (port_ != nullptr && lights_.RXDLight != nullptr && !lights_.RXDLight->Lit() && receiveOffHandle_ != 0) {
    lights_.RXDLight->SetLit(true);
    port_->SetTimerTrigger(receiveOffHandle_, static_cast<std::int32_t>(RXDOffTimeout), true);
  }
  if (savedAvail_) savedAvail_(port, count);
}

void TApdCustomSLController::PortTriggerStatus(vcl::TObject* port, std::uint16_t handle) {
  if (port_ != nullptr && handle != 0) {
    const TLightSet& l = lights_;
    // On a modem status change, the three line lights follow the current state and RING lights on
    // TERI with its off timer. The modem trigger is then re-armed with the same mask on each
    // firing.
    if (handle == modemHandle_) {
      SetLightIf(l.DCDLight, port_->GetDCD());
      SetLightIf(l.CTSLight, port_->GetCTS());
      SetLightIf(l.DSRLight, port_->GetDSR());
      if (l.RINGLight != nullptr && port_->GetTERI() && !l.RINGLight->Lit()) {
        l.RINGLight->SetLit(true);
        if (ringOffHandle_ != 0)
          port_->SetTimerTrigger(ringOffHandle_, static_cast<std::int32_t>(RingOffTimeout), true);
      }
      port_->SetStatusTrigger(modemHandle_, modemMask_, true);
    } else if (handle == lineErrorHandle_) {
      // The line-error trigger is re-armed here only when the error off timer fires, not on each
      // error; the break trigger below is handled the same way.
      if (l.ERRORLight != nullptr) {
        l.ERRORLight->SetLit(true);
        port_->SetTimerTrigger(errorOffHandle_, static_cast<std::int32_t>(ErrorOffTimeout), true);
      }
      port_->GetLineError();
    } else if (handle == breakHandle_) {
      if (l.BREAKLight != nullptr) {
        l.BREAKLight->SetLit(true);
        port_->SetTimerTrigger(breakOffHandle_, static_cast<std::int32_t>(BreakOffTimeout), true);
      }
      port_->GetLineBreak();
    } else if (handle == transmitHandle_) {
      if (l.TXDLight != nullptr) {
        l.TXDLight->SetLit(true);
        port_->SetTimerTrigger(transmitOffHandle_, static_cast<std::int32_t>(TXDOffTimeout), true);
      }
    }
  }
  // The event is passed on whatever the handle, including handles this controller did not add.
  if (savedStatus_) savedStatus_(port, handle);
}

// Each off timer darkens its light, and for ERROR, BREAK and TXD it re-arms the status trigger
// that lights it. RXD and TXD are extended instead while their buffer still holds data. Example:
// with RXDOffTimeout 1 and bytes still in the input buffer, the one-tick timer restarts and the
// light stays on.
void TApdCustomSLController::PortTriggerTimer(vcl::TObject* port, std::uint16_t handle) {
  if (port_ != nullptr && handle != 0) {
    const TLightSet& l = lights_;
    if (handle == errorOffHandle_) {
      SetLightIf(l.ERRORLight, false);
      port_->SetStatusTrigger(lineErrorHandle_, kLineErrors, true);
    } else if (handle == breakOffHandle_) {
      SetLightIf(l.BREAKLight, false);
      port_->SetStatusTrigger(breakHandle_, kLineBreak, true);
    } else if (handle == receiveOffHandle_) {
      if (port_->InBuffUsed() > 0)
        port_->SetTimerTrigger(receiveOffHandle_, static_cast<std::int32_t>(RXDOffTimeout), true);
      else
        SetLightIf(l.RXDLight, false);
    } else if (handle == transmitOffHandle_) {
      if (port_->OutBuffUsed() > 0) {
        port_->SetTimerTrigger(transmitOffHandle_, static_cast<std::int32_t>(TXDOffTimeout), true);
      } else {
        SetLightIf(l.TXDLight, false);
        port_->SetStatusTrigger(transmitHandle_, 0, true);
      }
    } else if (handle == ringOffHandle_) {
      // RING needs no re-arming here, because the modem trigger is re-armed each time it fires.
      SetLightIf(l.RINGLight, false);
    }
  }
  // The timer event is chained to the saved handler, like the other two handlers.
  if (savedTimer_) savedTimer_(port, handle);
}
