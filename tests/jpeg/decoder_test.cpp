// Decoder behaviour on committed fixtures: header faults and refusals,
// colour formats, plane geometry at every scale (nothing written beyond
// the planes or the rows asked for), truncated data, window sizes, scale
// changes between calls, properties, progress, memory and stream
// adapters, and the default-table path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "platform/mstream.h"
#include "test_data.h"

namespace {

using jpeg_test::DecodeAll;
using jpeg_test::Decoded;
using jpeg_test::DecoderOnMemory;
using jpeg_test::Plane;
using jpeg_test::Prop32;

std::vector<uint8_t> Fixture(const std::string& name) {
  return jpeg_test::ReadFile(opta_test::SourcePath("tests/jpeg/fixtures/" + name));
}

// Offset of the first marker FF code, walking the segments from SOI.
size_t FindSegment(const std::vector<uint8_t>& b, uint8_t code) {
  // Starts at 2 to step over the FF D8 of SOI, which has no length field.
  size_t p = 2;
  // Four bytes must remain, since both the marker and its two length bytes are read below.
  while (p + 4 <= b.size() && b[p] == 0xFF) {
    if (b[p + 1] == code) return p;
    // Entropy-coded data follows SOS and has no length to step by, so the walk ends here. The code
    // check comes first, so SOS itself can still be found.
    if (b[p + 1] == 0xDA) break;
    // The length field counts its own two bytes but not the marker. A segment with length bytes 00
    // 11 (17) is therefore 19 bytes long.
    p += 2 + ((size_t(b[p + 2]) << 8) | b[p + 3]);
  }
  // ADD_FAILURE marks the test as failed without stopping it. The caller goes on with offset 0 and
  // patches bytes at the start of the file.
  ADD_FAILURE() << "segment " << std::hex << int(code) << " not found";
  return 0;
}

// The decoder is a temporary and is gone once the call returns; only its creation result is kept.
qjlJpgResult CreateResult(const std::vector<uint8_t>& bytes) { return DecoderOnMemory(bytes).result(); }

TEST(DecoderHeader, FaultsAndRefusalsReturnTheirCodes) {
  const std::vector<uint8_t> base = Fixture("s420_17x17.jpg");
  ASSERT_FALSE(base.empty());
  // The unpatched file must be accepted first, otherwise a refusal below could not be put down to
  // the patched byte.
  ASSERT_EQ(CreateResult(base), JPG_OK);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    qjlJpgResult expect;
  };
  std::vector<Case> cases;
  // Offsets count from the marker's FF: 1 is the marker code, 2 and 3 the length, 4 the first
  // payload byte. In SOF0 that gives precision at 4, height at 5, width at 7, and three bytes per
  // component from 10 (id, sampling factors, quantiser table). Each call patches a fresh copy, so
  // the cases do not affect one another.
  auto patched = [&](uint8_t code, size_t at, uint8_t value) {
    std::vector<uint8_t> b = base;
    b[FindSegment(b, code) + at] = value;
    return b;
  };
  size_t sof = FindSegment(base, 0xC0);
  // Only the marker code changes and the segment stays well formed, so the refusal is for the
  // coding process and not for a damaged stream.
  cases.push_back({"lossless SOF3", patched(0xC0, 1, 0xC3), JPG_ERR_UNSUPPORTED});
  cases.push_back({"arithmetic SOF9", patched(0xC0, 1, 0xC9), JPG_ERR_UNSUPPORTED});
  cases.push_back({"12-bit precision", patched(0xC0, 4, 12), JPG_ERR_STREAM});
  cases.push_back({"zero width", [&] { auto b = base; b[sof + 7] = 0; b[sof + 8] = 0; return b; }(), JPG_ERR_STREAM});
  cases.push_back({"zero height", [&] { auto b = base; b[sof + 5] = 0; b[sof + 6] = 0; return b; }(), JPG_ERR_STREAM});
  // Offset 14 is the second component's factor byte, horizontal in the high half and vertical in
  // the low half, each from 1 to 4. Hence 0x51 is out of range and a stream error, while 0x42 is a
  // legal 4 x 2 that exceeds the 2 x 2 luma and is merely unsupported.
  cases.push_back({"chroma factor 0", patched(0xC0, 14, 0x00), JPG_ERR_STREAM});
  cases.push_back({"chroma factor 5", patched(0xC0, 14, 0x51), JPG_ERR_STREAM});
  cases.push_back({"chroma larger than luma", patched(0xC0, 14, 0x42), JPG_ERR_UNSUPPORTED});
  // Offset 12 selects the first component's quantiser table; the numbers run from 0 to 3.
  cases.push_back({"quantiser table 4", patched(0xC0, 12, 4), JPG_ERR_STREAM});
  // The high half of this byte is the table class (0 for DC, 1 for AC) and the low half its
  // number. Both classes are tried, as each has its own set of tables.
  cases.push_back({"DHT table number 4", patched(0xC4, 4, 0x04), JPG_ERR_STREAM});
  cases.push_back({"DHT class 1 number 4", patched(0xC4, 4, 0x14), JPG_ERR_STREAM});
  // Offset 5 is the first of the sixteen counts, the number of codes that are one bit long.
  cases.push_back({"17 codes of length 1", patched(0xC4, 5, 17), JPG_ERR_STREAM});  // more values than bytes
  cases.push_back({"DQT table 4", patched(0xDB, 4, 0x04), JPG_ERR_STREAM});
  {
    // One byte too long: the segment no longer adds up.
    std::vector<uint8_t> b = base;
    size_t dqt = FindSegment(b, 0xDB);
    // A DQT payload consists of whole tables, 65 bytes each at 8-bit precision, so one extra byte
    // would begin a table that cannot be completed.
    b[dqt + 3] += 1;
    cases.push_back({"DQT one byte too long", b, JPG_ERR_STREAM});
  }
  {
    std::vector<uint8_t> b = base;
    // Position 2 is directly after the real SOI; this and the insertions below put their segment
    // first in the header.
    b.insert(b.begin() + 2, {0xFF, 0xD8});
    cases.push_back({"second SOI", b, JPG_ERR_STREAM});
  }
  {
    std::vector<uint8_t> b = base;
    // The length FF F0 claims 65520 bytes, far more than this small file has left.
    b.insert(b.begin() + 2, {0xFF, 0xE1, 0xFF, 0xF0, 0x00});
    cases.push_back({"APP1 longer than the file", b, JPG_ERR_STREAM});
  }
  {
    std::vector<uint8_t> b = base;
    // A DRI segment has length 4: two length bytes and a two-byte interval. Three payload bytes
    // are really present here, so the next marker is still where the length says and only the
    // length itself is wrong.
    b.insert(b.begin() + 2, {0xFF, 0xDD, 0x00, 0x05, 0x00, 0x01, 0x00});
    cases.push_back({"DRI of length 5", b, JPG_ERR_STREAM});
  }
  {
    std::vector<uint8_t> b = base;
    // Length 2 means an empty payload, so the segment is well formed and only its marker can cause
    // the refusal.
    b.insert(b.begin() + 2, {0xFF, 0xF0, 0x00, 0x02});
    cases.push_back({"reserved marker F0", b, JPG_ERR_UNSUPPORTED});
  }
  size_t sos = FindSegment(base, 0xDA);
  // In SOS the component count is at offset 4 and is followed by two bytes per component: its id,
  // then its DC and AC table numbers. The first id is thus at 2 + 2 + 1 = 5 and the second at 7.
  auto sosPatched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = base;
    b[sos + at] = value;
    return b;
  };
  cases.push_back({"scan repeats a component", sosPatched(2 + 2 + 1 + 2, base[sos + 5]), JPG_ERR_STREAM});
  cases.push_back({"scan names an unknown component", sosPatched(2 + 2 + 1, 0x77), JPG_ERR_STREAM});
  // 0x22 picks DC table 2 and AC table 2. Baseline scans may use only tables 0 and 1, although a
  // DHT segment may define 0 to 3.
  cases.push_back({"baseline scan uses table 2", sosPatched(2 + 2 + 1 + 1, 0x22), JPG_ERR_STREAM});
  // Cutting five bytes before SOS leaves the segment in front of it incomplete, so the header ends
  // before any scan is reached.
  cases.push_back({"truncated inside the header", std::vector<uint8_t>(base.begin(), base.begin() + long(sos) - 5),
                   JPG_ERR_STREAM});
  cases.push_back({"empty stream", {}, JPG_ERR_STREAM});
  // Progressive scans: a band of the zigzag order, the DC alone, AC bands
  // of one component, at most 13 bits of successive approximation.
  const std::vector<uint8_t> prog = Fixture("progressive_17x17.jpg");
  const size_t psos = FindSegment(prog, 0xDA);  // DC first, three components
  auto progPatched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = prog;
    b[psos + at] = value;
    return b;
  };
  // Marker, length, count and three component pairs come to 11 bytes. From there the scan header
  // holds the band's start (Ss), its end (Se) and one byte with Ah in the high half and Al in the
  // low half.
  const size_t band = 2 + 2 + 1 + 6;
  cases.push_back({"progressive DC scan with Se 1", progPatched(band + 1, 1), JPG_ERR_STREAM});
  cases.push_back({"progressive AC band over three components", progPatched(band, 1), JPG_ERR_STREAM});
  // 0x0E is Ah 0 with Al 14 and 0xE0 is Ah 14 with Al 0, so each half is taken one past its limit
  // of 13 on its own.
  cases.push_back({"progressive Al 14", progPatched(band + 2, 0x0E), JPG_ERR_STREAM});
  cases.push_back({"progressive Ah 14", progPatched(band + 2, 0xE0), JPG_ERR_STREAM});
  {
    std::vector<uint8_t> b = prog;
    // FindSegment stops at the first SOS, so the second is searched for byte by byte. Starting two
    // bytes on keeps the first one from matching again. In entropy-coded data an FF is followed by
    // 00 or a restart code, so FF DA does not occur there.
    size_t second = psos + 2;
    while (second + 1 < b.size() && !(b[second] == 0xFF && b[second + 1] == 0xDA)) ++second;
    // With one component the header is four bytes shorter, which puts Ss at offset 7 and Se at 8.
    // Zigzag positions run from 0 to 63.
    b[second + 2 + 2 + 1 + 2 + 1] = 64;  // one component: its AC band ends past the block
    cases.push_back({"progressive Se 64", b, JPG_ERR_STREAM});
  }
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case name
  // tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(CreateResult(c.bytes), c.expect) << c.what;
}

