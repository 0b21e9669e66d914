// Internal to classicterm: TTerminal, the object behind each "awTerminal" window (window long 0),
// and the window procedure that owns it. Input and port in terminal_window.cpp; painting,
// sizing, scrolling, marking, blinking and copying in terminal_view.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "classicterm/buffer.h"
#include "classicterm/terminal_messages.h"
#include "platform/vcl/gui/graphics.h"

class TApdBaseDispatcher;

class TTerminal : public TBufferScreen {
 public:
  explicit TTerminal(win::HWND window);
  ~TTerminal() override;

  win::LRESULT Handle(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

  // ---- TBufferScreen ------------------------------------------------------------------------------
  void Invalidate(const TPixelRect* rect, bool erase) override;
  void ScrollContent(int dx, int dy, const TPixelRect& rect) override;
  void RepaintNow() override;
  void PostStatus(std::uint32_t wParam, std::int32_t lParam) override;
  void MoveCaret(int x, int y) override;
  void SetScrollRange(bool vertical, int minPos, int maxPos, bool redraw) override;
  void SetScrollPos(bool vertical, int pos, bool redraw) override;
  void ReportError(std::uint16_t code, std::int32_t lParam) override;

  // The state a re-creation carries over (TRM_SAVESTATE).
  struct TSavedState {
    TBuffer buffer{nullptr, 200, 80};
    vcl::HFONT fontHandle = 0;
    TApdBaseDispatcher* dispatcher = nullptr;
    std::uint16_t fontCellHeight = 0, fontCellWidth = 0;
    bool scrollbackMode = false, inputPending = false, vBarActive = false, hBarActive = false;
    bool focused = false, wasMinimized = false, persistentMark = false, halfDuplex = false;
    win::WNDPROC defaultProc = nullptr;
  };

  win::HWND Window;
  TBuffer Buffer;
  vcl::HFONT FontHandle = 0;
  TApdBaseDispatcher* Dispatcher = nullptr;
  std::uint16_t FontCellHeight = 0;
  std::uint16_t FontCellWidth = 0;
  bool ScrollbackMode = false;
  bool InputPending = false;
  bool VBarActive = false;
  bool HBarActive = false;
  bool Focused = false;
  bool WasMinimized = false;
  bool PersistentMark = false;
  bool HalfDuplex = false;
  win::WNDPROC DefaultProc;
  bool SavedVBarPresent = false;
  int SavedVBarMin = 0;
  int SavedVBarMax = 0;
  bool Registered = false;
  void* EmulatorProc = nullptr;
  void* EmulatorData = nullptr;
  void* KbdEmuProc = nullptr;
  void* KbdEmuData = nullptr;

  // ---- input and port (terminal_window.cpp) -------------------------------------------------------
  void Attach(std::int32_t handle);
  void StartInput();
  void StopInput();
  void DrainInput(std::uint32_t count);
  // The screen update after a batch of received bytes. A stream of batches is shown at most once a
  // publish period: the first batch after a pause at once, quicker ones gathered in the buffer
  // (dirty cells and scrolls add up) and shown together when the period ends. The status notice
  // is posted for every batch.
  void PublishBatch();
  // Shows what was gathered now (no-op when nothing waits); posts no status.
  void PublishNow();
  void CharTyped(std::uint8_t ch);
  win::LRESULT SaveRestore(win::WPARAM wParam);

  // ---- view (terminal_view.cpp) ---------------------------------------------------------------------
  void TakeClientSize();
  win::LRESULT SetFont(vcl::HFONT font);
  void MakeCaret();
  void Resized(win::WPARAM type, int width, int height);
  void ShrinkToPage();
  void IntegralResize();
  void AdjustView();
  void SetDisplaySize(int columns, int rows);
  void SetupVertBar();
  void SetupHorzBar();
  void SetupAutoBars();
  void VScroll(win::WORD request, win::WORD position);
  void HScroll(win::WORD request, win::WORD position);
  void ToggleScrollback();
  bool KeyDownInScrollback(win::WORD key);
  void Paint();
  void EraseBackground();
  void ButtonDown(bool shift, int x, int y);
  void MouseMoved(int x, int y);
  void ButtonUp();
  // A modal window opens (WM_CANCELMODE) while the button is held: the marking ends, unmarked.
  void CancelMark();
  void BlinkTick();
  void MarkTimerTick();
  void CopyMark();

 private:
  win::DWORD Style() const;
  bool PageFitsVertically() const;
  bool PageFitsHorizontally() const;
  std::chrono::steady_clock::time_point lastPublish_{};
  bool publishDue_ = false;

  void PaintRun(vcl::TCanvas& canvas, int screenCol, int screenRow, const std::uint8_t* chars, int count,
                std::uint8_t fg, std::uint8_t bg);
};

// The window procedure of the class.
win::LRESULT TerminalWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
