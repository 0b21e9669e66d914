// The "awTerminal" window: its class and procedure, the TTerminal object's life, the table of the
// window's own messages, attaching to a dispatcher, draining received bytes and sending typed ones.
#include "classicterm/terminal_window.h"

#include <algorithm>
#include <cstring>

#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/dispatcher_list.h"
#include "engine/dispatcher/triggers.h"
#include "platform/vcl/gui/window_api.h"

namespace {

// Offsets into the window's extra bytes: slot 0 holds the TTerminal object, and slot 4 holds the
// pointer argument that SendTerminalPointer parks there for the message it sends.
constexpr int kObjectSlot = 0;
constexpr int kArgSlot = 4;
// The WM_TIMER case tells the two timers apart by these ids. kPublishTimer shows the gathered
// painting; any other id runs both the blink tick and the mark tick.
constexpr win::UINT_PTR kBlinkTimer = 2;
constexpr win::UINT_PTR kPublishTimer = 3;
// A display frame (about 30 a second): a line or a flood appears within it, and one repaint covers
// all it brought.
constexpr auto kPublishPeriod = std::chrono::milliseconds(30);

// Yields null before WM_CREATE stores the object and after WM_NCDESTROY clears the slot.
// TerminalWndProc then hands the message to DefWindowProc.
TTerminal* TerminalOf(win::HWND window) {
  return reinterpret_cast<TTerminal*>(win::GetWindowLongPtr(window, kObjectSlot));
}

}  // namespace

// Each of the two classes (plain and design) is registered once per process, tracked by its own
// flag. The flag is set after RegisterClass is called, whatever that call returns.
void RegisterTerminalClass(bool designing) {
  static bool registered[2] = {false, false};
  bool& done = registered[designing ? 1 : 0];
  if (done) return;
  win::WNDCLASS wc;
  wc.lpszClassName = designing ? kTerminalDesignClassName : kTerminalClassName;
  wc.lpfnWndProc = &TerminalWndProc;
  wc.cbWndExtra = 8;  // the object, and the pointer argument of the message being sent
  win::RegisterClass(wc);
  done = true;
}

// Passes a pointer that the message itself does not carry (its lParam is 0). The pointer sits in
// slot 4 only for the length of the synchronous send. The earlier value is put back afterwards, so
// a nested send made from inside the handler leaves the outer call's argument intact.
win::LRESULT SendTerminalPointer(win::HWND window, win::UINT msg, win::WPARAM wParam, const void* pointer) {
  const win::LONG_PTR previous =
      win::SetWindowLongPtr(window, kArgSlot, reinterpret_cast<win::LONG_PTR>(const_cast<void*>(pointer)));
  const win::LRESULT result = win::SendMessage(window, msg, wParam, 0);
  win::SetWindowLongPtr(window, kArgSlot, previous);
  return result;
}

// Meaningful only inside a message sent by SendTerminalPointer. Elsewhere it returns whatever
// value the slot holds at that moment.
void* TerminalPointerArg(win::HWND window) {
  return reinterpret_cast<void*>(win::GetWindowLongPtr(window, kArgSlot));
}

win::LRESULT TerminalWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (msg == win::WM_CREATE) {
    // The slot is cleared before the object is built, so any message arriving before the pointer
    // is stored goes to DefWindowProc instead.
    win::SetWindowLongPtr(window, kObjectSlot, 0);
    auto* term = new TTerminal(window);
    win::SetWindowLongPtr(window, kObjectSlot, reinterpret_cast<win::LONG_PTR>(term));
    term->TakeClientSize();
    return 0;
  }
  TTerminal* term = TerminalOf(window);
  if (term == nullptr) return win::DefWindowProc(window, msg, wParam, lParam);
  switch (msg) {
    // Input is stopped while the dispatcher pointer is still valid. Both pointers are then
    // dropped, so later messages cannot reach the dispatcher. The object itself lives until
    // WM_NCDESTROY.
    case win::WM_DESTROY:
      term->Buffer.SetCaptureState(false, false, "");
      term->StopInput();
      term->Dispatcher = nullptr;
      term->Buffer.Dispatcher = nullptr;
      return 0;
    case win::WM_NCDESTROY:
      // The slot is cleared before the delete, so no message that arrives during destruction
      // reaches the freed object.
      win::SetWindowLongPtr(window, kObjectSlot, 0);
      delete term;
      return 0;
    default:
      return term->Handle(msg, wParam, lParam);
  }
}

