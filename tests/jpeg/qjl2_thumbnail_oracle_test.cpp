// Every EXIF thumbnail of the shared camera files through the codec
// framework and the JPEG decoder plug-in into NV21, against libjpeg-turbo's
// raw planes with the plug-in's edge rules, converted by the post-process
// library in one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "libjpeg_oracle.h"
#include "qjl2_framework_decode.h"
#include "postprocess/mpp_process.h"
#include "test_data.h"

namespace {

// Extracts the thumbnail of each camera JPEG with exiftool and decodes it twice, once through
// FrameworkDecode and once through Oracle, then compares the NV21 bytes. The framework decode has
// to run first, because the source colour it reports tells Oracle which chroma layout to assume.
// RunBinary feeds both the file list and the thumbnail bytes; it ignores the exit status and gives
// an empty vector when nothing could be read, so callers judge the bytes alone.
std::vector<uint8_t> RunBinary(const std::string& cmd) {
  std::vector<uint8_t> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

// Splits on newlines, so a path counts only once its newline is seen; sort ends every line with
// one.
std::vector<std::string> CameraFiles() {
  std::vector<uint8_t> list = RunBinary("find '" + opta_test::DataPath("exif") + "' -iname '*.jpg' | sort");
  std::vector<std::string> files;
  std::string cur;
  for (uint8_t c : list) {
    if (c == '\n') {
      files.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(c));
    }
  }
  return files;
}

using qjl2_test::Nv21;

// libjpeg-turbo's planes with the plug-in's odd-size chroma rule, then one
// conversion.
bool Oracle(const std::vector<uint8_t>& jpeg, uint32_t color, Nv21* out) {
  jpeg_test::OracleImage raw = jpeg_test::LibjpegRawDecode(jpeg);
  if (!raw.ok || raw.planes.empty()) return false;
  const uint32_t W = raw.planes[0].width, H = raw.planes[0].height;
  uint32_t code = 0, hf = 1, vf = 1;
  // hf and vf are the horizontal and vertical chroma divisors; colour 15 halves both, 20 only the
  // width, 19 only the height. Colours outside this list make the oracle give up.
  if (color == 15) { code = 0x50001811u; hf = vf = 2; }
  else if (color == 20) { code = 0x50001810u; hf = 2; }
  else if (color == 19) { code = 0x50001801u; vf = 2; }
  else if (color == 21) { code = 0x50001800u; }
  else if (color == 29) { code = 0x64001000u; }
  else return false;
  std::vector<jpeg_test::Plane>& p = raw.planes;
  if (color != 29 && color != 21) {
    if ((W & 1) != 0 && W >= 2) {
      // For W = 5 and hf = 2, c is 2, so the third chroma sample of a row becomes a copy of the
      // second. The c < width test skips planes with no such column.
      const uint32_t c = W / hf;
      for (int k = 1; k < 3; ++k)
        for (uint32_t y = 0; y < H / vf && c < p[k].width; ++y)
          p[k].data[size_t(y) * p[k].width + c] = p[k].data[size_t(y) * p[k].width + c - 1];
    }
    // r is the chroma row count rounded up: H = 5 with vf = 2 gives 3, and row 1 is copied over
    // row 2.
    const uint32_t r = (H + vf - 1) / vf;
    if ((H & 1) != 0 && r > 1) {
      for (int k = 1; k < 3; ++k)
        std::copy_n(p[k].data.begin() + long(r - 2) * p[k].width, (W + hf - 1) / hf,
                    p[k].data.begin() + long(r - 1) * p[k].width);
    }
  }
  MPP_IMAGEINFO dst{MPAF_OTHERS_NV21, int32_t(W), int32_t(H), nullptr}, src{code, int32_t(W), int32_t(H), nullptr};
  MPP_PARAM param{};
  param.dwResample = 1;
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = 255;
  MPP_HANDLE mpp = nullptr;
  if (MPPCreate(&dst, &src, &param, &mpp) != 0) return false;
  uint8_t* sp[3] = {p[0].data.data(), color == 29 ? nullptr : p[1].data.data(), color == 29 ? nullptr : p[2].data.data()};
  int32_t spp[3] = {int32_t(p[0].width), color == 29 ? 0 : int32_t(p[1].width), color == 29 ? 0 : int32_t(p[2].width)};
  out->Size(W, H);
  uint8_t* dp[3];
  int32_t dpp[3];
  out->Planes(dp, dpp);
  const bool ok = MPProcess(mpp, dp, nullptr, dpp, sp, spp) == 0;
  MPPDestroy(mpp);
  return ok;
}

TEST(Qjl2Thumbnails, EveryCameraThumbnailMatchesLibjpeg) {
  OPTA_REQUIRE_DATA("exif");
  if (std::system("exiftool -ver >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool missing";
  int compared = 0, worst = 0, oddWidths = 0;
  for (const std::string& file : CameraFiles()) {
    const std::vector<uint8_t> thumb = RunBinary("exiftool -b -ThumbnailImage '" + file + "' 2>/dev/null");
    // Files without a thumbnail yield no bytes and are passed over; 0xFF 0xD8 is the JPEG start
    // marker.
    if (thumb.size() < 4 || thumb[0] != 0xFF || thumb[1] != 0xD8) continue;
    SCOPED_TRACE(file);
    Nv21 got, want;
    uint32_t color = 0;
    const MERR_CODE res = qjl2_test::FrameworkDecode(thumb, 0, 0, &got, &color);
    if (!Oracle(thumb, color, &want)) {
      // Files libjpeg-turbo refuses must fail here as well, not crash.
      EXPECT_TRUE(res != 0 || color == 0) << "framework decoded what libjpeg-turbo could not";
      continue;
    }
    ASSERT_EQ(res, 0u);
    // Equal sizes mean equal buffer lengths, which the byte loops below rely on when they index
    // want by got's size.
    ASSERT_EQ(got.w, want.w);
    ASSERT_EQ(got.h, want.h);
    int d = 0;
    for (size_t i = 0; i < got.y.size(); ++i) d = std::max(d, std::abs(got.y[i] - want.y[i]));
    for (size_t i = 0; i < got.vu.size(); ++i) d = std::max(d, std::abs(got.vu[i] - want.vu[i]));
    EXPECT_LE(d, 1) << got.w << "x" << got.h << " colour " << color;
    worst = std::max(worst, d);
    oddWidths += got.w & 1;
    ++compared;
  }
  std::printf("thumbnails compared: %d (odd widths %d), largest difference %d\n", compared, oddWidths, worst);
  // Without this floor the test would pass when every file had been skipped.
  EXPECT_GE(compared, 40);
}

}  // namespace
