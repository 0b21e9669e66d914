// The port's user list: windows and callbacks told when the port has opened and when it is closing.
#include <algorithm>

#include "engine/port/comport.h"
#include "engine/dispatcher/triggers.h"
#include "platform/win/messages.h"

void TApdCustomComPort::RegisterUserWindow(win::HWND window) {
  userList_.push_back(TPortUserEntry{window, {}, nextUserSerial_++});
}

void TApdCustomComPort::RegisterUserCallback(TPortOpenCloseCallback callback) {
  userList_.push_back(TPortUserEntry{0, callback, nextUserSerial_++});
}

// Only window entries match: callback entries, which have no window, stay.
void TApdCustomComPort::DeregisterUserWindow(win::HWND window) {
  std::erase_if(userList_, [window](const TPortUserEntry& e) { return !e.Callback && e.Window == window; });
}

// Method and object both match, so another object of the same class keeps its registration.
void TApdCustomComPort::DeregisterUserCallback(TPortOpenCloseCallback callback) {
  std::erase_if(userList_,
                [&callback](const TPortUserEntry& e) { return e.Callback && e.Callback == callback; });
}

bool TApdCustomComPort::IsRegistered(std::uint64_t serial) const {
  return std::any_of(userList_.begin(), userList_.end(),
                     [serial](const TPortUserEntry& e) { return e.Serial == serial; });
}

void TApdCustomComPort::NotifyUsers(bool opening, const std::vector<std::uint64_t>* only,
                                    std::vector<std::uint64_t>* told, std::exception_ptr* firstError) {
  // A user may register or deregister itself or others while it is told.
  const std::vector<TPortUserEntry> snapshot = userList_;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (!IsRegistered(it->Serial)) continue;
    if (only != nullptr && std::find(only->begin(), only->end(), it->Serial) == only->end()) continue;
    if (told != nullptr) told->push_back(it->Serial);
    try {
      if (it->Callback) {
        it->Callback(this, opening);
      } else {
        win::SendMessage(it->Window, opening ? PORT_OPENED : PORT_CLOSING, 0, 0);
      }
    } catch (...) {
      if (firstError == nullptr) throw;
      if (!*firstError) *firstError = std::current_exception();
    }
  }
}

void TApdCustomComPort::NotifyPortOpen() {
  toldOpen_.clear();
  onPortOpenFired_ = false;
  NotifyUsers(true, nullptr, &toldOpen_, nullptr);
  onPortOpenFired_ = true;
  if (OnPortOpen) OnPortOpen(this);
}

// Every user is told even when one raises; the first exception is reported after the close.
void TApdCustomComPort::NotifyPortClose() {
  NotifyUsers(false, nullptr, nullptr, &closeNoticeError_);
  if (!OnPortClose) return;
  try {
    OnPortClose(this);
  } catch (...) {
    if (!closeNoticeError_) closeNoticeError_ = std::current_exception();
  }
}

TApdCustomComPort* FindComPort(vcl::TComponent* owner) {
  if (owner == nullptr) return nullptr;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    vcl::TComponent* component = owner->Components(i);
    if (auto* port = dynamic_cast<TApdCustomComPort*>(component)) return port;
    if (TApdCustomComPort* port = FindComPort(component)) return port;
  }
  return nullptr;
}
