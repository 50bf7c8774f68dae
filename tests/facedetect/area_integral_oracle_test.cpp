// The face detector's area and nearest-neighbour resizes, its full
// integrals (plain, squared and tilted sums) and its row-sum integrals
// against OpenCV (area_integral_oracle.py: cv2.resize with INTER_AREA and
// INTER_NEAREST, cv2.integral3) on real photos and on edge sizes: one
// pixel, one row or column, odd sizes, whole-number and other ratios, and
// the largest detection image the scanner works on (320 pixels a side).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bilinear_model.h"
#include "fd_engine.h"
#include "qf_integral.h"
#include "qf_memory.h"
#include "qf_resize_area.h"
#include "qf_tilted_integral.h"
#include "test_data.h"

namespace {

using namespace facedetect;

// Rows are packed without padding, so pixel (x, y) is px[y * w + x] and the row step equals w. The
// resize helpers return an empty Grey, with w = 0, when no result could be produced.
struct Grey {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  // The header borrows px instead of copying it, so it is valid only while this Grey lives and px
  // is not reallocated.
  qfImage View() {
    return qfImage{static_cast<int32_t>(sizeof(qfImage)), w, h, QF_DEPTH_8U, 1, w, px.data()};
  }
};

// The process id keeps test processes running side by side off each other's files. Within one
// process the same name gives the same path, so each user removes its files when done.
std::string Temp(const std::string& name) {
  return "/tmp/opta_fd_area_" + std::to_string(::getpid()) + "_" + name;
}

// The line goes through the shell, so callers must quote arguments that may hold spaces, as
// RealPhoto does. Returns the script's exit status, or -1 when the shell did not exit normally.
int Oracle(const std::string& args) {
  const std::string cmd = std::string(opta_test::kSystemPython) + " " +
                          opta_test::SourcePath("tests/facedetect/area_integral_oracle.py") + " " +
                          args + " 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

constexpr int kNoOpenCv = 77;

// The static makes the probe run once per process. 127 is the shell's status for a command it
// cannot find. Other failures still count as available, so a broken script makes the tests fail
// instead of skipping them.
bool OracleAvailable() {
  static const int rc = Oracle("none");
  return rc != kNoOpenCv && rc != -1 && rc != 127;
}

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test body
// itself. The do-while makes it one statement.
#define REQUIRE_OPENCV() \
  do {                   \
    if (!OracleAvailable()) GTEST_SKIP() << "python3-opencv is not installed"; \
  } while (0)

bool SavePgm(const std::string& path, const Grey& g) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << g.w << " " << g.h << "\n255\n";
  f.write(reinterpret_cast<const char*>(g.px.data()), std::streamsize(g.px.size()));
  return bool(f);
}

// Reads back the plain header that SavePgm writes; a comment line in the header would break the
// number parsing.
bool LoadPgm(const std::string& path, Grey* g) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> g->w >> g->h >> maxval;
  // Extraction stops right after the maximum value, so the single whitespace byte before the
  // pixels has to be consumed here. Without this the whole image would shift by one byte.
  f.get();
  if (!f || magic != "P5" || maxval != 255) return false;
  g->px.resize(size_t(g->w) * g->h);
  f.read(reinterpret_cast<char*>(g->px.data()), std::streamsize(g->px.size()));
  return bool(f);
}

// A linear congruential generator that relies on unsigned wrap-around, so a seed gives the same
// image on each run. Bits 16 to 23 are used because the low bits of such a generator repeat after
// short periods.
Grey Noise(int w, int h, unsigned seed) {
  Grey g{w, h, std::vector<uint8_t>(size_t(w) * h)};
  for (auto& p : g.px) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<uint8_t>(seed >> 16);
  }
  return g;
}

Grey RealPhoto(const char* relative) {
  Grey g;
  const std::string out = Temp("photo.pgm");
  if (Oracle("grey '" + opta_test::DataPath(relative) + "' " + out) == 0) LoadPgm(out, &g);
  std::remove(out.c_str());
  return g;
}

