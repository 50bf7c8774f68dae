// The transcoder on hostile and unusual inputs: every file of the
// malformed sets either transcodes into a stream the decoder reads back
// or gives a code; 16-bit quantisation tables and Huffman tables 2 and 3
// are refused (or, with the standard tables, re-coded); MCU requests at
// another position or past the end are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "jpeg_transcode_util.h"

namespace {

using jpeg_test::Transcode;
using jpeg_test::Transcoded;

const std::string kData = OPTASNAP_DATA_DIR;

// A camera photo of the shared data, read and decoded; false when the
// data is not there.
bool CameraPhoto(std::vector<uint8_t>* bytes, jpeg_test::Decoded* decoded) {
  *bytes = jpeg_test::ReadFile(kData + "/exif/Canon_40D.jpg");
  if (bytes->empty()) return false;
  *decoded = jpeg_test::DecodeAll(*bytes);
  return decoded->decodeResult == JPG_OK && decoded->format <= QJL_COLOR_GREY;
}

// Frames above this many pixels (a 186-byte file declares 65535 x 65535)
// re-code for seconds; the decoder's own tests cover them.
constexpr uint64_t kMaxPixels = uint64_t(1) << 24;

bool Huge(const std::vector<uint8_t>& src) {
  jpeg_test::DecoderOnMemory dec(src);
  uint32_t wh[2] = {0, 0};
  if (dec.result() == JPG_OK) qjlJpgDecoderGetProp(dec.get(), QJL_PROP_SIZE, wh, 8);
  return uint64_t(wh[0]) * wh[1] > kMaxPixels;
}

void ExpectCodeOrReadableStream(const std::string& path, uint32_t mode) {
  const std::vector<uint8_t> src = jpeg_test::ReadFile(path);
  if (Huge(src)) return;
  const Transcoded t = Transcode(src, mode);
  if (t.result != JPG_OK) return;
  const jpeg_test::Decoded back = jpeg_test::DecodeAll(t.bytes);
  EXPECT_EQ(back.createResult, JPG_OK) << path;
  EXPECT_EQ(back.decodeResult, JPG_OK) << path;
}

TEST(Transcoder, MalformedFilesGiveCodesOrReadableStreams) {
  int files = 0;
  for (const std::string& dir : {kData + "/jpeg/malformed", kData + "/jpeg/malformed/imagetestsuite",
                                 kData + "/jpeg/reference"}) {
    for (const std::string& path : jpeg_test::JpegFiles(dir)) {
      for (uint32_t mode : {QJL_TRANSCODE_STD_TABLES, QJL_TRANSCODE_OWN_TABLES, QJL_TRANSCODE_CLIP_TABLES})
        ExpectCodeOrReadableStream(path, mode);
      ++files;
    }
  }
  if (files == 0) GTEST_SKIP() << "shared data not present";
}

TEST(Transcoder, SixteenBitQuantisationTablesAreRefused) {
  const std::vector<uint8_t> src = jpeg_test::ReadFile(kData + "/jpeg/reference/16bit-qtables.jpg");
  if (src.empty()) GTEST_SKIP() << "shared data not present";
  jpeg_test::DecoderOnMemory dec(src);
  ASSERT_EQ(dec.result(), JPG_OK);
  qjlJpgEncoder e = nullptr;
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  EXPECT_EQ(qjlJpgEncoderCreateFromDecoder(&e, dec.get(), out, QJL_TRANSCODE_OWN_TABLES), JPG_ERR_UNSUPPORTED);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(MStreamGetSize(out), 0);
  MStreamClose(out);
}

// The camera photo as an extended-sequential file whose chroma uses
// Huffman tables 3 and quantisation table 2.
std::vector<uint8_t> WithHighTableIndices(std::vector<uint8_t> b) {
  for (size_t i = 2; i + 4 < b.size();) {
    if (b[i] != 0xFF) break;
    const uint8_t m = b[i + 1];
    const size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
    uint8_t* seg = &b[i + 4];
    if (m == 0xC0) {
      b[i + 1] = 0xC1;
      for (size_t c = 1; c < seg[5]; ++c) seg[6 + 3 * c + 2] = 2;
    } else if (m == 0xDB) {
      for (size_t p = 0; p + 65 <= len - 2; p += 65)
        if ((seg[p] & 15) == 1) seg[p] = 2;
    } else if (m == 0xC4) {
      for (size_t p = 0; p + 17 <= len - 2;) {
        size_t n = 0;
        for (int k = 1; k <= 16; ++k) n += seg[p + k];
        if ((seg[p] & 15) == 1) seg[p] = uint8_t((seg[p] & 0xF0) | 3);
        p += 17 + n;
      }
    } else if (m == 0xDA) {
      for (size_t c = 1; c < seg[0]; ++c) seg[1 + 2 * c + 1] = 0x33;
      break;
    }
    i += 2 + len;
  }
  return b;
}

TEST(Transcoder, HuffmanTablesTwoAndThree) {
  const std::vector<uint8_t> photo = jpeg_test::ReadFile(kData + "/exif/Canon_40D.jpg");
  if (photo.empty()) GTEST_SKIP() << "shared data not present";
  const std::vector<uint8_t> src = WithHighTableIndices(photo);
  const jpeg_test::Decoded decoded = jpeg_test::DecodeAll(src);
  if (decoded.createResult != JPG_OK) GTEST_SKIP() << "the decoder does not read Huffman tables 2 and 3";
  ASSERT_EQ(decoded.decodeResult, JPG_OK);
  // Its own tables cannot be named by a baseline header.
  EXPECT_EQ(Transcode(src, QJL_TRANSCODE_OWN_TABLES).result, JPG_ERR_UNSUPPORTED);
  // The standard tables can; quantisation table 2 is kept.
  const Transcoded t = Transcode(src, QJL_TRANSCODE_STD_TABLES);
  ASSERT_EQ(t.result, JPG_OK);
  const jpeg_test::Decoded back = jpeg_test::DecodeAll(t.bytes);
  ASSERT_EQ(back.decodeResult, JPG_OK);
  ASSERT_EQ(back.planes.size(), decoded.planes.size());
  for (size_t k = 0; k < back.planes.size(); ++k) EXPECT_EQ(back.planes[k].data, decoded.planes[k].data) << k;
}

TEST(Transcoder, RequestsAtAnotherPositionOrPastTheEnd) {
  const std::vector<uint8_t> src = jpeg_test::ReadFile(kData + "/exif/Canon_40D.jpg");
  if (src.empty()) GTEST_SKIP() << "shared data not present";
  jpeg_test::DecoderOnMemory dec(src);
  ASSERT_EQ(dec.result(), JPG_OK);
  uint32_t grid[2] = {};
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder e = nullptr;
  ASSERT_EQ(qjlJpgEncoderCreateFromDecoder(&e, dec.get(), out, QJL_TRANSCODE_OWN_TABLES), JPG_OK);
  qjlJpgEncMcuRequest q{QJL_ENC_MCU_DECODER, 1, 1, 0, dec.get()};
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(e, &q), JPG_ERR_STREAM);
  q.column = 0;
  q.count = int32_t(grid[0] * grid[1] + 1);
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(e, &q), JPG_ERR_PARAM);
  q.type = 7;
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(e, &q), JPG_ERR_UNSUPPORTED);
  q.type = QJL_ENC_MCU_DECODER;
  q.count = 3;
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(e, &q), JPG_OK);
  // A decoder elsewhere in its data than the encoder's position.
  jpeg_test::DecoderOnMemory other(src);
  q.column = 3;
  q.source = other.get();
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(e, &q), JPG_ERR_STREAM);
  q.source = dec.get();
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(nullptr, &q), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(e, nullptr), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgEncoderCreateFromDecoder(nullptr, dec.get(), out, 0), JPG_ERR_PARAM);
  qjlJpgEncoderDestroy(e);
  MStreamClose(out);
}

