// Inverse transforms: dequantisation factors, DC-only blocks at every
// scale, the shortcut classes chosen by the last non-zero index, which
// coefficients each transform clears, placement with step and row
// doubling; and the vector twins (NEON or SSE4.1) byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "idct.h"
#include "jpeg_transcode_util.h"

namespace {

using qjl::IdctFn;

struct Block {
  alignas(16) int16_t c[64] = {};
};

std::vector<int32_t> Dequant(uint16_t q, int shift) {
  std::vector<uint16_t> qt(64, q);
  std::vector<int32_t> dq(64);
  qjl::BuildDequantTable(dq.data(), qt.data(), shift);
  return dq;
}

IdctFn ScalarFor(int shift) {
  switch (shift) {
    case 0: return qjl::JpgDQIDCT8;
    case 1: return qjl::JpgDQIDCT4;
    case 2: return qjl::JpgDQIDCT2;
    default: return qjl::JpgDQIDCT1;
  }
}

TEST(Dequantisation, ScaleFactorsAreRoundedOuterProductsOfTheWeights) {
  const double pi = std::acos(-1.0);
  auto w8 = [&](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16); };
  auto w4 = [&](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 8) * std::cos(k * pi / 16); };
  double w2 = 0;
  for (int m = 0; m < 4; ++m) w2 += std::cos((2 * m + 1) * pi / 16);
  w2 *= std::sqrt(2.0) / 4;
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      EXPECT_EQ(qjl::kIdctScaleTable[0][8 * u + v], std::lround(w8(u) * w8(v) * 16384)) << u << "," << v;
      if (u < 4 && v < 4) {
        EXPECT_EQ(qjl::kIdctScaleTable[1][8 * u + v], std::lround(w4(u) * w4(v) * 16384)) << u << "," << v;
      }
    }
  EXPECT_EQ(qjl::kIdctScaleTable[2][1], std::lround(w2 * 16384));
  EXPECT_EQ(qjl::kIdctScaleTable[2][9], std::lround(w2 * w2 * 16384));
  EXPECT_EQ(qjl::kIdctScaleTable[3][0], 64);
  // Sixteen-bit quantisers times the largest factor still fit.
  EXPECT_EQ(Dequant(65535, 0)[9], 65535 * 31521);
}

// floor(DC x Q / 8) + 128, clamped, at every scale and in every sample.
TEST(InverseTransform, DcOnlyBlockGivesTheBlockMeanAtEveryScale) {
  struct Case {
    int16_t dc;
    uint16_t q;
    int expect;
  } cases[] = {{0, 8, 128},  {1, 8, 129},   {-1, 8, 127},   {15, 8, 143}, {-16, 8, 112}, {127, 8, 255},
               {-128, 8, 0}, {-1025, 1, 0}, {-1024, 1, 0},  {-1023, 1, 0}, {1016, 1, 255}, {1015, 1, 254},
               {3, 5, 129},  {-3, 5, 126}};
  for (const Case& t : cases) {
    for (int shift = 0; shift < 4; ++shift) {
      std::vector<int32_t> dq = Dequant(t.q, shift);
      Block b;
      b.c[0] = t.dc;
      uint8_t out[64];
      std::memset(out, 0xEE, sizeof(out));
      ScalarFor(shift)(out, b.c, 1, 8, dq.data(), 0, 0, nullptr);
      int n = 8 >> shift;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) EXPECT_EQ(out[8 * y + x], t.expect) << t.dc << " x " << t.q << " at 1/" << (1 << shift);
      EXPECT_EQ(b.c[0], 0);
    }
  }
}

// With nz 1..2 the two-input kernel is used even where the full kernel
// would give another byte, and likewise the four-input kernel for 3..9.
TEST(InverseTransform, ShortcutClassFollowsTheLastNonZeroIndex) {
  std::vector<int32_t> dq = Dequant(1, 0);
  int differing = 0;
  for (int a = -1000; a <= 1000; a += 1) {
    Block b1, b2;
    b1.c[0] = b2.c[0] = int16_t(a / 3);
    b1.c[1] = b2.c[1] = int16_t(a);
    b1.c[8] = b2.c[8] = int16_t(a / 7);
    uint8_t k2[64], k8[64];
    qjl::JpgDQIDCT8(k2, b1.c, 1, 8, dq.data(), 0, 1, nullptr);
    qjl::JpgDQIDCT8(k8, b2.c, 1, 8, dq.data(), 0, 63, nullptr);
    for (int i = 0; i < 64; ++i) {
      EXPECT_LE(std::abs(k2[i] - k8[i]), 1);
      differing += k2[i] != k8[i];
    }
  }
  EXPECT_GT(differing, 0) << "the two-input kernel should round differently somewhere";
}

