// MdBS, the buffered stream: capacity rounding, gathered writes, the
// read-ahead, seeks inside the buffer and reads that bypass it.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "exif/mdbs.h"
#include "exif_write_support.h"

namespace {

using exif_test::Bytes;
using exif_test::GrowingStream;

// Values wrap after 255, so byte i holds i % 256 and a position below 256 can be read off its
// value.
Bytes Counting(size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), uint8_t{0});
  return b;
}

TEST(BufferedStream, WritesAreGatheredUntilFlush) {
  GrowingStream s({});
  MDBS_HANDLE h = nullptr;
  // A mode other than read or write and, on the next line, a capacity of 0 are both refused with
  // 2.
  EXPECT_EQ(MdBSInit(s.get(), 3, nullptr, 10, &h), 2u);
  EXPECT_EQ(MdBSInit(s.get(), MDBS_MODE_WRITE, nullptr, 0, &h), 2u);
  ASSERT_EQ(MdBSInit(s.get(), MDBS_MODE_WRITE, nullptr, 700, &h), 0u);
  const Bytes data = Counting(100);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(MdBSWrite(h, data.data(), 100), 1);
  EXPECT_EQ(MdBSTell(h), 300u);
  EXPECT_EQ(s.Contents().size(), 0u) << "nothing reaches the stream before a flush";
  EXPECT_EQ(MdNeedWriteToStream(h), 1);
  // The stream has nothing after the pending 300 bytes, so the read gets 0 bytes.
  EXPECT_EQ(MdBSRead(h, Bytes(4).data(), 4), 0);
  const Bytes big = Counting(800);  // beyond the 704-byte buffer: written through
  ASSERT_EQ(MdBSWrite(h, big.data(), 800), 1);
  // The 300 gathered bytes have to go out before the 800 that skip the buffer, or the order in the
  // stream would be wrong.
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
  // The caller took 10 bytes, but the stream stands at 128. MdBSTell reports the caller's
  // position, not the stream's.
  EXPECT_EQ(MStreamTell(s.get()), 128) << "read ahead";
  ASSERT_EQ(MdBSSeek(h, MSTREAM_SEEK_BEGIN, 5), 0);
  ASSERT_EQ(MdBSRead(h, got.data(), 3), 3);
  EXPECT_EQ(got[0], 5);
  Bytes large(600);  // above the 512-byte capacity: from the logical position
  ASSERT_EQ(MdBSRead(h, large.data(), 600), 600);
  // Seek to 5 plus 3 bytes read gives position 8. Reading on from the stream's own position would
  // have returned 128 here.
  EXPECT_EQ(large[0], 8);
  EXPECT_EQ(MdBSTell(h), 608u);
  ASSERT_EQ(MdBSSeek(h, MSTREAM_SEEK_BEGIN, 1995), 0);
  // Only 2000 - 1995 = 5 bytes are left: a short read returns what there is, and the next returns
  // 0.
  EXPECT_EQ(MdBSRead(h, got.data(), 10), 5);
  EXPECT_EQ(MdBSRead(h, got.data(), 10), 0);
  EXPECT_EQ(MdBSGetSize(h), 2000u);
  EXPECT_EQ(MdBSFlush(h), 0) << "nothing to flush in read mode";
  EXPECT_EQ(MdBSUninit(h), 0u);
}

TEST(BufferedStream, BufferedPathsRefuseTheOtherMode) {
  const Bytes data = Counting(1000);
  {
    GrowingStream s(data);
    MDBS_HANDLE h = nullptr;
    ASSERT_EQ(MdBSInit(s.get(), MDBS_MODE_READ, nullptr, 1, &h), 0u);
    const Bytes big = Counting(900);  // beyond the buffer: would go straight to the stream
    // Both sizes are tried because they take different paths: 900 bytes exceed the buffer, 4 would
    // fit in it.
    EXPECT_EQ(MdBSWriteBuf(h, big.data(), 900), 0);
    EXPECT_EQ(MdBSWriteBuf(h, big.data(), 4), 0);
    Bytes got(4);
    ASSERT_EQ(MdBSRead(h, got.data(), 4), 4);
    // The read starts at byte 0, so the refused writes moved neither position nor data.
    EXPECT_EQ(got, Bytes(data.begin(), data.begin() + 4));
    EXPECT_EQ(MdBSUninit(h), 0u);
    EXPECT_EQ(s.Contents(), data);
  }
  GrowingStream s(data);
  MDBS_HANDLE h = nullptr;
  ASSERT_EQ(MdBSInit(s.get(), MDBS_MODE_WRITE, nullptr, 1, &h), 0u);
  const Bytes head = {9, 8, 7};
  ASSERT_EQ(MdBSWrite(h, head.data(), 3), 1);
  Bytes got(200);
  EXPECT_EQ(MdBSPreRead(h, 200), 0) << "a read-ahead would move the stream under the pending bytes";
  // Refused too, so the three pending bytes still land at the start of the stream on Uninit.
  EXPECT_EQ(MdBSReadBuf(h, got.data(), 200), 0);
  EXPECT_EQ(MdBSUninit(h), 0u);
  // Write mode overwrites in place: bytes from 3 on keep their old values and the length stays the
  // same.
  Bytes want = data;
  std::copy(head.begin(), head.end(), want.begin());
  EXPECT_EQ(s.Contents(), want);
}

TEST(BufferedStream, ReadInWriteModeKeepsWritesWhereTheyAreReported) {
  const Bytes data = Counting(20);
  GrowingStream s(data);
  MDBS_HANDLE h = nullptr;
  ASSERT_EQ(MdBSInit(s.get(), MDBS_MODE_WRITE, nullptr, 1, &h), 0u);
  const Bytes head = {0xA0, 0xA1, 0xA2}, tail = {0xB0};
  ASSERT_EQ(MdBSWrite(h, head.data(), 3), 1);
  Bytes got(2);
  ASSERT_EQ(MdBSRead(h, got.data(), 2), 2);
  EXPECT_EQ(got, (Bytes{3, 4})) << "the bytes after the pending ones";
  // 3 written plus 2 read. The next write has to land at this reported position.
  EXPECT_EQ(MdBSTell(h), 5u);
  ASSERT_EQ(MdBSWrite(h, tail.data(), 1), 1);
  EXPECT_EQ(MdBSUninit(h), 0u);
  Bytes want = data;
  std::copy(head.begin(), head.end(), want.begin());
  // Bytes 3 and 4 were only read and keep their values; the late byte goes to 5, not to 3 where
  // the first write ended.
  want[5] = 0xB0;
  EXPECT_EQ(s.Contents(), want);
}

}  // namespace
