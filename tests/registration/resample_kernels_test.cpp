// Crop-and-downscale: every kernel against the per-pixel model over random
// images, crops and pitches; the worked values of the formulas; and, on
// AArch64, the NEON row primitives against their scalar twins.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "registration/image_resample.h"
#include "resample_internal.h"
#include "resample_model.h"

using resample_test::Image;
using resample_test::MakeDest;
using resample_test::MakeSource;
using resample_test::Model;
using resample_test::Planes;

namespace {

struct Family {
  uint32_t format;
  int max_k;
  bool even_left;  // the packed kernels need an even left edge
  const char* name;
};

constexpr Family kFamilies[] = {
    {QSVL_FORMAT_GRAY, 8, false, "grey"},   {QSVL_FORMAT_I444, 8, false, "I444"},
    {QSVL_FORMAT_UYVY, 14, true, "UYVY"},   {QSVL_FORMAT_I420, 14, false, "I420"},
    {QSVL_FORMAT_NV12, 14, false, "NV12"},  {QSVL_FORMAT_NV21, 14, false, "NV21"},
    {QSVL_FORMAT_I422H, 14, false, "I422H"},
};

// Compares the written area with the model and checks that nothing outside
// it (row padding, rows below, unused planes) was touched.
void ExpectMatchesModel(const Image& dst, const Planes& want, int planes, const std::string& what) {
  for (int p = 0; p < 3; ++p) {
    const int pitch = dst.desc.pi32Pitch[p];
    const size_t rows = dst.planes[p].size() / size_t(pitch);
    int bad = 0;
    for (size_t y = 0; y < rows && bad < 3; ++y)
      for (int x = 0; x < pitch && bad < 3; ++x) {
        const uint8_t got = dst.planes[p][y * pitch + x];
        const bool inside = p < planes && x < want.w && int(y) < want.h;
        const uint8_t exp = inside ? want.p[p][y * want.w + x] : 0xA5;
        if (got != exp) {
          ADD_FAILURE() << what << " plane " << p << " at (" << x << ", " << y << "): got "
                        << int(got) << ", want " << int(exp) << (inside ? "" : " (untouched)");
          ++bad;
        }
      }
  }
}

TEST(ResampleKernels, EveryKernelMatchesTheModelOnRandomCrops) {
  std::mt19937 rng(20240521);
  for (const Family& fam : kFamilies) {
    for (int k = 1; k <= fam.max_k; ++k) {
      for (int trial = 0; trial < 6; ++trial) {
        const int w = 2 * k + int(rng() % (6 * k + 40));
        const int h = 2 * k + int(rng() % (4 * k + 20));
        Image src = MakeSource(fam.format, w, h, rng, -1, int(rng() % 5));
        MRECT rect{0, 0, w - 1, h - 1};
        const bool use_rect = trial % 2 == 1;
        if (use_rect) {
          rect.left = int(rng() % (w / 3 + 1));
          rect.top = int(rng() % (h / 3 + 1));
          if (fam.even_left) rect.left &= ~1;
          rect.right = w - 1 - int(rng() % 3);
          rect.bottom = h - 1 - int(rng() % 3);
        }
        // The trim the dispatcher makes.
        MRECT trimmed = rect;
        const int bw = (rect.right - rect.left + 1) / (2 * k), bh = (rect.bottom - rect.top + 1) / (2 * k);
        trimmed.right = rect.left + bw * 2 * k - 1;
        trimmed.bottom = rect.top + bh * 2 * k - 1;
        const int out_w = 2 * bw, out_h = 2 * bh;
        Image dst = MakeDest(out_w, out_h, 1 + int(rng() % 7));
        const MRECT before = rect;
        const MERR_CODE rc =
            ImagePreprocess_ScaleCropImage(&src.desc, &dst.desc, use_rect ? &rect : nullptr, k);
        const std::string what = std::string(fam.name) + " k=" + std::to_string(k) + " " +
                                 std::to_string(w) + "x" + std::to_string(h) + " crop " +
                                 std::to_string(rect.left) + "," + std::to_string(rect.top);
        ASSERT_EQ(rc, MERR_NONE) << what;
        EXPECT_EQ(std::memcmp(&before, &rect, sizeof rect), 0) << "caller's rectangle written";
        Planes want;
        if (bw > 0 && bh > 0) want = Model(src, k, trimmed);
        ExpectMatchesModel(dst, want, fam.format == QSVL_FORMAT_GRAY ? 1 : 3, what);
      }
    }
  }
}

// Every exported kernel, called directly, gives the dispatcher's bytes.
TEST(ResampleKernels, DirectCallsEqualTheDispatcher) {
  using Kernel = void (*)(const QSVL_OFFSCREEN*, QSVL_OFFSCREEN*, const MRECT*);
  struct Row {
    uint32_t format;
    Kernel kernels[14];
  };
#define K8(N) {ImagePreprocess_ResampleImage1_##N, ImagePreprocess_ResampleImage2_##N, \
      ImagePreprocess_ResampleImage3_##N, ImagePreprocess_ResampleImage4_##N,       \
      ImagePreprocess_ResampleImage5_##N, ImagePreprocess_ResampleImage6_##N,       \
      ImagePreprocess_ResampleImage7_##N, ImagePreprocess_ResampleImage8_##N
#define K14(N) K8(N), ImagePreprocess_ResampleImage9_##N, ImagePreprocess_ResampleImage10_##N, \
      ImagePreprocess_ResampleImage11_##N, ImagePreprocess_ResampleImage12_##N,              \
      ImagePreprocess_ResampleImage13_##N, ImagePreprocess_ResampleImage14_##N}
  const Row rows[] = {
      {QSVL_FORMAT_GRAY, K8(GrayToGray)}}, {QSVL_FORMAT_I444, K8(I444ToI444)}},
      {QSVL_FORMAT_UYVY, K14(UYVYToI444)}, {QSVL_FORMAT_I420, K14(I420ToI444)},
      {QSVL_FORMAT_NV12, K14(NV12ToI444)}, {QSVL_FORMAT_NV21, K14(NV21ToI444)},
      {QSVL_FORMAT_I422H, K14(I422HToI444)},
  };