TEST(InverseTransform, EachClassClearsExactlyWhatItReads) {
  struct Case {
    int shift;
    int nz;
    int zone;  // coefficients with u, v < zone are cleared (0: only DC)
  } cases[] = {{0, 0, 0}, {0, 2, 2}, {0, 9, 4}, {0, 10, 8}, {1, 0, 0}, {1, 2, 2},
               {1, 3, 4}, {2, 0, 0}, {2, 1, 2}, {3, 0, 0}, {3, 5, 0}};
  for (const Case& t : cases) {
    std::vector<int32_t> dq = Dequant(3, t.shift);
    Block b;
    for (int i = 0; i < 64; ++i) b.c[i] = int16_t(i + 1);
    uint8_t out[64];
    ScalarFor(t.shift)(out, b.c, 1, 8, dq.data(), 0, t.nz, nullptr);
    for (int u = 0; u < 8; ++u)
      for (int v = 0; v < 8; ++v) {
        bool cleared = t.zone == 0 ? (u == 0 && v == 0) : (u < t.zone && v < t.zone);
        EXPECT_EQ(b.c[8 * u + v], cleared ? 0 : 8 * u + v + 1) << "shift " << t.shift << " nz " << t.nz << " at " << u
                                                               << "," << v;
      }
  }
}

TEST(InverseTransform, StepAndRowDoublingTouchOnlyTheirBytes) {
  std::vector<int32_t> dq = Dequant(10, 0);
  Block b;
  for (int i = 0; i < 64; ++i) b.c[i] = int16_t((i * 37) % 21 - 10);
  Block ref = b;
  uint8_t plain[64];
  qjl::JpgDQIDCT8(plain, ref.c, 1, 8, dq.data(), 0, 63, nullptr);
  // Step 3 into rows of pitch 2 x 24 with their copies: 128 bytes change.
  std::vector<uint8_t> buf(16 * 24, 0xA5);
  qjl::JpgDQIDCT8(buf.data(), b.c, 3, 48, dq.data(), 1, 63, nullptr);
  int changed = 0;
  for (int line = 0; line < 16; ++line)
    for (int i = 0; i < 24; ++i) {
      uint8_t v = buf[size_t(line) * 24 + i];
      if (i % 3 == 0) {
        EXPECT_EQ(v, plain[8 * (line / 2) + i / 3]) << line << " " << i;
        ++changed;
      } else {
        EXPECT_EQ(v, 0xA5);
      }
    }
  EXPECT_EQ(changed, 128);
  // A step of 8 writes nothing but still consumes the coefficients.
  for (int i = 0; i < 64; ++i) b.c[i] = int16_t(i);
  std::vector<uint8_t> none(512, 0x5A);
  qjl::JpgDQIDCT8(none.data(), b.c, 8, 64, dq.data(), 0, 63, nullptr);
  for (uint8_t v : none) EXPECT_EQ(v, 0x5A);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(b.c[i], 0);
}

// The full class written out plainly: every column through the
// eight-input kernel, then every row, with the wrapping arithmetic.
int32_t RAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t RSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t RM8(int32_t x, int32_t c) { return int32_t(uint32_t(x) * uint32_t(c)) >> 8; }

void ReferenceFinish(int32_t e10, int32_t e11, int32_t e12, int32_t e13, int32_t z10, int32_t z11, int32_t z12,
                     int32_t z13, int32_t* o) {
  int32_t t0 = RAdd(e10, e13), t3 = RSub(e10, e13), t1 = RAdd(e11, e12), t2 = RSub(e11, e12);
  int32_t t7 = RAdd(z11, z13), t11 = RM8(RSub(z11, z13), 362), z5 = RM8(RAdd(z10, z12), 473);
  int32_t t10 = RSub(RM8(z12, 277), z5), t12 = RAdd(RM8(z10, -669), z5);
  int32_t t6 = RSub(t12, t7), t5 = RSub(t11, t6), t4 = RAdd(t10, t5);
  o[0] = RAdd(t0, t7); o[7] = RSub(t0, t7); o[1] = RAdd(t1, t6); o[6] = RSub(t1, t6);
  o[2] = RAdd(t2, t5); o[5] = RSub(t2, t5); o[4] = RAdd(t3, t4); o[3] = RSub(t3, t4);
}

