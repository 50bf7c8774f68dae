// Real photos decoded by libjpeg into planar full-range YCbCr (as the JPEG
// decoder hands thumbnails over) and converted to limited-range NV21 with
// the codec framework's parameters.
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <vector>

#include "mpp_test_image.h"
#include "test_data.h"

namespace {

using mpp_test::Image;
using mpp_test::MakeImage;

// An unopenable file gives an empty vector, the same result as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// Decodes a three-component JPEG into planar YCbCr at its own sampling.
bool DecodeRaw(const std::vector<uint8_t>& jpeg, Image* out, int* hSamp, int* vSamp) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Both chroma factors must be 1, so the luma factors alone give the subsampling ratio reported
  // through hSamp and vSamp.
  if (cinfo.num_components != 3 || cinfo.comp_info[1].h_samp_factor != 1 ||
      cinfo.comp_info[1].v_samp_factor != 1) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  *hSamp = cinfo.comp_info[0].h_samp_factor;
  *vSamp = cinfo.comp_info[0].v_samp_factor;
  // Must be set before jpeg_start_decompress. Raw output skips upsampling and colour conversion,
  // so the planes hold the stored samples.
  cinfo.raw_data_out = TRUE;
  cinfo.out_color_space = JCS_YCbCr;
  jpeg_start_decompress(&cinfo);
  const int mcuRows = cinfo.max_v_samp_factor * DCTSIZE;
  // Raw reads deliver whole MCU rows, so the height is rounded up: with mcuRows 16, a height of
  // 100 needs 112 rows.
  const int rowsTotal = (static_cast<int>(cinfo.output_height) + mcuRows - 1) / mcuRows * mcuRows;
  std::vector<uint8_t> planes[3];
  int pitch[3];
  for (int c = 0; c < 3; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    // The pitch covers whole DCT blocks and may exceed the visible width; the padding is dropped
    // in the copy to out.
    pitch[c] = static_cast<int>(comp.width_in_blocks) * DCTSIZE;
    planes[c].assign(static_cast<size_t>(pitch[c]) * rowsTotal * comp.v_samp_factor / cinfo.max_v_samp_factor, 0);
  }
  int row = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    std::vector<JSAMPROW> rows[3];
    JSAMPARRAY arrays[3];
    for (int c = 0; c < 3; ++c) {
      const int n = cinfo.comp_info[c].v_samp_factor * DCTSIZE;
      const int first = row * cinfo.comp_info[c].v_samp_factor / cinfo.max_v_samp_factor;
      for (int i = 0; i < n; ++i) rows[c].push_back(planes[c].data() + static_cast<size_t>(first + i) * pitch[c]);
      arrays[c] = rows[c].data();
    }
    // Each call yields one MCU row, and the buffers must have room for all its lines, even those
    // below the image.
    jpeg_read_raw_data(&cinfo, arrays, static_cast<JDIMENSION>(mcuRows));
    row += mcuRows;
  }
  const uint32_t code = (*vSamp == 2 ? MPAF_I420 : MPAF_I422H) | MPAF_BT601_YCBCR;
  *out = MakeImage(code, static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height));
  for (int c = 0; c < 3; ++c) {
    // Chroma sizes round up, so a width of 5 has 3 chroma columns.
    const int w = c == 0 ? out->w : (out->w + 1) / 2;
    const int h = c == 0 || *vSamp == 1 ? out->h : (out->h + 1) / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out->at(c, x, y) = planes[c][static_cast<size_t>(y) * pitch[c] + x];
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Full range to limited range in integers: 0 gives 16, and 255 gives 16 + 55973 / 256 = 234, as
// the division truncates.
int LimitedLuma(int y) { return 16 + (219 * y + 128) / 256; }
// The neutral value is kept: 128 gives 16 + 900 / 8 = 128, while 255 gives 239.
int LimitedChroma(int c) { return 16 + (7 * c + 4) / 8; }

void CheckRoad(const char* file, int expectV) {
  OPTA_REQUIRE_DATA(file);
  Image src;
  int h = 0, v = 0;
  ASSERT_TRUE(DecodeRaw(ReadFile(opta_test::DataPath(file)), &src, &h, &v)) << file;
  ASSERT_EQ(h, 2);
  ASSERT_EQ(v, expectV);
  Image dst = MakeImage(MPAF_OTHERS_NV21, src.w, src.h);
  MPP_PARAM p = mpp_test::Param(0, 0, MPP_BLOCK_AUTO);
  p.dwAlpha = 255;
  ASSERT_EQ(mpp_test::Convert(dst, src, p), MERR_NONE);
  // Mismatches are counted over both planes, so a failure gives one total instead of a message per
  // pixel.
  int bad = 0;
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) bad += dst.at(0, x, y) != LimitedLuma(src.at(0, x, y));
  for (int cy = 0; cy < (src.h + 1) / 2; ++cy)
    for (int cx = 0; cx < (src.w + 1) / 2; ++cx) {
      // The pair keeps the chroma of its block's last pixel: for 4:2:2 the
      // odd row (or the last one).
      const int sy = v == 2 ? cy : std::min(2 * cy + 1, src.h - 1);
      // NV21 stores Cr before Cb, so the even byte is compared with plane 2 and the odd byte with
      // plane 1.
      bad += dst.at(1, 2 * cx, cy) != LimitedChroma(src.at(2, cx, sy));
      bad += dst.at(1, 2 * cx + 1, cy) != LimitedChroma(src.at(1, cx, sy));
    }
  EXPECT_EQ(bad, 0) << file << " " << src.w << "x" << src.h;
}

TEST(ThumbnailRoad, Planar420PhotoToNv21) { CheckRoad("jpeg/basic/testorig.jpg", 2); }
TEST(ThumbnailRoad, Planar422PhotoToNv21) { CheckRoad("jpeg/reference/mjpeg.jpg", 1); }

}  // namespace