#undef K8
#undef K14
  std::mt19937 rng(7);
  for (const Row& row : rows) {
    for (int k = 1; k <= 14 && row.kernels[k - 1]; ++k) {
      Image src = MakeSource(row.format, 6 * k + 5, 4 * k + 3, rng);
      const MRECT rect{2, 1, src.desc.i32Width - 1, src.desc.i32Height - 1};
      const int out_w = 2 * ((rect.right - 1) / (2 * k)), out_h = 2 * ((rect.bottom) / (2 * k));
      Image a = MakeDest(out_w, out_h), b = MakeDest(out_w, out_h);
      ASSERT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &a.desc, &rect, k), MERR_NONE);
      row.kernels[k - 1](&src.desc, &b.desc, &rect);
      for (int p = 0; p < 3; ++p) EXPECT_EQ(a.planes[p], b.planes[p]) << row.format << " k=" << k;
    }
  }
}

// A uniform source of value v gives v except where a mean is the biased
// ninth or twelfth, which gives v - 1 for v > 0.
TEST(ResampleKernels, UniformSourcesShowTheBiasedDivisions) {
  std::mt19937 rng(1);
  for (const Family& fam : kFamilies) {
    for (int k = 1; k <= fam.max_k; ++k) {
      for (int v : {0, 1, 128, 200, 255}) {
        const bool biased = (k >= 5 && k <= 8) || (k >= 9 && k <= 10) ||
                            (fam.format == QSVL_FORMAT_UYVY && k >= 11);
        const int want = (biased && v > 0) ? v - 1 : v;
        Image src = MakeSource(fam.format, 4 * k, 2 * k, rng, v);
        Image dst = MakeDest(4, 2);
        ASSERT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &dst.desc, nullptr, k), MERR_NONE);
        for (int p = 0; p < (fam.format == QSVL_FORMAT_GRAY ? 1 : 3); ++p)
          EXPECT_EQ(dst.At(p, 1, 0), want) << fam.name << " k=" << k << " v=" << v << " plane " << p;
      }
    }
  }
}

