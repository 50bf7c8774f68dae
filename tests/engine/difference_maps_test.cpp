// Difference maps and binary morphology: against a numpy model of the
// map formulas and against OpenCV's erode, dilate and L1 distance
// transform on two real street frames and on edge-case masks (written by
// difference_oracle.py), then the hand-worked cases of the maps'
// description, and the vector row twins against the scalar ones.
#include "engine/binary_morphology.h"
#include "engine/difference_maps.h"
#include "map_rows.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kPad = 5;  // every map and plane gets a wider pitch than its width

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The oracle's files, in a folder of their own (removed at exit); empty
// when the oracle cannot run.
char g_oracleDir[] = "/tmp/opta_diff_XXXXXX";

void RemoveOracleDir() { std::system((std::string("rm -rf ") + g_oracleDir).c_str()); }

std::string RunOracle() {
  static const bool ran = [] {
    if (mkdtemp(g_oracleDir) == nullptr) return false;
    std::atexit(RemoveOracleDir);
    const std::string frames = opta_test::DataPath("bursts/street_frames_320x240/");
    const std::string cmd = std::string(opta_test::kSystemPython) + " " +
                            opta_test::SourcePath("tests/engine/difference_oracle.py") + " " + g_oracleDir + " " +
                            frames + "frame_000100.jpg " + frames + "frame_000104.jpg 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  }();
  return ran ? std::string(g_oracleDir) : std::string();
}

// A planar image with padded rows, built from the oracle's tight planes.
struct Image {
  Image(uint32_t format, int32_t w, int32_t h, const Bytes& tight) : w(w), h(h) {
    const bool nv = format == QSVL_FORMAT_NV21 || format == QSVL_FORMAT_NV12;
    const int planes = nv ? 2 : 3;
    const int32_t pitch = w + kPad;
    size_t at = 0;
    for (int p = 0; p < planes; ++p) {
      const int32_t rows = (nv && p == 1) ? h / 2 : h;
      store[p].assign(static_cast<size_t>(pitch) * rows, 0xEE);
      for (int32_t y = 0; y < rows && at + w <= tight.size(); ++y, at += w)
        std::copy_n(tight.begin() + static_cast<long>(at), w, store[p].begin() + static_cast<long>(y) * pitch);
      d.ppu8Plane[p] = store[p].data();
      d.pi32Pitch[p] = pitch;
    }
    d.u32PixelArrayFormat = format;
    d.i32Width = w;
    d.i32Height = h;
  }
  int32_t w, h;
  Bytes store[3];
  QSVL_OFFSCREEN d{};
};

// A map with padded rows; Tight() drops the padding again.
struct Map {
  Map(int32_t w, int32_t h, const Bytes& tight = {}) : w(w), h(h), pitch(w + kPad), bytes(size_t(w + kPad) * h, 0xEE) {
    for (int32_t y = 0; y < h && !tight.empty(); ++y)
      std::copy_n(tight.begin() + static_cast<long>(y) * w, w, bytes.begin() + static_cast<long>(y) * pitch);
  }
  Bytes Tight() const {
    Bytes t;
    for (int32_t y = 0; y < h; ++y) t.insert(t.end(), bytes.begin() + y * pitch, bytes.begin() + y * pitch + w);
    return t;
  }
  int Differences(const Bytes& expect) const {
    const Bytes t = Tight();
    int n = 0;
    for (size_t k = 0; k < t.size(); ++k) n += t[k] != expect[k];
    return n;
  }
  uint8_t* data() { return bytes.data(); }
  int32_t w, h, pitch;
  Bytes bytes;
};

struct FramesCase {
  int32_t w, h, dx, dy, t, offset444, offsetNv, greyA444, greyB444, greyANv, greyBNv;
};

// The oracle's cases for a test; skips without the frames or OpenCV.
class Oracle : public ::testing::Test {
 protected:
  void SetUp() override {
    OPTA_REQUIRE_DATA("bursts/street_frames_320x240");
    dir = RunOracle();
    if (dir.empty()) GTEST_SKIP() << "python3 with OpenCV is not available";
    cases.open(dir + "/cases.txt");
  }
  std::string dir;
  std::ifstream cases;
};

TEST_F(Oracle, RealFramesAgreeWithTheNumpyModelOfTheMaps) {
  std::string kind;
  FramesCase c{};
  cases >> kind >> c.w >> c.h >> c.dx >> c.dy >> c.t >> c.offset444 >> c.offsetNv >> c.greyA444 >> c.greyB444 >>
      c.greyANv >> c.greyBNv;
  ASSERT_EQ(kind, "frames");
  const int32_t offset[2] = {c.dx, c.dy};
  const MRECT whole{0, 0, c.w, c.h};
  struct Layout {
    uint32_t format;
    const char* suffix;
    int32_t offset, greyA, greyB;
  } layouts[] = {{QSVL_FORMAT_I444, "i444", c.offset444, c.greyA444, c.greyB444},
                 {QSVL_FORMAT_NV21, "nv21", c.offsetNv, c.greyANv, c.greyBNv}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.suffix);
    Image a(l.format, c.w, c.h, ReadFile(dir + "/a." + l.suffix));
    Image b(l.format, c.w, c.h, ReadFile(dir + "/b." + l.suffix));
    Map two(c.w, c.h);
    EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&a.d, &b.d, two.data(), two.pitch, offset,
                                                                 static_cast<uint8_t>(c.t)),
              l.offset);
    EXPECT_EQ(two.Differences(ReadFile(dir + "/two." + l.suffix)), 0);
    Map grey(c.w, c.h);
    const uint64_t offsets = ImagePreprocess_CalColorDiffMapBW_QAP(&a.d, &b.d, grey.data(), grey.pitch, whole,
                                                                   MPOINT{0, 0}, static_cast<uint8_t>(c.t));
    EXPECT_EQ(offsets >> 32, static_cast<uint64_t>(l.greyB));
    EXPECT_EQ(offsets & 0xFFFFFFFFu, static_cast<uint64_t>(l.greyA));
    EXPECT_EQ(grey.Differences(ReadFile(dir + "/grey." + l.suffix)), 0);
  }
}

