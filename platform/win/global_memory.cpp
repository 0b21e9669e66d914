// Movable memory blocks: a table of byte vectors under one lock.
#include "platform/win/global_memory.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace win {

namespace {

struct Blocks {
  std::mutex mutex;
  std::unordered_map<HGLOBAL, std::vector<unsigned char>> blocks;
  HGLOBAL last = 0;
  std::atomic<bool> failNext{false};
};

Blocks& TheBlocks() {
  static Blocks* blocks = new Blocks;  // never destroyed: the clipboard may hold one at exit
  return *blocks;
}

}  // namespace

// A failure armed for tests is taken with exchange, which also clears the flag, so it hits exactly
// one GlobalAlloc even when several threads allocate at once; in that case no id is used up.
HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
  Blocks& b = TheBlocks();
  if (b.failNext.exchange(false)) return 0;
  try {
    // The zero-filled vector is built before the table lock is taken, so a large allocation does
    // not hold up other threads; a size above the vector's limit throws length_error, running out
    // of memory throws bad_alloc, and both end as 0.
    std::vector<unsigned char> data(bytes, 0);
    std::lock_guard<std::mutex> lock(b.mutex);
    const HGLOBAL id = ++b.last;
    b.blocks.emplace(id, std::move(data));
    return id;
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
}

void* GlobalLock(HGLOBAL block) {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  auto it = b.blocks.find(block);
  if (it == b.blocks.end()) return nullptr;
  // A zero-sized block still has an address.
  return it->second.empty() ? static_cast<void*>(&it->second) : it->second.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  // No lock count is kept: unlocking only reports whether the handle still names a block.
  return b.blocks.count(block) != 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL block) {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  auto it = b.blocks.find(block);
  return it == b.blocks.end() ? 0 : it->second.size();
}

HGLOBAL GlobalFree(HGLOBAL block) {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  // erase returns how many entries it removed, so a handle that named no block, or one already
  // freed, is handed back unchanged.
  return b.blocks.erase(block) != 0 ? 0 : block;
}

void FailNextGlobalAllocForTest() { TheBlocks().failNext = true; }

}  // namespace win