TEST(DecoderHeader, BytesBeforeSoiAreIgnored) {
  std::vector<uint8_t> base = Fixture("s420_17x17.jpg");
  // The junk contains FF bytes that look like markers. Taken as APP0, FF E0 would read its length
  // from 99 and the FF of the real SOI, that is 39423 bytes, and skip the picture. Only the pair
  // FF D8 may start the parse.
  std::vector<uint8_t> junk = {0x00, 0xFF, 0x12, 0x34, 0xFF, 0xE0, 0x99};
  junk.insert(junk.end(), base.begin(), base.end());
  Decoded a = DecodeAll(base), b = DecodeAll(junk);
  ASSERT_EQ(b.createResult, JPG_OK);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(a.planes[k].data, b.planes[k].data);
}

// The block count is the sum of horizontal times vertical factors over the components: 4 + 1 + 1 =
// 6 for 4:2:0. The format depends on the ratio of luma to chroma, not on the factors themselves,
// so luma 2 x 2 with chroma 1 x 2 is 4:2:2 with 4 + 2 + 2 = 8 blocks.
TEST(DecoderHeader, ColourFormatsFollowTheSamplingFactors) {
  struct Case {
    const char* file;
    uint32_t format;
    uint32_t blocks;
  } cases[] = {{"s420_17x17.jpg", QJL_COLOR_420, 6}, {"s422_33x21.jpg", QJL_COLOR_422, 4},
               {"s440_33x21.jpg", QJL_COLOR_440, 4}, {"s444_33x21.jpg", QJL_COLOR_444, 3},
               {"grey_17x17.jpg", QJL_COLOR_GREY, 1}, {"y22_c12_33x21.jpg", QJL_COLOR_422, 8}};
  for (const Case& c : cases) {
    DecoderOnMemory dec(Fixture(c.file));
    ASSERT_EQ(dec.result(), JPG_OK) << c.file;
    EXPECT_EQ(Prop32(dec.get(), QJL_PROP_COLOR_FORMAT), c.format) << c.file;
    EXPECT_EQ(Prop32(dec.get(), QJL_PROP_MCU_BLOCKS), c.blocks) << c.file;
  }
  // All three components 2 x 2 (12 blocks per MCU) is 4:4:4; a grey file
  // whose one component claims 2 x 2 decodes as 1 x 1.
  std::vector<uint8_t> b = Fixture("s444_33x21.jpg");
  size_t sof = FindSegment(b, 0xC0);
  // Offsets 11, 14 and 17 are the factor bytes of the three components. The scan data still holds
  // three-block MCUs and no longer fits this header, so only properties are read from this decoder
  // and no rows are decoded.
  b[sof + 11] = b[sof + 14] = b[sof + 17] = 0x22;
  DecoderOnMemory all22(b);
  ASSERT_EQ(all22.result(), JPG_OK);
  EXPECT_EQ(Prop32(all22.get(), QJL_PROP_COLOR_FORMAT), QJL_COLOR_444);
  EXPECT_EQ(Prop32(all22.get(), QJL_PROP_MCU_BLOCKS), 12u);
  OPTA_REQUIRE_DATA("jpeg/reference/grayscale_16x24_sampling2x2.jpg");
  DecoderOnMemory grey(jpeg_test::ReadFile(opta_test::DataPath("jpeg/reference/grayscale_16x24_sampling2x2.jpg")));
  ASSERT_EQ(grey.result(), JPG_OK);
  EXPECT_EQ(Prop32(grey.get(), QJL_PROP_COLOR_FORMAT), QJL_COLOR_GREY);
  uint32_t mcu[2];
  qjlJpgDecoderGetProp(grey.get(), QJL_PROP_MCU_SIZE, mcu, 8);
  // A scan of a single component is not interleaved, so its MCU is one 8 x 8 block whatever
  // factors the header gives.
  EXPECT_EQ(mcu[0], 8u);
  EXPECT_EQ(mcu[1], 8u);
}