TEST_F(Oracle, RealAndEdgeMasksAgreeWithOpenCvMorphology) {
  std::string line;
  int masks = 0;
  while (std::getline(cases, line)) {
    std::istringstream in(line);
    std::string kind, name;
    int32_t w = 0, h = 0;
    in >> kind;
    if (kind != "mask") continue;
    in >> name >> w >> h;
    SCOPED_TRACE(name);
    ++masks;
    const std::string base = dir + "/" + name;
    const Bytes mask = ReadFile(base + ".mask");
    Map erode(w, h, mask), dilate(w, h, mask);
    ASSERT_EQ(ImagePreprocess_Erode_QAP(erode.data(), erode.pitch, w, h), MERR_NONE);
    ASSERT_EQ(ImagePreprocess_Dilate_QAP(dilate.data(), dilate.pitch, w, h), MERR_NONE);
    EXPECT_EQ(erode.Differences(ReadFile(base + ".erode")), 0);
    EXPECT_EQ(dilate.Differences(ReadFile(base + ".dilate")), 0);
    for (int k : {1, 2, 5}) {
      SCOPED_TRACE(k);
      const Bytes dilated = ReadFile(base + ".dilate" + std::to_string(k));
      Map ek(w, h, mask), dk(w, h, mask);
      ASSERT_EQ(ImagePreprocess_ErodeK_QAP(ek.data(), ek.pitch, w, h, k), MERR_NONE);
      ASSERT_EQ(ImagePreprocess_DilateK_QAP(dk.data(), dk.pitch, w, h, k), MERR_NONE);
      EXPECT_EQ(ek.Differences(ReadFile(base + ".erode" + std::to_string(k))), 0);
      EXPECT_EQ(dk.Differences(dilated), 0);
      // Inside a full mask, the masked dilation of the whole map (its
      // width the pitch) and of a window over the padded map is the plain
      // one, and gains what the dilation added.
      Bytes whole = mask;
      const Bytes full(static_cast<size_t>(w + kPad) * h, 1);
      const int32_t gained = ImagePreprocess_dilateInMask(whole.data(), full.data(), w, h, k, nullptr);
      EXPECT_EQ(whole, dilated);
      const MRECT window{0, 0, w, h};
      Map windowed(w, h, mask);
      EXPECT_EQ(ImagePreprocess_dilateInMask(windowed.data(), full.data(), windowed.pitch, h, k, &window), gained);
      EXPECT_EQ(windowed.Differences(dilated), 0);
      EXPECT_EQ(gained, std::count(dilated.begin(), dilated.end(), 255) - std::count(mask.begin(), mask.end(), 255));
    }
  }
  EXPECT_EQ(masks, 7);
}

