// The emulator base: linking with a terminal control, sending typed bytes.
#include "termctl/terminal_emulator.h"

#include "engine/port/comport.h"
#include "engine/queue/emulator_registry.h"
#include "termctl/screen_buffer.h"

TAdTerminalEmulator::TAdTerminalEmulator(vcl::TComponent* owner) : TApdBaseComponent(owner) {}

TAdTerminalEmulator::~TAdTerminalEmulator() {
  // A built-in emulator has no registry link and is freed by its control, so it skips unlinking.
  if (!BuiltIn) SetTerminal(nullptr);
}

bool TAdTerminalEmulator::NeedsRepaint() {
  // The cursor check runs only when no changed rects wait, so a pending cursor move is consumed
  // only then and otherwise stays for the next call.
  return buffer_ != nullptr && (buffer_->HasChangedRects() || buffer_->TakeCursorMoved());
}

void TAdTerminalEmulator::SetTerminal(TAdTerminalHost* terminal) {
  if (terminal == terminal_) return;
  if (terminal_ != nullptr && !BuiltIn) {
    // terminal_ is cleared before unlinking, so a callback through the registry sees no host.
    TAdTerminalHost* old = terminal_;
    terminal_ = nullptr;
    UnlinkEmulator<TAdTerminalEmulator>(old, true);
  }
  terminal_ = terminal;
  if (terminal == nullptr || BuiltIn) return;
  // Another emulator linked to the host is unlinked first, so the host keeps at most one.
  if (terminal->Emulator() != nullptr && terminal->Emulator() != this)
    UnlinkEmulator<TAdTerminalEmulator>(terminal, true);
  LinkEmulator(terminal, this);
}

void TAdTerminalEmulator::SendCharToPort(std::uint8_t ch, bool echo) {
  if (terminal_ == nullptr) return;
  // Half-duplex echo shows the byte locally before it is written.
  if (echo && terminal_->HalfDuplex()) ProcessIncoming(&ch, 1);
  TApdCustomComPort* port = terminal_->ComPort();
  if (port != nullptr && port->Open()) port->PutChar(ch);
}

void TAdTerminalEmulator::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  // Losing its control only drops the pointer; an inserted host is linked only while none is set.
  if (operation == vcl::opRemove && terminal_ != nullptr &&
      dynamic_cast<vcl::TComponent*>(terminal_) == component) {
    terminal_ = nullptr;
  } else if (operation == vcl::opInsert && terminal_ == nullptr) {
    if (auto* host = dynamic_cast<TAdTerminalHost*>(component)) SetTerminal(host);
  }
  TApdBaseComponent::Notification(component, operation);
}
