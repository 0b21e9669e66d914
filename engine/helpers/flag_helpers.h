// Tests and changes of flag bits, and moving an address by a byte count.
#pragma once

#include <cstdint>

// True when any bit of mask is set in flags, not only when all are; a mask of 0 always gives
// false.
inline bool FlagIsSet(std::uint32_t flags, std::uint32_t mask) { return (flags & mask) != 0; }
inline void ClearFlag(std::uint32_t& flags, std::uint32_t mask) { flags &= ~mask; }
inline void SetFlag(std::uint32_t& flags, std::uint32_t mask) { flags |= mask; }

inline bool ByteFlagIsSet(std::uint8_t flags, std::uint8_t mask) { return (flags & mask) != 0; }
inline void ClearByteFlag(std::uint8_t& flags, std::uint8_t mask) {
  // The cast is needed because ~mask is computed as int; only the low 8 bits are kept.
  flags = static_cast<std::uint8_t>(flags & ~mask);
}
inline void SetByteFlag(std::uint8_t& flags, std::uint8_t mask) {
  flags = static_cast<std::uint8_t>(flags | mask);
}

// The step is in bytes whatever the pointee type, and a negative count moves back.
inline void* AddPtr(void* address, std::int32_t count) { return static_cast<char*>(address) + count; }
inline const void* AddPtr(const void* address, std::int32_t count) {
  return static_cast<const char*>(address) + count;
}
