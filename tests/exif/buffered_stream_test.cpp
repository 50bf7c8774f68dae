// MdBS, the buffered stream: capacity rounding, gathered writes, the
// read-ahead, seeks inside the buffer and reads that bypass it.
#include <gtest/gtest.h>

#include <numeric>

#include "exif/mdbs.h"
#include "exif_write_support.h"

namespace {

using exif_test::Bytes;
using exif_test::GrowingStream;

Bytes Counting(size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), uint8_t{0});
  return b;
}

TEST(BufferedStream, WritesAreGatheredUntilFlush) {
  GrowingStream s({});
  MDBS_HANDLE h = nullptr;
  EXPECT_EQ(MdBSInit(s.get(), 3, nullptr, 10, &h), 2u);
  EXPECT_EQ(MdBSInit(s.get(), MDBS_MODE_WRITE, nullptr, 0, &h), 2u);
  ASSERT_EQ(MdBSInit(s.get(), MDBS_MODE_WRITE, nullptr, 700, &h), 0u);
  const Bytes data = Counting(100);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(MdBSWrite(h, data.data(), 100), 1);
  EXPECT_EQ(MdBSTell(h), 300u);
  EXPECT_EQ(s.Contents().size(), 0u) << "nothing reaches the stream before a flush";
  EXPECT_EQ(MdNeedWriteToStream(h), 1);
  EXPECT_EQ(MdBSRead(h, Bytes(4).data(), 4), 0);
  const Bytes big = Counting(800);  // beyond the 704-byte buffer: written through
  ASSERT_EQ(MdBSWrite(h, big.data(), 800), 1);
  EXPECT_EQ(s.Contents().size(), 1100u);
  EXPECT_EQ(MdBSUninit(h), 0u);
  EXPECT_EQ(MdBSTell(nullptr), 0xFFFFFFFFu);
}

TEST(BufferedStream, ReadsSeeksAndBypass) {
  const Bytes data = Counting(2000);
  GrowingStream s(data);
  MDBS_HANDLE h = nullptr;
  ASSERT_EQ(MdBSInit(s.get(), MDBS_MODE_READ, nullptr, 1, &h), 0u);
  Bytes got(10);
  ASSERT_EQ(MdBSRead(h, got.data(), 10), 10);
  EXPECT_EQ(MdBSTell(h), 10u);
  EXPECT_EQ(MStreamTell(s.get()), 128) << "read ahead";
  ASSERT_EQ(MdBSSeek(h, MSTREAM_SEEK_BEGIN, 5), 0);
  ASSERT_EQ(MdBSRead(h, got.data(), 3), 3);
  EXPECT_EQ(got[0], 5);
  Bytes large(600);  // above the 512-byte capacity: from the logical position
  ASSERT_EQ(MdBSRead(h, large.data(), 600), 600);
  EXPECT_EQ(large[0], 8);
  EXPECT_EQ(MdBSTell(h), 608u);
  ASSERT_EQ(MdBSSeek(h, MSTREAM_SEEK_BEGIN, 1995), 0);
  EXPECT_EQ(MdBSRead(h, got.data(), 10), 5);
  EXPECT_EQ(MdBSRead(h, got.data(), 10), 0);
  EXPECT_EQ(MdBSGetSize(h), 2000u);
  EXPECT_EQ(MdBSFlush(h), 0) << "nothing to flush in read mode";
  EXPECT_EQ(MdBSUninit(h), 0u);
}

}  // namespace
