// Which terminal control is linked to which attached emulator, so that the control's Emulator and
// the emulator's Terminal always name each other. Main thread only; no lock.
//
// The property setters on both sides call LinkEmulator / UnlinkEmulator themselves. The link is
// entered before the setters run and taken out before they run, so those nested calls find it
// already there (or already gone) and stop.
#pragma once

class TEmulatorRegistry {
 public:
  TEmulatorRegistry() = default;
  ~TEmulatorRegistry();
  TEmulatorRegistry(const TEmulatorRegistry&) = delete;
  TEmulatorRegistry& operator=(const TEmulatorRegistry&) = delete;

  // Enters {terminal, emulator} at the head unless the terminal already has a link; true when entered.
  bool Add(const void* terminal, void* emulator);
  // Takes the terminal's link out; returns its emulator, or nullptr when there was no link.
  void* Remove(const void* terminal);
  void* Find(const void* terminal) const;

 private:
  struct Link {
    const void* terminal;
    void* emulator;
    Link* next;
  };
  Link* FindLink(const void* terminal) const;
  static void FreeList(Link* list);
  Link* links_ = nullptr;   // newest first
  Link* spares_ = nullptr;  // nodes of removed links, reused before new ones are made
};

// The process-wide registry (freed when the program ends).
TEmulatorRegistry& EmulatorLinks();

// Links a terminal control and an emulator unless the control is linked already, then sets the
// control's Emulator and the emulator's Terminal.
template <class Terminal, class Emulator>
void LinkEmulator(Terminal* terminal, Emulator* emulator) {
  if (!EmulatorLinks().Add(terminal, emulator)) return;
  terminal->SetEmulator(emulator);
  emulator->SetTerminal(terminal);
}

// Takes the control's link out; with bothSides, then clears the control's Emulator and the
// emulator's Terminal.
template <class Emulator, class Terminal>
void UnlinkEmulator(Terminal* terminal, bool bothSides) {
  auto* emulator = static_cast<Emulator*>(EmulatorLinks().Remove(terminal));
  if (emulator == nullptr || !bothSides) return;
  terminal->SetEmulator(nullptr);
  emulator->SetTerminal(nullptr);
}