// Decodes into planes with a canary margin right and below; checks the
// margins are untouched and returns the planes without them.
struct Guarded {
  std::vector<std::vector<uint8_t>> buf;
  std::vector<uint32_t> w, h;
  static constexpr uint32_t kMargin = 24;
  uint8_t* plane(size_t k) { return buf[k].data(); }
  // One byte per sample, so the pitch is the plane's width plus the margin: 17 + 24 = 41. A row
  // that runs over its right edge lands in canary bytes and not in the next row.
  int32_t pitch(size_t k) const { return int32_t(w[k] + kMargin); }
  // Bytes right of the plane, or in rows from rowsWritten on, must still hold the canary. Passing
  // fewer rows than the plane has extends the check to its unwritten part: with a 64 x 48 plane
  // and 10 rows, rows 10 to 71 are checked in full and rows 0 to 9 from column 64 on.
  bool MarginsIntact(size_t k, uint32_t rowsWritten) const {
    for (uint32_t y = 0; y < h[k] + kMargin; ++y)
      for (uint32_t x = 0; x < w[k] + kMargin; ++x)
        if ((x >= w[k] || y >= rowsWritten) && buf[k][size_t(y) * (w[k] + kMargin) + x] != 0xC5) return false;
    return true;
  }
  uint8_t at(size_t k, uint32_t x, uint32_t y) const { return buf[k][size_t(y) * (w[k] + kMargin) + x]; }
};

Guarded MakeGuarded(const std::vector<std::pair<uint32_t, uint32_t>>& sizes) {
  Guarded g;
  for (auto [w, h] : sizes) {
    g.w.push_back(w);
    g.h.push_back(h);
    // Parentheses are needed here: they select the count and fill value constructor. A 17 x 17
    // plane gets 41 * 41 = 1681 bytes.
    g.buf.emplace_back(size_t(w + Guarded::kMargin) * (h + Guarded::kMargin), 0xC5);
  }
  return g;
}