// A w x h NV21 pair of one content: luma a ramp, chroma 128.
struct Nv21 {
  Nv21(int32_t w, int32_t h, int32_t lumaShift = 0)
      : luma(size_t(w) * h), chroma(size_t(w) * ((h + 1) / 2), 128) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) luma[size_t(y) * w + x] = static_cast<uint8_t>(40 + (x + 3 * y) % 150 + lumaShift);
    d = QSVL_OFFSCREEN{QSVL_FORMAT_NV21, w, h, {luma.data(), chroma.data(), nullptr, nullptr}, {w, w, 0, 0}};
  }
  Bytes luma, chroma;
  QSVL_OFFSCREEN d;
};

bool AllZero(const Bytes& b) { return std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; }); }

TEST(DifferenceMaps, WorkedCasesOfTheMaps) {
  MRECT ra{}, rb{};
  const int32_t tooFar[2] = {101, 0}, none[2] = {0, 0};
  EXPECT_EQ(ImagePreprocess_CalOverlap(&ra, &rb, 100, 50, tooFar), MERR_INVALID_PARAM);
  ASSERT_EQ(ImagePreprocess_CalOverlap(&ra, &rb, 100, 50, none), MERR_NONE);
  EXPECT_EQ(ra.right, 100);
  EXPECT_EQ(rb.bottom, 50);

  // Identical frames: nothing changed, no brightness step; a frame 8
  // brighter everywhere, threshold 15: nothing changed, a step of 8.
  Nv21 base(40, 30), bright(40, 30, 8);
  Bytes map(40 * 30, 0xEE);
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&base.d, &base.d, map.data(), 40, none, 15), 0);
  EXPECT_TRUE(AllZero(map));
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&bright.d, &base.d, map.data(), 40, none, 15), 8);
  EXPECT_TRUE(AllZero(map));
  // Exactly 100 unchanged mid-tone pixels are too few to measure.
  Nv21 small(10, 10, 8), smallBase(10, 10);
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&small.d, &smallBase.d, map.data(), 10, none, 15), 0);

  // The grey map compensates the darker side whatever the threshold, and
  // says which side it brightened.
  for (uint8_t t : {0, 15}) {
    EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_QAP(&bright.d, &base.d, map.data(), 40, MRECT{0, 0, 40, 30},
                                                    MPOINT{0, 0}, t),
              uint64_t{8} << 32);
    EXPECT_TRUE(AllZero(map));
    EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_QAP(&base.d, &bright.d, map.data(), 40, MRECT{0, 0, 40, 30},
                                                    MPOINT{0, 0}, t),
              uint64_t{8});
  }
  // A chroma change under equal lumas does not match and stays visible.
  Nv21 tinted(40, 30);
  tinted.chroma[0] = 128 + 6;
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_QAP(&tinted.d, &base.d, map.data(), 40, MRECT{0, 0, 40, 30},
                                                  MPOINT{0, 0}, 15),
            0u);
  EXPECT_EQ(std::count_if(map.begin(), map.end(), [](uint8_t v) { return v != 0; }), 4);  // the 2 x 2 block
  EXPECT_EQ(map[0], 1);

  // I420: a change in V alone is a change.
  Bytes y(16 * 8, 90), u(8 * 4, 128), v(8 * 4, 128), v2(8 * 4, 128);
  v2[5] = 140;
  QSVL_OFFSCREEN ia{QSVL_FORMAT_I420, 16, 8, {y.data(), u.data(), v.data(), nullptr}, {16, 8, 8, 0}};
  QSVL_OFFSCREEN ib = ia;
  ib.ppu8Plane[2] = v2.data();
  Bytes i420map(16 * 8, 0xEE);
  ImagePreprocess_CalColorDiffMapBW_QAP(&ia, &ib, i420map.data(), 16, MRECT{0, 0, 16, 8}, MPOINT{0, 0}, 15);
  EXPECT_EQ(std::count(i420map.begin(), i420map.end(), 1), 4);

  // Brightness compensation clamps; packed 4:2:2 is refused.
  Bytes grey = {10, 250};
  QSVL_OFFSCREEN g{QSVL_FORMAT_GRAY, 2, 1, {grey.data(), nullptr, nullptr, nullptr}, {2, 0, 0, 0}};
  EXPECT_EQ(ImagePreprocess_CompensateBrightness(&g, -20), MERR_NONE);
  EXPECT_EQ(grey, (Bytes{0, 230}));
  g.u32PixelArrayFormat = QSVL_FORMAT_YUYV;
  EXPECT_EQ(ImagePreprocess_CompensateBrightness(&g, -20), MERR_INVALID_PARAM);

  Bytes diff = {9, 0, 4}, mask = {1, 1, 0};
  EXPECT_EQ(ImagePreprocess_GetAvgDiffValue(diff.data(), mask.data(), 3, 1), 6);
  Bytes raw = {0, 10, 21};
  EXPECT_EQ(ImagePreprocess_BinalizeDiff(raw.data(), 3, 1), 15);
  EXPECT_EQ(raw, (Bytes{0, 255, 255}));

  // Comparison boxes near the left edge with a displacement of 10.
  const int32_t shift[2] = {10, 0};
  MRECT a{}, b{};
  ImagePreprocess_CreateCompareRect_QAP(100, 100, shift, 5, 50, 20, 20, &a, &b, 0);
  EXPECT_EQ((std::vector<int32_t>{a.left, a.right, b.left, b.right}), (std::vector<int32_t>{10, 15, 0, 5}));
  ImagePreprocess_CreateCompareRect_QAP(100, 100, shift, 5, 50, 20, 20, &a, &b, 1);
  EXPECT_EQ((std::vector<int32_t>{a.left, a.right, b.left, b.right}), (std::vector<int32_t>{10, 25, 0, 15}));

  // The binary colour map with a luma delta; the half-resolution map of
  // 2 x 2 block sums (a step of 8 stays under 51, one of 60 does not).
  const MRECT all{0, 0, 40, 30};
  EXPECT_EQ(ImagePreprocess_CalColorDiffMap_QAP(&base.d, &bright.d, map.data(), 40, all, MPOINT{0, 0}, 0, -8), MERR_NONE);
  EXPECT_TRUE(AllZero(map));
  EXPECT_EQ(ImagePreprocess_CalColorDiffMap_QAP(&tinted.d, &bright.d, map.data(), 40, all, MPOINT{0, 0}, 0, -8), MERR_NONE);
  EXPECT_EQ(std::count(map.begin(), map.end(), 255), 4);
  Nv21 step60(40, 30, 60);
  Bytes half(20 * 15, 0xEE);
  EXPECT_EQ(ImagePreprocess_CalDiffMapBWDownSample_QAP(&bright.d, &base.d, half.data(), all, MPOINT{0, 0}), MERR_NONE);
  EXPECT_TRUE(AllZero(half));
  EXPECT_EQ(ImagePreprocess_CalDiffMapBWDownSample_QAP(&step60.d, &base.d, half.data(), all, MPOINT{0, 0}), MERR_NONE);
  EXPECT_EQ(std::count(half.begin(), half.end(), 255), 20 * 15);

  // Luma-only maps over the block; the overlap of a displaced pair.
  Bytes lumaMap(40 * 30, 0);
  EXPECT_EQ(ImagePreprocess_CalDiffMapBW_Pt_QAP(&bright.d, &base.d, lumaMap.data(), 40, none, 7), MERR_NONE);
  EXPECT_EQ(std::count(lumaMap.begin(), lumaMap.end(), 255), 40 * 30);
  EXPECT_EQ(ImagePreprocess_CalDiffMapBW_Pt_QAP(&bright.d, &base.d, lumaMap.data(), 40, none, 8), MERR_NONE);
  EXPECT_TRUE(AllZero(lumaMap));
}

