// Reading a fuzz input as a stream of small values, the terminal entry points' loop of received
// bytes and steps, and the check an entry point makes of what must hold after every step: a failure
// names the broken rule and stops the run, so that the replay driver (or libFuzzer) keeps the input
// that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fuzz {

// Past its end the input reads as zeros, so any prefix of an input is an input too. Callers read
// each value in a statement of its own: the order of a call's arguments is the compiler's choice.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return pos_ >= size_; }
  std::uint8_t Byte() { return Done() ? 0 : data_[pos_++]; }
  bool Bit() { return (Byte() & 1) != 0; }
  std::int8_t Signed() { return static_cast<std::int8_t>(Byte()); }
  std::uint16_t Word() {
    const std::uint8_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  std::int16_t SignedWord() { return static_cast<std::int16_t>(Word()); }
  std::string Bytes(std::size_t n) {
    std::string s;
    while (n-- > 0 && !Done()) s += static_cast<char>(data_[pos_++]);
    return s;
  }
  std::string ShortString() { return Bytes(Byte() % 5); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

inline void Check(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: broken: %s\n", rule);
  std::abort();
}

// The terminal entry points' input: a byte below 0xC0 is a read of 1 + byte % 64 received bytes, one
// from 0xC0 on is step byte % 32, which reads its own arguments; `check` runs after each.
template <class Receive, class Step, class CheckAll>
void PlayTerminal(Input& in, Receive receive, Step step, CheckAll check) {
  while (!in.Done()) {
    const std::uint8_t b = in.Byte();
    if (b < 0xC0)
      receive(in.Bytes(1 + b % 64));
    else
      step(b % 32);
    check();
  }
}

// A file in the temporary folder named for this process, so that parallel runs keep apart.
inline std::string TempFile(const std::string& stem) {
  return (std::filesystem::temp_directory_path() / (stem + "." + std::to_string(::getpid()))).string();
}

}  // namespace fuzz
