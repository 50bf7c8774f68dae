// The "zqbd" block reader over JPEG byte streams built in memory, and over
// a real camera JPEG that carries no block.
#include "blur_block_reader.h"

#include "test_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace opta_app;
using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Counts up from first, wrapping at 256, so a block read from the wrong offset shows in its bytes:
// Filled(8, 0x80) gives 0x80 to 0x87.
Bytes Filled(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// A segment: FF m, Ls counting itself, the payload.
Bytes Segment(uint8_t marker, const Bytes& payload) {
  // A block with 16 data bytes is a 22-byte payload, so Ls is 24 and is stored high byte first as
  // 00 18. Payloads must stay within 65533 bytes, or the upper bits of the length are lost.
  const size_t ls = payload.size() + 2;
  return Cat({{0xFF, marker, static_cast<uint8_t>(ls >> 8), static_cast<uint8_t>(ls & 0xFF)}, payload});
}

// The tag, a big-endian 16-bit length, then the data. The length is passed apart from the data so
// that a case can declare more or fewer bytes than it holds.
Bytes Block(uint16_t length, const Bytes& data) {
  return Cat({{'z', 'q', 'b', 'd', static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)}, data});
}

const Bytes kSoi = {0xFF, 0xD8};
// The scan header that ends the marker walk. Its length of 8 counts the two length bytes and the
// six that follow.
const Bytes kSos = {0xFF, 0xDA, 0x00, 0x08, 1, 2, 3, 4, 5, 6};

struct Parsed {
  MERR_CODE rc = 0;
  // Starts at -1 so that a value never written differs from 0, no block.
  int64_t exists = -1;
  Bytes data;
};

// Selects the entry point: both segment kinds, APP4 (marker E4) only, or APP5 (marker E5) only.
enum class Which { kBoth, kApp4, kApp5 };

// Runs one parse over a fresh stream and context and gathers everything the context reports. The
// file is taken by value because the stream is opened over its bytes, which must stay in place
// until MStreamClose.
Parsed ParseBytes(Bytes file, Which which = Which::kBoth) {
  Parsed out;
  MStream* s = MStreamOpenFromMemoryBlock(file.data(), static_cast<int64_t>(file.size()));
  ZQBD_CONTEXT* ctx = nullptr;
  EXPECT_EQ(ZQBD_Create(&ctx), MERR_NONE);
  out.rc = which == Which::kApp4 ? ZQBD_ParseApp4(ctx, s) : which == Which::kApp5 ? ZQBD_ParseApp5(ctx, s) : ZQBD_Parse(ctx, s);
  // Queried whatever the parse returned, so the failing cases also check that a failed parse
  // leaves no block behind.
  EXPECT_EQ(ZQBD_CheckExist(ctx, &out.exists), MERR_NONE);
  int64_t len = 0;
  EXPECT_EQ(ZQBD_GetLength(ctx, &len), MERR_NONE);
  // The data is fetched only when a block exists, into a buffer of exactly the reported length,
  // since GetData refuses a smaller one.
  if (out.exists) {
    out.data.resize(static_cast<size_t>(len));
    EXPECT_EQ(ZQBD_GetData(ctx, out.data.data(), len), MERR_NONE);
  }
  ZQBD_Destroy(ctx);
  MStreamClose(s);
  return out;
}

// One input with its expected outcome. Empty data stands for no block, which loses nothing because
// a block of length zero counts as absent.
struct Case {
  const char* name;
  Bytes file;
  Which which;
  MERR_CODE rc;
  Bytes data;  // empty: no block
};

