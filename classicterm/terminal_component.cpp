// TApdCustomTerminal: the component over the "awTerminal" window. It forwards its properties as
// window messages, follows its port's opening and closing, and turns the window's notices into
// its events.
#include <algorithm>

#include "classicterm/terminal.h"
#include "classicterm/terminal_messages.h"
#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/triggers.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/forms.h"

namespace {

// Counts the component's own sends and its message handling: size changes made then come from
// the window itself and always apply.
struct WindowCall {
  // Raises the shared depth for the lifetime of one send or one handled message; SetBounds lets
  // any size through while the depth is above zero.
  explicit WindowCall(int& depth) : depth_(depth) { ++depth_; }
  ~WindowCall() { --depth_; }
  int& depth_;
};

// Shared by every terminal instance; nested sends and messages stack, so the depth falls back to 0
// only when the outermost call returns.
int windowDepth = 0;  // main thread only

}  // namespace

TApdCustomTerminal::TApdCustomTerminal(vcl::TComponent* owner) : TApdBaseWinControl(owner) {
  // The 200 x 200 start size matches rememberedWidth_ and rememberedHeight_ until CreateParams
  // records the real size.
  TApdBaseWinControl::SetBounds(Left(), Top(), 200, 200);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(vcl::clBlack);
  vcl::TFont& f = Font();
  f.SetName("Terminal");
  f.SetSize(9);
  f.SetColor(vcl::clSilver);
  f.SetPitch(vcl::fpFixed);
  f.SetStyle(0);
  SetParentFont(false);
}

TApdCustomTerminal::~TApdCustomTerminal() {
  // The window goes first, through this class's WndProc (the port's user list is left there).
  DestroyHandle();
}

bool TApdCustomTerminal::Loading() const { return vcl::IsLoading(this); }

win::LRESULT TApdCustomTerminal::Send(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  const win::HWND h = Handle();
  // The depth is raised before the send, so size changes the window makes while handling msg pass
  // SetBounds unfiltered.
  WindowCall call(windowDepth);
  return win::SendMessage(h, msg, wParam, lParam);
}

win::LRESULT TApdCustomTerminal::SendPointer(win::UINT msg, win::WPARAM wParam, const void* pointer) {
  const win::HWND h = Handle();
  WindowCall call(windowDepth);
  return SendTerminalPointer(h, msg, wParam, pointer);
}

// Refreshes the three pointers in planeRefs_ from the window; it follows each message that can
// change the grid, the display or the colours.
void TApdCustomTerminal::FetchPlanes() { SendPointer(TRM_GETPLANES, 0, planeRefs_.data()); }

// ---- window ------------------------------------------------------------------------------------

void TApdCustomTerminal::CreateParams(vcl::TCreateParams& params) {
  TApdBaseWinControl::CreateParams(params);
  // The window class is registered before its name goes into the params.
  RegisterTerminalClass(false);
  params.WinClassName = kTerminalClassName;
  // Records the size before each creation; after a re-creation, CreateWnd and Recreate size the
  // new window back to it.
  rememberedWidth_ = Width();
  rememberedHeight_ = Height();
  // Each property maps to style bits: ssBoth sets both scroll bars, asBoth both auto-scroll bits,
  // isBoth both integral bits.
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= win::WS_HSCROLL;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= win::WS_VSCROLL;
  if (autoScroll_ == asHorizontal || autoScroll_ == asBoth) params.Style |= tws_AutoHScroll;
  if (autoScroll_ == asVertical || autoScroll_ == asBoth) params.Style |= tws_AutoVScroll;
  if (integralSize_ == isWidth || integralSize_ == isBoth) params.Style |= tws_IntWidth;
  if (integralSize_ == isHeight || integralSize_ == isBoth) params.Style |= tws_IntHeight;
  if (wantTabs_) params.Style |= tws_WantTab;
}

