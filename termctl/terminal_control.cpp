// The terminal control: construction and destruction, properties, the emulator in use and the
// component notices.
#include "termctl/terminal_control.h"

#include <algorithm>

#include "engine/port/comport.h"
#include "engine/queue/emulator_registry.h"
#include "platform/win/messages.h"
#include "termctl/capture_file.h"
#include "termctl/receive_queue.h"
#include "termctl/screen_buffer.h"
#include "termctl/terminal_surface.h"
#include "termctl/tty_emulator.h"

// The receive queue, paint surface and built-in text emulator are made in the initializer list, so
// the body can already reach a buffer through current_; the rest sets default window size, font,
// colours and capture file name, and turns the control active.
TAdCustomTerminal::TAdCustomTerminal(vcl::TComponent* owner)
    : TApdBaseWinControl(owner),
      received_(std::make_unique<TAdReceiveQueue>()),
      surface_(std::make_unique<TAdTerminalSurface>(*this)),
      builtIn_(std::make_unique<TAdTTYEmulator>(nullptr)) {
  // BuiltIn is set before SetTerminal, so SetTerminal only stores the host pointer and returns
  // before any registry link is made.
  builtIn_->BuiltIn = true;
  builtIn_->SetTerminal(this);
  // With no attached emulator the built-in one is the current one, which keeps CurrentEmulator
  // non-null from here on.
  if (current_ == nullptr) current_ = builtIn_.get();
  // The hook makes the buffer report scrolled rows to SelectionScrolled, so the selection
  // rectangle follows its marked text.
  Buffer()->ScrollRowsHook = TAdScrollRowsHook::Of<&TAdCustomTerminal::SelectionScrolled>(this);
  SetActive(true);
  captureFile_ = "TERMINAL.CAP";
  wantAllKeys_ = true;
  SetTabStop(true);
  // Keeps the position and gives a 300 by 200 pixel default size.
  SetBounds(Left(), Top(), 300, 200);
  Font().SetName("Terminal");
  Font().SetSize(9);
  Font().SetColor(vcl::clSilver);
  SetColor(vcl::clBlack);
}

TAdCustomTerminal::~TAdCustomTerminal() {
  // Registrations first: the window may have gone with the form without DestroyWnd.
  DestroyWnd();
  // Detaching ends the handler's wait on a full queue and then deregisters it, so the dispatcher
  // thread cannot call into the control once it is destroyed.
  DetachPort();
  // The port's back-pointer is cleared only when it names this control, so a port that has moved
  // to another terminal keeps its owner.
  if (comPort_ != nullptr && comPort_->OwningTerminal == this) comPort_->OwningTerminal = nullptr;
  // Unlinks any attached emulator and falls back to the built-in one before that one is freed.
  SetEmulator(nullptr);
  // current_ is cleared before the built-in emulator is freed, so Buffer() then returns nullptr
  // rather than reading a freed emulator.
  current_ = nullptr;
  builtIn_.reset();
  // Drops any registry link still held for this host after the emulators are gone.
  UnlinkEmulator<TAdTerminalEmulator>(static_cast<TAdTerminalHost*>(this), false);
  CloseCapture();
}

// The buffer always belongs to whichever emulator is current, so it changes with SetEmulator and
// is null only while current_ is.
TAdTerminalBuffer* TAdCustomTerminal::Buffer() const {
  return current_ != nullptr ? current_->Buffer() : nullptr;
}

TAdPaintSurface& TAdCustomTerminal::PaintSurface() { return *surface_; }
std::uint64_t TAdCustomTerminal::PaintedRuns() const { return surface_->TextCalls(); }
// ColorToRGB turns system colour constants into the plain 0x00BBGGRR value the emulator interface
// promises.
std::int32_t TAdCustomTerminal::TerminalColor() const { return vcl::ColorToRGB(Color()); }
std::int32_t TAdCustomTerminal::TerminalFontColor() const { return vcl::ColorToRGB(Font().Color()); }