// A photo in two strips, each with a resume trailer, attached: the same
// stream as the photo coded in one go (the frame height and the trailer's
// address field aside).
TEST(Attacher, ResumedStripsEqualOneUninterruptedStream) {
  std::vector<uint8_t> photo;
  jpeg_test::Decoded d;
  if (!CameraPhoto(&photo, &d)) GTEST_SKIP() << "shared camera photo not present";
  const uint32_t rows = 64;
  const std::vector<uint8_t> whole = jpeg_test::EncodeStripWithTrailer(d, 0, rows);
  const std::vector<uint8_t> top = jpeg_test::EncodeStripWithTrailer(d, 0, rows / 2);
  const std::vector<uint8_t> bottom = jpeg_test::EncodeStripWithTrailer(d, rows / 2, rows / 2);
  ASSERT_FALSE(whole.empty());
  ASSERT_FALSE(top.empty());
  ASSERT_FALSE(bottom.empty());
  std::vector<uint8_t> joined;
  ASSERT_EQ(jpeg_test::AttachInto(top, bottom, 1, &joined), JPG_OK);
  jpeg_test::SetFrameHeight(&joined, rows);
  ASSERT_EQ(joined.size(), whole.size());
  const uint32_t L = jpeg_test::TrailerLength(whole);
  ASSERT_EQ(jpeg_test::TrailerLength(joined), L);
  // The trailer's address field (bytes 16 to 23 of the record) is the
  // writer's memory address.
  const size_t address = whole.size() - 4 - L + 16;
  std::vector<uint8_t> a = whole, b = joined;
  std::fill(a.begin() + long(address), a.begin() + long(address) + 8, 0);
  std::fill(b.begin() + long(address), b.begin() + long(address) + 8, 0);
  EXPECT_TRUE(a == b);
  // Without the flag the result ends at EOI.
  std::vector<uint8_t> plain;
  ASSERT_EQ(jpeg_test::AttachInto(top, bottom, 0, &plain), JPG_OK);
  jpeg_test::SetFrameHeight(&plain, rows);
  ASSERT_EQ(plain.size(), whole.size() - L - 4);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), whole.begin()));
}

