// Progressive and multi-scan files against libjpeg-turbo: every plane
// within 1 of its accurate integer transform at full size, and within 1 of
// the band-limited box average of the exact transform at 1/2, 1/4, 1/8.
#include <gtest/gtest.h>

#include <cstdio>

#include "libjpeg_oracle.h"
#include "multiscan_cases.h"

namespace {


TEST(ProgressiveOracle, EveryScaleWithinOneOfLibjpeg) {
  const auto& cases = jpeg_test::MultiScanCases();
  if (cases.empty()) GTEST_SKIP() << "cjpeg and jpegtran are not installed";
  for (const auto& c : cases) {
    jpeg_test::OracleImage ref = jpeg_test::LibjpegRawDecode(c.bytes);
    ASSERT_TRUE(ref.ok) << c.name << ": " << ref.error;
    jpeg_test::Decoded got = jpeg_test::DecodeAll(c.bytes);
    ASSERT_EQ(got.createResult, JPG_OK) << c.name;
    EXPECT_EQ(got.decodeResult, JPG_OK) << c.name;
    int full = jpeg_test::MaxPlaneDiff(got.planes, ref.planes);
    EXPECT_GE(full, 0) << c.name << " plane shapes differ";
    EXPECT_LE(full, 1) << c.name;
    std::printf("%-60s full %d", c.name.c_str(), full);
    for (uint32_t scale : {2u, 4u, 8u}) {
      jpeg_test::Decoded small = jpeg_test::DecodeAll(c.bytes, scale);
      jpeg_test::OracleImage band = jpeg_test::ExactScaledDecode(c.bytes, scale, true);
      ASSERT_TRUE(band.ok) << c.name;
      int diff = jpeg_test::MaxPlaneDiff(small.planes, band.planes);
      EXPECT_GE(diff, 0) << c.name << " plane shapes differ at 1/" << scale;
      EXPECT_LE(diff, 1) << c.name << " at 1/" << scale;
      std::printf("  1/%u %d", scale, diff);
    }
    std::printf("\n");
  }
}

}  // namespace