void TApdCustomTerminal::CreateWnd() {
  // Everything set up here counts as the window's own doing, so the sizes below bypass the
  // IntegralSize filter in SetBounds.
  WindowCall call(windowDepth);
  windowReady_ = true;
  // With no port bound, the first port among the parent form's components (or the owner's, without
  // a parent form) is bound.
  if (comPort_ == nullptr) {
    vcl::TComponent* form = ParentForm() != nullptr ? static_cast<vcl::TComponent*>(ParentForm()) : Owner();
    if (form != nullptr) {
      for (int i = 0; i < form->ComponentCount(); ++i) {
        if (auto* port = dynamic_cast<TApdCustomComPort*>(form->Components(i))) {
          SetComPort(port);
          break;
        }
      }
    }
  }
  // The palette is fetched into paletteCopy_ before ApplyColors searches it for the font and
  // background colours.
  SendPointer(TRM_PALETTE, 1, paletteCopy_.data());
  ApplyColors();
  ApplyFont();
  // Set only around a re-creation or a scroll-back change: the remembered pixel size and the
  // display cells are put back.
  if (sizing_) {
    SetHeight(rememberedHeight_);
    SetWidth(rememberedWidth_);
    SetDisplayRows(displayRows_);
    SetDisplayColumns(displayColumns_);
    sizing_ = false;
  }
  SetWantTabs(true);
  ClearAll();
}

win::LRESULT TApdCustomTerminal::WndProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  WindowCall call(windowDepth);
  switch (msg) {
    case win::WM_DESTROY:
      // The port stops posting PORT_OPENED and PORT_CLOSING to this handle; Recreate registers the
      // new one.
      if (comPort_ != nullptr) comPort_->DeregisterUserWindow(Handle());
      // A re-creation reopens the capture: the property keeps saying so.
      if (!recreating_) capture_ = cmOff;
      return 0;
    case win::WM_ERASEBKGND:
      return 0;  // the cells cover the client
    case PORT_OPENED:
      HandlePortOpened();
      return 0;
    case PORT_CLOSING:
      HandlePortClosing();
      return 0;
    case TRM_STATUS:
      // wParam packs the window row in its low byte and the column in the next byte; lParam holds
      // the buffer row in its low word and the column in its high word. For example, wParam 0x0C05
      // gives row 5, column 12.
      FireTerminalStatus(static_cast<std::uint8_t>(wParam & 0xFF),
                         static_cast<std::uint8_t>((wParam >> 8) & 0xFF),
                         static_cast<std::uint16_t>(lParam & 0xFFFF),
                         static_cast<std::uint16_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF));
      return 0;
    case TRM_ERROR:
      FireTerminalError(static_cast<std::uint16_t>(wParam & 0xFFFF));
      // lParam 0 marks a capture write error, after which the capture is no longer on, so the
      // property follows.
      if (lParam == 0) capture_ = cmOff;
      return 0;
    case TRM_CURSORREPORT:
      // Both halves are read as signed 16-bit values, so 0xFFFF arrives as -1.
      FireCursorPosReport(static_cast<std::int16_t>(wParam & 0xFFFF),
                          static_cast<std::int16_t>(lParam & 0xFFFF));
      return 0;
    case win::WM_SIZE: {
      const win::LRESULT r = TApdBaseWinControl::WndProc(msg, wParam, lParam);
      // Only a test for no row at all: the stored DisplayRows stays what was asked for, so that a
      // font change while loading sizes the window to that many rows of the new cell.
      const int cellHeight = static_cast<int>(Send(TRM_GETCELLSIZE, 0, 0) & 0xFF);
      if (cellHeight != 0 && ClientHeight() / cellHeight == 0) SetDisplayRows(1);
      return r;
    }
    default:
      return TApdBaseWinControl::WndProc(msg, wParam, lParam);
  }
}

void TApdCustomTerminal::SetBounds(int left, int top, int width, int height) {
  // A size written from outside applies only in the directions that IntegralSize leaves free (the
  // window sizes itself to whole cells otherwise); the window's own size changes always apply.
  if (windowDepth == 0 && !Loading()) {
    const bool heightFree = integralSize_ == isNone || integralSize_ == isWidth;
    const bool widthFree = integralSize_ == isNone || integralSize_ == isHeight;
    // A height equal to the current one is kept unless sizing_ is set; a direction that
    // IntegralSize locks always keeps its current size.
    if (!heightFree || (height == Height() && !sizing_)) height = Height();
    if (!widthFree || (width == Width() && !sizing_)) width = Width();
  }
  TApdBaseWinControl::SetBounds(left, top, width, height);
}