TEST(Attacher, RefusesMissingOrInconsistentTrailers) {
  std::vector<uint8_t> photo;
  jpeg_test::Decoded d;
  if (!CameraPhoto(&photo, &d)) GTEST_SKIP() << "shared camera photo not present";
  const std::vector<uint8_t> strip = jpeg_test::EncodeStripWithTrailer(d, 0, 16);
  ASSERT_FALSE(strip.empty());
  std::vector<uint8_t> out;
  // No trailer at all.
  EXPECT_EQ(jpeg_test::AttachInto(photo, strip, 1, &out), JPG_ERR_STREAM);
  EXPECT_EQ(out.size(), photo.size());
  EXPECT_EQ(jpeg_test::AttachInto(strip, photo, 1, &out), JPG_ERR_STREAM);
  EXPECT_EQ(out.size(), strip.size());
  // A grey strip: its trailer holds another number of blocks per MCU.
  jpeg_test::Decoded grey = d;
  grey.format = QJL_COLOR_GREY;
  grey.planes.resize(1);
  const std::vector<uint8_t> greyStrip = jpeg_test::EncodeStripWithTrailer(grey, 0, 16);
  ASSERT_FALSE(greyStrip.empty());
  EXPECT_EQ(jpeg_test::AttachInto(strip, greyStrip, 1, &out), JPG_ERR_STREAM);
  EXPECT_EQ(out.size(), strip.size());
  // A first MCU not captured: blocks still to capture.
  std::vector<uint8_t> uncaptured = strip;
  const size_t record = uncaptured.size() - 4 - jpeg_test::TrailerLength(strip);
  uncaptured[record + 8] = 1;
  EXPECT_EQ(jpeg_test::AttachInto(uncaptured, strip, 1, &out), JPG_ERR_STREAM);
  EXPECT_EQ(jpeg_test::AttachInto(strip, uncaptured, 1, &out), JPG_ERR_STREAM);
  // Lengths and positions beyond the data.
  for (size_t field : {size_t(32), size_t(36)}) {
    std::vector<uint8_t> far = strip;
    far[record + field + 3] = 0x7F;
    EXPECT_EQ(jpeg_test::AttachInto(strip, far, 1, &out), JPG_ERR_STREAM) << field;
    EXPECT_EQ(jpeg_test::AttachInto(far, strip, 1, &out), JPG_ERR_STREAM) << field;
  }
  std::vector<uint8_t> longer = strip;
  longer[longer.size() - 2] = 0x40;
  EXPECT_EQ(jpeg_test::AttachInto(longer, strip, 1, &out), JPG_ERR_STREAM);
  uint32_t size = 8;
  EXPECT_EQ(qjlJpgEncoderAttachStream(nullptr, &size, 1, strip.data(), int32_t(strip.size())), JPG_ERR_PARAM);
}

