// Memory streams: growth in 16 KiB chunks, clamped seeks, short writes to
// a fixed block, logical size, and copies between streams.
#include "platform/mstream.h"
#include "stream_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Runs memory streams through writes, seeks, reads, size changes and copies, and checks returned
// counts, positions, sizes and in places the chunk list itself. Pattern supplies the data; its i
// >> 8 term makes bytes one 16384-byte chunk apart differ by 64, so data read from the wrong chunk
// shows up. Reads and writes share one position, so a test seeks back before it reads what it
// wrote. StreamPtr closes the stream at the end of the scope.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

// Turns the close at scope end into a check of its own. unique_ptr skips the deleter for null, so
// a failed open is not reported a second time here.
struct StreamCloser {
  void operator()(MStream* s) const { EXPECT_EQ(MStreamClose(s), 1); }
};
using StreamPtr = std::unique_ptr<MStream, StreamCloser>;

TEST(MemoryStream, GrowingStreamAddsChunksAndReadsBack) {
  StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 0));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->chunk_length, 16384);
  EXPECT_EQ(s->capacity, 16384);
  EXPECT_EQ(s->flags, 0x1001);
  EXPECT_EQ(MStreamGetSize(s.get()), 0);

  auto data = Pattern(20000);
  EXPECT_EQ(MStreamWrite(s.get(), data.data(), data.size()), 20000u);
  // 20000 bytes need a second chunk, 2 * 16384 = 32768. Capacity counts whole chunks, while the
  // size counts the bytes written.
  EXPECT_EQ(s->capacity, 32768);
  EXPECT_EQ(MStreamGetSize(s.get()), 20000);
  EXPECT_EQ(MStreamTell(s.get()), 20000);

  ASSERT_EQ(MStreamSeek(s.get(), MSTREAM_SEEK_BEGIN, 0), 0);
  std::vector<uint8_t> back(30000, 0);
  // Asks for 30000 bytes; the short count marks the end of the data.
  EXPECT_EQ(MStreamRead(s.get(), back.data(), back.size()), 20000u);
  back.resize(20000);
  EXPECT_EQ(back, data);
  EXPECT_EQ(MStreamRead(s.get(), back.data(), 1), 0u);
}

TEST(MemoryStream, SizeHintSetsTheFirstChunk) {
  StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 100));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->capacity, 100);
  auto data = Pattern(150);
  EXPECT_EQ(MStreamWrite(s.get(), data.data(), 150), 150u);
  // The hint shapes the first chunk only; the one added by the write has the full 16384 bytes.
  EXPECT_EQ(s->capacity, 100 + 16384);
  // 100 bytes in the first chunk, 50 in the second.
  EXPECT_EQ(s->chunks->first->length, 100);
  ASSERT_NE(s->chunks->first->next, nullptr);
  EXPECT_EQ(s->chunks->current, s->chunks->first->next);
  // The offset counts from the start of the current chunk, not of the stream: 150 - 100 = 50.
  EXPECT_EQ(s->offset, 50);
  EXPECT_EQ(std::memcmp(opta_stream::ChunkData(s->chunks->first), data.data(), 100), 0);

  // Hints above a chunk, and negative hints, give a full first chunk.
  StreamPtr big(MStreamOpenFromMemoryBlock(nullptr, 100000));
  EXPECT_EQ(big->capacity, 16384);
  StreamPtr neg(MStreamOpenFromMemoryBlock(nullptr, -5));
  EXPECT_EQ(neg->capacity, 16384);
}