void TApdCustomTerminal::Recreate() {
  // Nothing to do before the first window exists: CreateParams reads the new values then.
  if (!HandleAllocated()) return;
  if (Loading()) {
    // The window made during loading takes the new style bits now.
    vcl::TCreateParams params;
    CreateParams(params);
    win::SetWindowLongPtr(Handle(), win::GWL_STYLE, static_cast<win::LONG_PTR>(params.Style));
    return;
  }
  // The terminal is stopped before the save and started again afterwards, so nothing is received
  // while the window is swapped.
  if (active_) StopTerminal(false);
  // The window hands back its state as a pointer; with wParam 1 the same pointer goes to the new
  // window, and then it is forgotten here.
  savedState_ = reinterpret_cast<void*>(Send(TRM_SAVESTATE, 0, 0));
  // recreating_ keeps WM_DESTROY from turning Capture off and keeps SetCapture from messaging the
  // window mid-swap; sizing_ makes CreateWnd restore the size.
  recreating_ = true;
  sizing_ = true;
  try {
    RecreateWnd();
  } catch (...) {
    recreating_ = false;
    throw;
  }
  recreating_ = false;
  if (savedState_ != nullptr) {
    SendPointer(TRM_SAVESTATE, 1, savedState_);
    savedState_ = nullptr;
  }
  {
    // The new window was made with the default grid and shrank to its page; the old size again.
    WindowCall call(windowDepth);
    SetBounds(Left(), Top(), rememberedWidth_, rememberedHeight_);
  }
  // The old handle was deregistered in WM_DESTROY; the port must learn the new one to keep posting
  // its open and close notices.
  if (comPort_ != nullptr) comPort_->RegisterUserWindow(Handle());
  if (active_) StartTerminal(false);
}

// ---- port --------------------------------------------------------------------------------------

void TApdCustomTerminal::SetComPort(TApdCustomComPort* value) {
  // Rebinding the same port does nothing, so the window is not registered twice.
  if (value == comPort_) return;
  if (comPort_ != nullptr && HandleAllocated()) comPort_->DeregisterUserWindow(Handle());
  comPort_ = value;
  if (value == nullptr) {
    // Unbinding detaches the window from any dispatcher; a nonzero result goes to CheckException.
    CheckException(this, static_cast<std::int32_t>(Send(TRM_DETACH, 0, 0)));
    return;
  }
  // Asks to be told when the port is destroyed, which Notification handles by unbinding.
  FreeNotification(value);
  value->RegisterUserWindow(Handle());
  const bool designing = (ComponentState() & vcl::csDesigning) != 0;
  // The port counts as open when it is open now or will open itself at run time (AutoOpen, not
  // designing, not loading).
  if (value->Open() || (value->AutoOpen && !designing && !Loading())) {
    // An active or pending terminal is restarted on the new port's dispatcher, raising on failure.
    if (active_ || activatePending_) {
      StopTerminal(false);
      StartChecked();
      activatePending_ = false;
    } else {
      StopTerminal(false);
      activatePending_ = true;
    }
  } else {
    CheckException(this, static_cast<std::int32_t>(Send(TRM_DETACH, 0, 0)));
  }
}

void TApdCustomTerminal::SetActive(bool value) {
  // A repeat of the current value does nothing unless a start is pending, so SetActive(true)
  // retries a pending start.
  if (value == active_ && !activatePending_) return;
  // In the designer only the flag is stored; nothing is attached.
  if (ComponentState() & vcl::csDesigning) {
    active_ = value;
    return;
  }
  if (comPort_ != nullptr) {
    if (!value) {
      StopTerminal(false);
      active_ = false;
      // A deactivation is not undone by the port's next opening.
      activatePending_ = false;
    } else if (StartTerminal(false) == 0) {
      activatePending_ = false;
      active_ = true;
    } else {
      // A failed start stays pending and the port is asked to open on load; HandlePortOpened
      // retries it.
      activatePending_ = true;
      comPort_->RequestOpenOnLoad();
    }
    return;
  }
  // Without a port, activating reports ecPortNotAssigned through CheckException, while
  // deactivating just clears both flags.
  if (value)
    CheckException(this, ecPortNotAssigned);
  else
    active_ = activatePending_ = false;
}