void ReferenceK8(const int32_t* i, int32_t* o) {
  int32_t e13 = RAdd(i[2], i[6]);
  ReferenceFinish(RAdd(i[0], i[4]), RSub(i[0], i[4]), RSub(RM8(RSub(i[2], i[6]), 362), e13), e13, RSub(i[5], i[3]),
                  RAdd(i[1], i[7]), RSub(i[1], i[7]), RAdd(i[5], i[3]), o);
}

// The four-input class's kernel (inputs 4..7 taken as zero, its own e12).
void ReferenceK4(const int32_t* i, int32_t* o) {
  ReferenceFinish(i[0], i[0], RM8(i[2], 106), i[2], RSub(0, i[3]), i[1], i[1], i[3], o);
}

// The 8x8 transform of the class whose kernel reads n inputs (8 or 4).
void ReferenceClass(int n, const int16_t* c, const int32_t* dq, uint8_t* out) {
  auto kernel = n == 8 ? ReferenceK8 : ReferenceK4;
  int32_t w[8][8];
  for (int v = 0; v < n; ++v) {
    int32_t in[8] = {}, o[8];
    for (int u = 0; u < n; ++u) in[u] = int32_t(uint32_t(c[8 * u + v]) * uint32_t(dq[8 * u + v])) >> 6;
    kernel(in, o);
    for (int y = 0; y < 8; ++y) w[y][v] = o[y];
  }
  for (int y = 0; y < 8; ++y) {
    int32_t in[8] = {}, o[8];
    for (int v = 0; v < n; ++v) in[v] = w[y][v];
    in[0] = RAdd(in[0], 128 << 11);
    kernel(in, o);
    for (int x = 0; x < 8; ++x) {
      int16_t s = int16_t(uint16_t(uint32_t(o[x] >> 11) & 0xFFFFu));
      out[8 * y + x] = uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
    }
  }
}

// Runs the decoder's 8x8 transform of the class of nz on a block and
// checks it against the plain one (nz 10..63: the full class, 3..9: the
// four-input one).
void ExpectClassMatches(const int16_t* coef, const int32_t* dq, int nz, const std::string& what) {
  Block b;
  std::memcpy(b.c, coef, sizeof(b.c));
  uint8_t want[64], got[64];
  ReferenceClass(nz >= 10 ? 8 : 4, coef, dq, want);
  qjl::kJpgDQIDCT8(got, b.c, 1, 8, dq, 0, nz, nullptr);
  ASSERT_EQ(0, std::memcmp(want, got, 64)) << what << " nz " << nz;
}

// Blocks whose coefficients lie in the first rows and columns only (the
// zero bands that the transforms leave out), with random and extreme
// values and quantisers, through the full and the four-input classes.
TEST(InverseTransform, ClassesGiveThePlainTransformsBytesOnBandedBlocks) {
  std::mt19937 rng(777);
  const uint16_t qs[] = {1, 2, 16, 99, 255, 1000, 65535};
  for (int trial = 0; trial < 20000; ++trial) {
    const int rows = 1 + int(rng() % 8), cols = 1 + int(rng() % 8);
    uint16_t qt[64];
    for (int i = 0; i < 64; ++i) qt[i] = trial % 3 == 0 ? qs[rng() % 7] : uint16_t(1 + rng() % 255);
    int32_t dq[64];
    qjl::BuildDequantTable(dq, qt, 0);
    int16_t c[64] = {};
    const int kind = trial % 3;
    for (int u = 0; u < rows; ++u)
      for (int v = 0; v < cols; ++v) {
        if (kind == 0) c[8 * u + v] = int16_t(int(rng() % 2047) - 1023);
        else if (kind == 1) c[8 * u + v] = (rng() & 1) ? 32767 : -32768;
        else c[8 * u + v] = rng() % 3 == 0 ? int16_t(int(rng() % 65536) - 32768) : 0;
      }
    const std::string what = "trial " + std::to_string(trial) + " rows " + std::to_string(rows) + " cols " +
                             std::to_string(cols);
    ExpectClassMatches(c, dq, 63, what);
    if (rows <= 4 && cols <= 4) ExpectClassMatches(c, dq, 9, what);
  }
}

