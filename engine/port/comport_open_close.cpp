// Opening and closing the port: SetOpen, DoOpen, DoClose, the deferred close, moving the port to
// another number, loading and destruction.
#include <string>

#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "engine/errors/system_messages.h"
#include "engine/port/port_prompt.h"
#include "engine/helpers/timing.h"
#include "engine/dispatcher/win32_dispatcher.h"
#include "platform/comm/comm.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/vcl/core/component.h"
#include "platform/win/kernel.h"
#include "platform/win/messages.h"
#include "platform/win/thread.h"

namespace {
win::LPARAM CloseNoticeParam(const TApdBaseDispatcher& d) {
  return static_cast<win::LPARAM>(static_cast<std::uint32_t>(d.Handle()) << 16);
}
}  // namespace

TApdCustomComPort::~TApdCustomComPort() {
  reopenPending_ = false;
  if (IsOpenState()) {
    try {
      DoClose();
    } catch (...) {
      vcl::HandleException(std::current_exception());
    }
  }
  if (PortState() == psClosing) FinishCloseBeforeDestruction();
  TApdBaseDispatcher::FreeSavedTriggers(savedTriggers_);
}

void TApdCustomComPort::RunOnMainThread(const std::function<void()>& fn) {
  if (win::IsMainThread()) {
    fn();
    return;
  }
  // A handler on the dispatcher thread waits through the dispatcher, which keeps that wait from
  // blocking a deregistration made on the main thread meanwhile.
  TApdBaseDispatcher* d = dispatcher_.load();
  if (d != nullptr && d->OnDispatcherThread()) {
    d->Synchronize(fn);
  } else {
    win::TThread::Synchronize(fn);
  }
}

void TApdCustomComPort::SetOpen(bool value) {
  if (!win::IsMainThread()) {
    RunOnMainThread([this, value] { SetOpen(value); });
    return;
  }
  if (value == open_.load()) {
    // Open reads False while a close finishes, so a False after a True cancels the reopen.
    if (!value && PortState() == psClosing) reopenPending_ = false;
    return;
  }
  if (IsLoadingOrDesigning()) {
    open_ = value;
    if (value) openOnLoad_ = true;
    return;
  }
  if (!value) {
    DoClose();
  } else if (PortState() == psClosed) {
    DoOpen();
  } else {
    reopenPending_ = true;
  }
}

void TApdCustomComPort::SetComNumber(std::uint16_t value) {
  if (!win::IsMainThread()) {
    RunOnMainThread([this, value] { SetComNumber(value); });
    return;
  }
  if (value == comNumber_) return;
  if (!IsOpenState()) {
    comNumber_ = value;
    return;
  }
  // Users, the triggers at the close and tracing or logging that was on follow to the new device.
  const TTraceLogState tracing = tracing_;
  const TTraceLogState logging = logging_;
  SetOpen(false);
  comNumber_ = value;
  SetTracing(tracing);
  SetLogging(logging);
  SetOpen(true);
}

void TApdCustomComPort::ValidatePortNumber() {
  if (comNumber_ != 0) return;
  std::uint16_t chosen = 0;
  if (PromptForPort) {
    if (const TPortPromptFn& prompt = PortPromptHook()) chosen = prompt(*this);
  }
  if (chosen == 0) throw ENoPortSelected(ecNoPortSelected);
  SetComNumber(chosen);
}

TApdBaseDispatcher* TApdCustomComPort::CreateDispatcher() {
  if (deviceLayer_ != dlWin32) throw ENullApi(ecNullApi);
  return new TApdWin32Dispatcher(this);
}

std::string TApdCustomComPort::DeviceName() const { return "\\\\.\\COM" + std::to_string(comNumber_); }

void TApdCustomComPort::CheckPermissionRefused() const {
  if (vcl::IsLoading(this)) return;
  const std::string path = win::CommDevicePath(DeviceName());
  throw rtl::EInOutError(PermissionRefusedText(path, win::CommDeviceReadWriteGroup(path)),
                         -ecPermissionRefused);
}

std::int32_t TApdCustomComPort::OpenDevice() {
  const std::string name = DeviceName();
  std::uint32_t options = 0;
  if (dtr_) options |= dopDTROn;
  if (rts_) options |= dopRTSOn;
  if (hwFlowOptions_ & hwfUseDTR) options |= dopDTRAuto;
  if (hwFlowOptions_ & hwfUseRTS) options |= dopRTSAuto;
  return dispatcher_.load()->OpenPort(name.c_str(), baud_, static_cast<std::uint16_t>(parity_),
                                      static_cast<std::uint8_t>(dataBits_),
                                      static_cast<std::uint8_t>(stopBits_), inSize_, outSize_, options);
}

void TApdCustomComPort::ApplySettings() {
  forceUpdate_ = true;
  try {
    SetTracing(tracing_);
    SetLogging(logging_);
    SetHWFlowOptions(hwFlowOptions_);
    SetSWFlowOptions(swFlowOptions_);
    SetXOnChar(xonChar_);
    SetXOffChar(xoffChar_);
    SetTriggerLength(triggerLength_);
    SetDTR(dtr_);
    if (deviceLayer_ != dlFossil) SetRTS(rts_);
    SetUseMSRShadow(useMSRShadow_);
    SetUseEventWord(useEventWord_);
    SetCommNotificationLevel(commNotificationLevel_);
    SetRS485Mode(rs485Mode_);
    SetPriorityBoost(priorityBoost_);
  } catch (...) {
    forceUpdate_ = false;
    throw;
  }
  forceUpdate_ = false;
}

