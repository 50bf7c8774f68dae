// The JPEG encoder's parts: forward transform and its vector twin, scale
// and code tables, the block coder and bit writer, header and restart
// bytes, the layout family (every layout against its planar twin), the
// reduced preview against the decoder, and the property and error rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "encoder_context.h"
#include "encoder_test_util.h"
#include "forward_dct.h"
#include "jpeg_test_util.h"

namespace {

using enc_test::Input;
using enc_test::Rgb;
using enc_test::Settings;
using enc_test::Ycc;

// Quantiser scale table of a table filled with q, or of given values.
std::vector<uint16_t> ScaleOf(const uint16_t* q) {
  // The table has two halves of 64: entries k and 64 + k belong to the same coefficient, as
  // ScaleTableEntries shows for k = 0.
  std::vector<uint16_t> s(128, 0);
  qjl::BuildQuantScale(s.data(), q);
  return s;
}
std::vector<uint16_t> ScaleOfFlat(uint16_t v) {
  uint16_t q[64];
  for (auto& x : q) x = v;
  return ScaleOf(q);
}

// The DCT of JPEG's definition, in floating point.
double Dct(const uint8_t* px, int u, int v) {
  // u is the vertical frequency and v the horizontal one, so coefficient k of a block in natural
  // order is Dct(px, k / 8, k % 8). Subtracting 128 is JPEG's level shift.
  double sum = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      sum += (px[8 * y + x] - 128.0) * std::cos((2 * y + 1) * u * M_PI / 16) * std::cos((2 * x + 1) * v * M_PI / 16);
  return 0.25 * (u == 0 ? M_SQRT1_2 : 1) * (v == 0 ? M_SQRT1_2 : 1) * sum;
}

// The values are picked so that the two modes differ at half steps. A flat 255 has the DC 8 * 127
// = 1016, and 1016 / 16 = 63.5 gives 63 in mode 0 and 64 in mode 1. A flat 129 gives 0.5, hence 0
// and 1.
TEST(ForwardTransform, FlatBlocksGiveTheirDcInBothModes) {
  uint16_t q[64];
  for (int i = 0; i < 64; ++i) q[i] = qjl::kStdLuminanceQuant[i];  // Q(0,0) = 16
  const std::vector<uint16_t> scale = ScaleOf(q);
  struct Case {
    uint8_t value;
    int16_t dc0, dc1;
  };
  for (const Case& c : {Case{128, 0, 0}, Case{255, 63, 64}, Case{0, -64, -64}, Case{129, 0, 1}}) {
    uint8_t px[64];
    std::memset(px, c.value, 64);
    int16_t out[2][64];
    qjl::JpgEncFDCTQuant0(out[0], px, 1, 8, scale.data());
    qjl::JpgEncFDCTQuant1(out[1], px, 1, 8, scale.data());
    EXPECT_EQ(out[0][0], c.dc0) << int(c.value);
    EXPECT_EQ(out[1][0], c.dc1) << int(c.value);
    // The bitwise or is zero only if both modes give zero.
    for (int k = 1; k < 64; ++k) ASSERT_EQ(out[0][k] | out[1][k], 0) << int(c.value) << " k " << k;
  }
}

TEST(ForwardTransform, QuotientsFollowTheExactDct) {
  // Mode 1 rounds to the nearest step, mode 0 truncates toward zero: both
  // stay within the precision of 8-bit constants of the exact quotient.
  std::mt19937 rng(7);
  // The steps run from the finest, where the transform's own error shows undivided, to one that
  // nearly hides it.
  for (uint16_t qv : {uint16_t(1), uint16_t(2), uint16_t(10), uint16_t(40)}) {
    const std::vector<uint16_t> scale = ScaleOfFlat(qv);
    double err1 = 0;
    int n = 0;
    for (int trial = 0; trial < 50; ++trial) {
      uint8_t px[64];
      for (auto& p : px) p = uint8_t(rng() & 0xFF);
      int16_t out0[64], out1[64];
      qjl::JpgEncFDCTQuant0(out0, px, 1, 8, scale.data());
      qjl::JpgEncFDCTQuant1(out1, px, 1, 8, scale.data());
      for (int k = 0; k < 64; ++k) {
        const double exact = Dct(px, k / 8, k % 8) / qv;
        // The transform's error is counted in coefficient units, so division by the step shrinks
        // it: the allowance is 5 at step 1 and 1.1 at step 40. The constant 1 covers the rounding.
        ASSERT_NEAR(out1[k], exact, 4.0 / qv + 1.0) << "q " << qv << " k " << k;
        ASSERT_LE(std::abs(out0[k]), std::abs(out1[k]) + 1) << "q " << qv << " k " << k;
        // A truncated value may be zero whatever the sign of the exact one, but a nonzero value
        // must have the same sign.
        ASSERT_TRUE(out0[k] == 0 || (out0[k] > 0) == (exact > 0)) << "q " << qv << " k " << k;
        err1 += std::fabs(out1[k] - std::round(exact));
        ++n;
      }
    }
    // The mean over 50 * 64 = 3200 coefficients catches a steady bias that the wide limit for
    // single values would let through.
    EXPECT_LT(err1 / n, qv == 1 ? 1.2 : 0.3) << "mean error at q " << qv;
  }
}

// Pins single entries, so that a change in how the table is computed shows up here and not only as
// a small drift in the coefficients.
TEST(ForwardTransform, ScaleTableEntries) {
  uint16_t q[64];
  for (auto& x : q) x = 1;
  q[0] = 2;
  std::vector<uint16_t> s = ScaleOf(q);
  EXPECT_EQ(s[0], 2048);
  EXPECT_EQ(s[64], 16384);
  q[0] = 1;
  s = ScaleOf(q);
  EXPECT_EQ(s[0], 4096);
  EXPECT_EQ(s[64], 2048);
  // Read as a signed 16-bit number, 53809 would be -11727 and the coefficient would change its
  // sign. The pattern below checks this through the transform itself.
  EXPECT_EQ(s[63], 53809);  // unsigned: (7,7) keeps its sign
  // A (7,7) pattern at Q = 1 gives a positive (7,7) coefficient.
  uint8_t px[64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      px[8 * y + x] = uint8_t(128 + 100 * std::cos((2 * y + 1) * 7 * M_PI / 16) * std::cos((2 * x + 1) * 7 * M_PI / 16));
  int16_t out[64];
  qjl::JpgEncFDCTQuant1(out, px, 1, 8, s.data());
  EXPECT_NEAR(out[63], Dct(px, 7, 7), 3.0);
  EXPECT_GT(out[63], 0);
}

// Places the same 64 samples at different distances and expects the coefficients of the tightly
// packed block.
TEST(ForwardTransform, StepsReadEveryNthByteOnly) {
  std::mt19937 rng(3);
  const std::vector<uint16_t> scale = ScaleOfFlat(3);
  uint8_t planar[64];
  for (auto& p : planar) p = uint8_t(rng());
  int16_t want[64];
  qjl::JpgEncFDCTQuant1(want, planar, 1, 8, scale.data());
  for (uint32_t step : {2u, 3u, 4u, 9u}) {
    // Step 9 is handed to the transform as it is, while the buffer is laid out for step 2, which
    // is how the transform must read it.
    const uint32_t s = step > 4 ? 2 : step;  // other steps read as 2
    std::vector<uint8_t> buf(8 * 8 * s + 3);
    // The bytes between the samples are random, so reading a wrong one changes the result.
    for (auto& b : buf) b = uint8_t(rng());
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) buf[size_t(r) * 8 * s + size_t(c) * s] = planar[8 * r + c];
    int16_t got[64];
    qjl::JpgEncFDCTQuant1(got, buf.data(), step, int32_t(8 * s), scale.data());
    EXPECT_EQ(std::memcmp(got, want, sizeof want), 0) << "step " << step;
  }
}

#if OPTA_HAVE_NEON || OPTA_HAVE_SSE41
// The twin the build takes (NEON or SSE4.1) against the scalar one.
TEST(ForwardTransformTwins, VectorGivesTheSameCoefficientsAsScalar) {
  // The fixed seed makes a failing trial number reproducible.
  std::mt19937 rng(11);
  int blocks = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // Eight rows of 32 bytes: at step 4 the eight samples of a row fill the pitch exactly.
    uint8_t buf[8 * 32 + 8];
    // Kind and scale both come from trial, so they are coupled: kinds 0 and 3 meet arbitrary
    // scales, 1 and 4 meet 65535, 2 and 5 meet scales below 60000. Changing one modulus changes
    // which pairs are covered.
    const int kind = trial % 6;
    for (auto& b : buf) {
      const uint32_t r = rng();
      // Kind 3 is half 0 and half 255. The last case is 255 three times out of four, and for kind
      // 5 it is overwritten by the checkerboard.
      b = kind == 0 ? uint8_t(r) : kind == 1 ? 0 : kind == 2 ? 255 : kind == 3 ? ((r & 1) ? 255 : 0) : uint8_t(r & 0x81 ? 255 : 0);
    }
    if (kind == 5)  // checkerboard: the largest AC, products saturating
      for (int i = 0; i < int(sizeof buf); ++i) buf[i] = ((i + i / 32) & 1) ? 255 : 0;
    uint16_t scale[128];
    for (int k = 0; k < 128; ++k) scale[k] = trial % 3 == 0 ? uint16_t(rng()) : uint16_t(trial % 3 == 1 ? 65535 : rng() % 60000);
    const uint32_t step = 1 + rng() % 5;  // 5: read as 2
    int16_t a[64], b[64];
    qjl::JpgEncFDCTQuant0(a, buf, step, 32, scale);
    qjl::kJpgEncFDCTQuant0(b, buf, step, 32, scale);
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "mode 0 trial " << trial;
    qjl::JpgEncFDCTQuant1(a, buf, step, 32, scale);
    qjl::kJpgEncFDCTQuant1(b, buf, step, 32, scale);
    // The results must agree bit for bit, without tolerance, so that the stream does not depend on
    // which twin a build takes.
    ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "mode 1 trial " << trial;
    ++blocks;
  }
  EXPECT_EQ(blocks, 3000);
}
#endif