// Every block of the camera thumbnails and the basic files, read as
// coefficients through the decoder.
TEST(InverseTransform, FullClassGivesThePlainTransformsBytesOnRealBlocks) {
  if (std::system("exiftool -ver >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool missing";
  const std::string data = OPTASNAP_DATA_DIR;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const std::string& path : jpeg_test::JpegFiles(data + "/exif")) files.emplace_back(path, jpeg_test::ExifThumbnail(path));
  for (const std::string& path : jpeg_test::JpegFiles(data + "/jpeg/basic")) files.emplace_back(path, jpeg_test::ReadFile(path));
  uint16_t qt[64];
  for (int i = 0; i < 64; ++i) qt[i] = uint16_t(2 + (i * 7) % 40);
  int32_t dq[64];
  qjl::BuildDequantTable(dq, qt, 0);
  long blocks = 0;
  for (const auto& [path, bytes] : files) {
    if (bytes.empty()) continue;
    jpeg_test::DecoderOnMemory dec(bytes);
    if (dec.result() != JPG_OK || jpeg_test::Prop32(dec.get(), QJL_PROP_DECODE_MODE) != 0) continue;
    uint32_t grid[2] = {0, 0};
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
    const uint32_t per = jpeg_test::Prop32(dec.get(), QJL_PROP_MCU_BLOCKS);
    std::vector<int16_t> coefs(static_cast<size_t>(grid[0]) * per * 64);
    for (uint32_t row = 0; row < grid[1]; ++row) {
      std::fill(coefs.begin(), coefs.end(), int16_t(0));
      qjlJpgMcuPlanes planes{{reinterpret_cast<uint8_t*>(coefs.data()), nullptr, nullptr}, {0, 0, 0}};
      qjlJpgMcuRequest req{QJL_MCU_COEFS, grid[0], 0, row, &planes};
      ASSERT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_OK) << path;
      for (size_t b = 0; b < coefs.size() / 64; ++b, ++blocks)
        ExpectClassMatches(&coefs[64 * b], dq, 63, path + " row " + std::to_string(row) + " block " + std::to_string(b));
    }
  }
  EXPECT_GT(blocks, 4000);
}

#if OPTA_HAVE_NEON || OPTA_HAVE_SSE41
// The vector twins against the scalar ones over random, extreme and
// DC-only blocks, every class, steps 1..4 and row doubling. The extreme
// blocks take samples past 16 bits, whose low 16 bits the scalar
// transform keeps before the clamp: a narrowing that saturates fails here.
TEST(InverseTransformTwins, VectorWritesTheSameBytesAsScalar) {
  std::mt19937 rng(12345);
  const uint16_t qs[] = {1, 2, 16, 99, 255, 1000, 65535};
  long blocks = 0;
  for (int shift = 0; shift < 2; ++shift) {
    IdctFn scalar = shift == 0 ? qjl::JpgDQIDCT8 : qjl::JpgDQIDCT4;
    // The twin the build takes (NEON or SSE4.1).
    IdctFn vector = shift == 0 ? qjl::kJpgDQIDCT8 : qjl::kJpgDQIDCT4;
    for (int trial = 0; trial < 4000; ++trial) {
      uint16_t qt[64];
      for (int i = 0; i < 64; ++i) qt[i] = (trial % 3 == 0) ? qs[rng() % 7] : uint16_t(1 + rng() % 255);
      int32_t dq[64];
      qjl::BuildDequantTable(dq, qt, shift);
      Block b;
      int kind = trial % 4;
      for (int i = 0; i < 64; ++i) {
        if (kind == 0) b.c[i] = int16_t(int(rng() % 2047) - 1023);                        // random
        else if (kind == 1) b.c[i] = (rng() & 1) ? 32767 : -32768;                      // extreme
        else if (kind == 2) b.c[i] = i == 0 ? int16_t(int(rng() % 65536) - 32768) : 0;  // DC only
        else b.c[i] = (rng() % 4 == 0) ? int16_t(int(rng() % 65536) - 32768) : 0;       // sparse, wide
      }
      int nz = kind == 2 ? 0 : int(rng() % 64);
      int step = 1 + int(rng() % 4);
      int dup = int(rng() % 2);
      int pitch = 8 * step * (dup ? 2 : 1);
      Block bs = b, bv = b;
      std::vector<uint8_t> os(size_t(pitch) * 8, 0x33), ov(size_t(pitch) * 8, 0x33);
      scalar(os.data(), bs.c, step, pitch, dq, dup, nz, nullptr);
      vector(ov.data(), bv.c, step, pitch, dq, dup, nz, nullptr);
      ASSERT_EQ(os, ov) << "shift " << shift << " trial " << trial << " nz " << nz << " step " << step;
      ASSERT_EQ(0, std::memcmp(bs.c, bv.c, sizeof(bs.c))) << "coefficients left differ, trial " << trial;
      ++blocks;
    }
  }
  EXPECT_EQ(blocks, 8000);
}
#endif

}  // namespace
