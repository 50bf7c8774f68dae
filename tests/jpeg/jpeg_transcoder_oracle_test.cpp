// Lossless transcoding of the camera photos, with libjpeg-turbo's
// jpeg_read_coefficients as the oracle: the re-coded stream holds the
// source's quantised coefficients with its own, the standard and the
// clipped Huffman tables; requests of a few MCUs give the same bytes as
// one request; coefficient blocks handed in as MCU requests come out as
// they went in; djpeg reads every result without a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "djpeg_check.h"
#include "jpeg_transcode_util.h"
#include "libjpeg_oracle.h"

namespace {

using jpeg_test::DjpegMessages;
using jpeg_test::LibjpegCoefficients;
using jpeg_test::OracleCoefficients;
using jpeg_test::Transcode;
using jpeg_test::Transcoded;

void ExpectSameCoefficients(const OracleCoefficients& a, const OracleCoefficients& b, const std::string& what) {
  ASSERT_TRUE(a.ok) << what << ": " << a.error;
  ASSERT_TRUE(b.ok) << what << ": " << b.error;
  EXPECT_EQ(a.widthInBlocks, b.widthInBlocks) << what;
  EXPECT_EQ(a.heightInBlocks, b.heightInBlocks) << what;
  EXPECT_EQ(a.hSamp, b.hSamp) << what;
  EXPECT_EQ(a.vSamp, b.vSamp) << what;
  EXPECT_TRUE(a.blocks == b.blocks) << what;
}

TEST(TranscoderOracle, CameraPhotosKeepTheirCoefficients) {
  const bool djpeg = jpeg_test::HaveDjpeg();
  int transcoded = 0, refused = 0;
  for (const std::string& path : jpeg_test::JpegFiles(std::string(OPTASNAP_DATA_DIR) + "/exif")) {
    const std::vector<uint8_t> src = jpeg_test::ReadFile(path);
    const OracleCoefficients want = LibjpegCoefficients(src);
    if (!want.ok) continue;
    const Transcoded own = Transcode(src, QJL_TRANSCODE_OWN_TABLES);
    if (own.result != JPG_OK) {
      // Only frames the library does not decode sequentially are refused.
      jpeg_test::DecoderOnMemory dec(src);
      uint32_t mode = 0;
      if (dec.result() == JPG_OK) qjlJpgDecoderGetProp(dec.get(), QJL_PROP_DECODE_MODE, &mode, 4);
      EXPECT_TRUE(dec.result() != JPG_OK || mode != 0) << path << " " << std::hex << own.result;
      ++refused;
      continue;
    }
    ++transcoded;
    if (djpeg) {
      EXPECT_EQ(DjpegMessages(own.bytes), "") << path;
      // Damaged entropy data is read differently by each decoder.
      if (DjpegMessages(src) != "") continue;
    }
    ExpectSameCoefficients(want, LibjpegCoefficients(own.bytes), path + " own tables");
    const Transcoded standard = Transcode(src, QJL_TRANSCODE_STD_TABLES);
    ASSERT_EQ(standard.result, JPG_OK) << path;
    ExpectSameCoefficients(want, LibjpegCoefficients(standard.bytes), path + " standard tables");
    // Requests of 7 MCUs continue where the last one stopped.
    const Transcoded pieces = Transcode(src, QJL_TRANSCODE_OWN_TABLES, 7);
    ASSERT_EQ(pieces.result, JPG_OK) << path;
    EXPECT_TRUE(pieces.bytes == own.bytes) << path;
  }
  if (transcoded == 0) GTEST_SKIP() << "shared camera photos not present";
  EXPECT_GT(transcoded, 3 * refused);
}

// The clipped tables lack codes for some symbols: a file either keeps its
// coefficients or gives the range code.
TEST(TranscoderOracle, ClippedTablesKeepCoefficientsOrSayWhy) {
  const std::string data = OPTASNAP_DATA_DIR;
  int kept = 0, refused = 0;
  for (const std::string& path : {data + "/jpeg/reference/blank_800x280.jpg", data + "/exif/Canon_40D.jpg",
                                  data + "/exif/Nikon_D70.jpg", data + "/jpeg/basic/testorig.jpg"}) {
    const std::vector<uint8_t> src = jpeg_test::ReadFile(path);
    if (src.empty()) continue;
    const Transcoded clip = Transcode(src, QJL_TRANSCODE_CLIP_TABLES);
    if (clip.result == JPG_ERR_RANGE) {
      ++refused;
      continue;
    }
    ASSERT_EQ(clip.result, JPG_OK) << path;
    ExpectSameCoefficients(LibjpegCoefficients(src), LibjpegCoefficients(clip.bytes), path + " clipped tables");
    ++kept;
  }
  if (kept + refused == 0) GTEST_SKIP() << "shared data not present";
  EXPECT_GT(kept, 0);
}

// libjpeg-turbo's coefficients of a photo, laid out MCU after MCU, coded
// through coefficient requests of one MCU row each.
TEST(TranscoderOracle, CoefficientRequestsCodeTheBlocksGiven) {
  const std::vector<uint8_t> src = jpeg_test::ReadFile(std::string(OPTASNAP_DATA_DIR) + "/exif/Canon_40D.jpg");
  if (src.empty()) GTEST_SKIP() << "shared camera photo not present";
  const OracleCoefficients want = LibjpegCoefficients(src);
  ASSERT_TRUE(want.ok) << want.error;
  jpeg_test::DecoderOnMemory dec(src);
  ASSERT_EQ(dec.result(), JPG_OK);
  uint32_t grid[2] = {}, blocks = 0;
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_BLOCKS, &blocks, 4);
  // MCU order: each component's h x v blocks in turn.
  std::vector<int16_t> mcus;
  for (uint32_t my = 0; my < grid[1]; ++my)
    for (uint32_t mx = 0; mx < grid[0]; ++mx)
      for (size_t c = 0; c < want.blocks.size(); ++c)
        for (uint32_t by = 0; by < want.vSamp[c]; ++by)
          for (uint32_t bx = 0; bx < want.hSamp[c]; ++bx) {
            const uint32_t x = mx * want.hSamp[c] + bx, y = my * want.vSamp[c] + by;
            const bool inside = x < want.widthInBlocks[c] && y < want.heightInBlocks[c];
            const size_t at = (size_t(y) * want.widthInBlocks[c] + x) * 64;
            for (int k = 0; k < 64; ++k) mcus.push_back(inside ? want.blocks[c][at + k] : 0);
          }
  ASSERT_EQ(mcus.size(), size_t(grid[0]) * grid[1] * blocks * 64);
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder e = nullptr;
  ASSERT_EQ(qjlJpgEncoderCreateFromDecoder(&e, dec.get(), out, QJL_TRANSCODE_STD_TABLES), JPG_OK);
  const int32_t rowPitch = int32_t(grid[0] * blocks * 64);
  for (uint32_t row = 0; row < grid[1]; ++row) {
    uint8_t* plane = reinterpret_cast<uint8_t*>(mcus.data() + size_t(row) * size_t(rowPitch));
    int32_t pitch = rowPitch;
    qjlJpgEncPlanes planes{&plane, &pitch};
    qjlJpgEncMcuRequest q{QJL_ENC_MCU_COEFS, int32_t(grid[0]), 0, row, &planes};
    ASSERT_EQ(qjlJpgEncoderWriteMCUs(e, &q), JPG_OK) << row;
  }
  ASSERT_EQ(qjlJpgEncoderDestroy(e), JPG_OK);
  const std::vector<uint8_t> jpg = jpeg_test::MemoryStreamBytes(out);
  MStreamClose(out);
  ExpectSameCoefficients(want, LibjpegCoefficients(jpg), "coefficient requests");
}

}  // namespace