TEST(DifferenceMaps, UnusableArgumentsWriteNothing) {
  Nv21 a(16, 8), b(8, 8);
  Bytes map(16 * 8, 0xEE);
  const Bytes untouched = map;
  const int32_t none[2] = {0, 0};
  // B narrower than A's overlap, a map pitch below B's width, a rect out
  // of A, a block out of B, missing planes, a null offset.
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&a.d, &b.d, map.data(), 16, none, 15), 0);
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&a.d, &a.d, map.data(), 15, none, 15), 0);
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&a.d, &a.d, map.data(), 16, nullptr, 15), 0);
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_QAP(&a.d, &a.d, map.data(), 16, MRECT{0, 0, 17, 8}, MPOINT{0, 0}, 15), 0u);
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_QAP(&a.d, &a.d, map.data(), 16, MRECT{0, 0, 8, 8}, MPOINT{9, 0}, 15), 0u);
  EXPECT_EQ(ImagePreprocess_CalDiffMapBW_QAP(&a.d, &b.d, map.data(), 16, MRECT{0, 0, 9, 8}, MPOINT{0, 0}, 15),
            MERR_INVALID_PARAM);
  EXPECT_EQ(ImagePreprocess_CalColorDiffMap_QAP(&a.d, &a.d, map.data(), -1, MRECT{0, 0, 8, 8}, MPOINT{0, 0}, 5, 0),
            MERR_INVALID_PARAM);
  QSVL_OFFSCREEN noChroma = a.d;
  noChroma.ppu8Plane[1] = nullptr;
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&noChroma, &a.d, map.data(), 16, none, 15), 0);
  EXPECT_EQ(map, untouched);
  // An unsupported layout clears the map and measures nothing.
  QSVL_OFFSCREEN grey = a.d;
  grey.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
  EXPECT_EQ(ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(&grey, &grey, map.data(), 16, none, 15), 0);
  EXPECT_TRUE(AllZero(map));
}