TTerminal::TTerminal(win::HWND window)
    : Window(window), Buffer(this, 200, 80), DefaultProc(&win::DefWindowProc) {
  // The blink timer runs from construction; TRM_SETBLINK replaces its period.
  win::SetTimer(Window, kBlinkTimer, 550);
}

TTerminal::~TTerminal() {
  // WM_DESTROY normally deregisters already, and Registered prevents a second deregistration.
  // Clearing Buffer.Screen stops the buffer from calling back into this object.
  win::KillTimer(Window, kBlinkTimer);
  win::KillTimer(Window, kPublishTimer);
  if (Dispatcher != nullptr && Registered) Dispatcher->DeregisterWndHandler(Window);
  Buffer.Screen = nullptr;
}

void TTerminal::Attach(std::int32_t handle) {
  // The table is read on the main thread, where dispatchers are made and freed.
  Dispatcher = handle >= 0 && handle < MaxDispatchers ? DispatcherAt(handle) : nullptr;
  Buffer.Dispatcher = Dispatcher;
}

void TTerminal::StartInput() {
  // Registered keeps the window from being added to the dispatcher's handler list twice.
  if (Dispatcher == nullptr || Registered) return;
  Dispatcher->RegisterWndHandler(Window);
  Registered = true;
  Dispatcher->SetAvailLength(1);
}

void TTerminal::StopInput() {
  // Keeps Registered in step with the dispatcher's list; this is a no-op when nothing is
  // registered.
  if (Dispatcher == nullptr || !Registered) return;
  Dispatcher->DeregisterWndHandler(Window);
  Registered = false;
}

void TTerminal::DrainInput(std::uint32_t count) {
  // In scrollback mode the bytes stay in the dispatcher's ring, and InputPending remembers that
  // they are waiting.
  if (ScrollbackMode) {
    InputPending = true;
    return;
  }
  // A notice can still arrive after the port closed (the dispatcher thread's send waited while the
  // close pumped messages): without a dispatcher there is nothing to read.
  if (Dispatcher != nullptr) {
    // One block read for the batch: the same bytes as byte by byte, without a lock round per byte.
    std::uint8_t block[8192];
    // Worked example: count 10000 with 9000 bytes waiting. Round one reads 8192, leaving 1808.
    // Round two asks for 1808 but only 808 are waiting, so GetBlock fails and the GetChar loop
    // takes the 808, leaving 1000. Round three finds no byte ready and stops.
    std::uint32_t left = count;
    while (left > 0 && Dispatcher->CharReady()) {
      const std::int32_t want = static_cast<std::int32_t>(std::min<std::uint32_t>(left, sizeof block));
      std::int32_t got = Dispatcher->GetBlock(block, want);
      // GetBlock is all or nothing and returns a negative value when fewer than `want` bytes are
      // waiting.
      if (got < 0) {
        // Fewer waiting than asked: take them one at a time.
        std::uint8_t c;
        got = 0;
        while (got < want && Dispatcher->CharReady() && Dispatcher->GetChar(c) == 0) block[got++] = c;
        // If no byte could be read, the loop stops instead of spinning.
        if (got == 0) break;
      }
      for (std::int32_t i = 0; i < got; ++i) Buffer.ProcessChar(block[i]);
      left -= static_cast<std::uint32_t>(got);
    }
  }
  // This runs even without a dispatcher, so the status notice is still posted.
  PublishBatch();
}

void TTerminal::PublishBatch() {
  // Example: the last publish was 10 ms ago, so a 20 ms timer is set and publishDue_ becomes true.
  // Batches arriving meanwhile only post status until WM_TIMER calls PublishNow. A batch coming 30
  // ms or more after the last publish is shown at once.
  if (!publishDue_) {  // else gathered: the timer shows it
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - lastPublish_;
    if (since >= kPublishPeriod) {
      lastPublish_ = now;
      Buffer.ShowPending();
    } else {
      // Rounding up keeps the timer from firing before the period ends. For example, 12.4 ms
      // elapsed leaves 17.6 ms, which becomes 18.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kPublishPeriod - since);
      publishDue_ = win::SetTimer(Window, kPublishTimer, static_cast<win::UINT>(wait.count())) != 0;
      if (!publishDue_) Buffer.ShowPending();  // no timer: shown at once, as without gathering
    }
  }
  // Only the painting is gathered: every notice tells where it left the cursor.
  Buffer.PostStatus();
}

void TTerminal::PublishNow() {
  // Does nothing unless a timer is pending. Resetting lastPublish_ means the next batch within a
  // period is gathered again.
  if (!publishDue_) return;
  win::KillTimer(Window, kPublishTimer);
  publishDue_ = false;
  lastPublish_ = std::chrono::steady_clock::now();
  Buffer.ShowPending();
}