// An encoder over a memory stream (internals reachable).
struct Enc {
  enc_test::OutStream os;
  qjlJpgEncoder e = nullptr;
  qjlJpgResult created = JPG_OK;
  explicit Enc(uint32_t layout, uint32_t w, uint32_t h, uint32_t sampling = 0, uint32_t headerAtCreate = 0) {
    // Zeroed first, so that parameters not named here are 0. The result is kept in created, as
    // some tests expect creation to fail.
    qjlJpgEncCreateParam p{};
    p.stream = &os;
    p.streamFn = enc_test::OutStreamFn;
    p.width = w;
    p.height = h;
    p.layout = layout;
    p.sampling = sampling;
    p.headerAtCreate = headerAtCreate;
    created = qjlJpgEncoderCreate(&e, &p);
  }
  ~Enc() {
    // e stays null after a failed creation. A test that destroys the encoder itself must set e to
    // null, or it would be destroyed twice here.
    if (e != nullptr) qjlJpgEncoderDestroy(e);
  }
  qjlJpgResult Set(uint32_t id, uint32_t v) { return qjlJpgEncoderSetProp(e, id, &v, 4); }
  // Reading the FINISH property is what completes the stream. It returns the total byte count,
  // which must match what the stream function received.
  std::vector<uint8_t> Finish() {
    uint32_t total = 0;
    EXPECT_EQ(qjlJpgEncoderGetProp(e, QJL_ENC_PROP_FINISH, &total, 4), JPG_OK);
    EXPECT_EQ(total, os.data.size());
    return os.data;
  }
};

