// The terminal control's window: creation and re-creation, its messages, the binding to a port,
// the receive path from the dispatcher thread and the lazy display.
#include <algorithm>

#include "engine/dispatcher/dispatcher.h"
#include "engine/port/comport.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/window_api.h"
#include "platform/win/messages.h"
#include "termctl/capture_file.h"
#include "termctl/receive_queue.h"
#include "termctl/screen_buffer.h"
#include "termctl/terminal_control.h"
#include "termctl/terminal_surface.h"

namespace {
constexpr win::UINT_PTR kTimerId = 1;
constexpr win::LRESULT kDialogCodeAllKeys = 0x8B;  // arrows, tab, selection, characters
// What one drain pass feeds the emulator before the main thread returns to its loop (a few
// milliseconds of work), so painting, keys and the mouse are served during a flood.
constexpr std::size_t kDrainSlice = 32 * 1024;
// With the lazy display the timer's tick drains what a serial line brings (it paints only then
// anyway); more than this in the queue is drained at once, by a posted message.
constexpr std::size_t kPromptDrain = 4096;
}  // namespace

// ---- Window -------------------------------------------------------------------------------------

void TAdCustomTerminal::CreateParams(vcl::TCreateParams& params) {
  TApdBaseWinControl::CreateParams(params);
  hasHorzBar_ = horzBarNeeded_;
  hasVertBar_ = vertBarNeeded_ || ScrollbackRows() > Rows();
  // A single border is a line; on a 3D control it is drawn as the sunken client edge instead.
  if (borderStyle_ == tbsSingle) {
    if (ctl3D_)
      params.ExStyle |= win::WS_EX_CLIENTEDGE;
    else
      params.Style |= win::WS_BORDER;
  }
  if (hasHorzBar_) params.Style |= win::WS_HSCROLL;
  if (hasVertBar_) params.Style |= win::WS_VSCROLL;
}

void TAdCustomTerminal::CreateWnd() {
  DestroyCursorCaret();
  hwnd_ = Handle();
  postTarget_.store(hwnd_);
  if (comPort_ == nullptr) FindFormComPort();
  if (comPort_ != nullptr && !HasState(vcl::csDesigning)) {
    comPort_->RegisterUserWindow(hwnd_);
    registeredHwnd_ = hwnd_;
    registeredPort_ = comPort_;
    if (active_) AttachPort();
  }
  MeasureCharCell();
  win::SetTimer(hwnd_, kTimerId, 100);
  // A drain asked for with the old window went with it.
  received_->ForgetDrain();
  if (received_->RequestDrain()) PostDrain();
}

// The window's end (re-creation, the form's teardown or the control's destruction): the
// registrations go first, so no notice or drain reaches a window that is gone.
void TAdCustomTerminal::WindowDestroyed() {
  if (hwnd_ == 0) return;
  if (comPort_ != nullptr && !HasState(vcl::csDesigning)) DetachPort();
  if (registeredPort_ != nullptr) {
    registeredPort_->DeregisterUserWindow(registeredHwnd_);
    registeredPort_ = nullptr;
    registeredHwnd_ = 0;
  }
  win::KillTimer(hwnd_, kTimerId);
  DestroyCursorCaret();
  postTarget_.store(0);
  hwnd_ = 0;
}

void TAdCustomTerminal::DestroyWnd() {
  WindowDestroyed();
  tornDown_ = true;
  TApdBaseWinControl::DestroyWnd();
}

// Without a window the platform paints through Paint: the first paint of a shown control makes
// the window, which then paints through WM_PAINT.
void TAdCustomTerminal::Paint() {
  if (!HandleAllocated() && !tornDown_) {
    Handle();
    return;
  }
  PaintClient();
}

void TAdCustomTerminal::FindFormComPort() {
  vcl::TForm* form = ParentForm();
  if (form == nullptr) return;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* port = dynamic_cast<TApdCustomComPort*>(form->Components(i))) {
      comPort_ = port;
      FreeNotification(port);
      return;
    }
}