Bytes FromRows(const std::vector<std::string>& rows, char set = '#') {
  Bytes m;
  for (const auto& r : rows)
    for (char c : r) m.push_back(c == set ? 255 : c == '+' ? 127 : 0);
  return m;
}

TEST(BinaryMorphology, MarkersSpursAndThresholds) {
  // One pixel erodes away and dilates to a 5-pixel cross; a 3 x 3 block
  // erodes to its centre.
  Bytes one = FromRows({".....", "..#..", "....."});
  Bytes dilated = one;
  ImagePreprocess_Dilate_QAP(dilated.data(), 5, 5, 3);
  EXPECT_EQ(dilated, FromRows({"..#..", ".###.", "..#.."}));
  ImagePreprocess_Erode_QAP(one.data(), 5, 5, 3);
  EXPECT_TRUE(AllZero(one));
  Bytes block = FromRows({".....", ".###.", ".###.", ".###.", "....."});
  ImagePreprocess_Erode_QAP(block.data(), 5, 5, 5);
  EXPECT_EQ(block, FromRows({".....", ".....", "..#..", ".....", "....."}));

  // Chained erosions keep their markers: 195 for the first ring, 135 for
  // the second; a lost corner becomes 0.
  Bytes chain(6 * 6, 255);
  ImagePreprocess_Erode_QAP2(chain.data(), 6, 6, 6, 255);
  ImagePreprocess_Erode_QAP2(chain.data(), 6, 6, 6, 195);
  EXPECT_EQ(chain[0], 255);            // corners have no outside neighbour to lose to
  chain.assign(6 * 6, 255);
  chain[1] = 0;                        // now the top-left corner is lost
  ImagePreprocess_Erode_QAP2(chain.data(), 6, 6, 6, 255);
  EXPECT_EQ(chain[0], 0);
  EXPECT_EQ(chain[2], 195);
  EXPECT_EQ(chain[6 + 1], 195);        // below the hole
  ImagePreprocess_Erode_QAP2(chain.data(), 6, 6, 6, 195);
  EXPECT_EQ(chain[6 + 2], 135);        // next to a 195 pixel
  EXPECT_EQ(chain[3 * 6 + 3], 255);

  // Spur trimming over the 3 x 3 cross: the end of a one-pixel line is
  // demoted, a diagonal neighbour does not count, an isolated pixel goes.
  const Bytes src = FromRows({"#......", ".......", "..####.", ".....#.", "......."});
  Bytes dst(src.size(), 0);
  ASSERT_EQ(ImagePreprocess_Erode_OnePixel_QAP(src.data(), dst.data(), 7, 7, 5, 255), MERR_NONE);
  EXPECT_EQ(dst, FromRows({".......", ".......", "..+###.", ".....+.", "......."}));
  // The second pass at 127: a demoted end beside a set pixel stays, a pair
  // of demoted pixels on their own drops to 63, which the re-threshold at
  // 63 clears while 127 returns to 255.
  const Bytes second = FromRows({"++.....", ".......", "..+###.", "......."});
  Bytes again(second.size(), 0);
  ImagePreprocess_Erode_OnePixel_QAP(second.data(), again.data(), 7, 7, 4, 127);
  EXPECT_EQ(again[0], 63);
  EXPECT_EQ(again[1], 63);
  EXPECT_EQ(again[2 * 7 + 2], 127);
  ImagePreprocess_ReThreshold_QAP(again.data(), 7, 7, 4, 63);
  EXPECT_EQ(again, FromRows({".......", ".......", "..####.", "......."}));
  Bytes edge = {63, 64, 0, 255};
  ImagePreprocess_ReThreshold_QAP(edge.data(), 4, 4, 1, 63);
  EXPECT_EQ(edge, (Bytes{0, 255, 0, 255}));
  EXPECT_EQ(ImagePreprocess_Erode_OnePixel_QAP(src.data(), const_cast<uint8_t*>(src.data()), 7, 7, 5, 255),
            MERR_INVALID_PARAM);

  // New pixels of a reference-bound dilation become 255 only off the reference.
  Bytes map = FromRows({"...", ".#.", "..."}), ref = FromRows({".#.", "...", "..."});
  ImagePreprocess_Dilate_Ref_QAP(map.data(), 3, 3, 3, ref.data());
  EXPECT_EQ(map, (Bytes{0, 1, 0, 255, 255, 255, 0, 255, 0}));
  Bytes marked = FromRows({"...", ".#.", "..."});
  ImagePreprocess_Dilate_QAP2(marked.data(), 3, 3, 3, 128);
  EXPECT_EQ(marked, (Bytes{0, 128, 0, 128, 255, 128, 0, 128, 0}));
}