// ---- Properties ---------------------------------------------------------------------------------

void TAdCustomTerminal::SetBlinkTime(int ms) { blinkTime_ = ms <= 0 ? 0 : std::max(ms, 250); }

void TAdCustomTerminal::SetBorderStyle(TAdBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  // The border is a window style, so an existing window is recreated to take it; with no handle
  // yet only the field changes.
  if (HandleAllocated()) RecreateWnd();
}

void TAdCustomTerminal::SetCtl3D(bool value) {
  if (value == ctl3D_) return;
  ctl3D_ = value;
  // The 3D look matters only with a single border, and no recreate happens while the form is still
  // loading.
  if (!HasState(vcl::csLoading) && HandleAllocated() && borderStyle_ == tbsSingle) RecreateWnd();
}

void TAdCustomTerminal::SetLazyByteDelay(int bytes) {
  // A value outside 1..1024 is ignored and the old one kept, so 0 or 2000 leaves the default 200.
  if (bytes >= 1 && bytes <= 1024) lazyByteDelay_ = bytes;
}

void TAdCustomTerminal::SetLazyTimeDelay(int ms) {
  if (ms >= 1 && ms <= 1000) lazyTimeDelay_ = ms;
}

int TAdCustomTerminal::Columns() const { return Buffer() != nullptr ? Buffer()->ColCount() : 0; }
int TAdCustomTerminal::Rows() const { return Buffer() != nullptr ? Buffer()->RowCount() : 0; }
int TAdCustomTerminal::ScrollbackRows() const { return Buffer() != nullptr ? Buffer()->SVRowCount() : 0; }

void TAdCustomTerminal::SetColumns(int value) {
  // Non-positive counts, a missing buffer and an unchanged count are ignored.
  if (value <= 0 || Buffer() == nullptr || value == Columns()) return;
  // The selection marks are cell attributes, so they are cleared before columns they sit on can
  // vanish.
  CancelSelection();
  Buffer()->tbSetColCount(value);
  // Column changes reset the view to the top-left cell rather than clamping it.
  firstVisibleColumn_ = 1;
  firstVisibleRow_ = 1;
  RecalcLayout();
  Invalidate();
}

// The view and a selection must stay on rows that exist after the buffer's rows change.
void TAdCustomTerminal::SetRows(int value) {
  if (value <= 0 || Buffer() == nullptr || value == Rows()) return;
  CancelSelection();
  Buffer()->tbSetRowCount(value);
  ClampView();
  RecalcLayout();
  InvalidateAll();
}

// The scrollback count is reapplied even when unchanged; only a real change cancels the selection.
void TAdCustomTerminal::SetScrollbackRows(int value) {
  if (value <= 0 || Buffer() == nullptr) return;
  if (value != ScrollbackRows()) CancelSelection();
  Buffer()->tbSetSVRowCount(value);
  ClampView();
  RecalcLayout();
  InvalidateAll();
}

void TAdCustomTerminal::SetCursorType(TAdCursorType value) {
  if (value == cursorType_) return;
  // A caret's shape is fixed when it is made, so the old one is destroyed and a new one made only
  // while the control has focus.
  HideCursorCaret();
  DestroyCursorCaret();
  cursorType_ = value;
  if (focused_) CreateCursorCaret();
  RefreshCursorCaret();
}

void TAdCustomTerminal::SetScrollback(bool value) {
  if (value == scrollback_) return;
  scrollback_ = value;
  UpdateVertScrollBar();
}

// ---- Capture ------------------------------------------------------------------------------------

void TAdCustomTerminal::CloseCapture() { captureStream_.reset(); }

