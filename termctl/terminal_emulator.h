// The terminal emulator base: turns received bytes into screen-buffer operations, paints buffer
// cells for its terminal control and turns typed keys into bytes for the port.
#pragma once

#include <cstdint>

#include "engine/port/base_component.h"
#include "platform/win/types.h"
#include "termctl/paint_surface.h"

class TAdTerminalBuffer;
class TAdTerminalEmulator;
class TApdCustomComPort;

// (sender: the buffer; row, column: 1-based, in the buffer's current addressing)
using TAdTerminalCursorMovedEvent =
    vcl::TMethod<void(vcl::TObject* Sender, std::int32_t Row, std::int32_t Col)>;

// What an emulator reads of the terminal control it serves. The control implements it; the
// emulators know no window.
class TAdTerminalHost {
 public:
  virtual ~TAdTerminalHost() = default;
  virtual TAdPaintSurface& PaintSurface() = 0;
  virtual std::int32_t TerminalColor() const = 0;      // the background, 0x00BBGGRR
  virtual std::int32_t TerminalFontColor() const = 0;  // the font's colour, 0x00BBGGRR
  virtual bool HalfDuplex() const = 0;
  virtual TApdCustomComPort* ComPort() const = 0;
  virtual TAdTerminalCursorMovedEvent CursorMovedEvent() const = 0;
  virtual int CharWidth() const = 0;
  virtual int CharHeight() const = 0;
  virtual int VisibleColumns() const = 0;
  virtual int VisibleRows() const = 0;
  virtual int FirstVisibleColumn() const = 0;
  virtual int FirstVisibleRow() const = 0;
  // The control's Emulator property (the registry sets both sides).
  virtual TAdTerminalEmulator* Emulator() const = 0;
  virtual void SetEmulator(TAdTerminalEmulator* emulator) = 0;
};

class TAdTerminalEmulator : public TApdBaseComponent {
 public:
  explicit TAdTerminalEmulator(vcl::TComponent* owner);
  // An attached (not built-in) emulator unlinks itself from its control first.
  ~TAdTerminalEmulator() override;

  TAdTerminalBuffer* Buffer() const { return buffer_; }
  // Set by the control on the emulator it makes for itself: no registry link, no unlinking.
  bool BuiltIn = false;
  TAdTerminalHost* Terminal() const { return terminal_; }

  // Changed cells waiting or the cursor moved; asking consumes a pending cursor move.
  virtual bool NeedsRepaint();
  virtual void SetTerminal(TAdTerminalHost* terminal);
  virtual void EraseDisplay() {}
  virtual void ResetDisplay() {}
  // With echo and the control's HalfDuplex, the byte is shown as if received; then it is written
  // to an open port (raising what the port raises). No port, or a closed one: dropped.
  virtual void SendCharToPort(std::uint8_t ch, bool echo);
  virtual void PaintBlinkPhase(bool phase) {}
  virtual bool HasBlinkText() { return false; }
  virtual void HandleKeyDown(win::WORD& key, unsigned shift) {}
  virtual void HandleKeyPress(char& ch) {}
  virtual void PaintChanges() {}
  virtual void PaintArea() {}
  virtual void ProcessIncoming(const std::uint8_t* bytes, int count) {}

  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 protected:
  TAdTerminalBuffer* buffer_ = nullptr;  // created and owned by the concrete emulator

 private:
  TAdTerminalHost* terminal_ = nullptr;
};