std::int32_t TApdCustomTerminal::StartTerminal(bool raise) {
  // The result starts as ecPortNotAssigned and becomes ecBadHandle once a port is found, so each
  // missing piece gives its own code.
  std::int32_t rc = ecPortNotAssigned;
  if (comPort_ != nullptr) {
    TApdBaseDispatcher* d = comPort_->GetDispatcher();
    rc = ecBadHandle;
    if (d != nullptr) {
      rc = static_cast<std::int32_t>(Send(TRM_ATTACH, static_cast<win::WPARAM>(d->Handle()), 0));
      // TRM_START is sent only after TRM_ATTACH returned 0; whichever of the two ran last gives
      // the result.
      if (rc == 0) rc = static_cast<std::int32_t>(Send(TRM_START, 1, 0));
    }
  }
  // With raise, the code goes through CheckException and its return value is passed back.
  return raise ? CheckException(this, rc) : rc;
}

std::int32_t TApdCustomTerminal::StopTerminal(bool raise) {
  std::int32_t rc = ecPortNotAssigned;
  // TRM_STOP is sent only when the port has a dispatcher; without one the result is ecBadHandle
  // and nothing is sent.
  if (comPort_ != nullptr)
    rc = comPort_->GetDispatcher() != nullptr ? static_cast<std::int32_t>(Send(TRM_STOP, 0, 0)) : ecBadHandle;
  return raise ? CheckException(this, rc) : rc;
}

void TApdCustomTerminal::StartChecked() { StartTerminal(true); }

void TApdCustomTerminal::HandlePortOpened() {
  TApdBaseDispatcher* d = comPort_ != nullptr ? comPort_->GetDispatcher() : nullptr;
  // With no dispatcher the window gets 0xFFFFFFFF as the handle; its answer goes to
  // CheckException.
  CheckException(
      this, static_cast<std::int32_t>(
                Send(TRM_ATTACH, d != nullptr ? static_cast<win::WPARAM>(d->Handle()) : 0xFFFFFFFFu, 0)));
  // A start that waited for the port to open goes ahead now.
  if (activatePending_) SetActive(true);
}

void TApdCustomTerminal::HandlePortClosing() {
  CheckException(this, static_cast<std::int32_t>(Send(TRM_DETACH, 0, 0)));
  // Remembered after the deactivation, which forgets a pending start: the terminal starts again
  // at the next opening when it was active now.
  const bool wasActive = active_;
  SetActive(false);
  activatePending_ = wasActive;
}

void TApdCustomTerminal::Loaded() {
  TApdBaseWinControl::Loaded();
  // active_ defaults to true, so a terminal loaded active becomes pending and SetActive below
  // tries to start it; a closed port leaves it pending for PORT_OPENED.
  if (active_) activatePending_ = true;
  if (activatePending_) SetActive(true);
  ClearAll();
}

void TApdCustomTerminal::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TApdBaseWinControl::Notification(component, operation);
  if (operation == vcl::opRemove && component == comPort_ && comPort_ != nullptr) {
    // The port is in its last destructor: it closed and told its users already; it is not called.
    comPort_ = nullptr;
    active_ = activatePending_ = false;
    if (HandleAllocated()) Send(TRM_DETACH, 0, 0);
  } else if (operation == vcl::opInsert && comPort_ == nullptr) {
    if (auto* port = dynamic_cast<TApdCustomComPort*>(component)) SetComPort(port);
  }
}

// ---- events ------------------------------------------------------------------------------------

void TApdCustomTerminal::FireTerminalStatus(std::uint8_t row, std::uint8_t col, std::uint16_t bufRow,
                                            std::uint16_t bufCol) {
  if (OnTerminalStatus) OnTerminalStatus(this, row, col, bufRow, bufCol);
}

void TApdCustomTerminal::FireTerminalError(std::uint16_t errorCode) {
  if (OnTerminalError) OnTerminalError(this, errorCode);
}

void TApdCustomTerminal::FireCursorPosReport(int x, int y) {
  if (OnCursorPosReport) OnCursorPosReport(this, x, y);
}

// ---- colours and font --------------------------------------------------------------------------