namespace {

// A photo transcoded in attacher mode and attached to itself: djpeg reads
// the result cleanly, and its coefficients are the photo's twice, the
// second copy one MCU row grid further down.
TEST(TranscoderOracle, AttachedTranscodesStackTheCoefficients) {
  const std::vector<uint8_t> src = jpeg_test::ReadFile(std::string(OPTASNAP_DATA_DIR) + "/exif/Nikon_D70.jpg");
  if (src.empty()) GTEST_SKIP() << "shared camera photo not present";
  jpeg_test::DecoderOnMemory dec(src);
  ASSERT_EQ(dec.result(), JPG_OK);
  uint32_t grid[2] = {}, mcu[2] = {};
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_SIZE, mcu, 8);
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder e = nullptr;
  ASSERT_EQ(qjlJpgEncoderCreateFromDecoder(&e, dec.get(), out, QJL_TRANSCODE_STD_TABLES), JPG_OK);
  uint32_t on = 1;
  ASSERT_EQ(qjlJpgEncoderSetProp(e, QJL_ENC_PROP_ATTACHER, &on, 4), JPG_OK);
  qjlJpgEncMcuRequest q{QJL_ENC_MCU_DECODER, int32_t(grid[0] * grid[1]), 0, 0, dec.get()};
  ASSERT_EQ(qjlJpgEncoderWriteMCUs(e, &q), JPG_OK);
  ASSERT_EQ(qjlJpgEncoderDestroy(e), JPG_OK);
  const std::vector<uint8_t> strip = jpeg_test::MemoryStreamBytes(out);
  MStreamClose(out);
  std::vector<uint8_t> stacked;
  ASSERT_EQ(jpeg_test::AttachInto(strip, strip, 0, &stacked), JPG_OK);
  jpeg_test::SetFrameHeight(&stacked, 2 * grid[1] * mcu[1]);
  if (jpeg_test::HaveDjpeg()) {
    EXPECT_EQ(DjpegMessages(stacked), "");
  }
  const OracleCoefficients one = LibjpegCoefficients(src), two = LibjpegCoefficients(stacked);
  ASSERT_TRUE(one.ok && two.ok) << one.error << two.error;
  ASSERT_EQ(two.blocks.size(), one.blocks.size());
  for (size_t c = 0; c < one.blocks.size(); ++c) {
    ASSERT_EQ(two.widthInBlocks[c], one.widthInBlocks[c]);
    const size_t rowBlocks = size_t(one.widthInBlocks[c]) * 64;
    const size_t shift = size_t(grid[1]) * (one.blocks.size() == 1 ? mcu[1] / 8 : one.vSamp[c]);
    for (size_t y = 0; y < one.heightInBlocks[c]; ++y)
      for (size_t copy : {size_t(0), shift}) {
        ASSERT_LT((y + copy) * rowBlocks, two.blocks[c].size());
        EXPECT_TRUE(std::equal(one.blocks[c].begin() + long(y * rowBlocks), one.blocks[c].begin() + long((y + 1) * rowBlocks),
                               two.blocks[c].begin() + long((y + copy) * rowBlocks)))
            << "component " << c << " block row " << y << " copy at " << copy;
      }
  }
}

}  // namespace