TEST(MemoryStream, SeeksWalkAndStayInsideChunksAcrossBoundaries) {
  StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 0));
  auto data = Pattern(3 * 16384 + 10);
  ASSERT_EQ(MStreamWrite(s.get(), data.data(), data.size()), data.size());
  struct Case { int16_t origin; int64_t offset; int64_t pos; };
  // Rows depend on their order, since each starts where the one before left the position,
  // including its one-byte read. Row two goes from 16385 to 16386. The INT64_MAX row starts at 1,
  // so a plain addition would overflow. With 49162 bytes in the stream, END - 10 is 49152, the
  // start of the last chunk.
  const Case cases[] = {
      {MSTREAM_SEEK_BEGIN, 16384, 16384},   // at the end of chunk 0
      {MSTREAM_SEEK_CURRENT, 1, 16386},   // after the one-byte read
      {MSTREAM_SEEK_END, -10, 3 * 16384},
      {MSTREAM_SEEK_END, 5, 3 * 16384 + 10},  // clamped to the size
      {MSTREAM_SEEK_BEGIN, -7, 0},            // clamped to 0
      {MSTREAM_SEEK_CURRENT, INT64_MAX, 3 * 16384 + 10},
      {MSTREAM_SEEK_END, INT64_MIN, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(MStreamSeek(s.get(), c.origin, c.offset), 0);
    EXPECT_EQ(MStreamTell(s.get()), c.pos) << c.origin << " " << c.offset;
    uint8_t b = 0;
    // At the very end there is no byte to read, so only the position is checked.
    if (c.pos < static_cast<int64_t>(data.size())) {
      ASSERT_EQ(MStreamRead(s.get(), &b, 1), 1u);
      EXPECT_EQ(b, data[static_cast<size_t>(c.pos)]);
    }
  }
  // A seek to a chunk's end stays in that chunk; the read moves on.
  MStreamSeek(s.get(), MSTREAM_SEEK_BEGIN, 16384);
  // Position 16384 could be the end of chunk 0 or the start of chunk 1. These two checks pin down
  // the first form, so a read has to step to the next chunk before it takes a byte.
  EXPECT_EQ(s->chunks->current, s->chunks->first);
  EXPECT_EQ(s->offset, 16384);
  uint8_t two[2];
  ASSERT_EQ(MStreamRead(s.get(), two, 2), 2u);
  EXPECT_EQ(two[0], data[16384]);
  EXPECT_EQ(two[1], data[16385]);

  // The two-byte read above left the position at 16386, and the refused seek must not change it.
  EXPECT_EQ(MStreamSeek(s.get(), 3, 0), 1);  // unknown origin: position kept
  EXPECT_EQ(MStreamTell(s.get()), 16386);
}

TEST(MemoryStream, OverwriteAfterSeekKeepsSizeAndChunks) {
  StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 0));
  auto data = Pattern(40000);
  MStreamWrite(s.get(), data.data(), data.size());
  // Four bytes go to the end of the first chunk, 16380 to 16383, and four to the start of the
  // second.
  MStreamSeek(s.get(), MSTREAM_SEEK_BEGIN, 16380);
  const uint8_t patch[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(MStreamWrite(s.get(), patch, 8), 8u);  // across a chunk boundary
  EXPECT_EQ(MStreamGetSize(s.get()), 40000);
  // Still the three chunks that 40000 bytes needed: overwriting adds none.
  EXPECT_EQ(s->capacity, 3 * 16384);
  MStreamSeek(s.get(), MSTREAM_SEEK_BEGIN, 0);
  std::vector<uint8_t> back(40000);
  ASSERT_EQ(MStreamRead(s.get(), back.data(), back.size()), 40000u);
  // Applies the same patch to the expected data, so the comparison also proves that the bytes
  // around it survived.
  std::memcpy(data.data() + 16380, patch, 8);
  EXPECT_EQ(back, data);
}

TEST(MemoryStream, FixedBlockWritesShortAndClampsSeeks) {
  uint8_t block[10] = {};
  StreamPtr s(MStreamOpenFromMemoryBlock(block, sizeof block));
  ASSERT_TRUE(s);
  EXPECT_EQ(MStreamGetSize(s.get()), 10);
  auto data = Pattern(15);
  // A fixed block cannot grow: 10 of the 15 bytes are stored and the count says so.
  EXPECT_EQ(MStreamWrite(s.get(), data.data(), 15), 10u);
  EXPECT_EQ(std::memcmp(block, data.data(), 10), 0);
  EXPECT_EQ(MStreamSeek(s.get(), MSTREAM_SEEK_END, -3), 0);
  EXPECT_EQ(MStreamTell(s.get()), 7);
  EXPECT_EQ(MStreamSeek(s.get(), MSTREAM_SEEK_END, 5), 0);
  EXPECT_EQ(MStreamTell(s.get()), 10);
  uint8_t b;
  EXPECT_EQ(MStreamRead(s.get(), &b, 1), 0u);
  EXPECT_EQ(MStreamSeek(s.get(), 3, 0), 1);
}

// The two limits differ: reads stop at the end of the block, seeks at the logical size. With the
// size lowered to 4, a read still returns all 8 bytes, while a seek to 6 ends at 4.
TEST(MemoryStream, FixedBlockReadsToItsEndWhateverTheLogicalSize) {
  uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  StreamPtr s(MStreamOpenFromMemoryBlock(block, sizeof block));
  EXPECT_EQ(MStreamSetSize(s.get(), 4), 4);
  uint8_t out[16] = {};
  EXPECT_EQ(MStreamRead(s.get(), out, sizeof out), 8u);
  EXPECT_EQ(out[7], 8);
  // Seeks are clamped to the lowered size.
  MStreamSeek(s.get(), MSTREAM_SEEK_BEGIN, 6);
  EXPECT_EQ(MStreamTell(s.get()), 4);
}