void TApdCustomTerminal::ApplyColors() {
  // Gives the index of an exact RGB match in paletteCopy_, or -1.
  auto find = [&](std::uint32_t rgb) {
    const auto it = std::find(paletteCopy_.begin(), paletteCopy_.end(), rgb);
    return it == paletteCopy_.end() ? -1 : static_cast<int>(it - paletteCopy_.begin());
  };
  const auto bgRgb = static_cast<std::uint32_t>(vcl::ColorToRGB(Color()));
  int bg = find(bgRgb);
  if (bg < 0) {
    // A background colour missing from the palette is written into the entry named by bits 16 to
    // 19 of the window's TRM_PALETTE 2 answer, and the changed palette is sent back.
    bg = static_cast<int>((Send(TRM_PALETTE, 2, 0) >> 16) & 0x0F);
    paletteCopy_[static_cast<std::size_t>(bg)] = bgRgb;
    SendPointer(TRM_PALETTE, 0, paletteCopy_.data());
  }
  const auto fgRgb = static_cast<std::uint32_t>(vcl::ColorToRGB(Font().Color()));
  int fg = find(fgRgb);
  if (fg < 0) {
    // The text colour's entry comes from bits 0 to 3 of the same answer; a clash with the
    // background moves it, so 15 becomes 14 and any other index becomes 15.
    fg = static_cast<int>(Send(TRM_PALETTE, 2, 0) & 0x0F);
    // Never the background's entry: the text would vanish.
    if (fg == bg) fg = bg == 15 ? 14 : 15;
    paletteCopy_[static_cast<std::size_t>(fg)] = fgRgb;
    SendPointer(TRM_PALETTE, 0, paletteCopy_.data());
  }
  // SetColors goes after any palette change, so the indices it sends name entries that already
  // hold the wanted colours.
  SetColors(static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg));
  FetchPlanes();
}

void TApdCustomTerminal::ApplyFont() {
  // A nonzero answer to WM_SETFONT (redraw 1) means the window took the font.
  if (Send(win::WM_SETFONT, Font().Handle(), 1) != 0) return;
  // A variable-pitch font is refused: the terminal's own font instead, applied by the font change.
  applyingFont_ = true;
  vcl::TFont& f = Font();
  f.SetName("Terminal");
  f.SetPitch(vcl::fpFixed);
  f.SetStyle(0);
  f.SetSize(9);
  applyingFont_ = false;
  // This re-enters ApplyFont with the fixed-pitch font.
  FontChanged();
}

void TApdCustomTerminal::FontChanged() {
  TApdBaseWinControl::FontChanged();
  // Before the first window exists, or while ApplyFont is setting the font, only the base class
  // reacts.
  if (!windowReady_ || applyingFont_) return;
  ApplyFont();
  // While loading, the stored cell counts are reapplied, so the window keeps that many rows and
  // columns at the new cell size.
  if (Loading()) {
    SetDisplayRows(displayRows_);
    SetDisplayColumns(displayColumns_);
  }
  // The colours follow too, since the font's colour is the text colour.
  ApplyColors();
}

void TApdCustomTerminal::ColorChanged() {
  // ApplyColors runs before the base class handles the change.
  if (windowReady_) ApplyColors();
  TApdBaseWinControl::ColorChanged();
}

// ---- grid and display --------------------------------------------------------------------------

void TApdCustomTerminal::SetRows(std::uint16_t value) {
  if (value == rows_) return;
  // Rows never drop below the page height, and the columns shrink when the grid would exceed 65535
  // cells. With 80 columns, setting 1000 rows gives 80000 cells, so the columns become 65535 /
  // 1000 = 65.
  rows_ = std::max(value, pageHeight_);
  if (static_cast<std::uint32_t>(rows_) * columns_ > 65535)
    columns_ = static_cast<std::uint16_t>(65535 / rows_);
  ApplyBufferSize();
}

void TApdCustomTerminal::SetColumns(std::uint16_t value) {
  if (value == columns_) return;
  // Columns never drop below the stored display columns, and the rows shrink to fit 65535 cells:
  // 200 rows with 400 columns leave 65535 / 400 = 163 rows.
  columns_ = std::max(value, displayColumns_);
  if (static_cast<std::uint32_t>(rows_) * columns_ > 65535)
    rows_ = static_cast<std::uint16_t>(65535 / columns_);
  ApplyBufferSize();
}

void TApdCustomTerminal::SetPageHeight(std::uint16_t value) {
  if (value == pageHeight_) return;
  // The page never exceeds the grid's rows.
  pageHeight_ = std::min(value, rows_);
  ApplyBufferSize();
}