TEST(BinaryMorphology, DilationInsideAMask) {
  Bytes map(5 * 5, 0), mask(5 * 5, 1);
  map[12] = 255;
  const Bytes before = map;
  EXPECT_EQ(ImagePreprocess_dilateInMask(map.data(), mask.data(), 5, 5, 254, nullptr), 0);
  EXPECT_EQ(map, before);
  EXPECT_EQ(ImagePreprocess_dilateInMask(map.data(), mask.data(), 5, 5, 1, nullptr), 4);
  EXPECT_EQ(map, FromRows({".....", "..#..", ".###.", "..#..", "....."}));
  const Bytes noMask(5 * 5, 0);
  EXPECT_EQ(ImagePreprocess_dilateInMask(map.data(), noMask.data(), 5, 5, 1, nullptr), 0);
  EXPECT_TRUE(AllZero(map));
  // A window keeps the distances inside it: the pixel left of the window
  // does not reach in, and nothing outside the window changes.
  map.assign(5 * 5, 0);
  map[2 * 5 + 0] = 255;
  const MRECT window{1, 0, 5, 5};
  EXPECT_EQ(ImagePreprocess_dilateInMask(map.data(), mask.data(), 5, 5, 3, &window), 0);
  EXPECT_EQ(map[2 * 5 + 0], 255);
  const MRECT beyond{0, 0, 6, 5};
  EXPECT_EQ(ImagePreprocess_dilateInMask(map.data(), mask.data(), 5, 5, 3, &beyond), 0);

  // Distance radii: K above 250 counts as 250, a negative K is refused.
  Bytes line(300, 0);
  line[0] = 255;
  ASSERT_EQ(ImagePreprocess_DilateK_QAP(line.data(), 300, 300, 1, 1000), MERR_NONE);
  EXPECT_EQ(line[250], 255);
  EXPECT_EQ(line[251], 0);
  EXPECT_EQ(ImagePreprocess_ErodeK_QAP(line.data(), 300, 300, 1, -1), MERR_INVALID_PARAM);
  EXPECT_EQ(ImagePreprocess_Erode_QAP(line.data(), 299, 300, 1), MERR_INVALID_PARAM);
  EXPECT_EQ(ImagePreprocess_Dilate_QAP(nullptr, 3, 3, 1), MERR_INVALID_PARAM);
}

