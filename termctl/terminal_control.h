// The terminal control: a windowed control that shows what arrives on a serial port through its
// emulator (the built-in text emulator unless another is attached), paints lazily, takes keys for
// the port, marks and copies text with the mouse and scrolls over its history.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/base_win_control.h"
#include "platform/win/types.h"
#include "termctl/terminal_emulator.h"

class TAdReceiveQueue;
class TAdTTYEmulator;
class TAdCaptureFile;
class TApdCustomComPort;
class TApdBaseDispatcher;
class TAdTerminalSurface;
namespace vcl {
class TTimer;
}

enum TAdCaptureMode { cmOff, cmOn, cmAppend };
enum TAdCursorType { ctNone, ctUnderline, ctBlock };
enum TAdBorderStyle { tbsNone, tbsSingle };

// The control's private window messages (posted to itself, both parameters 0).
inline constexpr win::UINT TERMCTL_DRAINQUEUE = 0x7E47;
inline constexpr win::UINT TERMCTL_RECREATE = 0x7E4D;

// Scroll-bar state as the control sets it: range Min..Max, Page, Pos; a bar whose range fits its
// page cannot scroll and is shown disabled.
struct TAdScrollInfo {
  int Min = 0;
  int Max = 0;
  int Page = 0;
  int Pos = 0;
  bool operator==(const TAdScrollInfo&) const = default;
};

// Threads: everything runs on the main thread except PortDataHandler, which the port's dispatcher
// thread calls; the receive queue (receive_queue.h) is all the two share. The handler waits while
// that queue holds its bound, until the main thread has drained some; detaching ends that wait
// before it deregisters the handler, and deregistration waits for a running call, so the handler
// never runs on a freed control. The main thread drains a bounded slice per pass and returns to
// its loop; the emulator and OnCursorMoved run with no lock held.
class TAdCustomTerminal : public TApdBaseWinControl, public TAdTerminalHost {
 public:
  explicit TAdCustomTerminal(vcl::TComponent* owner);
  ~TAdCustomTerminal() override;