// Marker codes of a stream in order (segments skipped, RSTn listed).
std::vector<uint8_t> Markers(const std::vector<uint8_t>& b) {
  // Steps over header segments by their length fields, then searches the scan byte by byte. A 0xFF
  // in the scan that lacks its stuffed zero is listed as a marker, so comparing the list also
  // checks the stuffing.
  std::vector<uint8_t> m;
  size_t i = 0;
  bool inScan = false;
  while (i + 1 < b.size()) {
    // 0xFF followed by 0x00 is a data byte, and 0xFF followed by 0xFF is fill. Neither starts a
    // marker.
    if (b[i] != 0xFF || b[i + 1] == 0x00 || b[i + 1] == 0xFF) {
      ++i;
      continue;
    }
    const uint8_t code = b[i + 1];
    m.push_back(code);
    // The start, end and restart markers have no length field. Inside the scan the two bytes after
    // a marker are entropy data and must not be read as a length.
    if (code == 0xD8 || code == 0xD9 || (code >= 0xD0 && code <= 0xD7) || inScan) {
      i += 2;
      if (code == 0xD9) inScan = false;
      continue;
    }
    // The length is big-endian and counts its own two bytes but not the marker: FF E0 00 10 takes
    // 2 + 16 = 18 bytes.
    const size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
    i += 2 + len;
    if (code == 0xDA) inScan = true;
  }
  return m;
}

// Band 5 belongs to exactly 100: the out-of-range 150 gets band 4, although JpgSetQuality gives it
// a table of ones.
TEST(QualityTables, BandCodesAndOutOfRangeQualities) {
  struct Case {
    int32_t quality;
    uint32_t band;
  };
  for (const Case& c : {Case{100, 5}, Case{150, 4}, Case{96, 4}, Case{95, 3}, Case{94, 3}, Case{93, 2}, Case{90, 2},
                        Case{89, 1}, Case{40, 1}, Case{39, 0}, Case{0, 0}, Case{-3, 0}})
    EXPECT_EQ(qjl::QualityBand(c.quality), c.band) << c.quality;
  Enc enc(QJL_LAYOUT_I420, 16, 16);
  // A quality below the range gives the coarsest tables. Luma is 255 throughout, while chroma
  // stays at scale 240, so that an entry of 99 becomes 238.
  qjl::JpgSetQuality(enc.e, -3);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(enc.e->qt[0].q[i], 255);
    uint32_t c = (240u * qjl::kStdChrominanceQuant[i] + 50) / 100;
    ASSERT_EQ(enc.e->qt[1].q[i], c > 255 ? 255 : c);
  }
  qjl::JpgSetQuality(enc.e, 150);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(enc.e->qt[0].q[i] | enc.e->qt[1].q[i], 1);
}

// The calls act on the current table, so they add up: 90 transposes it and the later 270
// transposes it back.
TEST(QualityTables, RotationTransposesAndRefusesOtherAngles) {
  Enc enc(QJL_LAYOUT_I420, 16, 16);
  uint16_t before[64];
  std::memcpy(before, enc.e->qt[0].q, sizeof before);
  EXPECT_EQ(qjl::JpgEncRotateDQT(enc.e, 45), JPG_ERR_PARAM);
  EXPECT_EQ(qjl::JpgEncRotateDQT(enc.e, 180), JPG_OK);
  EXPECT_EQ(std::memcmp(before, enc.e->qt[0].q, sizeof before), 0);
  EXPECT_EQ(qjl::JpgEncRotateDQT(enc.e, 90), JPG_OK);
  EXPECT_EQ(enc.e->qt[0].q[1], before[8]);
  // The scale table must be rebuilt together with the quantisation table. Otherwise the data would
  // be divided by other steps than the header names.
  EXPECT_EQ(enc.e->work->quantScale[0][1], qjl::kAanScaleTable[1] * qjl::kInvQuantTable[before[8]] >> 15);
  EXPECT_EQ(qjl::JpgEncRotateDQT(enc.e, 270), JPG_OK);
  EXPECT_EQ(std::memcmp(before, enc.e->qt[0].q, sizeof before), 0);
}