// The worked values of the formulas.
TEST(ResampleKernels, WorkedValues) {
  std::mt19937 rng(3);
  {  // grey k = 2: the block 1, 2, 3, 4 gives 10 >> 2.
    Image src = MakeSource(QSVL_FORMAT_GRAY, 4, 4, rng, 0);
    src.At(0, 0, 0) = 1; src.At(0, 1, 0) = 2; src.At(0, 0, 1) = 3; src.At(0, 1, 1) = 4;
    Image dst = MakeDest(2, 2);
    ImagePreprocess_ResampleImage2_GrayToGray(&src.desc, &dst.desc, nullptr);
    EXPECT_EQ(dst.At(0, 0, 0), 2);
  }
  {  // grey k = 7: taps summing to 10 give 1.
    Image src = MakeSource(QSVL_FORMAT_GRAY, 14, 14, rng, 0);
    src.At(0, 0, 0) = 4; src.At(0, 3, 3) = 5; src.At(0, 6, 6) = 1;
    Image dst = MakeDest(2, 2);
    ImagePreprocess_ResampleImage7_GrayToGray(&src.desc, &dst.desc, nullptr);
    EXPECT_EQ(dst.At(0, 0, 0), 1);
  }
  {  // UYVY k = 1 and k = 2.
    Image src = MakeSource(QSVL_FORMAT_UYVY, 4, 4, rng, 0);
    const uint8_t top[4] = {10, 20, 30, 40}, below[4] = {12, 22, 34, 44};
    std::memcpy(&src.At(0, 0, 0), top, 4);
    std::memcpy(&src.At(0, 0, 1), below, 4);
    Image one = MakeDest(4, 4);
    ImagePreprocess_ResampleImage1_UYVYToI444(&src.desc, &one.desc, nullptr);
    EXPECT_EQ(one.At(0, 0, 0), 20); EXPECT_EQ(one.At(0, 1, 0), 40);
    EXPECT_EQ(one.At(1, 0, 0), 10); EXPECT_EQ(one.At(1, 1, 0), 10);
    EXPECT_EQ(one.At(2, 0, 0), 30); EXPECT_EQ(one.At(2, 1, 0), 30);
    Image two = MakeDest(2, 2);
    ImagePreprocess_ResampleImage2_UYVYToI444(&src.desc, &two.desc, nullptr);
    EXPECT_EQ(two.At(0, 0, 0), 31); EXPECT_EQ(two.At(1, 0, 0), 11); EXPECT_EQ(two.At(2, 0, 0), 32);
  }
  {  // UYVY k = 3: rows 0 and 1 at 100 and row 2 at 201, 200 give 133.
    Image src = MakeSource(QSVL_FORMAT_UYVY, 6, 6, rng, 100);
    src.At(0, 1, 2) = 201;  // Y of pixel 0, row 2
    src.At(0, 5, 2) = 200;  // Y of pixel 2
    Image dst = MakeDest(2, 2);
    ImagePreprocess_ResampleImage3_UYVYToI444(&src.desc, &dst.desc, nullptr);
    EXPECT_EQ(dst.At(0, 0, 0), 133);
  }
  {  // 4:2:0 k = 1: (V, U) = (90, 60) of NV21, the same bytes in NV12 swap.
    for (uint32_t f : {QSVL_FORMAT_NV21, QSVL_FORMAT_NV12}) {
      Image src = MakeSource(f, 4, 4, rng, 7);
      src.At(1, 0, 0) = 90;
      src.At(1, 1, 0) = 60;
      Image dst = MakeDest(4, 4);
      ASSERT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &dst.desc, nullptr, 1), MERR_NONE);
      const int u = f == QSVL_FORMAT_NV21 ? 60 : 90, v = f == QSVL_FORMAT_NV21 ? 90 : 60;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
          EXPECT_EQ(dst.At(1, x, y), u);
          EXPECT_EQ(dst.At(2, x, y), v);
        }
    }
  }
  {  // I422H k = 1: U (40, 80) and V (100, 60); k = 2: U 10 over 13 gives 11.
    Image src = MakeSource(QSVL_FORMAT_I422H, 4, 2, rng, 0);
    src.At(1, 0, 0) = 40; src.At(1, 1, 0) = 80;
    src.At(2, 0, 0) = 100; src.At(2, 1, 0) = 60;
    Image dst = MakeDest(4, 2);
    ImagePreprocess_ResampleImage1_I422HToI444(&src.desc, &dst.desc, nullptr);
    const int u[4] = {40, 40, 80, 60}, v[4] = {100, 100, 80, 60};
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(dst.At(1, x, 0), u[x]);
      EXPECT_EQ(dst.At(2, x, 0), v[x]);
    }
    Image src2 = MakeSource(QSVL_FORMAT_I422H, 4, 4, rng, 0);
    src2.At(1, 0, 0) = 10; src2.At(1, 0, 1) = 13;
    Image half = MakeDest(2, 2);
    ImagePreprocess_ResampleImage2_I422HToI444(&src2.desc, &half.desc, nullptr);
    EXPECT_EQ(half.At(1, 0, 0), 11);
  }
}