TEST(MapRows, VectorTwinsEqualTheScalarOnes) {
#if OPTA_HAVE_NEON || OPTA_HAVE_SSE41
  std::mt19937 rng(7);
  int rows = 0;
  for (int32_t n : {1, 15, 16, 17, 31, 64, 333}) {
    Bytes a(n), b(n), s(n), v(n);
    for (int32_t i = 0; i < n; ++i) {
      a[i] = static_cast<uint8_t>(rng());
      b[i] = static_cast<uint8_t>(rng());
    }
    for (uint8_t t : {0, 1, 63, 128, 254, 255}) {
      opta_engine::LumaDiffRow_Scalar(a.data(), b.data(), s.data(), n, t);
      opta_engine::LumaDiffRow(a.data(), b.data(), v.data(), n, t);
      ASSERT_EQ(s, v) << n << " " << int(t);
      s = a;
      v = a;
      opta_engine::ThresholdRow_Scalar(s.data(), n, t);
      opta_engine::ThresholdRow(v.data(), n, t);
      ASSERT_EQ(s, v) << n << " " << int(t);
      // Planes of B near those of A, so that both verdicts and the
      // mid-tone range's edges occur.
      Bytes planes[6];
      for (int p = 0; p < 3; ++p) {
        planes[p].resize(n);
        planes[3 + p].resize(n);
        for (int32_t i = 0; i < n; ++i) {
          planes[p][i] = static_cast<uint8_t>(rng());
          planes[3 + p][i] = static_cast<uint8_t>(std::clamp<int>(planes[p][i] + int(rng() % 17) - 8, 0, 255));
        }
      }
      const opta_engine::Row444 row{planes[0].data(), planes[1].data(), planes[2].data(),
                                    planes[3].data(), planes[4].data(), planes[5].data()};
      opta_engine::MidToneSums ss, vs;
      opta_engine::ColorDiffRow444_Scalar(row, s.data(), n, t, &ss);
      opta_engine::ColorDiffRow444(row, v.data(), n, t, &vs);
      ASSERT_EQ(s, v) << n << " " << int(t);
      ASSERT_EQ(ss.a, vs.a);
      ASSERT_EQ(ss.b, vs.b);
      ASSERT_EQ(ss.count, vs.count);
      ++rows;
    }
  }
  EXPECT_EQ(rows, 42);
#else
  GTEST_SKIP() << "vector twins are built for AArch64 and x86-64 only";
#endif
}

}  // namespace