// The index into counts is the code length. The first case has 1 + 1 + 255 = 257 codes for 256
// symbols, the second asks for three codes of one bit, where only two exist.
TEST(QualityTables, BadHuffmanTablesFailToBuild) {
  qjl::HuffCode table[256];
  qjl::HuffSpec spec{};
  struct Case {
    const char* what;
    uint8_t counts[17];
    uint8_t first, second;
    uint32_t entries;
  };
  const Case cases[] = {
      {"257 codes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 255}, 0, 1, 256},
      {"code too long for its length", {0, 3}, 0, 1, 256},
      {"symbol listed twice", {0, 0, 2}, 5, 5, 256},
      {"DC symbol above 11", {0, 0, 2}, 3, 12, 12},
  };
  for (const Case& c : cases) {
    uint8_t values[256] = {};
    // The first two symbols come from the case, the rest are their own index, so that a repeated
    // symbol appears only where a case wants it.
    values[0] = c.first;
    values[1] = c.second;
    for (int i = 2; i < 256; ++i) values[i] = uint8_t(i);
    std::memcpy(spec.counts, c.counts, 17);
    std::memcpy(spec.values, values, 256);
    // spec is shared by the cases, so the state an earlier build may have left is cleared.
    spec.pending = 0;
    EXPECT_EQ(qjl::JpgEncBuildHuffCode(&spec, table, c.entries), JPG_ERR_PARAM) << c.what;
  }
}

// The limits are those of baseline JPEG with 8-bit samples: a DC difference has at most 11 bits,
// so 2047 passes and 2048 does not, and an AC value at most 10, so 1023 passes and 1024 does not.
TEST(BlockCoder, RangeAndMissingCodesFail) {
  Enc enc(QJL_LAYOUT_I420, 16, 16);
  qjl::EncComponent& y = enc.e->comps[0];
  int16_t block[64] = {};
  struct Case {
    const char* what;
    int16_t dc;
    // The zeros before the coefficient form the run: position 4 means a run of 3. Position 40 has
    // 39 zeros ahead of it, which needs ZRL codes for runs of 16.
    int k;  // zigzag position of a single AC, 0 none
    int16_t ac;
    bool clipped;
    qjlJpgResult want;
  };
  const Case cases[] = {
      {"DC difference of 2047", 2047, 0, 0, false, JPG_OK},
      {"DC difference of 2048", 2048, 0, 0, false, JPG_ERR_RANGE},
      {"AC of 1023", 0, 5, 1023, false, JPG_OK},
      {"AC of 1024", 0, 5, 1024, false, JPG_ERR_RANGE},
      {"run of 3 in the short tables", 0, 4, 1, true, JPG_OK},
      {"run of 4 in the short tables", 0, 5, 1, true, JPG_ERR_RANGE},
      {"ZRL in the short tables", 0, 40, 1, true, JPG_ERR_RANGE},
      {"last coefficient alone", 0, 63, -1, false, JPG_OK},
  };
  for (const Case& c : cases) {
    // Set again for each case, since the tables stay in the encoder from one case to the next.
    if (c.clipped) qjl::JpgEncSetClipHuffTables(enc.e);
    else qjl::JpgEncSetStdHuffTables(enc.e);
    std::memset(block, 0, sizeof block);
    block[0] = c.dc;
    // The block is in natural order, while the cases count in zigzag order.
    if (c.k) block[qjl::kNaturalOrder[c.k]] = c.ac;
    // With the predictor at 0 the DC value is itself the coded difference. Without the reset, the
    // DC of the case before would be subtracted.
    y.dcPred = 0;
    EXPECT_EQ(qjl::JpgEncBlock(&enc.e->writer, block, &y), c.want) << c.what;
    if (c.want == JPG_OK) {
      // lastNz is the zigzag position of the last nonzero AC, and 0 for a block with only a DC.
      EXPECT_EQ(y.lastNz, c.k) << c.what;
    }
  }
}

TEST(BlockCoder, EmptyBlockAndByteFilling) {
  Enc enc(QJL_LAYOUT_GREY, 8, 8);
  qjl::BitWriter& w = enc.e->writer;
  int16_t block[64] = {};
  enc.e->comps[0].dcPred = 0;
  // DC size 0 is "00", end of block "1010": six bits, filled with ones.
  ASSERT_EQ(qjl::JpgEncBlock(&w, block, &enc.e->comps[0]), JPG_OK);
  // pending counts the bits that do not yet make up a whole byte.
  EXPECT_EQ(w.pending, 6u);
  qjl::JpgHufFillByte(&w);
  // The bits 001010 and two ones make 00101011, which is 0x2B. The cursor has moved past the byte,
  // hence the index -1.
  EXPECT_EQ(w.cursor[-1], 0x2B);
  // A pending 111 filled to 0xFF is followed by a stuffed 0x00.
  w.pending = 3;
  *w.cursor = 0xE0;
  // Pending bits sit at the top of the byte: 0xE0 is 111 followed by five free bits, and filling
  // those gives 0xFF. The cursor then moves by two bytes.
  qjl::JpgHufFillByte(&w);
  EXPECT_EQ(w.cursor[-2], 0xFF);
  EXPECT_EQ(w.cursor[-1], 0x00);
}

// Encodes the whole picture with the input built for the layout and sampling in s, so that two
// settings can be compared by their bytes.
std::vector<uint8_t> EncodePicture(const Settings& s, const Rgb& img) {
  Ycc ycc = enc_test::ToYcc(img);
  Input in = enc_test::MakeInput(s.layout, s.sampling, img, ycc);
  std::vector<uint8_t> out;
  EXPECT_EQ(enc_test::Encode(s, img.w, img.h, in, &out), JPG_OK);
  return out;
}

TEST(BitWriter, AnyBufferSizeGivesTheSameStream) {
  // Noisy 4:4:4 at quality 100: blocks far longer than a small buffer.
  Rgb img = enc_test::Synthetic(40, 24, 9);
  // The noise is added once, before the reference is made, so all the buffer sizes code the same
  // pixels.
  for (auto& p : img.px) p = uint8_t(p ^ (std::rand() & 0x3F));
  Settings s;
  s.layout = QJL_LAYOUT_RGB24;
  s.sampling = QJL_SAMPLING_444;
  s.quality = 100;
  const std::vector<uint8_t> ref = EncodePicture(s, img);
  // Sizes from a single byte up to either side of 512, so that the buffer fills at many different
  // points of a block.
  for (uint32_t size : {1u, 7u, 100u, 511u, 513u}) {
    s.bufferSize = size;
    EXPECT_EQ(EncodePicture(s, img), ref) << "buffer " << size;
  }
  // Every 0xFF of the entropy data is followed by 0x00.
  const auto m = Markers(ref);
  // A flush that lost or split a stuffed zero would leave further markers in the list or spoil its
  // end.
  EXPECT_EQ(m.back(), 0xD9);
  EXPECT_EQ(std::count(m.begin(), m.end(), 0xDA), 1);
}

// A colour stream has two quantisation and four Huffman segments, a grey one only one and two,
// since it has no chroma tables. The frame header comes after the quantisation tables.
TEST(StreamWriter, HeaderSegmentsInTheirOrder) {
  Rgb img = enc_test::Synthetic(16, 16);
  Settings s;
  s.layout = QJL_LAYOUT_I420;
  EXPECT_EQ(Markers(EncodePicture(s, img)),
            (std::vector<uint8_t>{0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9}));
  s.layout = QJL_LAYOUT_GREY;
  EXPECT_EQ(Markers(EncodePicture(s, img)), (std::vector<uint8_t>{0xD8, 0xE0, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA, 0xD9}));
  const std::vector<uint8_t> jfif = EncodePicture(s, img);
  // The start marker and a JFIF segment of length 16: version 1.1, density 1 x 1 without a unit,
  // no thumbnail.
  const uint8_t app0[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  EXPECT_EQ(std::memcmp(jfif.data(), app0, sizeof app0), 0);
}

// Size 0 stands for no caller data and leaves the JFIF segment in place.
TEST(StreamWriter, CallerAppDataReplacesJfif) {
  Rgb img = enc_test::Synthetic(8, 8);
  Ycc ycc = enc_test::ToYcc(img);
  for (uint32_t size : {0u, 20u}) {
    Enc enc(QJL_LAYOUT_GREY, 8, 8);
    // The caller passes a complete segment, marker included. Its length field 0x12 = 18 plus the
    // two marker bytes gives the 20 bytes.
    std::vector<uint8_t> app = {0xFF, 0xE1, 0x00, 0x12};
    app.resize(20, 'x');
    // Set before the first rows, because the header goes out with them.
    ASSERT_EQ(qjlJpgEncoderSetProp(enc.e, QJL_ENC_PROP_APP_DATA, app.data(), size), JPG_OK);
    Input in = enc_test::MakeInput(QJL_LAYOUT_GREY, 0, img, ycc);
    uint32_t first = 0, lines = 8;
    ASSERT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_OK);
    const std::vector<uint8_t> out = enc.Finish();
    // Bytes 0 and 1 are the start marker and byte 2 is 0xFF, so byte 3 is the code of the first
    // segment.
    EXPECT_EQ(out[3], size == 0 ? 0xE0 : 0xE1) << size;
    if (size) {
      EXPECT_EQ(std::memcmp(out.data() + 2, app.data(), 20), 0);
    }
  }
}

TEST(StreamWriter, RestartMarkersFollowTheInterval) {
  // 32 x 8 grey: four MCUs, interval 2: RST0 before the third only.
  Rgb img = enc_test::Synthetic(32, 8);
  Settings s;
  s.layout = QJL_LAYOUT_GREY;
  s.restart = 2;
  const std::vector<uint8_t> out = EncodePicture(s, img);
  EXPECT_EQ(Markers(out), (std::vector<uint8_t>{0xD8, 0xE0, 0xDB, 0xC0, 0xC4, 0xC4, 0xDD, 0xDA, 0xD0, 0xD9}));
  // The decoder has to reset its DC prediction at RST0 as the encoder did, so a clean decode
  // checks both sides of the restart.
  jpeg_test::Decoded d = jpeg_test::DecodeAll(out);
  EXPECT_EQ(d.decodeResult, JPG_OK);
  EXPECT_EQ(d.width, 32u);
}

// Codes the first 16 of 32 rows, which sends the header out, then tries to change what the header
// already states.
TEST(StreamWriter, HeaderTimeSettingsAreRefusedOnceItIsOut) {
  Rgb img = enc_test::Synthetic(32, 32);
  Ycc ycc = enc_test::ToYcc(img);
  Input in = enc_test::MakeInput(QJL_LAYOUT_GREY, 0, img, ycc);
  Enc enc(QJL_LAYOUT_GREY, 32, 32);
  uint32_t first = 0, lines = 16;
  ASSERT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_OK);
  // Markers without DRI, or tables the data was not quantised with.
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_RESTART, 1), JPG_ERR_PARAM);
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_QUALITY, 40), JPG_ERR_PARAM);
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_QUALITY, 85), JPG_OK);  // unchanged
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_BUFFER_SIZE, 100), JPG_ERR_PARAM);
  // The refused calls must leave the encoder usable: the second half is coded, and the result
  // decodes without restart markers.
  first = 16;
  ASSERT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_OK);
  const std::vector<uint8_t> out = enc.Finish();
  const auto m = Markers(out);
  EXPECT_EQ(std::count(m.begin(), m.end(), 0xD0), 0);
  EXPECT_EQ(jpeg_test::DecodeAll(out).decodeResult, JPG_OK);
}