win::LRESULT TAdCustomTerminal::WndProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  try {
    switch (msg) {
      case PORT_OPENED:
        HandlePortOpened();
        return 0;
      case PORT_CLOSING:
        HandlePortClosing();
        return 0;
      case TERMCTL_DRAINQUEUE:
        DrainQueue();
        return 0;
      case TERMCTL_RECREATE:
        RecreateWnd();
        return 0;
      case win::WM_TIMER:
        if (wParam == kTimerId) TimerTick();
        return 0;
      case win::WM_DESTROY:
        WindowDestroyed();
        break;
      case win::WM_ERASEBKGND:
        return 1;
      case win::WM_PAINT: {
        vcl::PAINTSTRUCT ps;
        if (vcl::BeginPaint(hwnd_, &ps) == nullptr) return 0;
        paintRect_ = &ps.rcPaint;
        try {
          PaintClient();
        } catch (...) {
          paintRect_ = nullptr;
          vcl::EndPaint(hwnd_, &ps);
          throw;
        }
        paintRect_ = nullptr;
        vcl::EndPaint(hwnd_, &ps);
        return 0;
      }
      case win::WM_SIZE:
        Resized();
        return 0;
      case win::WM_SETFOCUS:
        TApdBaseWinControl::WndProc(msg, wParam, lParam);
        SetFocusState(true);
        return 0;
      case win::WM_KILLFOCUS:
        SetFocusState(false);
        break;
      case win::WM_GETDLGCODE:
        return wantAllKeys_ ? kDialogCodeAllKeys : DefaultHandler(msg, wParam, lParam);
      case win::WM_COPY:
        CopySelection();
        return 1;
      case win::WM_CANCELMODE:
        CancelMode();
        break;
      case win::WM_HSCROLL:
        HScroll(win::LOWORD(wParam), std::int16_t(win::HIWORD(wParam)));
        return 0;
      case win::WM_VSCROLL:
        VScroll(win::LOWORD(wParam), std::int16_t(win::HIWORD(wParam)));
        return 0;
      case win::WM_KEYDOWN:
        // KeyDown (from the inherited handling) offers the key to the copy and cancel keys and
        // the emulator first.
        swallowChar_ = false;
        keyData_ = std::uint32_t(lParam);
        break;
      case win::WM_CHAR:
        if (swallowChar_) {
          swallowChar_ = false;
          return 0;
        }
        break;
      default:
        break;
    }
    return TApdBaseWinControl::WndProc(msg, wParam, lParam);
  } catch (...) {
    vcl::HandleException(std::current_exception());
  }
  return 0;
}

// ---- Binding to a port --------------------------------------------------------------------------

void TAdCustomTerminal::SetComPort(TApdCustomComPort* port) {
  if (port == comPort_) return;
  // Whatever the window, the handler leaves the old port's dispatcher before the port changes.
  DetachPort();
  TApdCustomComPort* old = comPort_;
  if (hwnd_ != 0 && old != nullptr && registeredPort_ != nullptr) {
    registeredPort_->DeregisterUserWindow(registeredHwnd_);
    registeredPort_ = nullptr;
    registeredHwnd_ = 0;
  }
  if (old != nullptr) {
    if (old->OwningTerminal == this) old->OwningTerminal = nullptr;
    RemoveFreeNotification(old);
  }
  comPort_ = port;
  if (port == nullptr) return;
  FreeNotification(port);
  if (port->OwningTerminal == nullptr) port->OwningTerminal = this;
  if (HasState(vcl::csDesigning)) return;
  if (hwnd_ != 0) {
    port->RegisterUserWindow(hwnd_);
    registeredHwnd_ = hwnd_;
    registeredPort_ = port;
  }
  if (active_) AttachPort();
}

void TAdCustomTerminal::SetActive(bool value) {
  if (value == active_) return;
  attachPending_ = false;
  active_ = value;
  if (comPort_ != nullptr && !HasState(vcl::csDesigning)) {
    if (value)
      AttachPort();
    else
      DetachPort();
  } else if (value) {
    attachPending_ = true;
  }
}

// Attaching needs the window: without its registration with the port, no closing notice would
// detach the handler again.
void TAdCustomTerminal::AttachPort() {
  if (attached_handler_) return;
  if (hwnd_ == 0 || comPort_ == nullptr || !(comPort_->Open() || comPort_->AutoOpen)) {
    attachPending_ = true;
    return;
  }
  attachPending_ = false;
  if (!comPort_->Open()) comPort_->SetOpen(true);
  TApdBaseDispatcher* dispatcher = comPort_->GetDispatcher();
  if (dispatcher == nullptr || attached_handler_) return;
  received_->Resume();
  registeredDispatcher_.store(dispatcher);
  dispatcher->RegisterEventHandler(TTriggerEventHandler::Of<&TAdCustomTerminal::PortDataHandler>(this));
  attached_handler_ = true;
  // Bytes that came while no handler of this control was registered (a re-creation, inactive, a
  // full queue released) had their notice already: the next comes only with new bytes.
  dispatcher->AnnounceWaitingInput();
}

void TAdCustomTerminal::DetachPort() {
  if (attached_handler_) {
    TApdBaseDispatcher* dispatcher = registeredDispatcher_.load();
    // A handler waiting for room returns at once, so the deregistration's wait for a running call
    // ends.
    received_->Release();
    // The closing notice comes while the port's dispatcher still runs (Open already reads false):
    // the handler leaves it then too, so no call of it outlasts the close.
    if (dispatcher != nullptr && comPort_ != nullptr && comPort_->PortState() != psClosed &&
        comPort_->GetDispatcher() == dispatcher)
      dispatcher->DeregisterEventHandler(TTriggerEventHandler::Of<&TAdCustomTerminal::PortDataHandler>(this));
    registeredDispatcher_.store(nullptr);
    attached_handler_ = false;
  }
  if (active_) attachPending_ = true;
}

