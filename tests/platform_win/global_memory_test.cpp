// Movable memory blocks: zero-filled, reachable while they live, gone once freed.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/global_memory.h"

using namespace win;

TEST(GlobalMemory, BlocksAreZeroFilledUntilFreedAndAFailureGivesNoBlock) {
  // A zero-filled block of 5 bytes, and a block of size 0 that still gets its own handle.
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 5);
  HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  auto* bytes = static_cast<char*>(GlobalLock(a));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0", 5), 0);
  // Copies "abcd" with its NUL, filling all 5 bytes, so the text read after locking again ends
  // where the block ends.
  std::memcpy(bytes, "abcd", 5);
  EXPECT_TRUE(GlobalUnlock(a));
  EXPECT_STREQ(static_cast<char*>(GlobalLock(a)), "abcd");
  EXPECT_EQ(GlobalSize(a), 5u);
  EXPECT_NE(GlobalLock(b), nullptr);  // an empty block has an address too
  // A successful free returns 0, and freeing the handle again returns the handle itself; a freed
  // block can no longer be locked.
  EXPECT_EQ(GlobalFree(a), 0u);
  EXPECT_EQ(GlobalLock(a), nullptr);
  EXPECT_EQ(GlobalFree(a), a);
  GlobalFree(b);

  // Only the next allocation fails and gives no handle; the one after it succeeds.
  FailNextGlobalAllocForTest();
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4), 0u);
  HGLOBAL c = GlobalAlloc(GMEM_MOVEABLE, 4);
  EXPECT_NE(c, 0u);
  GlobalFree(c);
}