TEST(StreamWriter, TablesABaselineFrameCannotNameAreRefused) {
  Enc enc(QJL_LAYOUT_I420, 16, 16);
  // A baseline frame may refer to Huffman tables 0 and 1 only.
  enc.e->comps[1].ta = 2;
  EXPECT_EQ(qjl::JpgEncWriteHeader(enc.e), JPG_ERR_UNSUPPORTED);
  // Put back, so that the next refusal can only come from the quantisation entry: 300 does not fit
  // the 8-bit entries of a baseline table.
  enc.e->comps[1].ta = 1;
  enc.e->qt[1].q[5] = 300;
  EXPECT_EQ(qjl::JpgEncWriteHeader(enc.e), JPG_ERR_UNSUPPORTED);
  // The checks come before any output, so a refusal leaves no partial header behind.
  EXPECT_EQ(qjl::BytesWritten(enc.e->writer), 0u);
}

TEST(StreamWriter, HeightLearntFromTheRowsIsPatchedIntoTheFrame) {
  Rgb img = enc_test::Synthetic(24, 37);
  Ycc ycc = enc_test::ToYcc(img);
  Input in = enc_test::MakeInput(QJL_LAYOUT_I420, 0, img, ycc);
  std::vector<uint8_t> out;
  {
    // Height 0 at creation means that it is not known yet. The rows handed in below decide it.
    Enc enc(QJL_LAYOUT_I420, 24, 0);
    for (uint32_t first = 0; first < 37;) {
      // The calls take 16, 16 and 5 rows. The planes always point to the top of the picture, and
      // first says where to start.
      uint32_t lines = first + 16 <= 37 ? 16 : 37 - first;
      ASSERT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_OK);
      first += lines;
    }
    // Destroying the encoder also finishes the stream and fills in the height. It is done by hand
    // to check the result, and e is then cleared for the destructor of Enc.
    ASSERT_EQ(qjlJpgEncoderDestroy(enc.e), JPG_OK);
    enc.e = nullptr;
    // Copied before the block ends, because the stream belongs to enc.
    out = enc.os.data;
  }
  jpeg_test::Decoded d = jpeg_test::DecodeAll(out);
  EXPECT_EQ(d.decodeResult, JPG_OK);
  EXPECT_EQ(d.height, 37u);
  // The same rewrite on request, while the header is still buffered.
  Enc enc(QJL_LAYOUT_I420, 24, 37);
  uint32_t first = 0, lines = 37;
  ASSERT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_OK);
  // Width, then height. The height of 30 differs from the coded 37, so the decoder can only have
  // it from the rewritten frame header.
  uint32_t wh[2] = {24, 30};
  ASSERT_EQ(qjlJpgEncoderSetProp(enc.e, QJL_ENC_PROP_REWRITE_SIZE, wh, 8), JPG_OK);
  EXPECT_EQ(jpeg_test::DecodeAll(enc.Finish()).height, 30u);
}