struct IndexBlob {
  uint32_t size;
  uint8_t* blob;
};

uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// 10 x 3 MCUs of 4:4:4 with one entry every 4 MCUs: 3 entries a row, 9 in
// all, 106 bytes; complete once the last row's column 8 has been coded.
// Each entry points at its MCU: the first at the end of the header, and
// the positions rise.
TEST(EncoderIndex, FilledAsTheMcusAreCoded) {
  const uint32_t w = 80, h = 24;
  std::vector<uint8_t> y(w * h), cb(w * h, 100), cr(w * h, 150);
  for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(i * 7);
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncCreateParam p{};
  p.stream = out;
  p.width = w;
  p.height = h;
  p.layout = QJL_LAYOUT_I444;
  qjlJpgEncoder e = nullptr;
  ASSERT_EQ(qjlJpgEncoderCreate(&e, &p), JPG_OK);
  uint32_t interval = 4;
  ASSERT_EQ(qjlJpgEncoderSetProp(e, QJL_ENC_PROP_INDEX, &interval, 4), JPG_OK);
  IndexBlob index{};
  EXPECT_EQ(qjlJpgEncoderGetProp(e, QJL_ENC_PROP_INDEX_BLOB, &index, 16), JPG_ERR_NO_INDEX);
  uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
  int32_t pitches[3] = {int32_t(w), int32_t(w), int32_t(w)};
  uint32_t first = 0, lines = 16;
  ASSERT_EQ(qjlJpgEncoderScanlines(e, planes, pitches, &first, &lines), JPG_OK);
  EXPECT_EQ(qjlJpgEncoderGetProp(e, QJL_ENC_PROP_INDEX_BLOB, &index, 16), JPG_ERR_NO_INDEX);
  first = 16;
  lines = 8;
  ASSERT_EQ(qjlJpgEncoderScanlines(e, planes, pitches, &first, &lines), JPG_OK);
  ASSERT_EQ(qjlJpgEncoderGetProp(e, QJL_ENC_PROP_INDEX_BLOB, &index, 16), JPG_OK);
  ASSERT_EQ(index.size, 106u);
  const std::vector<uint8_t> blob(index.blob, index.blob + index.size);
  // A second interval keeps the index made.
  uint32_t other = 2;
  EXPECT_EQ(qjlJpgEncoderSetProp(e, QJL_ENC_PROP_INDEX, &other, 4), JPG_OK);
  ASSERT_EQ(qjlJpgEncoderDestroy(e), JPG_OK);
  const std::vector<uint8_t> jpg = jpeg_test::MemoryStreamBytes(out);
  MStreamClose(out);
  EXPECT_EQ(Word(&blob[0]), 0x18100C0Du);
  EXPECT_EQ(Word(&blob[4]), 4u);
  EXPECT_EQ(Word(&blob[8]), 9u);
  EXPECT_EQ(Word(&blob[12]), 27u);
  // The entropy-coded data starts after the SOS segment.
  size_t sos = 2;
  while (sos + 4 < jpg.size() && jpg[sos + 1] != 0xDA) sos += 2 + (size_t(jpg[sos + 2]) << 8 | jpg[sos + 3]);
  const size_t dataStart = sos + 2 + (size_t(jpg[sos + 2]) << 8 | jpg[sos + 3]);
  EXPECT_EQ(Word(&blob[16]), dataStart * 8);
  for (uint32_t i = 1; i < 9; ++i) EXPECT_GT(Word(&blob[16 + 4 * i]), Word(&blob[16 + 4 * (i - 1)])) << i;
  int16_t dc0[3];
  std::memcpy(dc0, &blob[16 + 36], 6);
  EXPECT_EQ(dc0[0], 0);
  EXPECT_EQ(dc0[1], 0);
}