// There is no bounds check: the rectangle must lie inside g. For x = 13, y = 9 in a 90-pixel-wide
// image, the first row is copied from index 9 * 90 + 13 = 823.
Grey Crop(const Grey& g, int x, int y, int w, int h) {
  Grey c{w, h, std::vector<uint8_t>(size_t(w) * h)};
  for (int r = 0; r < h; ++r) std::memcpy(&c.px[size_t(r) * w], &g.px[size_t(y + r) * g.w + x], w);
  return c;
}

// The name passed in how is the script's command, "resize" or "nearest". The result stays empty if
// the script fails.
Grey OpenCvResize(const Grey& g, int w, int h, const char* how = "resize") {
  const std::string in = Temp("rin.pgm"), out = Temp("rout.pgm");
  SavePgm(in, g);
  Grey r;
  if (Oracle(std::string(how) + " " + in + " " + std::to_string(w) + " " + std::to_string(h) + " " + out) == 0)
    LoadPgm(out, &r);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return r;
}

// Each table holds (w + 1) x (h + 1) entries, row by row. Squared sums need 64 bits: a white 320 x
// 240 image gives 76800 * 65025 = 4993920000, past 2^32, while its plain sum of 19584000 fits in
// 32.
struct Integrals {
  std::vector<int32_t> sum, tilted;
  std::vector<int64_t> sq;
};