void TTerminal::CharTyped(std::uint8_t ch) {
  // With no dispatcher, a typed byte is dropped and not echoed either. PutBlock's result is not
  // checked.
  if (Dispatcher == nullptr) return;
  Dispatcher->PutBlock(&ch, 1);
  if (HalfDuplex) {
    // In half duplex the byte is also fed to the local screen and drawn at once.
    Buffer.ProcessChar(ch);
    Buffer.UpdateScreen();
  }
}

win::LRESULT TTerminal::SaveRestore(win::WPARAM wParam) {
  // wParam 0 saves: the returned LRESULT is a new TSavedState. It stays with the caller until it
  // is passed back, through SendTerminalPointer with a non-zero wParam, to the restore path below,
  // which frees it.
  if (wParam == 0) {
    PublishNow();  // the saved grid has no scroll owed to this window's image
    auto* saved = new TSavedState;
    Buffer.SuspendCapture();
    saved->buffer = Buffer;
    // The copy keeps CaptureWasOpen, while this window's buffer loses it. Only the restored buffer
    // reopens the capture.
    Buffer.CaptureWasOpen = false;
    saved->fontHandle = FontHandle;
    saved->dispatcher = Dispatcher;
    saved->fontCellHeight = FontCellHeight;
    saved->fontCellWidth = FontCellWidth;
    saved->scrollbackMode = ScrollbackMode;
    saved->inputPending = InputPending;
    saved->vBarActive = VBarActive;
    saved->hBarActive = HBarActive;
    saved->focused = Focused;
    saved->wasMinimized = WasMinimized;
    saved->persistentMark = PersistentMark;
    saved->halfDuplex = HalfDuplex;
    saved->defaultProc = DefaultProc;
    return reinterpret_cast<win::LRESULT>(saved);
  }
  // If no pointer was passed, 0 is returned and nothing changes.
  std::unique_ptr<TSavedState> saved(static_cast<TSavedState*>(TerminalPointerArg(Window)));
  if (!saved) return 0;
  // This window's own capture is closed before its buffer is overwritten.
  Buffer.SetCaptureState(false, false, "");
  const std::uint16_t clientWidth = Buffer.ClientWidth, clientHeight = Buffer.ClientHeight;
  Buffer = saved->buffer;
  // The copied buffer still names the window it was saved from, so it is pointed back at this one.
  Buffer.Screen = this;
  // The new window's size stands; the grid, view and colours come back.
  Buffer.SetClientSize(clientWidth, clientHeight);
  Buffer.SetCellSize(saved->fontCellHeight, saved->fontCellWidth);
  FontHandle = saved->fontHandle;
  Dispatcher = saved->dispatcher;
  Buffer.Dispatcher = Dispatcher;
  FontCellHeight = saved->fontCellHeight;
  FontCellWidth = saved->fontCellWidth;
  ScrollbackMode = saved->scrollbackMode;
  InputPending = saved->inputPending;
  VBarActive = saved->vBarActive;
  HBarActive = saved->hBarActive;
  Focused = saved->focused;
  WasMinimized = saved->wasMinimized;
  PersistentMark = saved->persistentMark;
  HalfDuplex = saved->halfDuplex;
  DefaultProc = saved->defaultProc;
  // The flag is cleared before reopening the capture under the saved name.
  if (Buffer.CaptureWasOpen) {
    Buffer.CaptureWasOpen = false;
    Buffer.SetCaptureState(true, true, Buffer.CaptureName);
  }
  // The restored font is applied to this window, and the whole client area is repainted with
  // erase.
  SetFont(FontHandle);
  Invalidate(nullptr, true);
  return 0;
}