// With headerAtCreate set, the header is already in the stream when the quality changes, yet the
// change is accepted because no rows are coded so far.
TEST(StreamWriter, QualityChangeRewritesAHeaderWrittenAtCreation) {
  Rgb img = enc_test::Synthetic(16, 16);
  Ycc ycc = enc_test::ToYcc(img);
  Input in = enc_test::MakeInput(QJL_LAYOUT_I420, 0, img, ycc);
  Enc enc(QJL_LAYOUT_I420, 16, 16, 0, 1);
  ASSERT_EQ(enc.created, JPG_OK);
  const size_t headerBytes = enc.os.data.size();
  ASSERT_GT(headerBytes, 0u);
  ASSERT_EQ(enc.Set(QJL_ENC_PROP_QUALITY, 30), JPG_OK);
  // The new header overwrites the old one in place. It has the same length, so the stream must not
  // grow.
  EXPECT_EQ(enc.os.data.size(), headerBytes);
  uint32_t first = 0, lines = 16;
  ASSERT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_OK);
  const std::vector<uint8_t> out = enc.Finish();
  Settings s;
  s.quality = 30;
  // The encoder above never had its mode set, so the reference uses mode 0 to match it.
  s.mode = 0;
  EXPECT_EQ(out, EncodePicture(s, img));
}

TEST(StreamWriter, ShortWritesAreReported) {
  Rgb img = enc_test::Synthetic(64, 64);
  Ycc ycc = enc_test::ToYcc(img);
  Input in = enc_test::MakeInput(QJL_LAYOUT_I420, 0, img, ycc);
  Enc enc(QJL_LAYOUT_I420, 64, 64);
  enc.os.failAfter = 300;
  // With a buffer this small, output is flushed while rows are coded, so the failure appears in
  // the Scanlines call and not just at the end.
  enc.Set(QJL_ENC_PROP_BUFFER_SIZE, 64);
  uint32_t first = 0, lines = 64;
  EXPECT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_ERR_WRITE);
  uint32_t total = 0;
  // The error is kept: finishing after a failed write must not report success.
  EXPECT_EQ(qjlJpgEncoderGetProp(enc.e, QJL_ENC_PROP_FINISH, &total, 4), JPG_ERR_WRITE);
}

// Each layout against the planar layout of the same sampling: the same
// picture must give the same bytes.
TEST(InputLayouts, EveryLayoutCodesLikeItsPlanarTwin) {
  struct Case {
    uint32_t layout, sampling, twin;
  };
  // Samplings 1 and 3 of layout 7 share twin 2, so the encoder has to code both with the same
  // sampling.
  const Case cases[] = {
      {7, 1, 2},  {8, 1, 2},  {9, 1, 2},  {10, 1, 2}, {7, 0, 1},  {8, 0, 1},  {9, 0, 1},  {10, 0, 1},
      {7, 3, 2},  {11, 0, 3}, {12, 0, 3}, {13, 0, 3}, {14, 0, 3}, {15, 0, 4}, {21, 0, 1}, {22, 0, 1},
  };
  // Odd width; an even height, since the line-interleaved layouts carry
  // their last odd-row chroma row only then.
  Rgb img = enc_test::Synthetic(37, 30, 5);
  int reached = 0;
  for (const Case& c : cases) {
    // Each pair runs with two settings for the rows per call, so that state carried between calls
    // is covered too.
    for (uint32_t rows : {0u, 16u}) {
      Settings s;
      s.layout = c.twin;
      s.rowsPerCall = rows;
      s.restart = 2;
      const std::vector<uint8_t> want = EncodePicture(s, img);
      // Only layout and sampling change in s, so that rows per call and restart interval stay
      // those of the twin.
      s.layout = c.layout;
      s.sampling = c.sampling;
      EXPECT_EQ(EncodePicture(s, img), want) << "layout " << c.layout << " sampling " << c.sampling << " rows " << rows;
    }
    ++reached;
  }
  // RGB planes and packed RGB give the same bytes in every sampling.
  for (uint32_t sampling = 0; sampling <= 4; ++sampling) {
    Settings s;
    s.layout = QJL_LAYOUT_RGB24;
    s.sampling = sampling;
    s.rowsPerCall = 16;
    const std::vector<uint8_t> want = EncodePicture(s, img);
    s.layout = QJL_LAYOUT_RGB_PLANAR;
    EXPECT_EQ(EncodePicture(s, img), want) << "sampling " << sampling;
    ++reached;
  }
  // 16 layout cases and 5 samplings. The count has to be changed when a case is added.
  EXPECT_EQ(reached, 21);
}

TEST(InputLayouts, Rgb565Conversion) {
  // 16 rows of 16 pixels with two bytes each, one 4:2:0 MCU.
  uint8_t src[16 * 32];
  for (size_t i = 0; i < sizeof src; i += 2) src[i] = src[i + 1] = 0xFF;
  uint8_t y[256], cb[64], cr[64];
  qjl::JpgEncCSC_RGB565_YUV420(src, y, cb, cr, 32);
  // White comes out as 250 and not 255, with neutral chroma. These are exact values that a change
  // of the conversion would move.
  EXPECT_EQ(y[0], 250);
  EXPECT_EQ(y[255], 250);
  EXPECT_EQ(cb[0], 128);
  EXPECT_EQ(cr[63], 128);
  // Edge MCU: 3 x 3 valid pixels, the rest repeats them.
  std::memset(src, 0, sizeof src);
  // The top five bits are red. The value is copied in the byte order of the machine, so the
  // converter reads pixels as native 16-bit words.
  uint16_t red = 0xF800;
  std::memcpy(src + 4, &red, 2);  // pixel (2, 0)
  qjl::JpgEncCSC_RGB565_YUV420_LastMCU(src, y, cb, cr, 32, 3, 3);
  // Row 0 repeats its last valid pixel, column 2, out to column 15. The corner below repeats pixel
  // (2, 2).
  EXPECT_EQ(y[15], y[2]);
  EXPECT_EQ(y[16 * 15 + 15], y[16 * 2 + 2]);
  // Three valid pixels cover two chroma columns, so column 1 is the last real one and is repeated
  // up to column 7.
  EXPECT_EQ(cr[7], cr[1]);
  EXPECT_GT(cr[1], 128);
}