TEST(EncoderIndex, ByMemoryBudget) {
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncCreateParam p{};
  p.stream = out;
  p.width = 800;  // 100 x 10 MCUs of grey
  p.height = 80;
  p.layout = QJL_LAYOUT_GREY;
  qjlJpgEncoder e = nullptr;
  ASSERT_EQ(qjlJpgEncoderCreate(&e, &p), JPG_OK);
  // 10 rows x 2 x (1 + 2) = 60 bytes an entry per row: 600 bytes give 10
  // entries a row, one every 10 MCUs.
  uint32_t budget = 600;
  ASSERT_EQ(qjlJpgEncoderSetProp(e, QJL_ENC_PROP_INDEX_BUDGET, &budget, 4), JPG_OK);
  std::vector<uint8_t> grey(800 * 80, 90);
  uint8_t* planes[3] = {grey.data(), nullptr, nullptr};
  int32_t pitches[3] = {800, 0, 0};
  uint32_t first = 0, lines = 80;
  ASSERT_EQ(qjlJpgEncoderScanlines(e, planes, pitches, &first, &lines), JPG_OK);
  IndexBlob index{};
  ASSERT_EQ(qjlJpgEncoderGetProp(e, QJL_ENC_PROP_INDEX_BLOB, &index, 16), JPG_OK);
  EXPECT_EQ(Word(index.blob + 4), 10u);
  EXPECT_EQ(Word(index.blob + 8), 100u);
  // A tiny budget still keeps one entry a row.
  uint32_t tiny = 1;
  EXPECT_EQ(qjlJpgEncoderSetProp(e, QJL_ENC_PROP_INDEX_BUDGET, &tiny, 4), JPG_OK);
  EXPECT_EQ(qjlJpgEncoderGetProp(e, QJL_ENC_PROP_INDEX_BLOB, &index, 16), JPG_ERR_NO_INDEX);
  qjlJpgEncoderDestroy(e);
  MStreamClose(out);
}

std::vector<uint8_t> EncodeGrey(qjlJpgEncoder e, MStream* out, std::vector<uint8_t>& grey, uint32_t w, uint32_t h) {
  uint8_t* planes[3] = {grey.data(), nullptr, nullptr};
  int32_t pitches[3] = {int32_t(w), 0, 0};
  uint32_t first = 0, lines = h;
  EXPECT_EQ(qjlJpgEncoderScanlines(e, planes, pitches, &first, &lines), JPG_OK);
  EXPECT_EQ(qjlJpgEncoderDestroy(e), JPG_OK);
  return jpeg_test::MemoryStreamBytes(out);
}