win::LRESULT TTerminal::Handle(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  switch (msg) {
    case TRG_AVAIL:
      // The byte count travels in the low 16 bits of wParam.
      DrainInput(wParam & 0xFFFF);
      return 0;
    case TRM_START:
      StartInput();
      return 0;
    case TRM_STOP:
      StopInput();
      return 0;
    case TRM_ATTACH:
      Attach(static_cast<std::int32_t>(wParam));
      return 0;
    case TRM_DETACH:
      StopInput();
      Dispatcher = nullptr;
      Buffer.Dispatcher = nullptr;
      return 0;
    case TRM_SETEMUDATA:
      // This case and the other pointer-argument cases below expect the message to come through
      // SendTerminalPointer; otherwise they store whatever slot 4 holds.
      EmulatorData = TerminalPointerArg(Window);
      return 0;
    case TRM_SETEMUPROC:
      EmulatorProc = TerminalPointerArg(Window);
      return 0;
    case TRM_CLEAR:
      // wParam 0 clears the page and 1 clears everything; any other value does nothing.
      if (wParam == 0) Buffer.ClearPage();
      if (wParam == 1) Buffer.ClearAll();
      return 0;
    case TRM_SETBUFFER: {
      // lParam packs rows in its low word and columns in its high word. For example, 0x00500019
      // gives 25 rows and 80 columns.
      const auto rows = static_cast<std::uint16_t>(lParam & 0xFFFF);
      const auto cols = static_cast<std::uint16_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
      const std::int32_t rc = Buffer.SetSize(rows, cols, static_cast<std::uint16_t>(wParam));
      // Scroll bars and the repaint follow only when SetSize returns 0; its code is returned
      // either way.
      if (rc == 0) {
        SetupAutoBars();
        Invalidate(nullptr, true);
      }
      return rc;
    }
    case TRM_SETCOLORS:
      Buffer.SetColors(static_cast<std::uint8_t>(wParam), static_cast<std::uint8_t>(lParam));
      return 0;
    case TRM_SCROLLBACK:
      ToggleScrollback();
      return 0;
    case TRM_CAPTURE: {
      const auto* name = static_cast<const char*>(TerminalPointerArg(Window));
      // The low byte of wParam sets the first flag and the next byte the second; 0x0101 sets both.
      // A null name becomes an empty string.
      return Buffer.SetCaptureState((wParam & 0xFF) != 0, (wParam & 0xFF00) != 0,
                                    name != nullptr ? name : "");
    }
    case TRM_WRITE: {
      const auto* bytes = static_cast<const std::uint8_t*>(TerminalPointerArg(Window));
      if (bytes != nullptr)
        for (std::uint32_t i = 0; i < (wParam & 0xFFFF); ++i) Buffer.ProcessChar(bytes[i]);
      // The screen waits for the next update; the caret goes to the cursor now.
      Buffer.MoveCaretIfDue();
      return 0;
    }
    case TRM_REFRESH:
      // Gathered scrolls are shown first, so that UpdateScreen draws onto the image after it has
      // moved.
      PublishNow();
      Buffer.UpdateScreen();
      return 0;
    case TRM_SETDEFPROC: {
      auto* proc = reinterpret_cast<win::WNDPROC>(TerminalPointerArg(Window));
      // No MDI frames here: the MDI-child default is the plain one.
      DefaultProc = proc != nullptr ? proc : &win::DefWindowProc;
      return 0;
    }
    case TRM_SETMARKCOLORS:
      Buffer.SetMarkColors(static_cast<std::uint8_t>(wParam), static_cast<std::uint8_t>(lParam));
      return 0;
    case TRM_SAVESTATE:
      return SaveRestore(wParam);
    case TRM_PALETTE: {
      auto* rgb = static_cast<std::uint32_t*>(TerminalPointerArg(Window));
      // wParam 2 returns the background in the high bits plus the foreground. For example,
      // background 1 and foreground 7 give 0x10007.
      if (wParam == 2) return (static_cast<win::LRESULT>(Buffer.BgColor) << 16) + Buffer.FgColor;
      if (rgb == nullptr) return 0;
      // The whole palette is copied in (0) or out (1), so the caller's array must be at least that
      // size. Copying in repaints without erase.
      if (wParam == 0) std::memcpy(Buffer.Palette.data(), rgb, sizeof Buffer.Palette);
      if (wParam == 1) std::memcpy(rgb, Buffer.Palette.data(), sizeof Buffer.Palette);
      if (wParam == 0) Invalidate(nullptr, false);
      return 0;
    }
    case TRM_SETDISPLAY:
      SetDisplaySize(static_cast<int>(wParam), lParam);
      return 0;
    case TRM_GETCELLSIZE:
      // Height goes in the low byte and width in the next. For example, 16 high and 8 wide give
      // 0x0810. Values above 255 lose their high bits.
      return (Buffer.CellHeight & 0xFF) | ((Buffer.CellWidth & 0xFF) << 8);
    case TRM_SETBLINK:
      // The timer is killed and set again with wParam as its new period in milliseconds.
      win::KillTimer(Window, kBlinkTimer);
      win::SetTimer(Window, kBlinkTimer, static_cast<win::UINT>(wParam));
      return 0;
    case TRM_SETPERSISTENT:
      PersistentMark = (wParam & 0xFF) != 0;
      return 0;
    case TRM_SETKBDDATA:
      KbdEmuData = TerminalPointerArg(Window);
      return 0;
    case TRM_SETKBDPROC:
      KbdEmuProc = TerminalPointerArg(Window);
      return 0;
    case TRM_SETHALFDUPLEX:
      HalfDuplex = (wParam & 0xFF) != 0;
      return 0;
    case TRM_GETPLANES: {
      auto** out = static_cast<std::uint8_t**>(TerminalPointerArg(Window));
      if (out != nullptr) {
        out[0] = Buffer.Chars.data();
        out[1] = Buffer.Colors.data();
        out[2] = Buffer.Attrs.data();
      }
      return 0;
    }
    case TRM_GETVIEWTOP:
      return Buffer.ViewTop;
    case win::WM_CHAR:
      // Only the low byte of the character is sent.
      CharTyped(static_cast<std::uint8_t>(wParam & 0xFF));
      return 0;
    case win::WM_KEYDOWN:
      if (ScrollbackMode) KeyDownInScrollback(static_cast<win::WORD>(wParam));
      // No keyboard emulator exists: nothing is sent on a key-down.
      return win::DefWindowProc(Window, msg, wParam, lParam);
    case win::WM_GETDLGCODE:
      return (Style() & tws_WantTab) ? 0x87 : 0x85;
    case win::WM_SETFONT:
      return SetFont(static_cast<vcl::HFONT>(wParam));
    case win::WM_GETFONT:
      return FontHandle;
    case win::WM_SIZE:
      Resized(wParam, win::LOWORD(static_cast<win::DWORD>(lParam)),
              win::HIWORD(static_cast<win::DWORD>(lParam)));
      return 0;
    case win::WM_SETFOCUS:
      Focused = true;
      Buffer.CaretOn = true;
      MakeCaret();
      Buffer.PostStatus();
      // Focus, caret and status are updated before DefaultProc sees the message.
      return win::CallWindowProc(DefaultProc, Window, msg, wParam, lParam);
    case win::WM_KILLFOCUS:
      Focused = false;
      Buffer.CaretOn = false;
      // Unlike WM_SETFOCUS, this message is not passed on to DefaultProc.
      vcl::HideCaret(Window);
      vcl::DestroyCaret();
      return 0;
    case win::WM_ENABLE:
      Invalidate(nullptr, false);
      return win::CallWindowProc(DefaultProc, Window, msg, wParam, lParam);
    case win::WM_MOUSEACTIVATE: {
      const win::LRESULT r = win::CallWindowProc(DefaultProc, Window, msg, wParam, lParam);
      // A click gives this window the keyboard focus if it lacks it.
      if (vcl::GetFocus() != Window) vcl::SetFocus(Window);
      return r;
    }
    case win::WM_PAINT:
      // Gathered scrolls move the image first: a paint of the current view before them would be
      // moved away by them.
      PublishNow();
      Paint();
      return 0;
    case win::WM_ERASEBKGND:
      EraseBackground();
      // Returning non-zero tells the system that the background has been erased.
      return 1;
    case win::WM_VSCROLL:
      VScroll(win::LOWORD(wParam), win::HIWORD(wParam));
      return 0;
    case win::WM_HSCROLL:
      HScroll(win::LOWORD(wParam), win::HIWORD(wParam));
      return 0;
    case win::WM_LBUTTONDOWN:
      // The shift state comes from the MK_SHIFT bit of wParam.
      ButtonDown((wParam & win::MK_SHIFT) != 0, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
      return 0;
    case win::WM_MOUSEMOVE:
      // The position is read unsigned: above the client is a large y, as below it.
      MouseMoved(win::GET_X_LPARAM(lParam), win::HIWORD(static_cast<win::DWORD>(lParam)));
      return 0;
    case win::WM_LBUTTONUP:
      ButtonUp();
      return 0;
    case win::WM_CANCELMODE:
      CancelMark();
      return win::CallWindowProc(DefaultProc, Window, msg, wParam, lParam);
    case win::WM_TIMER:
      if (wParam == kPublishTimer) {
        PublishNow();
        return 0;
      }
      BlinkTick();
      MarkTimerTick();
      return 0;
    case win::WM_COPY:
      CopyMark();
      return 0;
    default:
      // DefaultProc starts as DefWindowProc and can be replaced by TRM_SETDEFPROC.
      return win::CallWindowProc(DefaultProc, Window, msg, wParam, lParam);
  }
}