TEST(MemoryStream, NegativeLengthOverABlockIsRefused) {
  uint8_t block[4];
  // With a block the length is a real size, so a negative one fails. Without a block it is only a
  // hint, and -5 is accepted above.
  EXPECT_EQ(MStreamOpenFromMemoryBlock(block, -1), nullptr);
  StreamPtr empty(MStreamOpenFromMemoryBlock(block, 0));
  ASSERT_TRUE(empty);
  // A zero-length block still opens, but there is no room for a single byte.
  EXPECT_EQ(MStreamWrite(empty.get(), block, 4), 0u);
}

TEST(MemoryStream, SetSizeOnlyLowers) {
  StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 0));
  auto data = Pattern(20);
  MStreamWrite(s.get(), data.data(), 20);
  // The return value is the size after the call, not the one requested: asking for 50 leaves 20.
  EXPECT_EQ(MStreamSetSize(s.get(), 50), 20);
  EXPECT_EQ(MStreamSetSize(s.get(), 12), 12);
  EXPECT_EQ(MStreamSetSize(s.get(), -3), 0);
  // The position (20) lies past the data now: reads give nothing, and a
  // write extends the size to the highest position written.
  uint8_t b;
  EXPECT_EQ(MStreamRead(s.get(), &b, 1), 0u);
  EXPECT_EQ(MStreamWrite(s.get(), data.data(), 4), 4u);
  // The write begins at the old position, so the size jumps from 0 to 20 + 4 = 24 and takes in the
  // 20 earlier bytes again.
  EXPECT_EQ(MStreamGetSize(s.get()), 24);
  EXPECT_EQ(MStreamFlush(s.get()), 1);
}

TEST(MemoryStream, CopyMovesBytesBetweenStreams) {
  StreamPtr src(MStreamOpenFromMemoryBlock(nullptr, 0));
  auto data = Pattern(300000);
  MStreamWrite(src.get(), data.data(), data.size());
  MStreamSeek(src.get(), MSTREAM_SEEK_BEGIN, 1000);
  StreamPtr dst(MStreamOpenFromMemoryBlock(nullptr, 0));
  // Both streams work from their current positions: the source goes from 1000 to 251000 and the
  // target fills from 0.
  EXPECT_EQ(MStreamCopy(src.get(), dst.get(), 250000), 250000);
  EXPECT_EQ(MStreamTell(src.get()), 251000);
  // Asking for more than is left copies what is there.
  EXPECT_EQ(MStreamCopy(src.get(), dst.get(), 1 << 20), 300000 - 251000);
  // 250000 from the first copy plus the 49000 that were left. The second copy appends, because the
  // target's position was not moved in between.
  EXPECT_EQ(MStreamGetSize(dst.get()), 299000);
  MStreamSeek(dst.get(), MSTREAM_SEEK_BEGIN, 0);
  std::vector<uint8_t> back(299000);
  MStreamRead(dst.get(), back.data(), back.size());
  // The copy began at source position 1000, so the expected data is shifted by as much.
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 1000));
  EXPECT_EQ(MStreamCopy(src.get(), dst.get(), 0), 0);

  // Into a fixed block: the copy stops where the write falls short.
  MStreamSeek(src.get(), MSTREAM_SEEK_BEGIN, 0);
  uint8_t block[100];
  StreamPtr fixed(MStreamOpenFromMemoryBlock(block, sizeof block));
  // The result counts the bytes that reached the target, so 100 and not the 5000 requested.
  EXPECT_EQ(MStreamCopy(src.get(), fixed.get(), 5000), 100);
}

// The return values differ in meaning. A seek on a null stream gives 0, the same as a successful
// seek, while flush and close give 0 where success is 1.
TEST(MemoryStream, NullArgumentsAreHarmless) {
  uint8_t b[4];
  EXPECT_EQ(MStreamRead(nullptr, b, 4), 0u);
  EXPECT_EQ(MStreamWrite(nullptr, b, 4), 0u);
  EXPECT_EQ(MStreamSeek(nullptr, 0, 0), 0);
  EXPECT_EQ(MStreamTell(nullptr), 0);
  EXPECT_EQ(MStreamGetSize(nullptr), 0);
  EXPECT_EQ(MStreamFlush(nullptr), 0);
  EXPECT_EQ(MStreamClose(nullptr), 0);
  StreamPtr s(MStreamOpenFromMemoryBlock(nullptr, 0));
  // A null buffer on a valid stream transfers nothing and reports a count of 0.
  EXPECT_EQ(MStreamRead(s.get(), nullptr, 4), 0u);
  EXPECT_EQ(MStreamWrite(s.get(), nullptr, 4), 0u);
}

}  // namespace