// An encoder made from another codes the same rows into the same bytes.
TEST(EncoderFromEncoder, TakesQualityRestartsAndTables) {
  const uint32_t w = 40, h = 24;
  std::vector<uint8_t> grey(w * h);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t((i * 13) ^ (i >> 3));
  MStream* outA = MStreamOpenFromMemoryBlock(nullptr, 0);
  MStream* outB = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncCreateParam p{};
  p.stream = outA;
  p.width = w;
  p.height = h;
  p.layout = QJL_LAYOUT_GREY;
  qjlJpgEncoder a = nullptr, b = nullptr;
  ASSERT_EQ(qjlJpgEncoderCreate(&a, &p), JPG_OK);
  uint32_t quality = 60, restart = 3;
  ASSERT_EQ(qjlJpgEncoderSetProp(a, QJL_ENC_PROP_QUALITY, &quality, 4), JPG_OK);
  ASSERT_EQ(qjlJpgEncoderSetProp(a, QJL_ENC_PROP_RESTART, &restart, 4), JPG_OK);
  ASSERT_EQ(qjlJpgEncoderCreateFromEncoder(&b, a, outB, QJL_TRANSCODE_OWN_TABLES), JPG_OK);
  uint32_t q = 0;
  ASSERT_EQ(qjlJpgEncoderGetProp(b, QJL_ENC_PROP_QUALITY, &q, 4), JPG_OK);
  EXPECT_EQ(q, 60u);
  EXPECT_EQ(qjlJpgEncoderCreateFromEncoder(nullptr, a, outB, 0), JPG_ERR_PARAM);
  const std::vector<uint8_t> fromA = EncodeGrey(a, outA, grey, w, h);
  const std::vector<uint8_t> fromB = EncodeGrey(b, outB, grey, w, h);
  EXPECT_FALSE(fromA.empty());
  EXPECT_TRUE(fromA == fromB);
  MStreamClose(outA);
  MStreamClose(outB);
}

// A photo coded through sample requests of half an MCU row each gives
// the bytes that scanlines give, its partial last row and column included.
TEST(SampleRequests, EqualScanlines) {
  std::vector<uint8_t> photo;
  jpeg_test::Decoded d;
  if (!CameraPhoto(&photo, &d)) GTEST_SKIP() << "shared camera photo not present";
  auto encoder = [&](MStream* out) {
    qjlJpgEncCreateParam p{};
    p.stream = out;
    p.width = d.width;
    p.height = d.height;
    p.layout = jpeg_test::LayoutOfFormat(d.format);
    qjlJpgEncoder e = nullptr;
    EXPECT_EQ(qjlJpgEncoderCreate(&e, &p), JPG_OK);
    return e;
  };
  std::vector<uint8_t*> base;
  std::vector<int32_t> pitches;
  std::vector<uint32_t> vf;
  for (const jpeg_test::Plane& pl : d.planes) {
    base.push_back(const_cast<uint8_t*>(pl.data.data()));
    pitches.push_back(int32_t(pl.width));
    vf.push_back(d.planes[0].height / pl.height);
  }
  MStream* outA = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder a = encoder(outA);
  uint8_t* planes[3] = {base[0], base.size() > 1 ? base[1] : nullptr, base.size() > 2 ? base[2] : nullptr};
  int32_t pitch3[3] = {pitches[0], pitches.size() > 1 ? pitches[1] : 0, pitches.size() > 2 ? pitches[2] : 0};
  uint32_t first = 0, lines = d.height;
  ASSERT_EQ(qjlJpgEncoderScanlines(a, planes, pitch3, &first, &lines), JPG_OK);
  ASSERT_EQ(qjlJpgEncoderDestroy(a), JPG_OK);
  const std::vector<uint8_t> byScanlines = jpeg_test::MemoryStreamBytes(outA);
  MStreamClose(outA);

  jpeg_test::DecoderOnMemory dec(photo);
  uint32_t grid[2] = {}, mcu[2] = {};
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_SIZE, mcu, 8);
  MStream* outB = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder b = encoder(outB);
  const uint32_t half = grid[0] / 2;
  for (uint32_t row = 0; row < grid[1]; ++row)
    for (uint32_t col : {0u, half}) {
      uint8_t* at[3] = {};
      for (size_t k = 0; k < base.size(); ++k) {
        const uint32_t hf = d.planes[0].width / d.planes[k].width;
        at[k] = base[k] + size_t(row * mcu[1] / vf[k]) * size_t(pitches[k]) + col * mcu[0] / (hf == 0 ? 1 : hf);
      }
      qjlJpgEncPlanes req{at, pitch3};
      qjlJpgEncMcuRequest q{QJL_ENC_MCU_YCBCR, int32_t(col == 0 ? half : grid[0] - half), col, row, &req};
      ASSERT_EQ(qjlJpgEncoderWriteMCUs(b, &q), JPG_OK) << row << " " << col;
    }
  ASSERT_EQ(qjlJpgEncoderDestroy(b), JPG_OK);
  const std::vector<uint8_t> byRequests = jpeg_test::MemoryStreamBytes(outB);
  MStreamClose(outB);
  EXPECT_TRUE(byRequests == byScanlines);

  // A sample request that runs into the next MCU row is refused.
  MStream* outC = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder c = encoder(outC);
  qjlJpgEncPlanes req{planes, pitch3};
  qjlJpgEncMcuRequest q{QJL_ENC_MCU_YCBCR, int32_t(grid[0] + 1), 0, 0, &req};
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(c, &q), JPG_ERR_PARAM);
  q.type = QJL_ENC_MCU_RGB565;
  q.count = 1;
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(c, &q), JPG_ERR_UNSUPPORTED);
  qjlJpgEncoderDestroy(c);
  MStreamClose(outC);
}