void TApdCustomTerminal::ApplyBufferSize() {
  // An oversize grid is reported as ecBufferTooBig without messaging the window.
  if (static_cast<std::uint32_t>(rows_) * columns_ > 65535) {
    CheckException(this, ecBufferTooBig);
    return;
  }
  // The page height goes in wParam, the rows in the low word of lParam and the columns in its high
  // word: 200 rows and 80 columns give 0x005000C8.
  CheckException(this, static_cast<std::int32_t>(Send(TRM_SETBUFFER, pageHeight_,
                                                      static_cast<win::LPARAM>(rows_ | (columns_ << 16)))));
  FetchPlanes();
}

std::uint16_t TApdCustomTerminal::DisplayRows() {
  // The low byte of the TRM_GETCELLSIZE answer is the cell height: a 16-pixel cell in a 300-pixel
  // client stores 18. A zero height returns the stored value unchanged.
  const int cellHeight = static_cast<int>(Send(TRM_GETCELLSIZE, 0, 0) & 0xFF);
  if (cellHeight != 0) displayRows_ = static_cast<std::uint16_t>(ClientHeight() / cellHeight);
  return displayRows_;
}

std::uint16_t TApdCustomTerminal::DisplayColumns() {
  // The cell width is the answer's second byte.
  const int cellWidth = static_cast<int>((Send(TRM_GETCELLSIZE, 0, 0) >> 8) & 0xFF);
  if (cellWidth != 0) displayColumns_ = static_cast<std::uint16_t>(ClientWidth() / cellWidth);
  return displayColumns_;
}

void TApdCustomTerminal::SetDisplayRows(std::uint16_t value) {
  // Ignored unless IntegralSize fixes the height in whole cells; the count is capped at the page
  // height, and both counts go out, columns in wParam and rows in lParam.
  if (integralSize_ != isBoth && integralSize_ != isHeight) return;
  displayRows_ = std::min(value, pageHeight_);
  Send(TRM_SETDISPLAY, displayColumns_, displayRows_);
  FetchPlanes();
}

void TApdCustomTerminal::SetDisplayColumns(std::uint16_t value) {
  // Ignored unless IntegralSize fixes the width; the count is capped at the grid's columns.
  if (integralSize_ != isBoth && integralSize_ != isWidth) return;
  displayColumns_ = std::min(value, columns_);
  Send(TRM_SETDISPLAY, displayColumns_, displayRows_);
  FetchPlanes();
}

// ---- shape -------------------------------------------------------------------------------------

void TApdCustomTerminal::SetScrollBars(TScrollStyle value) {
  scrollBars_ = value;
  // A visible scroll bar turns off auto-scrolling in its own direction: ssHorizontal turns asBoth
  // into asVertical, and ssBoth with asBoth ends at asNone.
  if (value == ssHorizontal || value == ssBoth)
    autoScroll_ = autoScroll_ == asHorizontal ? asNone : autoScroll_ == asBoth ? asVertical : autoScroll_;
  if (value == ssVertical || value == ssBoth)
    autoScroll_ = autoScroll_ == asVertical ? asNone : autoScroll_ == asBoth ? asHorizontal : autoScroll_;
  // Style bits need a new window, or new bits on the window made while loading.
  Recreate();
}

void TApdCustomTerminal::SetAutoScroll(TAutoScroll value) {
  autoScroll_ = value;
  Recreate();
}

void TApdCustomTerminal::SetIntegralSize(TIntegralSize value) {
  integralSize_ = value;
  Recreate();
}

void TApdCustomTerminal::SetScrollback(bool value) {
  if (value == scrollback_) return;
  scrollback_ = value;
  if (value) {
    // Entering scroll-back records whether the window showed every grid column, and its pixel
    // width.
    scrollbackWidthMatched_ = DisplayColumns() == columns_;
    scrollbackWidth_ = Width();
  } else if (scrollbackWidthMatched_) {
    // Leaving puts that width back, in pixels when the width is free and otherwise as a column
    // count; sizing_ lets SetBounds apply it.
    sizing_ = true;
    if (integralSize_ == isNone || integralSize_ == isHeight)
      SetWidth(scrollbackWidth_);
    else
      SetDisplayColumns(columns_);
    sizing_ = false;
  }
  // The message carries no value; it is sent only when the property changed.
  Send(TRM_SCROLLBACK, 0, 0);
}

// ---- capture and behaviour ---------------------------------------------------------------------

