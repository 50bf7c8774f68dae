// Byte functions and the heap route of the allocation calls.
#include "platform/mmem.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks the byte calls on small stack buffers, then takes one heap block through allocation,
// resize and free with a null pool.
TEST(MemoryFunctions, ByteFunctionsMirrorLibc) {
  uint8_t buf[16];
  EXPECT_EQ(MMemSet(buf, 0x5A, sizeof buf), buf);
  EXPECT_EQ(buf[15], 0x5A);
  uint8_t src[16];
  for (int i = 0; i < 16; ++i) src[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(MMemCpy(buf, src, 16), buf);
  EXPECT_EQ(MMemCmp(buf, src, 16), 0);
  // A plain forward byte copy would repeat the first two bytes and leave 1 in buf[9] instead of 7.
  EXPECT_EQ(MMemMove(buf + 2, buf, 8), buf + 2);  // overlapping
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[9], 7);
  uint8_t lo[1] = {1}, hi[1] = {200};
  // Bytes compare as unsigned; as a signed byte 200 would be -56 and sort first.
  EXPECT_LT(MMemCmp(lo, hi, 1), 0);
  EXPECT_GT(MMemCmp(hi, lo, 1), 0);
}

TEST(MemoryFunctions, NullPoolIsTheHeap) {
  char* p = static_cast<char*>(MMemAlloc(nullptr, 100));
  ASSERT_NE(p, nullptr);
  std::strcpy(p, "heap");
  // Growing may move the block, so p is replaced.
  p = static_cast<char*>(MMemRealloc(nullptr, p, 5000));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "heap");
  MMemFree(nullptr, p);
  MMemMgrDestroy(nullptr);
}