  // ---- Published properties ----
  bool Active() const { return active_; }
  void SetActive(bool value);
  int BlinkTime() const { return blinkTime_; }
  void SetBlinkTime(int ms);  // <= 0: none; 1..250: 250
  TAdBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TAdBorderStyle value);
  TAdCaptureMode Capture() const { return capture_; }
  // A failed open raises the file error and leaves Capture cmOff.
  void SetCapture(TAdCaptureMode mode);
  const std::string& CaptureFile() const { return captureFile_; }
  void SetCaptureFile(const std::string& name);
  int Columns() const;
  void SetColumns(int value);
  TApdCustomComPort* ComPort() const override { return comPort_; }
  void SetComPort(TApdCustomComPort* port);
  TAdCursorType CursorType() const { return cursorType_; }
  void SetCursorType(TAdCursorType value);
  bool HalfDuplex() const override { return halfDuplex_; }
  void SetHalfDuplex(bool value) { halfDuplex_ = value; }
  int LazyByteDelay() const { return lazyByteDelay_; }
  void SetLazyByteDelay(int bytes);  // 1..1024, else ignored
  int LazyTimeDelay() const { return lazyTimeDelay_; }
  void SetLazyTimeDelay(int ms);  // 1..1000, else ignored
  int Rows() const;
  void SetRows(int value);
  int ScrollbackRows() const;
  void SetScrollbackRows(int value);
  bool Scrollback() const { return scrollback_; }
  void SetScrollback(bool value);
  bool UseLazyDisplay() const { return useLazyDisplay_.load(); }
  void SetUseLazyDisplay(bool value) { useLazyDisplay_ = value; }
  bool WantAllKeys() const { return wantAllKeys_; }  // the custom control's: Tab and arrows stay here
  void SetWantAllKeys(bool value) { wantAllKeys_ = value; }
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);
  // The attached emulator, or nullptr while the built-in one is in use.
  TAdTerminalEmulator* Emulator() const override { return attached_; }
  void SetEmulator(TAdTerminalEmulator* emulator) override;
  TAdTerminalCursorMovedEvent OnCursorMoved;

  // ---- Operations ----
  // The emulator in use (never null while the control lives) and its buffer.
  TAdTerminalEmulator* CurrentEmulator() const { return current_; }
  TAdTerminalBuffer* Buffer() const;
  // Text fed to the emulator as if received (through the queue and a drain message).
  void QueueText(const std::string& text);
  // The marked cells to the clipboard as text, rows ended by CR LF.
  void CopySelection();
  void CancelSelection();
  bool HasSelection() const { return hasSelection_; }
  // The selected text as CopySelection puts it on the clipboard ("" with no selection set).
  std::string SelectionText() const;
  void SetFirstVisibleColumn(int column);
  void SetFirstVisibleRow(int row);
  // The form's window tree is torn down: the registrations go with the window.
  void DestroyWnd() override;

  // ---- What the emulator reads (TAdTerminalHost) ----
  TAdPaintSurface& PaintSurface() override;
  std::int32_t TerminalColor() const override;
  std::int32_t TerminalFontColor() const override;
  TAdTerminalCursorMovedEvent CursorMovedEvent() const override { return OnCursorMoved; }
  int CharWidth() const override { return charWidth_; }
  int CharHeight() const override { return charHeight_; }
  int VisibleColumns() const override { return visibleColumns_; }
  int VisibleRows() const override { return visibleRows_; }
  int FirstVisibleColumn() const override { return firstVisibleColumn_; }
  int FirstVisibleRow() const override { return firstVisibleRow_; }

  // ---- State that tests and the program may read ----
  bool Attached() const { return attached_handler_; }
  bool AttachPending() const { return attachPending_; }
  int FullColumns() const { return fullColumns_; }
  int FullRows() const { return fullRows_; }
  bool HorzBarNeeded() const { return horzBarNeeded_; }
  bool VertBarNeeded() const { return vertBarNeeded_; }
  bool HasVertBar() const { return hasVertBar_; }
  bool HasHorzBar() const { return hasHorzBar_; }
  const TAdScrollInfo& HorzScrollInfo() const { return horzInfo_; }
  const TAdScrollInfo& VertScrollInfo() const { return vertInfo_; }
  bool CaretShown() const { return caretShown_; }
  const vcl::TRect& CaretRect() const { return caretRect_; }
  std::uint64_t PaintedRuns() const;  // text calls made so far
  const TAdReceiveQueue& ReceiveQueue() const { return *received_; }
  // Where the pointer is, in client pixels, for the drag step (the last mouse position unless set).
  std::function<vcl::TPoint()> PointerPosition;

  // The dispatcher thread's entry (a TTriggerEventHandler).
  void PortDataHandler(win::UINT msg, win::UINT wParam, win::LPARAM lParam);
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  // Window messages handled by the control.
  void DrainQueue();
  void TimerTick();
  void HandlePortOpened();
  void HandlePortClosing();
  // Scroll messages: code 0 line up/left, 1 line down/right, 2 page up/left, 3 page down/right,
  // 4 thumb position, 5 thumb track (position: the signed 16-bit value given).
  void HScroll(int code, int position);
  void VScroll(int code, int position);
  // The forwarded key-down (before translation): true consumes the key. keyData: bit 24 extended,
  // bit 30 repeat.
  bool ForwardedKeyDown(win::WORD key, std::uint32_t keyData, vcl::TShiftState shift);
  void CancelMode();
  // The forwarded key-down takes the place of the form's dialog keys: Enter and Escape go to the
  // emulator (or cancel a selection), never to a Default or Cancel button.
  bool WantsKey(win::WORD) const override { return true; }

 protected:
  void CreateParams(vcl::TCreateParams& params) override;
  void CreateWnd() override;
  void Paint() override;
  win::LRESULT WndProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override;
  void KeyDown(win::WORD& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void MouseMove(vcl::TShiftState shift, int x, int y) override;
  void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend class TAdTerminalSurface;
  // Window
  void WindowDestroyed();
  void FindFormComPort();
  void Resized();
  void SetFocusState(bool focused);
  vcl::TCanvas& WindowCanvas();
  // Port
  void AttachPort();
  void DetachPort();
  // Receiving and painting
  void PostDrain();
  void PaintChanges();
  void PaintClient();
  // Runs an emulator's paint with the caret hidden and the clip selected (both undone after).
  void PaintClipped(const vcl::TRect& clip, const std::function<void()>& paint);
  void MeasureCharCell();
  void RecalcLayout();
  void UpdateHorzScrollBar();
  void UpdateVertScrollBar();
  void ScrollClient(int dx, int dy);
  void InvalidateAll();
  void ClampView();
  // Caret
  void CreateCursorCaret();
  void DestroyCursorCaret();
  void PlaceCursorCaret();
  void HideCursorCaret();
  void RefreshCursorCaret();
  void InvertCaret();
  // Selection
  void BeginSelection(int x, int y);
  void ExtendSelection(int x, int y);
  void MarkCells(int row, int firstCol, int lastCol, bool mark);
  void MarkSpan(int startCol, int startRow, int endCol, int endRow, bool mark);
  void InvalidateScreenRow(int row);
  void DragStep();
  void SelectionScrolled(vcl::TObject* sender, std::int32_t count, std::int32_t top, std::int32_t bottom);
  void ClampPoint(int& x, int& y) const;
  // Capture
  void CloseCapture();

  std::unique_ptr<TAdReceiveQueue> received_;
  std::unique_ptr<TAdTerminalSurface> surface_;
  std::unique_ptr<TAdTTYEmulator> builtIn_;
  TAdTerminalEmulator* current_ = nullptr;
  TAdTerminalEmulator* attached_ = nullptr;
  std::unique_ptr<TAdCaptureFile> captureStream_;
  TApdCustomComPort* comPort_ = nullptr;
  // The dispatcher the handler was registered on, which the handler reads from (the port's own
  // lookup could open the port from the dispatcher thread).
  std::atomic<TApdBaseDispatcher*> registeredDispatcher_{nullptr};
  std::vector<std::uint8_t> drained_;  // the slice taken from the queue, fed with no lock held
  bool draining_ = false;              // a drain pass is feeding its slice
  bool drainAgain_ = false;            // a drain asked for meanwhile: the pass posts another
  win::HWND hwnd_ = 0;
  win::HWND registeredHwnd_ = 0;  // the handle the port's user list holds
  TApdCustomComPort* registeredPort_ = nullptr;
  std::atomic<win::HWND> postTarget_{0};
  const vcl::TRect* paintRect_ = nullptr;  // the update area while WM_PAINT is served

  bool active_ = false;
  int blinkTime_ = 500;
  TAdBorderStyle borderStyle_ = tbsSingle;
  TAdCaptureMode capture_ = cmOff;
  std::string captureFile_;
  TAdCursorType cursorType_ = ctBlock;
  bool halfDuplex_ = false;
  int lazyByteDelay_ = 200;
  int lazyTimeDelay_ = 100;
  bool scrollback_ = false;
  std::atomic<bool> useLazyDisplay_{true};  // read by the handler too
  bool ctl3D_ = true;

  int charWidth_ = 0, charHeight_ = 0;
  int visibleColumns_ = 0, visibleRows_ = 0, fullColumns_ = 0, fullRows_ = 0;
  int firstVisibleColumn_ = 1, firstVisibleRow_ = 1;
  bool horzBarNeeded_ = false, vertBarNeeded_ = false;
  bool hasHorzBar_ = false, hasVertBar_ = false;  // fixed per window instance
  TAdScrollInfo horzInfo_, vertInfo_;
  vcl::TRect textRect_, rightMargin_, bottomMargin_;

  bool attached_handler_ = false;
  bool attachPending_ = false;
  int blinkElapsed_ = 0;
  bool blinkPhase_ = false;
  int lazyElapsed_ = 0;
  int lazyBytes_ = 0;
  bool cursorDirty_ = false;  // a cursor move seen by a held-back tick, still to be shown
  bool caretCreated_ = false, caretShown_ = false;
  vcl::TRect caretRect_;
  bool focused_ = false;
  bool swallowChar_ = false;
  std::uint32_t keyData_ = 0;  // the key-down was consumed: its character is dropped too
  bool tornDown_ = false;      // the form's window tree is gone: no window is made again

  bool selecting_ = false;
  bool hasSelection_ = false;
  bool rectSet_ = false;
  int anchorCol_ = 0, anchorRow_ = 0;
  int selStartCol_ = 0, selStartRow_ = 0, selEndCol_ = 0, selEndRow_ = 0;
  vcl::TPoint lastMouse_;
};

class TAdTerminal : public TAdCustomTerminal {
 public:
  using TAdCustomTerminal::TAdCustomTerminal;
};

// Registers TAdTerminal (and TAdTTYEmulator) with form streaming; safe to call more than once.
void RegisterTerminalControlClasses();