void TApdCustomTerminal::SetCapture(TCaptureMode value) {
  if (value == capture_) return;
  capture_ = value;
  // In the designer or during a re-creation only the property changes; a re-creation reopens the
  // capture from the restored state.
  if ((ComponentState() & vcl::csDesigning) || recreating_) return;
  // Bit 0 turns capture on and bit 8 selects append: cmAppend sends 0x101, cmOn 1 and cmOff 0.
  const win::WPARAM w = (value == cmAppend ? 0x100u : 0u) | (value != cmOff ? 1u : 0u);
  const auto rc = static_cast<std::int32_t>(SendPointer(TRM_CAPTURE, w, captureFile_.c_str()));
  // A capture that did not open is not on.
  if (rc < 0 && value != cmOff) capture_ = cmOff;
  CheckException(this, rc);
}

void TApdCustomTerminal::SetCaptureFile(const std::string& name) {
  // Names compare exactly: on this system "apd.cap" and "APD.CAP" are two files.
  if (name == captureFile_) return;
  const TCaptureMode mode = capture_;
  // An open capture is closed under the old name and reopened under the new one in the same mode;
  // a failed reopen leaves Capture at cmOff.
  if (mode != cmOff) {
    SetCapture(cmOff);
    captureFile_ = name;
    SetCapture(mode);
  } else {
    captureFile_ = name;
  }
}

bool TApdCustomTerminal::WantTabs() {
  // While a window exists its style bit decides; otherwise the last stored value is returned.
  if (HandleAllocated()) wantTabs_ = (win::GetWindowLongPtr(Handle(), win::GWL_STYLE) & tws_WantTab) != 0;
  return wantTabs_;
}

void TApdCustomTerminal::SetWantTabs(bool value) {
  wantTabs_ = value;
  if (!HandleAllocated()) return;
  // Only the tws_WantTab bit changes; the other style bits stay.
  const win::LONG_PTR style = win::GetWindowLongPtr(Handle(), win::GWL_STYLE);
  win::SetWindowLongPtr(Handle(), win::GWL_STYLE,
                        value ? (style | tws_WantTab) : (style & ~win::LONG_PTR{tws_WantTab}));
}

void TApdCustomTerminal::SetBlinkTime(std::uint16_t value) {
  if (value == blinkTime_) return;
  blinkTime_ = value;
  Send(TRM_SETBLINK, value, 0);
}

void TApdCustomTerminal::SetPersistentMark(bool value) {
  if (value == persistentMark_) return;
  persistentMark_ = value;
  Send(TRM_SETPERSISTENT, value ? 1 : 0, 0);
}

void TApdCustomTerminal::SetHalfDuplex(bool value) {
  if (value == halfDuplex_) return;
  halfDuplex_ = value;
  Send(TRM_SETHALFDUPLEX, value ? 1 : 0, 0);
}

void TApdCustomTerminal::SetEmulator(vcl::TComponent*) {
  // Whatever is passed, the window's emulator procedure and its data are both cleared.
  SendPointer(TRM_SETEMUPROC, 0, nullptr);
  SendPointer(TRM_SETEMUDATA, 0, nullptr);
}

void TApdCustomTerminal::SetKeyBoardEmu(vcl::TComponent*) {
  SendPointer(TRM_SETKBDPROC, 0, nullptr);
  SendPointer(TRM_SETKBDDATA, 0, nullptr);
}

// ---- operations --------------------------------------------------------------------------------

void TApdCustomTerminal::ClearAll() {
  CheckException(this, static_cast<std::int32_t>(Send(TRM_CLEAR, 1, 0)));
}

void TApdCustomTerminal::WriteString(const std::string& text) {
  // The text goes out in pieces of at most 65535 bytes, each its own TRM_WRITE: 70000 bytes go as
  // 65535 and then 4465.
  for (std::size_t at = 0; at < text.size(); at += 0xFFFF) {
    const std::size_t n = std::min<std::size_t>(0xFFFF, text.size() - at);
    CheckException(this, static_cast<std::int32_t>(
                             SendPointer(TRM_WRITE, static_cast<win::WPARAM>(n), text.data() + at)));
  }
}

void TApdCustomTerminal::SetColors(std::uint8_t fg, std::uint8_t bg) {
  CheckException(this, static_cast<std::int32_t>(Send(TRM_SETCOLORS, fg, bg)));
}