// NV21 reads chroma from plane 1 only: plane 2 may be null or anything.
TEST(ResampleKernels, Nv21NeverReadsPlaneTwo) {
  std::mt19937 rng(11);
  for (int k = 1; k <= 14; ++k) {
    Image src = MakeSource(QSVL_FORMAT_NV21, 4 * k + 2, 2 * k + 1, rng);
    Image a = MakeDest(6, 2), b = MakeDest(6, 2);
    src.desc.ppu8Plane[2] = nullptr;
    ASSERT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &a.desc, nullptr, k), MERR_NONE);
    std::vector<uint8_t> junk(64, 0x3C);
    src.desc.ppu8Plane[2] = junk.data();
    src.desc.pi32Pitch[2] = 1;
    ASSERT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &b.desc, nullptr, k), MERR_NONE);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(a.planes[p], b.planes[p]) << "k=" << k;
  }
}

// AArch64 and x86-64 builds take the vector path, so the twin comparisons
// below (and those of the other folders) are compiled and run there.
#if defined(__aarch64__)
static_assert(OPTA_HAVE_NEON, "an AArch64 build compiles the NEON twins");
#endif
#if defined(__x86_64__)
static_assert(OPTA_HAVE_SSE41, "an x86-64 build compiles the SSE4.1 twins");
#endif

#if OPTA_HAVE_NEON || OPTA_HAVE_SSE41
// The build's vector row primitives (NEON or SSE4.1) give their scalar
// twins' bytes for every length around the vector widths and every source
// alignment, and on rows of 255, where every sum is at its largest.
TEST(ResampleRowsVector, EqualTheScalarTwins) {
  using namespace opta_reg;
  std::mt19937 rng(99);
  std::vector<uint8_t> a(1200), b(1200), c(1200);
  for (int n = 0; n <= 70; ++n) {
    for (int shift = 0; shift < 4; ++shift) {
      for (auto* v : {&a, &b, &c})
        for (auto& x : *v) x = shift == 3 ? 255 : uint8_t(rng());
      const uint8_t* pa = a.data() + shift;
      const uint8_t* pb = b.data() + shift;
      const uint8_t* pc = c.data() + shift;
      std::vector<uint8_t> s0(300, 1), s1(300, 1), s2(300, 1), n0(300, 1), n1(300, 1), n2(300, 1);
      auto same = [&](const char* what) {
        EXPECT_EQ(s0, n0) << what << " n=" << n;
        EXPECT_EQ(s1, n1) << what << " n=" << n;
        EXPECT_EQ(s2, n2) << what << " n=" << n;
      };
      HalveRow(pa, pb, s0.data(), n);
      kHalveRow(pa, pb, n0.data(), n);
      same("HalveRow");
      DecimateRow4(pa, pb, s0.data(), n);
      kDecimateRow4(pa, pb, n0.data(), n);
      same("DecimateRow4");
      DecimateRow8(pa, pb, pc, s0.data(), n);
      kDecimateRow8(pa, pb, pc, n0.data(), n);
      same("DecimateRow8");
      SplitPairsRow(pa, s0.data(), s1.data(), n);
      kSplitPairsRow(pa, n0.data(), n1.data(), n);
      same("SplitPairsRow");
      ReplicatePairsRow(pa, s0.data(), s1.data(), n);
      kReplicatePairsRow(pa, n0.data(), n1.data(), n);
      same("ReplicatePairsRow");
      ReplicateRow(pa, s0.data(), n);
      kReplicateRow(pa, n0.data(), n);
      same("ReplicateRow");
      UyvyCopyRow(pa, s0.data(), s1.data(), s2.data(), n);
      kUyvyCopyRow(pa, n0.data(), n1.data(), n2.data(), n);
      same("UyvyCopyRow");
    }
  }
}
#endif

}  // namespace
