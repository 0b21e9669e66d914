// TApdTerminal: the classic terminal component. A form places it and binds it to a port through
// ComPort; it shows what arrives as plain text, sends what is typed, follows the port's opening
// and closing, scrolls, marks and copies text with the mouse, blinks and can capture to a file.
//
// The component and its "awTerminal" window exchange nothing but window messages
// (terminal_messages.h): every setting below is forwarded as one, and the window's notices come
// back as the events. Everything runs on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/gui/base_win_control.h"
#include "platform/vcl/core/method.h"

class TApdCustomComPort;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TAutoScroll { asNone, asHorizontal, asVertical, asBoth };
enum TIntegralSize { isNone, isWidth, isHeight, isBoth };
enum TCaptureMode { cmOff, cmOn, cmAppend };

using TTerminalStatusEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint8_t Row, std::uint8_t Col,
                                               std::uint16_t BufRow, std::uint16_t BufCol)>;
using TTerminalErrorEvent = vcl::TMethod<void(vcl::TObject* CP, std::uint16_t ErrorCode)>;
using TTerminalCursorPosReportEvent = vcl::TMethod<void(vcl::TObject* CP, int XPos, int YPos)>;

class TApdCustomTerminal : public TApdBaseWinControl {
 public:
  explicit TApdCustomTerminal(vcl::TComponent* owner);
  ~TApdCustomTerminal() override;

  // ---- Port and activity -------------------------------------------------------------------------
  TApdCustomComPort* ComPort() const { return comPort_; }
  void SetComPort(TApdCustomComPort* value);
  // True: receiving whenever the port is open. While the port is closed a True stays pending and
  // the terminal starts when the port opens (Active reads False until then after a close).
  bool Active() const { return active_; }
  void SetActive(bool value);

  // ---- Window shape (a change re-creates the window) ----------------------------------------------
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle value);
  TAutoScroll AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(TAutoScroll value);
  TIntegralSize IntegralSize() const { return integralSize_; }
  void SetIntegralSize(TIntegralSize value);
  bool Scrollback() const { return scrollback_; }
  void SetScrollback(bool value);

  // ---- Grid and display (a grid resize clears it) ------------------------------------------------
  std::uint16_t Rows() const { return rows_; }
  void SetRows(std::uint16_t value);
  std::uint16_t Columns() const { return columns_; }
  void SetColumns(std::uint16_t value);
  std::uint16_t PageHeight() const { return pageHeight_; }
  void SetPageHeight(std::uint16_t value);
  // Read: the cells the window shows now. Write: the window is sized to that many cells.
  std::uint16_t DisplayRows();
  void SetDisplayRows(std::uint16_t value);
  std::uint16_t DisplayColumns();
  void SetDisplayColumns(std::uint16_t value);

  // ---- Capture -----------------------------------------------------------------------------------
  const std::string& CaptureFile() const { return captureFile_; }
  void SetCaptureFile(const std::string& name);
  TCaptureMode Capture() const { return capture_; }
  void SetCapture(TCaptureMode value);

  // ---- Behaviour ---------------------------------------------------------------------------------
  bool WantTabs();
  void SetWantTabs(bool value);
  std::uint16_t BlinkTime() const { return blinkTime_; }
  void SetBlinkTime(std::uint16_t value);
  bool PersistentMark() const { return persistentMark_; }
  void SetPersistentMark(bool value);
  bool HalfDuplex() const { return halfDuplex_; }
  void SetHalfDuplex(bool value);
  void SetBounds(int left, int top, int width, int height) override;

  // ---- Emulator hooks ----------------------------------------------------------------------------
  // This system has no emulator or keyboard emulator component: nothing can be bound, so both stay
  // empty, a setting clears the window's hook and every byte takes the plain-text path.
  vcl::TComponent* Emulator() const { return nullptr; }
  void SetEmulator(vcl::TComponent* value);
  vcl::TComponent* KeyBoardEmu() const { return nullptr; }
  void SetKeyBoardEmu(vcl::TComponent* value);

  // ---- Operations --------------------------------------------------------------------------------
  void ClearAll();
  // Shows the bytes as if received (the screen updates at the next batch or paint).
  void WriteString(const std::string& text);
  void SetColors(std::uint8_t fg, std::uint8_t bg);
  // Attach to the port's dispatcher and start receiving: 0, -1001 (no dispatcher), -1005 (no
  // port); with raise, a failure goes through CheckException.
  std::int32_t StartTerminal(bool raise);
  std::int32_t StopTerminal(bool raise);

  TTerminalStatusEvent OnTerminalStatus;
  TTerminalErrorEvent OnTerminalError;
  TTerminalCursorPosReportEvent OnCursorPosReport;

  void Loaded() override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 protected:
  virtual void FireTerminalStatus(std::uint8_t row, std::uint8_t col, std::uint16_t bufRow,
                                  std::uint16_t bufCol);
  virtual void FireTerminalError(std::uint16_t errorCode);
  virtual void FireCursorPosReport(int x, int y);
  void CreateParams(vcl::TCreateParams& params) override;
  void CreateWnd() override;
  win::LRESULT WndProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  void StartChecked();
  void HandlePortOpened();
  void HandlePortClosing();
  void ApplyBufferSize();
  void ApplyColors();
  void ApplyFont();
  void Recreate();
  void FetchPlanes();
  win::LRESULT Send(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  win::LRESULT SendPointer(win::UINT msg, win::WPARAM wParam, const void* pointer);
  bool Loading() const;

  TApdCustomComPort* comPort_ = nullptr;
  bool active_ = true;
  bool activatePending_ = false;
  TScrollStyle scrollBars_ = ssNone;
  TAutoScroll autoScroll_ = asNone;
  TIntegralSize integralSize_ = isBoth;
  bool scrollback_ = false;
  std::uint16_t rows_ = 200;
  std::uint16_t columns_ = 80;
  std::uint16_t pageHeight_ = 25;
  std::uint16_t displayRows_ = 15;
  std::uint16_t displayColumns_ = 40;
  std::string captureFile_ = "APD.CAP";
  TCaptureMode capture_ = cmOff;
  std::uint16_t blinkTime_ = 550;
  bool persistentMark_ = true;
  bool halfDuplex_ = false;
  bool wantTabs_ = true;

  bool windowReady_ = false;
  bool sizing_ = false;
  bool recreating_ = false;
  bool applyingFont_ = false;
  void* savedState_ = nullptr;
  bool scrollbackWidthMatched_ = false;
  int scrollbackWidth_ = 0;
  std::array<std::uint8_t*, 3> planeRefs_{};
  std::array<std::uint32_t, 16> paletteCopy_{};
  int rememberedWidth_ = 200;
  int rememberedHeight_ = 200;
};

// The published form of the component (as forms place it).
class TApdTerminal : public TApdCustomTerminal {
 public:
  using TApdCustomTerminal::TApdCustomTerminal;
};