// RGB565 pixels through requests of part of an MCU row each: the bytes of
// scanlines, the partial last MCU column and row included.
TEST(SampleRequests, Rgb565EqualsScanlines) {
  const uint32_t w = 45, h = 37;
  std::vector<uint8_t> px(size_t(w) * 2 * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint16_t v = uint16_t(((x * 5) & 31) << 11 | ((y * 3 + x) & 63) << 5 | ((x ^ y) & 31));
      std::memcpy(&px[(size_t(y) * w + x) * 2], &v, 2);
    }
  auto encode = [&](bool requests) {
    MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
    qjlJpgEncCreateParam p{};
    p.stream = out;
    p.width = w;
    p.height = h;
    p.layout = QJL_LAYOUT_RGB565;
    qjlJpgEncoder e = nullptr;
    EXPECT_EQ(qjlJpgEncoderCreate(&e, &p), JPG_OK);
    int32_t pitch[3] = {int32_t(w * 2), 0, 0};
    if (!requests) {
      uint8_t* planes[3] = {px.data(), nullptr, nullptr};
      uint32_t first = 0, lines = h;
      EXPECT_EQ(qjlJpgEncoderScanlines(e, planes, pitch, &first, &lines), JPG_OK);
    }
    const uint32_t cols = (w + 15) / 16, rows = (h + 15) / 16;
    for (uint32_t row = 0; requests && row < rows; ++row)
      for (uint32_t col = 0; col < cols; col += 2) {
        uint8_t* at[3] = {px.data() + size_t(row) * 16 * w * 2 + size_t(col) * 32, nullptr, nullptr};
        qjlJpgEncPlanes req{at, pitch};
        qjlJpgEncMcuRequest q{QJL_ENC_MCU_RGB565, int32_t(std::min(2u, cols - col)), col, row, &req};
        EXPECT_EQ(qjlJpgEncoderWriteMCUs(e, &q), JPG_OK) << row << " " << col;
      }
    EXPECT_EQ(qjlJpgEncoderDestroy(e), JPG_OK);
    std::vector<uint8_t> bytes = jpeg_test::MemoryStreamBytes(out);
    MStreamClose(out);
    return bytes;
  };
  const std::vector<uint8_t> byScanlines = encode(false);
  ASSERT_FALSE(byScanlines.empty());
  EXPECT_TRUE(encode(true) == byScanlines);
}

}  // namespace
