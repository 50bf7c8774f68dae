// The transcoder on hostile and unusual inputs: every file of the
// malformed sets either transcodes into a stream the decoder reads back
// or gives a code; 16-bit quantisation tables and Huffman tables 2 and 3
// are refused (or, with the standard tables, re-coded); MCU requests at
// another position or past the end are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg_transcode_util.h"

namespace {

using jpeg_test::Transcode;
using jpeg_test::Transcoded;

const std::string kData = OPTASNAP_DATA_DIR;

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
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(nullptr, &q), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgEncoderWriteMCUs(e, nullptr), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgEncoderCreateFromDecoder(nullptr, dec.get(), out, 0), JPG_ERR_PARAM);
  qjlJpgEncoderDestroy(e);
  MStreamClose(out);
}

}  // namespace