void TAdCustomTerminal::HandlePortOpened() {
  if (attachPending_) AttachPort();
}

void TAdCustomTerminal::HandlePortClosing() { DetachPort(); }

// ---- Receiving ----------------------------------------------------------------------------------

void TAdCustomTerminal::PortDataHandler(win::UINT msg, win::UINT wParam, win::LPARAM) {
  if (msg != TRG_AVAIL) return;
  TApdBaseDispatcher* dispatcher = registeredDispatcher_.load();
  if (dispatcher == nullptr) return;
  const std::size_t queued = received_->Put(
      std::size_t(wParam),
      [dispatcher](std::uint8_t* dest, std::int32_t n) { return dispatcher->GetBlock(dest, n); });
  if ((queued >= kPromptDrain || !useLazyDisplay_.load()) && received_->RequestDrain()) PostDrain();
}

// Any thread. One drain message is under way at a time; a pass that leaves bytes posts the next.
void TAdCustomTerminal::PostDrain() {
  const win::HWND target = postTarget_.load();
  if (target == 0 || !win::PostMessage(target, TERMCTL_DRAINQUEUE, 0, 0)) received_->ForgetDrain();
}

void TAdCustomTerminal::QueueText(const std::string& text) {
  received_->Append(text.data(), text.size());
  if (received_->RequestDrain()) PostDrain();
}

// One slice per pass, taken out under the queue's lock and fed with it released. A pass asked for
// while one is feeding (an event handler that pumps messages) leaves the bytes to that pass, so
// they are fed in order.
void TAdCustomTerminal::DrainQueue() {
  if (draining_) {
    drainAgain_ = true;
    return;
  }
  bool more = false;
  const int n = int(received_->Take(drained_, kDrainSlice, more));
  struct Pass {
    TAdCustomTerminal& t;
    bool& more;
    explicit Pass(TAdCustomTerminal& term, bool& m) : t(term), more(m) { t.draining_ = true; }
    ~Pass() {
      t.draining_ = false;
      if (more || t.drainAgain_) t.PostDrain();
      t.drainAgain_ = false;
    }
  } pass(*this, more);
  if (n == 0) return;
  std::exception_ptr captureError;
  if (capture_ == cmOn && captureStream_ != nullptr) {
    try {
      captureStream_->Write(drained_.data(), drained_.size());
    } catch (...) {
      // A full disk ends the capture as it ends any other write: reported once, not at every
      // drain (nor from the drains inside the error box's own loop).
      CloseCapture();
      capture_ = cmOff;
      captureError = std::current_exception();
    }
  }
  current_->ProcessIncoming(drained_.data(), n);
  lazyBytes_ += n;
  if (!useLazyDisplay_ && current_->NeedsRepaint()) PaintChanges();
  if (captureError) std::rethrow_exception(captureError);
}

// ---- Lazy display and blinking ------------------------------------------------------------------

void TAdCustomTerminal::PaintClipped(const vcl::TRect& clip, const std::function<void()>& paint) {
  HideCursorCaret();
  surface_->SelectClip(clip);
  struct Restore {
    TAdCustomTerminal& t;
    ~Restore() {
      t.surface_->SelectClip(std::nullopt);
      t.RefreshCursorCaret();
    }
  } restore{*this};
  paint();
}

void TAdCustomTerminal::PaintChanges() {
  PaintClipped(vcl::Rect(0, 0, visibleColumns_ * charWidth_, visibleRows_ * charHeight_),
               [this] { current_->PaintChanges(); });
}

void TAdCustomTerminal::TimerTick() {
  if (selecting_) DragStep();
  // What a serial line brought since the last tick, or what a lost drain message left.
  if (received_->RequestDrain()) DrainQueue();
  if (blinkTime_ > 0) {
    blinkElapsed_ += 100;
    if (blinkElapsed_ > blinkTime_) {
      blinkPhase_ = !blinkPhase_;
      if (current_->HasBlinkText()) {
        PaintClipped(vcl::Rect(0, 0, visibleColumns_ * charWidth_, visibleRows_ * charHeight_),
                     [this] { current_->PaintBlinkPhase(blinkPhase_); });
      }
      blinkElapsed_ = 0;
    }
  }
  if (!useLazyDisplay_) return;
  lazyElapsed_ += 100;
  // The thresholds are compared first: asking the emulator consumes a pending cursor move, which a
  // held-back tick would otherwise lose, leaving the caret on its old cell.
  if ((lazyElapsed_ > lazyTimeDelay_ || lazyBytes_ > lazyByteDelay_) && current_->NeedsRepaint()) {
    PaintChanges();
    lazyElapsed_ = 0;
    lazyBytes_ = 0;
  }
}