// The preview of the coded blocks equals the decoder's output of the file
// at the same scale.
TEST(ScaledOutput, PreviewEqualsTheDecodedFile) {
  Rgb img = enc_test::Synthetic(48, 32, 4);
  Ycc ycc = enc_test::ToYcc(img);
  for (uint32_t layout : {QJL_LAYOUT_GREY, QJL_LAYOUT_I420, QJL_LAYOUT_I444, QJL_LAYOUT_NV12}) {
    for (uint32_t scale : {1u, 2u, 4u, 8u}) {
      Input in = enc_test::MakeInput(layout, 0, img, ycc);
      Enc enc(layout, img.w, img.h);
      // The scale comes before the size query and the planes: planes handed over while scaling is
      // off are ignored.
      ASSERT_EQ(enc.Set(QJL_ENC_PROP_SCALE, scale), JPG_OK);
      uint32_t wh[2] = {0, 0};
      ASSERT_EQ(qjlJpgEncoderGetProp(enc.e, QJL_ENC_PROP_SCALED_SIZE, wh, 8), JPG_OK);
      const uint32_t mcu = layout == QJL_LAYOUT_I444 || layout == QJL_LAYOUT_GREY ? 8 : 16;
      // The preview covers whole MCUs, so the width is rounded up before scaling. Here 48 is a
      // multiple of both 8 and 16, and scale 4 gives 12.
      EXPECT_EQ(wh[0], (48 + mcu - 1) / mcu * mcu / scale);
      const bool half = layout == QJL_LAYOUT_I420 || layout == QJL_LAYOUT_NV12;
      const uint32_t cw = half ? wh[0] / 2 : wh[0], ch = half ? wh[1] / 2 : wh[1];
      std::vector<uint8_t> p0(static_cast<size_t>(wh[0]) * wh[1]);
      std::vector<uint8_t> p1(size_t(cw) * ch), p2(size_t(cw) * ch), uv(size_t(cw) * 2 * ch);
      uint8_t* planes[3] = {p0.data(), p1.data(), p2.data()};
      int32_t pitches[3] = {int32_t(wh[0]), int32_t(cw), int32_t(cw)};
      // NV12 interleaves the chroma samples in one plane: the third pointer starts one byte after
      // the second, and a row takes 2 * cw bytes.
      if (layout == QJL_LAYOUT_NV12) {
        planes[1] = uv.data();
        planes[2] = uv.data() + 1;
        pitches[1] = pitches[2] = int32_t(2 * cw);
      }
      // sp only points to the two local arrays, which therefore stay in scope until the rows are
      // coded.
      qjlJpgEncPlanes sp{planes, pitches};
      ASSERT_EQ(qjlJpgEncoderSetProp(enc.e, QJL_ENC_PROP_SCALED_PLANES, &sp, sizeof sp), JPG_OK);
      for (uint32_t first = 0; first < img.h; first += 16) {
        uint32_t lines = 16;
        ASSERT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_OK);
      }
      jpeg_test::Decoded d = jpeg_test::DecodeAll(enc.Finish(), scale);
      ASSERT_EQ(d.decodeResult, JPG_OK);
      for (size_t k = 0; k < d.planes.size(); ++k) {
        const jpeg_test::Plane& pl = d.planes[k];
        for (uint32_t y = 0; y < pl.height; ++y)
          for (uint32_t x = 0; x < pl.width; ++x) {
            // For NV12 the sample of plane k is byte 2 * x + (k - 1) of the interleaved row: plane
            // 1 takes the even bytes, plane 2 the odd ones.
            const uint8_t got = layout == QJL_LAYOUT_NV12 && k > 0 ? uv[size_t(y) * 2 * cw + 2 * x + (k - 1)]
                                                                   : planes[k][size_t(y) * pitches[k] + x];
            // Exact equality: the preview has to use the same reduced inverse transform and
            // rounding as the decoder.
            ASSERT_EQ(got, pl.at(x, y)) << "layout " << layout << " scale " << scale << " plane " << k << " at " << x
                                        << "," << y;
          }
      }
    }
  }
}

// A nonzero return asks the encoder to stop. The counter behind user shows how often it was
// called.
uint32_t StopAtFirstRow(uint32_t percent, void* user) {
  ++*static_cast<int*>(user);
  return percent < 100 ? 1 : 0;
}

TEST(EncoderInterface, ProgressCanStopAfterARow) {
  Rgb img = enc_test::Synthetic(32, 48);
  Ycc ycc = enc_test::ToYcc(img);
  Input in = enc_test::MakeInput(QJL_LAYOUT_I420, 0, img, ycc);
  Enc enc(QJL_LAYOUT_I420, 32, 48);
  int calls = 0;
  qjlJpgProgressFn fn{StopAtFirstRow, &calls};
  ASSERT_EQ(qjlJpgEncoderSetProp(enc.e, QJL_ENC_PROP_PROGRESS, &fn, sizeof fn), JPG_OK);
  uint32_t first = 0, lines = 48;
  // The picture has 48 / 16 = 3 MCU rows. The callback runs after the first, so one call is made
  // and mcuRow stands at 1.
  EXPECT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_ERR_CANCELLED);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(enc.e->mcuRow, 1u);
}