void TAdCustomTerminal::SetCapture(TAdCaptureMode mode) {
  // Asking for cmAppend while already cmOn is a no-op, because the stream is already open.
  if (mode == capture_ || (mode == cmAppend && capture_ == cmOn)) return;
  if (capture_ == cmOn) CloseCapture();
  capture_ = mode;
  if (mode == cmOff) return;
  if (captureFile_.empty()) captureFile_ = "TERMINAL.CAP";
  // At design time only the mode is stored; no file is opened.
  if (HasState(vcl::csDesigning)) return;
  try {
    // cmOn opens the file in Create mode, cmAppend in Append mode.
    captureStream_ = std::make_unique<TAdCaptureFile>(
        captureFile_, mode == cmOn ? TAdCaptureFile::Create : TAdCaptureFile::Append);
  } catch (...) {
    // Nothing is captured, so the mode says so, and a retry is not taken for "unchanged".
    capture_ = cmOff;
    throw;
  }
  // After a successful open the mode always reads cmOn, e.g. SetCapture(cmAppend) appends to the
  // file but Capture() returns cmOn.
  capture_ = cmOn;
}

void TAdCustomTerminal::SetCaptureFile(const std::string& name) {
  if (name == captureFile_) return;
  if (capture_ != cmOff) {
    // With capture running the stream is closed and reopened under the new name with cmOn, i.e. in
    // Create mode.
    SetCapture(cmOff);
    captureFile_ = name;
    SetCapture(cmOn);
  } else {
    captureFile_ = name;
  }
}

// ---- Emulator -----------------------------------------------------------------------------------

void TAdCustomTerminal::SetEmulator(TAdTerminalEmulator* emulator) {
  if (emulator == attached_) return;
  // Timer 1 is stopped while the emulator changes and restarted at 100 ms at the end.
  if (hwnd_ != 0) win::KillTimer(hwnd_, 1);
  CancelSelection();
  // The sizes are read now, through the old emulator's buffer, so they can be carried over to the
  // new one.
  const int sv = ScrollbackRows(), rows = Rows(), cols = Columns();
  // The old buffer's hook is cleared so it no longer calls SelectionScrolled.
  if (Buffer() != nullptr) Buffer()->ScrollRowsHook = {};
  if (attached_ != nullptr) {
    // Both pointers are cleared before unlinking, so a nested SetEmulator(nullptr) from the
    // registry returns at the first check.
    current_ = nullptr;
    attached_ = nullptr;
    UnlinkEmulator<TAdTerminalEmulator>(static_cast<TAdTerminalHost*>(this), true);
  }
  if (emulator == nullptr) {
    current_ = builtIn_.get();
  } else {
    current_ = emulator;
    attached_ = emulator;
    LinkEmulator(static_cast<TAdTerminalHost*>(this), emulator);
  }
  if (Buffer() != nullptr) {
    // Sizes carry over only when the old buffer had scrollback rows; with no old buffer all three
    // are 0 and the new buffer keeps its own.
    if (sv > 0) {
      Buffer()->tbSetSVRowCount(sv);
      Buffer()->tbSetRowCount(rows);
      Buffer()->tbSetColCount(cols);
    }
    Buffer()->ScrollRowsHook = TAdScrollRowsHook::Of<&TAdCustomTerminal::SelectionScrolled>(this);
  }
  ClampView();
  if (hwnd_ != 0) win::SetTimer(hwnd_, 1, 100);
}

void TAdCustomTerminal::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  if (operation == vcl::opRemove) {
    // Removing the attached emulator falls back to the built-in one; removing the port turns the
    // control inactive before dropping it.
    if (attached_ != nullptr && component == attached_) SetEmulator(nullptr);
    if (comPort_ != nullptr && component == comPort_) {
      SetActive(false);
      SetComPort(nullptr);
    }
  } else {
    // On insert, an emulator or port is taken up only while none is set, so the first one added
    // wins.
    if (attached_ == nullptr)
      if (auto* emulator = dynamic_cast<TAdTerminalEmulator*>(component)) SetEmulator(emulator);
    if (comPort_ == nullptr)
      if (auto* port = dynamic_cast<TApdCustomComPort*>(component)) SetComPort(port);
  }
  TApdBaseWinControl::Notification(component, operation);
}