Integrals OpenCvIntegral3(const Grey& g) {
  const std::string in = Temp("iin.pgm"), out = Temp("iout.bin");
  SavePgm(in, g);
  Integrals r;
  const size_t n = size_t(g.w + 1) * (g.h + 1);
  if (Oracle("integral3 " + in + " " + out) == 0) {
    std::ifstream f(out, std::ios::binary);
    r.sum.resize(n);
    r.sq.resize(n);
    r.tilted.resize(n);
    // The file is three raw arrays back to back in this order, with 4, 8 and 4 bytes per entry. A
    // 1 x 1 image has n = 4 and so takes 64 bytes.
    f.read(reinterpret_cast<char*>(r.sum.data()), std::streamsize(n * 4));
    f.read(reinterpret_cast<char*>(r.sq.data()), std::streamsize(n * 8));
    f.read(reinterpret_cast<char*>(r.tilted.data()), std::streamsize(n * 4));
    // A short file empties all three tables, so callers need to test only sum.
    if (!f) r = Integrals{};
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return r;
}

// Our resize of g to w x h; empty on an error.
Grey AreaResize(Grey& g, int w, int h) {
  Grey d{w, h, std::vector<uint8_t>(size_t(w) * h, 0)};
  qfImage s = g.View(), o = d.View();
  // The empty result has a different size from any real answer, so Differences returns -1 and the
  // comparison fails.
  if (qfResize_area(&s, &o, nullptr) != 0) return Grey{};
  return d;
}

// A size mismatch gives -1, which can't be mistaken for a match. Two empty images do compare
// equal, so callers must first check that one side holds an answer.
int Differences(const Grey& a, const Grey& b) {
  if (a.w != b.w || a.h != b.h) return -1;
  int n = 0;
  for (size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
  return n;
}

struct ResizeCase {
  const char* what;
  int sw, sh, dw, dh;
};

// Takes the source by value because View needs a mutable image. The sw and sh of the case serve
// only the failure message.
void ExpectResizeMatches(Grey src, const ResizeCase& c) {
  const Grey ours = AreaResize(src, c.dw, c.dh);
  const Grey cv = OpenCvResize(src, c.dw, c.dh);
  ASSERT_EQ(cv.w, c.dw) << c.what << ": no answer from OpenCV";
  EXPECT_EQ(Differences(ours, cv), 0) << c.what << " " << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
}

TEST(AreaResizeOracle, EdgeSizesMatchOpenCv) {
  REQUIRE_OPENCV();
  const ResizeCase cases[] = {
      {"one pixel", 1, 1, 1, 1},         {"a row to one pixel", 9, 1, 1, 1},
      {"a column", 1, 13, 1, 5},          {"odd to one pixel", 37, 23, 1, 1},
      {"2 x 2 blocks", 64, 48, 32, 24},   {"odd, 3 x 3 blocks", 63, 45, 21, 15},
      {"2 x 1 blocks", 40, 30, 20, 30},   {"odd, other ratio", 37, 23, 11, 7},
      {"just below the size", 51, 50, 50, 49}, {"unchanged", 17, 11, 17, 11},
  };
  // Seeds follow the table order, so a case inserted in the middle changes the noise of those
  // after it.
  unsigned seed = 7;
  for (const ResizeCase& c : cases) ExpectResizeMatches(Noise(c.sw, c.sh, seed++), c);
}

TEST(AreaResizeOracle, RealPhotosMatchOpenCv) {
  REQUIRE_OPENCV();
  OPTA_REQUIRE_DATA("faces/lfw");
  OPTA_REQUIRE_DATA("faces/negatives/11707.jpg");
  const Grey face = RealPhoto("faces/lfw/Aaron_Eckhart_0001.jpg");
  const Grey scene = RealPhoto("faces/negatives/11707.jpg");
  ASSERT_GT(face.w, 0);
  ASSERT_GT(scene.w, 0);
  // 250 x 250 to the verification size and to odd sizes; the scene to the
  // scanner's largest detection image (320 on its long side).
  for (auto [w, h] : {std::pair<int, int>{50, 50}, {83, 61}, {125, 125}, {249, 7}})
    ExpectResizeMatches(face, {"lfw face", face.w, face.h, w, h});
  // Integer division truncates the shorter side: 640 x 480 would become 320 x 240. The long side
  // must be at least 320, since the area resize refuses to enlarge.
  const int longest = scene.w > scene.h ? scene.w : scene.h;
  ExpectResizeMatches(scene, {"scene", scene.w, scene.h, scene.w * 320 / longest,
                              scene.h * 320 / longest});
}

// Pixels outside the rectangle must not leak into the result. The ratios 61 / 20 and 47 / 15 are
// not whole, so source pixels are shared between neighbouring outputs and the edge weights matter.
TEST(AreaResize, RectangleIsTheResizeOfItsCrop) {
  Grey src = Noise(90, 70, 3);
  Grey crop = Crop(src, 13, 9, 61, 47);
  const Grey whole = AreaResize(crop, 20, 15);
  Grey d{20, 15, std::vector<uint8_t>(300, 0)};
  qfImage s = src.View(), o = d.View();
  ASSERT_EQ(qfResize_area_rect(&s, 13, 9, 61, 47, &o, nullptr), 0);
  EXPECT_EQ(Differences(d, whole), 0);
}

TEST(AreaResize, RefusesWhatItCannotDo) {
  Grey src = Noise(20, 10, 1);
  // One column wider than the source is enough to count as enlarging.
  Grey big{21, 10, std::vector<uint8_t>(210)};
  qfImage s = src.View(), b = big.View();
  EXPECT_EQ(qfResize_area(&s, &b, nullptr), 2) << "enlarging";
  EXPECT_EQ(qfResize_area(nullptr, &b, nullptr), 2);
  Grey small{5, 5, std::vector<uint8_t>(25)};
  qfImage o = small.View();
  EXPECT_EQ(qfResize_area_rect(&s, 16, 0, 5, 5, &o, nullptr), 2) << "rectangle leaves the image";
  EXPECT_EQ(qfResize_area_rect(&s, -1, 0, 5, 5, &o, nullptr), 2);
  // Only the depth differs from the valid header. The 25-byte buffer could not hold 16-bit pixels,
  // so the refusal has to come before any write.
  qfImage wide = o;
  wide.depth = QF_DEPTH_16S;
  EXPECT_EQ(qfResize_area(&s, &wide, nullptr), 2) << "16-bit destination";
}

// Our integrals of g, compared with OpenCV's.
void ExpectIntegralsMatch(Grey g, const char* what) {
  const Integrals cv = OpenCvIntegral3(g);
  ASSERT_FALSE(cv.sum.empty()) << what << ": no answer from OpenCV";
  const int w = g.w + 1, h = g.h + 1;
  // No true sum is negative, so the -1 fill exposes entries left unwritten, including the zero
  // first row and column.
  std::vector<int32_t> sum(size_t(w) * h, -1), tilted(size_t(w) * h, -1);
  std::vector<int64_t> sq(size_t(w) * h, -1);
  qfImage s = g.View();
  // Steps are in bytes, hence 4 * w for the 32-bit tables and 8 * w for the 64-bit one.
  qfImage vs{32, w, h, QF_DEPTH_32S, 1, 4 * w, reinterpret_cast<uint8_t*>(sum.data())};
  qfImage vq{32, w, h, QF_DEPTH_64S, 1, 8 * w, reinterpret_cast<uint8_t*>(sq.data())};
  qfImage vt{32, w, h, QF_DEPTH_32S, 1, 4 * w, reinterpret_cast<uint8_t*>(tilted.data())};
  ASSERT_EQ(fpqf_qfIntegral(&s, &vs, &vq, &vt, nullptr), 0) << what;
  EXPECT_EQ(sum, cv.sum) << what;
  EXPECT_EQ(sq, cv.sq) << what;
  EXPECT_EQ(tilted, cv.tilted) << what;
}

TEST(TiltedIntegralOracle, MatchesOpenCvIntegral3) {
  REQUIRE_OPENCV();
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {37, 23}, {23, 37}, {320, 240}};
  unsigned seed = 11;
  for (auto [w, h] : sizes) {
    const std::string what = std::to_string(w) + "x" + std::to_string(h);
    ExpectIntegralsMatch(Noise(w, h, seed++), what.c_str());
  }
  OPTA_REQUIRE_DATA("faces/negatives/11707.jpg");
  const Grey scene = RealPhoto("faces/negatives/11707.jpg");
  ASSERT_GE(scene.w, 320);
  ASSERT_GE(scene.h, 240);
  ExpectIntegralsMatch(scene, "real scene");
  ExpectIntegralsMatch(Crop(scene, 1, 3, 320, 240), "320 x 240 of the scene");
}

TEST(TiltedIntegral, RefusesMismatchedImages) {
  Grey g = Noise(6, 4, 2);
  // A 6 x 4 image needs 7 x 5 tables, one extra row and column. The squared and tilted outputs may
  // be null; the plain sums may not.
  std::vector<int32_t> sum(7 * 5), tilted(7 * 5);
  qfImage s = g.View();
  qfImage vs{32, 7, 5, QF_DEPTH_32S, 1, 28, reinterpret_cast<uint8_t*>(sum.data())};
  qfImage small{32, 6, 5, QF_DEPTH_32S, 1, 24, reinterpret_cast<uint8_t*>(tilted.data())};
  qfImage sq8{32, 7, 5, QF_DEPTH_8U, 1, 8, reinterpret_cast<uint8_t*>(tilted.data())};
  EXPECT_EQ(fpqf_qfIntegral(&s, &vs, nullptr, nullptr, nullptr), 0) << "sums alone";
  EXPECT_EQ(fpqf_qfIntegral(&s, &vs, nullptr, &small, nullptr), 2) << "tilted one column short";
  EXPECT_EQ(fpqf_qfIntegral(&s, &vs, &sq8, nullptr, nullptr), 2) << "8-bit squared sums";
  EXPECT_EQ(fpqf_qfIntegral(&s, nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(fpqf_qfIntegral(nullptr, &vs, nullptr, nullptr, nullptr), 2);
}

// The row-sum integrals are OpenCV's sums modulo 2^16 and squared sums
// modulo 2^32.
TEST(RowSumIntegralOracle, VariantsMatchOpenCvModuloTheirWidths) {
  REQUIRE_OPENCV();
  OPTA_REQUIRE_DATA("faces/negatives/11707.jpg");
  const Grey scene = RealPhoto("faces/negatives/11707.jpg");
  ASSERT_GE(scene.w, 320);
  ASSERT_GE(scene.h, 240);
  typedef void (*Variant)(const uint8_t*, uint32_t, uint16_t*, int32_t, uint32_t*, int32_t, qfSize);
  const Variant variants[] = {iqfIntegralImage_8u16u_32s_C1R_FD, iqfIntegralImage_8u16u_32s_C1R_FT,
                              iqfIntegralImage_8u16u_32s_C1R_SPARSE_FT};
  const Grey images[] = {Noise(1, 1, 5), Noise(13, 1, 6), Noise(1, 9, 7), Noise(37, 23, 8),
                         Crop(scene, 0, 0, 320, 240)};
  for (const Grey& g : images) {
    const Integrals cv = OpenCvIntegral3(g);
    ASSERT_FALSE(cv.sum.empty());
    const int w = g.w + 1, h = g.h + 1;
    for (Variant v : variants) {
      // The fill of 1 shows whether a variant writes the zero border itself. The variants return
      // nothing, so their output is the only evidence.
      std::vector<uint16_t> sum(size_t(w) * h, 1);
      std::vector<uint32_t> sq(size_t(w) * h, 1);
      v(g.px.data(), g.w, sum.data(), 2 * w, sq.data(), 4 * w, {g.w, g.h});
      int wrong = 0;
      // The casts reduce OpenCV's wider sums to the variant's widths: a sum of 70000 must appear
      // as 70000 - 65536 = 4464.
      for (size_t i = 0; i < sum.size(); ++i)
        wrong += sum[i] != static_cast<uint16_t>(cv.sum[i]) || sq[i] != static_cast<uint32_t>(cv.sq[i]);
      EXPECT_EQ(wrong, 0) << g.w << "x" << g.h;
    }
  }
}

// Whole-number zooms, where OpenCV's nearest-neighbour resize steps by
// exactly the zoom, on a real photo and on edge sizes.
TEST(NearestResizeOracle, FixedZoomMatchesOpenCv) {
  REQUIRE_OPENCV();
  OPTA_REQUIRE_DATA("faces/lfw/Aaron_Eckhart_0001.jpg");
  const Grey face = RealPhoto("faces/lfw/Aaron_Eckhart_0001.jpg");
  // A width of 250 makes the zooms to 125 and 50 exactly 2 and 5.
  ASSERT_EQ(face.w, 250);
  struct Case {
    Grey src;
    int dw, dh;
  } cases[] = {{face, 125, 125}, {face, 50, 50}, {face, 1, 1}, {Noise(1, 1, 2), 1, 1},
               {Noise(37, 23, 3), 37, 23}, {Noise(40, 32, 4), 10, 8}, {Noise(20, 10, 5), 40, 20}};
  for (Case& c : cases) {
    // One zoom serves both axes and comes from the widths alone, so each case must keep the same
    // ratio in height unless the destination is a single pixel. 20 to 40 columns gives 0.5, an
    // enlargement.
    const double zoom = double(c.src.w) / c.dw;
    Grey ours{c.dw, c.dh, std::vector<uint8_t>(size_t(c.dw) * c.dh, 0)};
    NNResize_fixZoomLevel(zoom, ours.px.data(), c.dw, c.src.px.data(), c.src.w, c.src.w, c.src.h,
                          c.dw, c.dh);
    const Grey cv = OpenCvResize(c.src, c.dw, c.dh, "nearest");
    EXPECT_EQ(Differences(ours, cv), 0) << c.src.w << "x" << c.src.h << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(InputStageHelpers, PackedGreyZoomReadsTheLumaSamples) {
  constexpr int W = 9, H = 5;
  std::vector<uint8_t> yuyv(size_t(2 * W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Luma sits in the even bytes. The value 10 * x + y is different for each pixel and at most
      // 84, so a wrong output tells which sample was read and can't be confused with the chroma
      // value.
      yuyv[size_t(y) * 2 * W + 2 * x] = static_cast<uint8_t>(10 * x + y);
      yuyv[size_t(y) * 2 * W + 2 * x + 1] = 200;  // chroma, never read
    }
  std::vector<uint8_t> out(size_t(W) * H, 0);
  ZoomFDYUV_YUV422(1.0f, out.data(), W, yuyv.data(), 2 * W, W, H, W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) EXPECT_EQ(out[size_t(y) * W + x], 10 * x + y) << x << "," << y;
  // Factor 2: each pixel is the mean of a 2 x 2 block (centres aligned).
  std::vector<uint8_t> half(4 * 2, 0);
  ZoomFDYUV_YUV422(2.0f, half.data(), 4, yuyv.data(), 2 * W, W, H, 4, 2);
  // 22 / 4 = 5.5 is expected as 5, since the fraction is dropped.
  EXPECT_EQ(half[0], (0 + 10 + 1 + 11) / 4);
  EXPECT_EQ(half[4 + 3], (62 + 72 + 63 + 73) / 4);  // columns 6-7 of rows 2-3, truncated
  // Rows too short for the width are refused: nothing is written.
  std::vector<uint8_t> untouched(4, 7);
  // Nine packed pixels take 18 bytes a row; this pitch is 17.
  ZoomFDYUV_YUV422(1.0f, untouched.data(), 4, yuyv.data(), 2 * W - 1, W, H, 4, 1);
  EXPECT_EQ(untouched, std::vector<uint8_t>(4, 7));
}

TEST(InputStageHelpers, PackedGreyZoomMatchesThePerPixelModel) {
  // Noise wide enough for destinations of more than 256 columns, zoomed down
  // and up, with destinations running past the source's last row and column.
  constexpr int W = 700, H = 61;
  std::vector<uint8_t> yuyv(size_t(2 * W) * H);
  uint32_t seed = 7;
  for (uint8_t& b : yuyv) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  // At factor 1.3 the last of 540 columns falls at about 700.85, beyond source column 699, and at
  // 0.37 the first falls at about -0.315. Both ends of the clamping are therefore exercised.
  struct Case {
    float factor;
    int dw, dh;
  } cases[] = {{1.0f, W, H}, {0.8f, 600, 70}, {1.3f, 540, 47}, {2.7f, 259, 22}, {0.37f, 300, 170}, {1.0f, 1, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> out(size_t(c.dw) * c.dh, 0);
    ZoomFDYUV_YUV422(c.factor, out.data(), c.dw, yuyv.data(), 2 * W, W, H, c.dw, c.dh);
    int wrong = 0;
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x) {
        const int64_t step = bilinear_model::Step(c.factor);
        // The sample stride of 2 makes the model step over chroma and read luma only.
        const int model = bilinear_model::Sample(yuyv.data(), 2 * W, 2, W, H, bilinear_model::Position(step, x),
                                                 bilinear_model::Position(step, y));
        wrong += out[size_t(y) * c.dw + x] != model;
      }
    EXPECT_EQ(wrong, 0) << "factor " << c.factor << " to " << c.dw << "x" << c.dh;
  }
}

TEST(InputStageHelpers, SkinCountOfARectangle) {
  std::vector<uint8_t> px(8 * 6, 0);
  // Seven columns in rows of 8 bytes leave one padding byte per row, so counting by the step
  // instead of the width would show.
  qfImage mask{32, 7, 6, QF_DEPTH_8U, 1, 8, px.data()};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) px[size_t(y) * 8 + x] = (x + y) % 2;
  px[7] = 1;  // row padding, never counted
  // The bottom-right corner is exclusive: {1, 0} to {2, 1} is the single pixel (1, 0), whose odd
  // coordinate sum makes it set. The full 42-pixel checkerboard holds 21. Rectangles past the mask
  // are clipped, and empty or inverted ones count 0.
  struct Case {
    MPOINT tl, br;
    int32_t want;
  } cases[] = {{{0, 0}, {7, 6}, 21}, {{0, 0}, {1, 1}, 0}, {{1, 0}, {2, 1}, 1},
               {{2, 3}, {2, 5}, 0},  {{0, 4}, {7, 4}, 0}, {{-5, -5}, {100, 100}, 21},
               {{3, 3}, {1, 1}, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(face_skin_num(&mask, c.tl, c.br), c.want) << c.tl.x << "," << c.tl.y;
  EXPECT_EQ(face_skin_num(nullptr, {0, 0}, {1, 1}), 0);
}

}  // namespace