// Creation fails on bad parameters and then leaves no encoder. Two layouts can be created but do
// not take pixel rows.
TEST(EncoderInterface, CreationAndPropertyRules) {
  struct CreateCase {
    const char* what;
    uint32_t layout, w, h, sampling;
    qjlJpgResult want;
  };
  const CreateCase creates[] = {
      {"layout beyond the table", 24, 16, 16, 0, JPG_ERR_PARAM},
      {"layout 18 names no sampling", 18, 16, 16, 0, JPG_ERR_PARAM},
      {"sampling above grey", 16, 16, 16, 5, JPG_ERR_PARAM},
      {"RGB565 other than 4:2:0", 23, 16, 16, 3, JPG_ERR_UNSUPPORTED},
      {"width 0", 1, 0, 16, 0, JPG_ERR_PARAM},
      {"width beyond 16 bits", 1, 65536, 16, 0, JPG_ERR_PARAM},
      {"stream layer", 17, 16, 16, 0, JPG_OK},
      {"layer 4", 19, 16, 16, 0, JPG_OK},
  };
  for (const CreateCase& c : creates) {
    Enc enc(c.layout, c.w, c.h, c.sampling);
    EXPECT_EQ(enc.created, c.want) << c.what;
    EXPECT_EQ(enc.e != nullptr, c.want == JPG_OK) << c.what;
    if (enc.e != nullptr) {
      uint8_t px[64] = {};
      uint8_t* planes[3] = {px, px, px};
      int32_t pitches[3] = {8, 8, 8};
      uint32_t first = 0, lines = 8;
      // Reached only by the layer layouts, whose Scanlines call is refused although the planes are
      // valid.
      EXPECT_EQ(qjlJpgEncoderScanlines(enc.e, planes, pitches, &first, &lines), JPG_ERR_UNSUPPORTED) << c.what;
    }
  }
  Enc enc(QJL_LAYOUT_RGB24, 16, 16, 0);
  uint8_t blob[16];
  // The size of the result buffer is checked first: 8 bytes is a parameter error, and only with
  // the right size does the missing index get reported.
  EXPECT_EQ(qjlJpgEncoderGetProp(enc.e, QJL_ENC_PROP_INDEX_BLOB, blob, 8), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgEncoderGetProp(enc.e, QJL_ENC_PROP_INDEX_BLOB, blob, 16), JPG_ERR_NO_INDEX);
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_QUALITY_MODE, 2), JPG_ERR_PARAM);
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_SCALE, 3), JPG_ERR_PARAM);
  // Sampling 3 keeps three components. Sampling 4 is grey and would leave one, which can no longer
  // change after creation.
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_SAMPLING, 3), JPG_OK);
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_SAMPLING, 4), JPG_ERR_PARAM);  // the component count is fixed
  // The restart interval is a 16-bit field in the stream, so 65535 is the largest value.
  EXPECT_EQ(enc.Set(QJL_ENC_PROP_RESTART, 0x10000), JPG_ERR_PARAM);
  uint32_t q = 0;
  EXPECT_EQ(qjlJpgEncoderGetProp(enc.e, QJL_ENC_PROP_QUALITY, &q, 4), JPG_OK);
  EXPECT_EQ(q, 85u);
  // Scaled planes: ignored while off, refused for RGB input.
  uint8_t* planes[3] = {blob, blob, blob};
  int32_t pitches[3] = {1, 1, 1};
  qjlJpgEncPlanes sp{planes, pitches};
  // The same call is made twice: it succeeds without effect while scaling is off, and is refused
  // once a scale is set.
  EXPECT_EQ(qjlJpgEncoderSetProp(enc.e, QJL_ENC_PROP_SCALED_PLANES, &sp, sizeof sp), JPG_OK);
  ASSERT_EQ(enc.Set(QJL_ENC_PROP_SCALE, 2), JPG_OK);
  EXPECT_EQ(qjlJpgEncoderSetProp(enc.e, QJL_ENC_PROP_SCALED_PLANES, &sp, sizeof sp), JPG_ERR_UNSUPPORTED);
  // A planar layout fixes its sampling.
  Enc planar(QJL_LAYOUT_I420, 16, 16);
  EXPECT_EQ(planar.Set(QJL_ENC_PROP_SAMPLING, 3), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgEncoderCreate(nullptr, nullptr), JPG_ERR_PARAM);
  EXPECT_EQ(qjlJpgEncoderDestroy(nullptr), JPG_ERR_PARAM);
}

TEST(EncoderInterface, RowsBeyondTheImageAreNotCoded) {
  Rgb img = enc_test::Synthetic(16, 20);
  Ycc ycc = enc_test::ToYcc(img);
  Input in = enc_test::MakeInput(QJL_LAYOUT_I420, 0, img, ycc);
  // A caller buffer sized to the image; lines asks for more.
  Enc enc(QJL_LAYOUT_I420, 16, 20);
  uint32_t first = 0, lines = 40;
  ASSERT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_OK);
  // lines is also an output: 40 rows were asked for, 20 exist, and the caller reads back how many
  // were taken.
  EXPECT_EQ(lines, 20u);
  // The picture is complete, so coding rows again is an error. It must not harm the stream, which
  // is then finished and decoded.
  EXPECT_EQ(qjlJpgEncoderScanlines(enc.e, in.planes, in.pitches, &first, &lines), JPG_ERR_PARAM);
  jpeg_test::Decoded d = jpeg_test::DecodeAll(enc.Finish());
  EXPECT_EQ(d.decodeResult, JPG_OK);
}

TEST(EncoderInterface, DefaultScanlinesWritesAWholeStreamEachTime) {
  Rgb img = enc_test::Synthetic(24, 17);
  Ycc ycc = enc_test::ToYcc(img);
  Input in = enc_test::MakeInput(QJL_LAYOUT_I444, 0, img, ycc);
  Enc enc(QJL_LAYOUT_I444, 24, 17);
  // Streams of their own for the two calls, passed in place of the one the encoder was created
  // with.
  enc_test::OutStream a, b;
  uint32_t first = 0, lines = 17;
  ASSERT_EQ(qjlJpgEncoderDefaultScanlines(enc.e, in.planes, in.pitches, &first, &lines, &a), JPG_OK);
  ASSERT_EQ(qjlJpgEncoderDefaultScanlines(enc.e, in.planes, in.pitches, &first, &lines, &b), JPG_OK);
  // Equal output shows that a call leaves nothing behind, such as DC predictions or pending bits,
  // that would alter the next stream.
  EXPECT_EQ(a.data, b.data);
  Settings s;
  s.layout = QJL_LAYOUT_I444;
  s.mode = 0;
  // The default quality, written out because the encoder above was left at its defaults.
  s.quality = 85;
  EXPECT_EQ(a.data, EncodePicture(s, img));
}

}  // namespace