// Two rules are easy to miss. The tag nearest the end of a payload wins even when it is unusable:
// with a full block followed by a bare tag, the search does not fall back to the first, and the
// result is no block. A declared length is held to what is present: 32 declared over 16 bytes
// yields 16. The segment's own length is strict instead: 0x40 promises 62 payload bytes, only 22
// follow, and the parse fails with a read error.
TEST(BlurBlockReader, MarkerWalkAndTagSearch) {
  const Bytes d16 = Filled(16, 1);
  const Bytes other = Filled(8, 0x80);
  const Case cases[] = {
      {"block of 16", Cat({kSoi, Segment(0xE4, Block(16, d16)), kSos}), Which::kBoth, 0, d16},
      {"length past the payload takes the bytes present", Cat({kSoi, Segment(0xE4, Block(32, d16)), kSos}),
       Which::kBoth, 0, d16},
      {"bytes around the block are ignored",
       Cat({kSoi, Segment(0xE4, Cat({Filled(5, 0x40), Block(8, other), Filled(3, 0x90)})), kSos}), Which::kBoth, 0,
       other},
      {"zero length: no block, the walk goes on",
       Cat({kSoi, Segment(0xE4, Block(0, d16)), Segment(0xE5, Block(8, other)), kSos}), Which::kBoth, 0, other},
      {"two tags: the one nearer the end", Cat({kSoi, Segment(0xE4, Cat({Block(16, d16), Block(8, other)})), kSos}),
       Which::kBoth, 0, other},
      {"payload ending right after the tag: no block",
       Cat({kSoi, Segment(0xE4, Cat({Block(16, d16), {'z', 'q', 'b', 'd'}})), kSos}), Which::kBoth, 0, {}},
      {"file order: APP5 before APP4", Cat({kSoi, Segment(0xE5, Block(8, other)), Segment(0xE4, Block(16, d16)), kSos}),
       Which::kBoth, 0, other},
      {"APP4 only ignores APP5", Cat({kSoi, Segment(0xE5, Block(8, other)), kSos}), Which::kApp4, 0, {}},
      {"APP5 only ignores APP4", Cat({kSoi, Segment(0xE4, Block(8, other)), Segment(0xE5, Block(16, d16)), kSos}),
       Which::kApp5, 0, d16},
      {"other segments are skipped, fill bytes before the marker",
       Cat({kSoi, Segment(0xE1, Block(8, other)), {0xFF, 0xFF}, Segment(0xE4, Block(16, d16)), kSos}), Which::kBoth, 0,
       d16},
      {"search ends at the scan", Cat({kSoi, kSos, Segment(0xE4, Block(16, d16))}), Which::kBoth, 0, {}},
      {"end of stream without a scan", Cat({kSoi, Segment(0xE1, other)}), Which::kBoth, 0, {}},
      {"not SOI", {0xFF, 0xD9, 0xFF, 0xDA}, Which::kBoth, MERR_INVALID_PARAM, {}},
      {"short SOI", {0xFF}, Which::kBoth, MERR_STREAM_READ, {}},
      {"APP4 payload cut by the end of the stream", Cat({kSoi, {0xFF, 0xE4, 0x00, 0x40}, Block(16, d16)}),
       Which::kBoth, MERR_STREAM_READ, {}},
      // A length below 2 would send the walk backwards for ever.
      {"segment length below 2", Cat({kSoi, {0xFF, 0xE1, 0x00, 0x00}, Segment(0xE4, Block(16, d16)), kSos}),
       Which::kBoth, MERR_STREAM_READ, {}},
      {"APP4 of length 1", Cat({kSoi, {0xFF, 0xE4, 0x00, 0x01}, kSos}), Which::kBoth, MERR_STREAM_READ, {}},
      {"empty APP4 payload", Cat({kSoi, Segment(0xE4, {}), Segment(0xE4, Block(16, d16)), kSos}), Which::kBoth, 0,
       d16},
      {"tag with one length byte only", Cat({kSoi, Segment(0xE4, {'z', 'q', 'b', 'd', 0x00}), kSos}), Which::kBoth, 0,
       {}},
  };
  for (const Case& c : cases) {
    // All cases share the same expectations, so the name is what tells them apart in a failure.
    SCOPED_TRACE(c.name);
    const Parsed p = ParseBytes(c.file, c.which);
    EXPECT_EQ(p.rc, c.rc);
    EXPECT_EQ(p.exists, c.data.empty() ? 0 : 1);
    EXPECT_EQ(p.data, c.data);
  }
}

TEST(BlurBlockReader, GetDataChecks) {
  Bytes file = Cat({kSoi, Segment(0xE4, Block(16, Filled(16, 1))), kSos});
  MStream* s = MStreamOpenFromMemoryBlock(file.data(), static_cast<int64_t>(file.size()));
  ZQBD_CONTEXT* ctx = nullptr;
  ASSERT_EQ(ZQBD_Create(&ctx), MERR_NONE);
  uint8_t buf[16];
  EXPECT_EQ(ZQBD_GetData(ctx, buf, 16), MERR_BAD_STATE);  // nothing parsed yet
  ASSERT_EQ(ZQBD_Parse(ctx, s), MERR_NONE);
  // One byte less than the block is refused outright rather than filled with part of it.
  EXPECT_EQ(ZQBD_GetData(ctx, buf, 15), MERR_INVALID_PARAM);
  EXPECT_EQ(ZQBD_GetData(ctx, nullptr, 16), MERR_INVALID_PARAM);
  EXPECT_EQ(ZQBD_GetData(nullptr, buf, 16), MERR_INVALID_PARAM);
  EXPECT_EQ(ZQBD_GetData(ctx, buf, 16), MERR_NONE);
  EXPECT_EQ(ZQBD_Parse(nullptr, s), MERR_INVALID_PARAM);
  EXPECT_EQ(ZQBD_Parse(ctx, nullptr), MERR_INVALID_PARAM);
  int64_t v = 0;
  EXPECT_EQ(ZQBD_CheckExist(nullptr, &v), MERR_INVALID_PARAM);
  EXPECT_EQ(ZQBD_GetLength(ctx, nullptr), MERR_INVALID_PARAM);
  // A second parse starts from a clean context.
  Bytes none = Cat({kSoi, kSos});
  MStream* s2 = MStreamOpenFromMemoryBlock(none.data(), static_cast<int64_t>(none.size()));
  // The context still holds the 16-byte block from the first parse, so the 0 read below shows that
  // parsing dropped it.
  ASSERT_EQ(ZQBD_Parse(ctx, s2), MERR_NONE);
  EXPECT_EQ(ZQBD_CheckExist(ctx, &v), MERR_NONE);
  EXPECT_EQ(v, 0);
  ZQBD_Destroy(ctx);
  // Destroy and Reset must both accept a null context.
  ZQBD_Destroy(nullptr);
  ZQBD_Reset(nullptr);
  MStreamClose(s);
  MStreamClose(s2);
}

TEST(BlurBlockReader, CameraFileWithoutBlock) {
  OPTA_REQUIRE_DATA("exif/Canon_40D.jpg");
  MStream* s = MStreamOpenFromFileS(opta_test::DataPath("exif/Canon_40D.jpg").c_str(), MSTREAM_MODE_READ);
  ASSERT_NE(s, nullptr);
  ZQBD_CONTEXT* ctx = nullptr;
  ASSERT_EQ(ZQBD_Create(&ctx), MERR_NONE);
  EXPECT_EQ(ZQBD_Parse(ctx, s), MERR_NONE);
  // The status of CheckExist is not tested here, so the start at -1 is what makes a failed call
  // show up in the comparison.
  int64_t v = -1;
  ZQBD_CheckExist(ctx, &v);
  EXPECT_EQ(v, 0);
  ZQBD_Destroy(ctx);
  MStreamClose(s);
}

}  // namespace