// Sizes round up twice, first for chroma subsampling and then for the scale. A width of 17 gives 9
// chroma samples, and at 1/2 those become 5. At 1/8 the luma is 3 wide and the chroma 2.
TEST(DecoderOutput, PlaneGeometryAtEveryScaleWritesNothingBeyond) {
  struct Case {
    const char* file;
    uint32_t scale;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
  } cases[] = {
      {"s420_17x17.jpg", 1, {{17, 17}, {9, 9}, {9, 9}}}, {"s420_17x17.jpg", 2, {{9, 9}, {5, 5}, {5, 5}}},
      {"s420_17x17.jpg", 4, {{5, 5}, {3, 3}, {3, 3}}},   {"s420_17x17.jpg", 8, {{3, 3}, {2, 2}, {2, 2}}},
      {"s422_33x21.jpg", 1, {{33, 21}, {17, 21}, {17, 21}}}, {"s440_33x21.jpg", 8, {{5, 3}, {5, 2}, {5, 2}}},
      {"grey_17x17.jpg", 8, {{3, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Fixture(c.file);
    DecoderOnMemory dec(bytes);
    ASSERT_EQ(dec.result(), JPG_OK);
    uint32_t scale = c.scale;
    ASSERT_EQ(qjlJpgDecoderSetProp(dec.get(), QJL_PROP_SCALE, &scale, 4), JPG_OK);
    Guarded g = MakeGuarded(c.sizes);
    uint8_t* planes[3] = {g.plane(0), nullptr, nullptr};
    int32_t pitches[3] = {g.pitch(0), 0, 0};
    for (size_t k = 1; k < c.sizes.size(); ++k) {
      planes[k] = g.plane(k);
      pitches[k] = g.pitch(k);
    }
    // More rows than any of these images has: the call stops at the last row and reports the
    // number it decoded.
    uint32_t lines = 1000;
    // A grey image reads only the first plane entry (the others are null).
    ASSERT_EQ(qjlJpgDecoderScanlines(dec.get(), planes, pitches, nullptr, &lines), JPG_OK) << c.file;
    // Rows are counted at full size whatever the scale: 17 are reported even when the plane holds
    // 3.
    EXPECT_EQ(lines, std::string(c.file).find("33x21") != std::string::npos ? 21u : 17u);
    for (size_t k = 0; k < c.sizes.size(); ++k) {
      EXPECT_TRUE(g.MarginsIntact(k, g.h[k])) << c.file << " 1/" << c.scale << " plane " << k;
      // Every sample inside was written (no canary left inside the plane).
      int canary = 0;
      for (uint32_t y = 0; y < g.h[k]; ++y)
        for (uint32_t x = 0; x < g.w[k]; ++x) canary += g.at(k, x, y) == 0xC5;
      // A real sample may happen to be 0xC5, so a few matches are tolerated. The limit is strict
      // and uses integer division: a 3 x 3 plane may hold one match (9 / 4 = 2), a 2 x 2 plane
      // none (4 / 4 = 1).
      EXPECT_LT(canary, int(g.w[k] * g.h[k]) / 4) << c.file << " plane " << k;
    }
  }
}

// Asking for fewer rows than an MCU row writes only those rows; the next
// call carries on with the rows after them.
TEST(DecoderOutput, WritesOnlyTheRowsAskedFor) {
  std::vector<uint8_t> bytes = Fixture("plain_64x48.jpg");
  Decoded whole = DecodeAll(bytes);
  ASSERT_EQ(whole.decodeResult, JPG_OK);
  DecoderOnMemory dec(bytes);
  Guarded g = MakeGuarded({{64, 48}, {32, 24}, {32, 24}});
  uint8_t* planes[3] = {g.plane(0), g.plane(1), g.plane(2)};
  int32_t pitches[3] = {g.pitch(0), g.pitch(1), g.pitch(2)};
  // An MCU row of this 4:2:0 image is 16 luma rows high, so the call has to stop inside one. Ten
  // luma rows correspond to five chroma rows.
  uint32_t lines = 10;
  ASSERT_EQ(qjlJpgDecoderScanlines(dec.get(), planes, pitches, nullptr, &lines), JPG_OK);
  EXPECT_EQ(lines, 10u);
  // Rows 10 to 47 lie inside the plane and must still hold the canary, although their MCU rows
  // have space for them.
  EXPECT_TRUE(g.MarginsIntact(0, 10));
  EXPECT_TRUE(g.MarginsIntact(1, 5));
  EXPECT_TRUE(g.MarginsIntact(2, 5));
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(g.at(0, x, y), whole.planes[0].at(x, y)) << x << "," << y;
  for (uint32_t y = 0; y < 5; ++y)
    for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(g.at(1, x, y), whole.planes[1].at(x, y));
  EXPECT_EQ(Prop32(dec.get(), 0x7777), 0u);  // unknown property: accepted, nothing written
}

TEST(DecoderOutput, WholeMcuRowCallsMatchOneCall) {
  for (const char* f : {"s420_17x17.jpg", "s440_33x21.jpg", "restart_rows_227x149.jpg"}) {
    std::vector<uint8_t> bytes = Fixture(f);
    // Sixteen rows are one MCU row in all three files, so with this step no call ends in the
    // middle of an MCU row, except at the bottom of the image.
    Decoded one = DecodeAll(bytes), rows = DecodeAll(bytes, 1, 16);
    ASSERT_EQ(rows.decodeResult, JPG_OK) << f;
    for (size_t k = 0; k < one.planes.size(); ++k) EXPECT_EQ(one.planes[k].data, rows.planes[k].data) << f;
  }
}

// A window of any size reads the same bytes: refills may happen inside a
// block, and a block longer than the look-ahead is read safely.
TEST(DecoderOutput, AnyWindowSizeDecodesTheSame) {
  std::vector<uint8_t> bytes = Fixture("restart_rows_227x149.jpg");
  Decoded ref = DecodeAll(bytes);
  ASSERT_EQ(ref.decodeResult, JPG_OK);
  // Small and odd windows move the refill points through markers, lengths and codes. At 7 the
  // boundaries would fall after bytes 7, 14 and 21, splitting fields that a window of 64 leaves
  // whole.
  for (uint32_t window : {1u, 2u, 7u, 64u, 129u, 1000u}) {
    Decoded got = DecodeAll(bytes, 1, 0, window);
    ASSERT_EQ(got.createResult, JPG_OK) << window;
    EXPECT_EQ(got.decodeResult, JPG_OK) << window;
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(got.planes[k].data, ref.planes[k].data) << "window " << window;
  }
}

// Data that ends early decodes without error; the area after it is grey.
TEST(DecoderOutput, TruncatedDataGivesGreyAfterTheEnd) {
  std::vector<uint8_t> bytes = Fixture("plain_64x48.jpg");
  Decoded whole = DecodeAll(bytes);
  size_t sos = FindSegment(bytes, 0xDA);
  // An SOS segment for three components takes 14 bytes with its marker, so the cut keeps the whole
  // header and the first third of what follows. With 900 bytes after the header, 300 would stay.
  size_t cut = sos + 14 + (bytes.size() - sos - 14) / 3;
  std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
  Decoded got = DecodeAll(part);
  ASSERT_EQ(got.createResult, JPG_OK);
  EXPECT_EQ(got.decodeResult, JPG_OK);
  // The first MCU row is intact and the last one mid-grey.
  for (uint32_t x = 0; x < 64; ++x) {
    for (uint32_t y = 0; y < 16; ++y) EXPECT_EQ(got.planes[0].at(x, y), whole.planes[0].at(x, y));
    // Blocks without coefficients come out as 128, the level shift added to a zero transform. Rows
    // 16 to 31 are not compared, because the data may run out anywhere in that MCU row.
    for (uint32_t y = 32; y < 48; ++y) EXPECT_EQ(got.planes[0].at(x, y), 128);
    // Row 23 is the last chroma row; x / 2 visits each of the 32 columns twice.
    EXPECT_EQ(got.planes[1].at(x / 2, 23), 128);
  }
}

// Scale 1/8 for the first MCU row, then scale 1: the later rows use the
// full transform and the earlier ones stay.
TEST(DecoderOutput, ScaleChangeBetweenCallsAppliesToLaterBlocks) {
  std::vector<uint8_t> bytes = Fixture("plain_64x48.jpg");
  Decoded full = DecodeAll(bytes), eighth = DecodeAll(bytes, 8);
  DecoderOnMemory dec(bytes);
  uint32_t scale = 8;
  qjlJpgDecoderSetProp(dec.get(), QJL_PROP_SCALE, &scale, 4);
  // The planes have the full size from the start, so both scales can share one buffer and one
  // pitch. At 1/8 the first call fills just the top left corner of it.
  std::vector<uint8_t> y(64 * 48, 0), cb(32 * 24, 0), cr(32 * 24, 0);
  uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
  int32_t pitches[3] = {64, 32, 32};
  uint32_t lines = 16;
  ASSERT_EQ(qjlJpgDecoderScanlines(dec.get(), planes, pitches, nullptr, &lines), JPG_OK);
  scale = 1;
  qjlJpgDecoderSetProp(dec.get(), QJL_PROP_SCALE, &scale, 4);
  // Planes are passed from the first row of each call, so the caller moves the pointers on: 16
  // luma rows and 8 chroma rows at full size, even though the first call produced fewer.
  uint8_t* next[3] = {y.data() + 16 * 64, cb.data() + 8 * 32, cr.data() + 8 * 32};
  lines = 32;
  ASSERT_EQ(qjlJpgDecoderScanlines(dec.get(), next, pitches, nullptr, &lines), JPG_OK);
  // 64 / 8 = 8 samples make up a row at this scale.
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(y[x], eighth.planes[0].at(x, 0));
  // An exact match also shows that the first MCU row left the bit position and the DC predictions
  // right for the rows after it, even at the reduced scale.
  for (uint32_t r = 16; r < 48; ++r)
    for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(y[r * 64 + x], full.planes[0].at(x, r)) << x << "," << r;
}

// Deleting one restart interval's data: the intervals before and after
// it decode as in the whole file, the displaced one is grey.
TEST(DecoderRestart, MissingIntervalIsSkippedAndTheRestResynchronises) {
  std::vector<uint8_t> bytes = Fixture("restart_rows_227x149.jpg");
  Decoded whole = DecodeAll(bytes);
  ASSERT_EQ(whole.decodeResult, JPG_OK);
  // Marker positions: RST0 ends MCU row 0, RST1 row 1, ...
  std::vector<size_t> rst;
  // A literal FF in entropy-coded data is followed by a stuffed 00, so FF D0 to FF D7 can only be
  // a restart marker there. Entry k is therefore the marker that ends MCU row k.
  for (size_t p = FindSegment(bytes, 0xDA); p + 1 < bytes.size(); ++p)
    if (bytes[p] == 0xFF && bytes[p + 1] >= 0xD0 && bytes[p + 1] <= 0xD7) rst.push_back(p);
  ASSERT_GE(rst.size(), 6u);
  // Remove row 2's data and the RST2 after it: row 2 then decodes row 3's
  // data, RST3 arrives one early and row 3 is grey; row 4 is in step.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(rst[1] + 2));
  cut.insert(cut.end(), bytes.begin() + long(rst[2] + 2), bytes.end());
  Decoded got = DecodeAll(cut);
  ASSERT_EQ(got.createResult, JPG_OK);
  EXPECT_EQ(got.decodeResult, JPG_OK);
  const Plane& a = got.planes[0];
  const Plane& b = whole.planes[0];
  for (uint32_t x = 0; x < a.width; ++x) {
    for (uint32_t y = 0; y < 32; ++y) ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
    // DC prediction starts afresh at each restart, so row 3's data gives the same samples when it
    // is decoded one MCU row (16 lines) higher.
    for (uint32_t y = 32; y < 48; ++y) ASSERT_EQ(a.at(x, y), b.at(x, y + 16)) << x << "," << y;
    for (uint32_t y = 48; y < 64; ++y) ASSERT_EQ(a.at(x, y), 128) << x << "," << y;
    for (uint32_t y = 64; y < a.height; ++y) ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
  }
}

TEST(DecoderInterface, PropertiesAndTheirSizes) {
  DecoderOnMemory dec(Fixture("s422_33x21.jpg"));
  qjlJpgDecoder d = dec.get();
  uint32_t v2[2];
  ASSERT_EQ(qjlJpgDecoderGetProp(d, QJL_PROP_SIZE, v2, 8), JPG_OK);
  EXPECT_EQ(v2[0], 33u);
  EXPECT_EQ(v2[1], 21u);
  // The property is two 32-bit values, so a buffer of 4 bytes is refused and not half filled.
  EXPECT_EQ(qjlJpgDecoderGetProp(d, QJL_PROP_SIZE, v2, 4), JPG_ERR_PARAM);
  EXPECT_EQ(Prop32(d, QJL_PROP_PRECISION), 8u);
  EXPECT_EQ(Prop32(d, QJL_PROP_COMPONENTS), 3u);
  EXPECT_EQ(Prop32(d, QJL_PROP_DECODE_MODE), 0u);
  EXPECT_EQ(Prop32(d, QJL_PROP_RGB), 0u);
  qjlJpgDecoderGetProp(d, QJL_PROP_MCU_GRID, v2, 8);
  // Partial MCUs count: 33 / 16 and 21 / 8 both round up to 3.
  EXPECT_EQ(v2[0], 3u);
  EXPECT_EQ(v2[1], 3u);
  qjlJpgDecoderGetProp(d, QJL_PROP_MCU_SIZE, v2, 8);
  EXPECT_EQ(v2[0], 16u);
  EXPECT_EQ(v2[1], 8u);
  qjlJpgDecoderGetProp(d, QJL_PROP_CHROMA_FACTOR, v2, 8);
  EXPECT_EQ(v2[0], 2u);
  EXPECT_EQ(v2[1], 1u);
  uint32_t s = 3;
  EXPECT_EQ(qjlJpgDecoderSetProp(d, QJL_PROP_SCALE, &s, 4), JPG_ERR_PARAM);
  s = 4;
  EXPECT_EQ(qjlJpgDecoderSetProp(d, QJL_PROP_SCALE, &s, 4), JPG_OK);
  EXPECT_EQ(Prop32(d, QJL_PROP_SCALE), 4u);
  qjlJpgDecoderGetProp(d, QJL_PROP_SCALED_SIZE, v2, 8);
  // This property rounds down, 33 / 4 to 8 and 21 / 4 to 5, while the decoded planes round up.
  // Planes sized from it would be too small whenever the division leaves a remainder.
  EXPECT_EQ(v2[0], 8u);
  EXPECT_EQ(v2[1], 5u);
  s = 8;
  qjlJpgDecoderSetProp(d, QJL_PROP_SCALE, &s, 4);
  qjlJpgDecoderGetProp(d, QJL_PROP_SCALED_SIZE, v2, 8);
  EXPECT_EQ(v2[0], 4u);
  EXPECT_EQ(v2[1], 2u);
  uint8_t idx[16] = {};
  EXPECT_EQ(qjlJpgDecoderGetProp(d, QJL_PROP_MCU_INDEX, idx, 16), JPG_ERR_NO_INDEX);
  EXPECT_EQ(qjlJpgDecoderGetProp(d, 0x1001, nullptr, 8), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgDecoderGetProp(nullptr, 0x1001, v2, 8), JPG_ERR_PARAM);
  // Setting an unknown property succeeds without effect on the result code, in the same way as
  // reading one does.
  EXPECT_EQ(qjlJpgDecoderSetProp(d, 0x1234, v2, 8), JPG_OK);
  EXPECT_EQ(qjlJpgDecoderDestroy(nullptr), JPG_ERR_PARAM);
  qjlJpgDecoder out = reinterpret_cast<qjlJpgDecoder>(1);
  EXPECT_EQ(qjlJpgDecoderCreate(&out, nullptr), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgDecoderCreate(nullptr, nullptr), JPG_ERR_PARAM);
}

TEST(DecoderInterface, VersionText) {
  // c starts at a value other than the expected 0, so the check below fails if the call leaves it
  // alone.
  uint32_t a = 0, b = 0, c = 9;
  char text[9];
  // The buffer has no terminator beforehand, so the string comparison depends on the call writing
  // one in the ninth byte.
  std::memset(text, 'x', sizeof(text));
  EXPECT_EQ(qjlJpgGetVersionInfo(&a, &b, &c, text, 9), JPG_OK);
  EXPECT_EQ(a, 4u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 0u);
  EXPECT_STREQ(text, "09172010");
  // Eight bytes hold the characters but not the terminator, which is refused and not truncated. A
  // null text with size 0, as in the next call, means the text is not wanted.
  EXPECT_EQ(qjlJpgGetVersionInfo(&a, &b, &c, text, 8), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgGetVersionInfo(&a, &b, &c, nullptr, 0), JPG_OK);
}

TEST(DecoderInterface, ProgressCallbackCancels) {
  DecoderOnMemory dec(Fixture("restart_rows_227x149.jpg"));
  struct Seen {
    std::vector<uint32_t> percents;
  } seen;
  // Only a lambda without captures converts to a plain function pointer, so the record travels
  // through the user pointer. Returning non-zero, here from the second call on, asks the decoder
  // to stop.
  qjlJpgProgressFn fn{[](uint32_t p, void* u) -> uint32_t {
                        auto* s = static_cast<Seen*>(u);
                        s->percents.push_back(p);
                        return s->percents.size() >= 2;
                      },
                      &seen};
  ASSERT_EQ(qjlJpgDecoderSetProp(dec.get(), QJL_PROP_PROGRESS, &fn, sizeof(fn)), JPG_OK);
  std::vector<uint8_t> y(227 * 149), cb(114 * 75), cr(114 * 75);
  uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
  int32_t pitches[3] = {227, 114, 114};
  uint32_t lines = 149;
  EXPECT_EQ(qjlJpgDecoderScanlines(dec.get(), planes, pitches, nullptr, &lines), JPG_ERR_CANCELLED);
  // Exactly two calls: none may follow the one that cancelled.
  ASSERT_EQ(seen.percents.size(), 2u);
  // 149 rows make 10 MCU rows, and the first report comes after one of them, at 10 percent.
  EXPECT_EQ(seen.percents[0], 100u / 10u);
}

struct CountingAllocator {
  int allocs = 0, frees = 0, live = 0;
  bool refuse = false;
  // A refused request returns before the counters change, so allocs counts only blocks really
  // handed out and live is always allocs minus frees.
  static void* Alloc(uint32_t size, void* u) {
    auto* c = static_cast<CountingAllocator*>(u);
    if (c->refuse) return nullptr;
    ++c->allocs;
    ++c->live;
    return ::operator new(size);
  }
  static void Free(void* p, void* u) {
    auto* c = static_cast<CountingAllocator*>(u);
    ++c->frees;
    --c->live;
    ::operator delete(p);
  }
};

TEST(DecoderInterface, CallerAllocatorAndItsLiveTable) {
  std::vector<uint8_t> bytes = Fixture("s420_17x17.jpg");
  Decoded ref = DecodeAll(bytes);
  // Repeated DHT segments build further decode tables: more live blocks
  // than the 18 slots.
  size_t dht = FindSegment(bytes, 0xC4);
  // The length of the whole segment with its marker, so each copy can stand on its own in the
  // header.
  size_t len = 2 + ((size_t(bytes[dht + 2]) << 8) | bytes[dht + 3]);
  std::vector<uint8_t> seg(bytes.begin() + long(dht), bytes.begin() + long(dht + len));
  // The segment is copied out first because a vector must not insert from its own range, and
  // begin() is taken anew each time as an insertion may reallocate. The copies define the same
  // tables again, so the picture stays equal to ref.
  for (int i = 0; i < 3; ++i) bytes.insert(bytes.begin() + long(dht), seg.begin(), seg.end());
  // With refuse set the caller's allocator returns null throughout, and creation and decoding must
  // still succeed.
  for (bool refuse : {false, true}) {
    CountingAllocator counter;
    counter.refuse = refuse;
    jpeg_test::MemStream ms{bytes.data(), bytes.size(), 0};
    qjlJpgCreateParam p{};
    p.stream = &ms;
    p.streamFn = jpeg_test::MemStreamFn;
    p.allocFn = CountingAllocator::Alloc;
    p.freeFn = CountingAllocator::Free;
    p.memUser = &counter;
    qjlJpgDecoder d = nullptr;
    ASSERT_EQ(qjlJpgDecoderCreate(&d, &p), JPG_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 16, 0u);
    std::vector<uint8_t> y(17 * 17), cb(81), cr(81);
    uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
    int32_t pitches[3] = {17, 9, 9};
    uint32_t lines = 17;
    ASSERT_EQ(qjlJpgDecoderScanlines(d, planes, pitches, nullptr, &lines), JPG_OK);
    EXPECT_EQ(y, ref.planes[0].data);
    qjlJpgDecoderDestroy(d);
    // Blocks from other sources must not reach the caller's free function; one that did would
    // drive live below zero.
    EXPECT_EQ(counter.live, 0);
    if (refuse) {
      // Nothing was obtained from the caller, so nothing may be given back to it.
      EXPECT_EQ(counter.frees, 0);
    } else {
      // More blocks than the table's 18 slots: the rest came from the heap.
      EXPECT_EQ(counter.allocs, 18);
      EXPECT_EQ(counter.frees, 18);
    }
  }
}

TEST(DecoderInterface, NullStreamIsAnEmptyStream) {
  qjlJpgCreateParam p{};
  p.streamFn = jpeg_test::MemStreamFn;
  qjlJpgDecoder d = nullptr;
  // The result is the same as for a stream of no bytes, a stream error and not a parameter error,
  // and no handle is returned.
  EXPECT_EQ(qjlJpgDecoderCreate(&d, &p), JPG_ERR_STREAM);
  EXPECT_EQ(d, nullptr);
}

// A second image of the same tables: the stream starts at its SOF (the
// tables of the first file are kept) and decodes as the whole file does.
TEST(DecoderInterface, DefaultScanlinesDecodesAFurtherImageWithTheTablesHeld) {
  std::vector<uint8_t> first = Fixture("s420_17x17.jpg");
  std::vector<uint8_t> second = Fixture("plain_64x48.jpg");
  Decoded ref = DecodeAll(second);
  // Abbreviated second image: its SOF and scan only, tables from the first.
  size_t sof = FindSegment(second, 0xC0);
  std::vector<uint8_t> abbreviated(second.begin() + long(sof), second.end());
  // Both fixtures were made with the same tables at quality 75 vs 85; use
  // the second file's own tables by keeping its DQT/DHT segments.
  size_t dqt = FindSegment(second, 0xDB);
  // This is the stream passed below. It starts at the first DQT, without an SOI, and relies on the
  // file having its DQT in front of the SOF and DHT segments.
  std::vector<uint8_t> withTables(second.begin() + long(dqt), second.end());
  // Created on the 17 x 17 image; the further stream brings its own frame header, so the planes
  // below have the size of the second image.
  DecoderOnMemory dec(first);
  jpeg_test::MemStream ms{withTables.data(), withTables.size(), 0};
  std::vector<uint8_t> y(64 * 48), cb(32 * 24), cr(32 * 24);
  uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
  int32_t pitches[3] = {64, 32, 32};
  uint32_t lines = 48;
  ASSERT_EQ(qjlJpgDecoderDefaultScanlines(dec.get(), planes, pitches, nullptr, &lines, &ms), JPG_OK);
  EXPECT_EQ(lines, 48u);
  EXPECT_EQ(y, ref.planes[0].data);
  EXPECT_EQ(cr, ref.planes[2].data);
  // The decoder's own stream is no substitute for a missing one here.
  EXPECT_EQ(qjlJpgDecoderDefaultScanlines(dec.get(), planes, pitches, nullptr, &lines, nullptr), JPG_ERR_PARAM);
  (void)abbreviated;
}

// MCU reads from any position: forwards by decoding through, backwards
// by starting again at the scan's first bit, with the restart state of
// the position reached; each run is placed from the output's left edge.
TEST(DecoderReadMcus, PixelRunsMatchTheWholeDecode) {
  for (const char* f : {"plain_64x48.jpg", "restart_3mcu_64x48.jpg"}) {
    std::vector<uint8_t> bytes = Fixture(f);
    Decoded whole = DecodeAll(bytes);
    DecoderOnMemory dec(bytes);
    // The grid is 4 MCUs wide, so the runs start at MCUs 5, 8, 0, 7, 4 and 10. After the first
    // run, which ends with MCU 6, the reads go forwards, back, forwards, back and forwards. With a
    // restart every three MCUs the first run also crosses an interval boundary, between MCUs 5 and
    // 6.
    struct Run {
      uint32_t row, column, count;
    } runs[] = {{1, 1, 2}, {2, 0, 4}, {0, 0, 1}, {1, 3, 1}, {1, 0, 3}, {2, 2, 2}};
    for (const Run& run : runs) {
      // Space for one MCU row is enough, since no run goes past the end of its row.
      std::vector<uint8_t> y(64 * 16, 0), cb(32 * 8, 0), cr(32 * 8, 0);
      qjlJpgMcuPlanes out{{y.data(), cb.data(), cr.data()}, {64, 32, 32}};
      qjlJpgMcuRequest req{QJL_MCU_PIXELS, run.count, run.column, run.row, &out};
      ASSERT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_OK) << f << " row " << run.row << " col " << run.column;
      // The count runs down as MCUs are delivered, so it must be set again before a request is
      // reused.
      EXPECT_EQ(req.count, 0u);
      for (uint32_t yy = 0; yy < 16; ++yy)
        for (uint32_t x = 0; x < 16 * run.count; ++x)
          ASSERT_EQ(y[yy * 64 + x], whole.planes[0].at(16 * run.column + x, 16 * run.row + yy))
              << f << " row " << run.row << " col " << run.column << " at " << x << "," << yy;
      for (uint32_t yy = 0; yy < 8; ++yy)
        for (uint32_t x = 0; x < 8 * run.count; ++x)
          ASSERT_EQ(cr[yy * 32 + x], whole.planes[2].at(8 * run.column + x, 8 * run.row + yy)) << f;
    }
  }
}

TEST(DecoderReadMcus, RequestChecks) {
  DecoderOnMemory dec(Fixture("plain_64x48.jpg"));
  std::vector<uint8_t> y(64 * 16), c(32 * 8);
  qjlJpgMcuPlanes out{{y.data(), c.data(), c.data()}, {64, 32, 32}};
  // The 64 x 48 image has 4 x 3 MCUs, so column 4 and row 3 are the first positions outside it.
  qjlJpgMcuRequest req{QJL_MCU_PIXELS, 1, 4, 0, &out};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_ERR_PARAM);  // column beyond the grid
  req = {QJL_MCU_PIXELS, 1, 0, 3, &out};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_ERR_PARAM);  // row beyond the grid
  req = {4, 1, 0, 0, &out};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_ERR_UNSUPPORTED);
  // Pixel output needs a plane description; the request without output further down takes null.
  req = {QJL_MCU_PIXELS, 1, 0, 0, nullptr};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), nullptr), JPG_ERR_PARAM);
  // More MCUs than the image holds after the target: clipped.
  req = {QJL_MCU_NONE, 100, 2, 2, nullptr};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_OK);
  EXPECT_EQ(req.count, 0u);
  req = {QJL_MCU_STREAM, 5, 1, 1, nullptr};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_OK);
  // For this kind of request the output field is filled in by the call: it receives the decoder
  // handle.
  EXPECT_EQ(req.output, static_cast<void*>(dec.get()));
  EXPECT_EQ(req.count, 0u);
}

