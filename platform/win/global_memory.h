// Movable memory blocks addressed by handle, as the clipboard takes them.
// A block is locked to reach its bytes; the clipboard takes ownership of a block it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/types.h"

namespace win {

using HGLOBAL = std::uint32_t;  // 0 = none; ids are never reused

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;

// A block of `bytes` bytes (zero-filled: every block is), or 0 when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's bytes, valid until the block is freed; nullptr for an unknown handle.
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// 0 on success, the handle itself when it named no block.
HGLOBAL GlobalFree(HGLOBAL block);

// Tests: the next GlobalAlloc fails as if memory had run out.
void FailNextGlobalAllocForTest();

}  // namespace win
