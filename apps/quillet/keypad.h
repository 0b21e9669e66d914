// The on-screen keypad of Quillet: every key by its stored control and handler name, with its
// caption and the bytes it writes. Free of windows, so the table can be checked on its own.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace quillet {

// How a key's bytes follow the form's switches.
enum class KeyKind {
  Fixed,   // always its one byte
  Letter,  // its letter, lower case while CapsLock is checked
  Hash,    // "#", or a carriage return while "Ent." is checked
};

struct KeypadKey {
  const char* control;  // stored component name
  const char* handler;  // stored OnClick handler name
  int tab;              // 0: "ABC 123", 1: the symbols
  KeyKind kind;
  char byte;  // Fixed: the byte written; Letter: the upper-case letter; Hash: '#'
};

// Every key of both tabs, in stored order: ESC and the letters (or symbols), then the digit block
// 1 to 9, "*", 0, "#".
std::span<const KeypadKey> KeypadKeys();

// The exact bytes a key writes with the form's switches as given.
std::string KeyBytes(const KeypadKey& key, bool capsLock, bool enterForHash);

// A key's caption with the form's switches as given.
std::string KeyCaption(const KeypadKey& key, bool capsLock, bool enterForHash);

}  // namespace quillet