void TApdCustomComPort::DoOpen() {
  // No telephony layer hands a device over in this system.
  if (TapiMode == tmOn) throw ENotOpenedByTapi(ecNotOpenedByTapi);
  ValidatePortNumber();
  dispatcher_ = CreateDispatcher();
  bool noticesStarted = false;
  try {
    std::int32_t r = OpenDevice();
    if (r == ecAccessDenied) {
      r = ecAlreadyOpen;
    } else if (r == ecFileNotFound || r == ecPathNotFound) {
      r = ecBadId;
    }
    if (r != 0) {
      if (r == ecPermissionRefused) CheckPermissionRefused();
      Check(r);  // raises, except while loading
      AbandonOpen(false);
      return;
    }
    portState_ = psOpen;
    UpdatePortHandler();
    ApplySettings();
    open_ = true;
    ManageComWindow(true);
    // The saved copy stays saved until the open has succeeded.
    if (triggersSaved_) dispatcher_.load()->RestoreTriggers(savedTriggers_);
    noticesStarted = true;
    NotifyPortOpen();
    triggersSaved_ = false;
  } catch (...) {
    AbandonOpen(noticesStarted);
    throw;
  }
}

void TApdCustomComPort::AbandonOpen(bool noticesStarted) {
  open_ = false;
  if (!noticesStarted) {
    ReleaseDispatcher();
    return;
  }
  // Whoever heard of the open hears of the close, and the close takes its normal course.
  std::exception_ptr ignored;
  portState_ = psClosing;
  NotifyUsers(false, &toldOpen_, nullptr, &ignored);
  if (onPortOpenFired_ && OnPortClose) {
    try {
      OnPortClose(this);
    } catch (...) {
    }
  }
  CloseDispatcher();
}

void TApdCustomComPort::ReleaseDispatcher() {
  TApdBaseDispatcher* d = dispatcher_.load();
  ManageComWindow(false);
  dispatcher_ = nullptr;
  delete d;
  portState_ = psClosed;
}

void TApdCustomComPort::CloseDispatcher() {
  TApdBaseDispatcher* d = dispatcher_.load();
  d->SaveTriggers(savedTriggers_);
  triggersSaved_ = true;
  d->ClosePort();
  if (d->ThreadsStarted()) {
    // A notice is being delivered: the dispatcher thread stops the threads once it has ended, and
    // the hidden window frees the dispatcher after that.
    win::PostMessage(comWindow_, PORT_CLOSEPENDING, 0, CloseNoticeParam(*d));
    PumpOneMessage();
    return;
  }
  ReleaseDispatcher();
}

void TApdCustomComPort::DumpTraceAndLogForClose(std::exception_ptr& firstError) {
  // A dump that fails must not stop the close: the error is reported once the port is closed.
  try {
    SetTracing(tlDump);
  } catch (...) {
    firstError = std::current_exception();
    tracing_ = tlOff;
  }
  try {
    SetLogging(tlDump);
  } catch (...) {
    if (!firstError) firstError = std::current_exception();
    logging_ = tlOff;
  }
}

void TApdCustomComPort::DoClose() {
  open_ = false;
  if (!IsOpenState()) return;
  std::exception_ptr firstError;
  DumpTraceAndLogForClose(firstError);
  portState_ = psClosing;
  closeNoticeError_ = nullptr;
  NotifyPortClose();
  if (!firstError) firstError = closeNoticeError_;
  closeNoticeError_ = nullptr;
  CloseDispatcher();
  if (firstError) std::rethrow_exception(firstError);
}

void TApdCustomComPort::FinishDeferredClose(win::HWND window, win::LPARAM lParam) {
  TApdBaseDispatcher* d = dispatcher_.load();
  if (window != comWindow_ || PortState() != psClosing || d == nullptr) return;
  if (d->ThreadsStarted()) {
    // Look again shortly; other work of this thread wakes the wait at once.
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 1);
    win::PostMessage(window, PORT_CLOSEPENDING, 0, lParam);
    return;
  }
  ReleaseDispatcher();
  if (reopenPending_) {
    // Cleared first: a reopen that fails is reported, not tried again by a later close.
    reopenPending_ = false;
    DoOpen();
  }
}

void TApdCustomComPort::FinishCloseBeforeDestruction() {
  TApdBaseDispatcher* d = dispatcher_.load();
  while (d->ThreadsStarted()) {
    // Serve the sends and synchronous calls that the ending handler may wait for, and take this
    // window's re-posted close notices, which this wait replaces.
    win::MSG msg;
    while (win::PeekMessage(&msg, comWindow_, PORT_CLOSEPENDING, PORT_CLOSEPENDING, win::PM_REMOVE)) {
    }
    if (!d->ThreadsStarted()) break;
    win::Sleep(1);
  }
  ReleaseDispatcher();
}

TApdBaseDispatcher* TApdCustomComPort::GetDispatcher() {
  TApdBaseDispatcher* d = dispatcher_.load();
  if (d == nullptr && AutoOpen && !IsOpenState() && !IsLoadingOrDesigning()) {
    SetOpen(true);
    d = dispatcher_.load();
  }
  return d;
}

TApdBaseDispatcher* TApdCustomComPort::ValidDispatcher() {
  TApdBaseDispatcher* d = GetDispatcher();
  if (d == nullptr) Check(ecCommNotOpen);
  return d;
}

void TApdCustomComPort::RequestOpenOnLoad() {
  if (AutoOpen) openOnLoad_ = true;
}

void TApdCustomComPort::Loaded() {
  TApdBaseComponent::Loaded();
  if (openOnLoad_) open_ = true;
  if (!open_.load()) return;
  openOnLoad_ = false;
  try {
    DoOpen();
  } catch (...) {
    open_ = false;
    vcl::HandleException(std::current_exception());
  }
}