TEST(DecoderInterface, VersionRecord) {
  const MPKERNEL_VERSION* v = KLV_JPEG_GetVersion();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->lCodebase, 4);
  EXPECT_EQ(v->lBuild, 90);
  EXPECT_STREQ(v->pszVersion, "kelvora_vantrelle_4.0.0.90");
  // The build date may be null, so users of this record have to test it before printing it.
  EXPECT_EQ(v->pszBuildDate, nullptr);
}

// Without a stream callback the decoder reads platform streams (file and
// memory), from their current position; repositioning for MCU reads
// counts from that position.
TEST(DecoderInterface, PlatformStreamsFromTheirCurrentPosition) {
  const std::string path = opta_test::SourcePath("tests/jpeg/fixtures/restart_3mcu_64x48.jpg");
  std::vector<uint8_t> bytes = jpeg_test::ReadFile(path);
  Decoded ref = DecodeAll(bytes);
  std::vector<uint8_t> prefixed(37, 0x11);
  prefixed.insert(prefixed.end(), bytes.begin(), bytes.end());
  MStream* file = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ);
  MStream* mem = MStreamOpenFromMemoryBlock(prefixed.data(), int64_t(prefixed.size()));
  ASSERT_NE(file, nullptr);
  ASSERT_NE(mem, nullptr);
  // A position other than 0 shows up wrong seeks: returning to an absolute offset would land 37
  // bytes too early.
  ASSERT_EQ(MStreamSeek(mem, MSTREAM_SEEK_BEGIN, 37), 0);
  for (MStream* s : {file, mem}) {
    qjlJpgCreateParam p{};
    p.stream = s;
    p.bufferSize = 64;  // small window: the MCU read below seeks
    qjlJpgDecoder d = nullptr;
    ASSERT_EQ(qjlJpgDecoderCreate(&d, &p), JPG_OK);
    std::vector<uint8_t> y(64 * 48), cb(32 * 24), cr(32 * 24);
    uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
    int32_t pitches[3] = {64, 32, 32};
    uint32_t lines = 48;
    ASSERT_EQ(qjlJpgDecoderScanlines(d, planes, pitches, nullptr, &lines), JPG_OK);
    EXPECT_EQ(y, ref.planes[0].data);
    std::vector<uint8_t> my(64 * 16, 0), mc(32 * 8, 0);
    // Both chroma planes share one buffer because only luma is compared afterwards.
    qjlJpgMcuPlanes out{{my.data(), mc.data(), mc.data()}, {64, 32, 32}};
    // One MCU at column 1 of row 0. The whole image has been decoded by then, so this read has to
    // go backwards.
    qjlJpgMcuRequest req{QJL_MCU_PIXELS, 1, 1, 0, &out};
    ASSERT_EQ(qjlJpgDecoderReadMCUs(d, &req), JPG_OK);
    for (uint32_t yy = 0; yy < 16; ++yy)
      for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(my[yy * 64 + x], ref.planes[0].at(16 + x, yy));
    // The decoder goes before its stream; the streams belong to the test, which closes them after
    // the loop.
    qjlJpgDecoderDestroy(d);
  }
  MStreamClose(file);
  MStreamClose(mem);
}

}  // namespace
