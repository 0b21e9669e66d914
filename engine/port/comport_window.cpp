// The port's hidden "awComWindow": it receives the dispatcher's trigger notices on the main thread
// and turns them into the port's events, and it finishes a deferred close.
#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/dispatcher_list.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/win/messages.h"

namespace {
constexpr const char* kComWindowClass = "awComWindow";

// Any message code from TRG_AVAIL to TRG_STATUS inclusive counts as a trigger notice.
bool IsTriggerNotice(win::UINT msg) { return msg >= TRG_AVAIL && msg <= TRG_STATUS; }
}  // namespace

struct TComWindowProc {
  static win::LRESULT Proc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
};

win::LRESULT TComWindowProc::Proc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  // Every message other than a trigger notice or PORT_CLOSEPENDING goes to the default window
  // procedure.
  if (!IsTriggerNotice(msg) && msg != PORT_CLOSEPENDING)
    return win::DefWindowProc(window, msg, wParam, lParam);
  // Held to the end of the message; re-entrant, so an open or close from an event does not block.
  TDispatcherListLock lock;
  // The high 16 bits of lParam index the dispatcher list, and the low 16 bits carry the notice's
  // data. For example, lParam 0x00030010 names dispatcher 3 with data 0x10.
  const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam) >> 16);
  TApdBaseDispatcher* dispatcher = index < DispatcherListCount() ? DispatcherAt(index) : nullptr;
  TApdCustomComPort* port = dispatcher != nullptr ? dispatcher->Owner() : nullptr;
  // A notice whose dispatcher index is out of range, whose dispatcher has no owner, or whose
  // owner's window is another window is dropped with a result of 0.
  if (port == nullptr || port->comWindow_ != window) return 0;
  try {
    if (msg == PORT_CLOSEPENDING) {
      port->FinishDeferredClose(window, lParam);
    } else {
      port->HandleTriggerNotice(msg, wParam, lParam);
    }
  } catch (...) {
    // Exceptions from the events never leave the window procedure. On the main thread they go to
    // the application's handler; on any other thread they are dropped.
    if (win::IsMainThread()) vcl::HandleException(std::current_exception());
  }
  return 0;
}

void TApdCustomComPort::ManageComWindow(bool create) {
  if (!create) {
    // Asking to destroy a window that does not exist does nothing.
    if (comWindow_ == 0) return;
    // The window is taken off the dispatcher's handler list before it is destroyed.
    if (TApdBaseDispatcher* d = dispatcher_.load()) d->DeregisterWndHandler(comWindow_);
    win::DestroyWindow(comWindow_);
    comWindow_ = 0;
    return;
  }
  // The class is registered the first time only; later creations reuse it.
  if (!win::GetClassInfo(kComWindowClass, nullptr)) {
    win::WNDCLASS wc;
    wc.lpszClassName = kComWindowClass;
    wc.lpfnWndProc = &TComWindowProc::Proc;
    wc.cbWndExtra = 4;
    win::RegisterClass(wc);
  }
  comWindow_ = win::CreateWindow(kComWindowClass, "");
  if (comWindow_ == 0) throw EInternal(ecInternal);
  // dispatcher_ is used without a null check, so the dispatcher must exist before
  // ManageComWindow(true) is called.
  dispatcher_.load()->RegisterWndHandler(comWindow_);
  TellWindowListeners();
}

void TApdCustomComPort::HandleTriggerNotice(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  const auto first = static_cast<std::uint16_t>(wParam);
  // Only the low 16 bits of lParam are data; the high half was the dispatcher index.
  const auto data = static_cast<std::uint16_t>(static_cast<std::uint32_t>(lParam) & 0xFFFFu);
  const auto message = static_cast<std::uint16_t>(msg);
  if (msg == TRG_AVAIL) {
    // The byte count is both the handle and the data of OnTrigger.
    FireTrigger(message, first, first);
    FireTriggerAvail(first);
    return;
  }
  FireTrigger(message, first, data);
  switch (msg) {
    case TRG_DATA:
      FireTriggerData(first);
      break;
    case TRG_TIMER:
      FireTriggerTimer(first);
      break;
    case TRG_STATUS:
      FireTriggerStatus(first);
      switch (StatusTriggerType(first)) {
        case stsModemStatus:
          FireTriggerModemStatus();
          break;
        case stsLineStatus: {
          // The value is read into a local so that GetLineBreak runs before GetLineError, because
          // C++ leaves the order in which arguments are evaluated unspecified.
          const bool lineBreak = GetLineBreak();
          FireTriggerLineError(GetLineError(), lineBreak);
          break;
        }
        case stsOutbuffFree:
          FireTriggerOutbuffFree();
          break;
        case stsOutbuffUsed:
          FireTriggerOutbuffUsed();
          break;
        case stsOutSent:
          FireTriggerOutSent();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}
