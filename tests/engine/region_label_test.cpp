// Region labelling: agreement with OpenCV's connected components on random
// and real masks, the labeller's id order and connectivity, the in-place
// relabelling, filters, centroids, tracing and overlaps.
#include "engine/region_label.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Box = std::array<int32_t, 5>;  // area, left, top, right, bottom

struct Labeller {
  explicit Labeller(int w, int h, int capacity = 256) : arena(1 << 20) {
    pool = MMemMgrCreate(arena.data(), arena.size() * 8);
    map = ImagePreprocess_TRegionLabel_Init(pool, &lab, 0, 0, w, h, w, h, capacity);
  }
  ~Labeller() { ImagePreprocess_TRegionLabel_Clear(pool, &lab); }
  int Label(const std::vector<uint8_t>& mask, int connectivity) {
    return ImagePreprocess_TRegionLabel_RegionLabel(pool, &lab, mask.data(), connectivity, 255, 1);
  }
  std::vector<Box> Boxes() const {
    std::vector<Box> out;
    for (int i = 0; i < lab.count; ++i) {
      const TRegionLabelItem& r = lab.regions[i];
      out.push_back({r.area, r.left, r.top, r.right, r.bottom});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  int16_t At(int x, int y) const { return lab.map[y * lab.width + x]; }
  std::vector<uint64_t> arena;
  MMEM_POOL pool;
  TRegionLabel lab;
  int16_t* map;
};

std::vector<uint8_t> FromRows(const std::vector<std::string>& rows) {
  std::vector<uint8_t> m;
  for (const auto& r : rows)
    for (char c : r) m.push_back(c == '#' ? 255 : 0);
  return m;
}

// Components as OpenCV reports them; empty when the oracle cannot run.
bool OracleBoxes(const std::vector<uint8_t>& mask, int w, int h, int connectivity, std::vector<Box>* out) {
  char path[] = "/tmp/opta_label_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "wb");
  fwrite(mask.data(), 1, mask.size(), f);
  fclose(f);
  const std::string cmd = opta_test::kSystemPython + std::string(" ") + opta_test::SourcePath("tests/engine/label_oracle.py") + " " +
                          std::to_string(w) + " " + std::to_string(h) + " " + path + " " +
                          std::to_string(connectivity) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return false;
  Box b;
  while (fscanf(p, "%d %d %d %d %d", &b[0], &b[1], &b[2], &b[3], &b[4]) == 5) out->push_back(b);
  const int rc = pclose(p);
  std::remove(path);
  std::sort(out->begin(), out->end());
  return rc == 0;
}

// Blobs: thresholded smoothed noise, so that regions have real shapes.
std::vector<uint8_t> RandomBlobs(int w, int h, unsigned seed, int threshold) {
  std::mt19937 rng(seed);
  std::vector<int> noise(w * h);
  for (int& v : noise) v = static_cast<int>(rng() % 256);
  std::vector<uint8_t> m(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int s = 0, n = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h) {
            s += noise[yy * w + xx];
            ++n;
          }
        }
      m[y * w + x] = s / n > threshold ? 255 : 0;
    }
  return m;
}

TEST(RegionLabel, AgreesWithOpenCvOnRandomMasks) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int w = 97 + static_cast<int>(seed) * 13, h = 61 + static_cast<int>(seed) * 7;
    auto mask = RandomBlobs(w, h, seed, 136 + static_cast<int>(seed % 3) * 4);
    for (int conn : {4, 8}) {
      std::vector<Box> expect;
      if (!OracleBoxes(mask, w, h, conn, &expect)) GTEST_SKIP() << "python3 with OpenCV is not available";
      Labeller l(w, h, 4096);
      ASSERT_EQ(l.Label(mask, conn), static_cast<int>(expect.size())) << "seed " << seed << " conn " << conn;
      ASSERT_EQ(l.Boxes(), expect) << "seed " << seed << " conn " << conn;
    }
  }
}

// A real mask: a frame of the street sequence thresholded at its mean.
TEST(RegionLabel, AgreesWithOpenCvOnARealMask) {
  OPTA_REQUIRE_DATA("bursts/street_frames_320x240/frame_000100.jpg");
  const std::string pgm = "/tmp/opta_label_real_" + std::to_string(::getpid()) + ".pgm";
  const std::string cmd = "djpeg -grayscale -pnm " +
                          opta_test::DataPath("bursts/street_frames_320x240/frame_000100.jpg") + " > " + pgm +
                          " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "djpeg is not available";
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  in >> magic >> w >> h >> maxv;
  in.get();
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
  in.read(reinterpret_cast<char*>(grey.data()), static_cast<std::streamsize>(grey.size()));
  ASSERT_EQ(magic, "P5");
  long sum = 0;
  for (uint8_t v : grey) sum += v;
  const int mean = static_cast<int>(sum / static_cast<long>(grey.size()));
  std::vector<uint8_t> mask(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) mask[i] = grey[i] > mean ? 255 : 0;
  std::vector<Box> expect;
  if (!OracleBoxes(mask, w, h, 4, &expect)) GTEST_SKIP() << "python3 with OpenCV is not available";
  Labeller l(w, h, 32767);
  ASSERT_EQ(l.Label(mask, 4), static_cast<int>(expect.size()));
  EXPECT_EQ(l.Boxes(), expect);
  std::remove(pgm.c_str());
}

TEST(RegionLabel, IdOrderConnectivityAndEmptyMask) {
  Labeller empty(8, 4);
  EXPECT_EQ(empty.Label(std::vector<uint8_t>(32, 0), 4), 0);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(empty.map[i], 0);

  const auto corners = FromRows({"##..", "##..", "..##", "..##"});
  Labeller c4(4, 4), c8(4, 4);
  EXPECT_EQ(c4.Label(corners, 4), 2);
  EXPECT_EQ(c8.Label(corners, 8), 1);

  // A U whose arms meet below: one region. The right arm's first run is met
  // first (rows top down, runs right to left), so a lone blob left of it on
  // the top row gets id 2.
  const auto u = FromRows({"#..#.#", "...#.#", "...###"});
  Labeller lu(6, 3);
  ASSERT_EQ(lu.Label(u, 4), 2);
  EXPECT_EQ(lu.At(5, 0), 1);
  EXPECT_EQ(lu.At(3, 0), 1);
  EXPECT_EQ(lu.At(4, 2), 1);
  EXPECT_EQ(lu.At(0, 0), 2);
  EXPECT_EQ(lu.lab.regions[0].area, 7);
  EXPECT_EQ(lu.lab.regions[0].right, 5);
  EXPECT_EQ(lu.lab.regions[0].bottom, 2);
}

TEST(RegionLabel, RunsPastCapacityStayUnlabelled) {
  // Ten separate dots; a table of 4 entries opens at most 3 labels.
  std::vector<uint8_t> mask(20, 0);
  for (int i = 0; i < 10; ++i) mask[2 * i] = 255;
  Labeller l(20, 1, 4);
  EXPECT_EQ(l.Label(mask, 4), 3);
  int labelled = 0;
  for (int i = 0; i < 20; ++i) labelled += l.At(i, 0) != 0;
  EXPECT_EQ(labelled, 3);
}

TEST(RegionLabel, SelfRelabellingMatchesRunLabelling) {
  auto mask = RandomBlobs(80, 50, 42, 134);
  for (int conn : {4, 8}) {
    Labeller a(80, 50, 4096), b(80, 50, 4096);
    a.Label(mask, conn);
    b.Label(mask, conn);
    // Scramble b's ids: every foreground pixel gets the same value.
    for (int i = 0; i < 80 * 50; ++i) b.map[i] = b.map[i] ? 1 : 0;
    ASSERT_EQ(ImagePreprocess_TRegionLabel_RegionLabel_Self(b.pool, &b.lab, conn), a.lab.count);
    EXPECT_EQ(b.Boxes(), a.Boxes());
  }
}

TEST(RegionLabel, SizeAndShapeFilters) {
  // A 3 x 3 block (area 9), a 1 x 20 line and a 3 x 4 block.
  std::vector<uint8_t> mask(30 * 12, 0);
  auto fill = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) mask[y * 30 + x] = 255;
  };
  fill(1, 1, 3, 3);
  fill(6, 1, 20, 1);
  fill(6, 5, 3, 4);
  Labeller l(30, 12);
  ASSERT_EQ(l.Label(mask, 4), 3);
  EXPECT_EQ(ImagePreprocess_SD_Filter_Size(l.pool, &l.lab, 100000, 10, 2, 1000, 1), 1);
  EXPECT_EQ(l.Boxes(), (std::vector<Box>{{12, 6, 5, 8, 8}}));
  EXPECT_EQ(l.At(6, 5), 1);
  EXPECT_EQ(l.At(1, 1), 0);  // dropped regions leave the map

  // A thin diagonal fills less than 1/30 of its box.
  std::vector<uint8_t> diag(40 * 40, 0);
  for (int i = 0; i < 40; ++i) diag[i * 40 + i] = 255;
  for (int y = 0; y < 4; ++y)
    for (int x = 30; x < 34; ++x) diag[y * 40 + x] = 255;
  Labeller d(40, 40, 256);
  ASSERT_EQ(d.Label(diag, 8), 2);
  EXPECT_EQ(ImagePreprocess_SD_Filter_Shape(d.pool, &d.lab, 0, 0), 2);  // count before, no compaction
  EXPECT_EQ(ImagePreprocess_ResetRegionLabel(d.pool, &d.lab), 1);
  EXPECT_EQ(d.lab.regions[0].area, 16);
}

TEST(RegionLabel, CentroidSimilarityTracingAndOverlaps) {
  std::vector<uint8_t> mask(20 * 10, 0);
  for (int x = 2; x < 9; ++x) mask[3 * 20 + x] = 255;  // one row, x 2..8
  mask[7 * 20 + 15] = 255;                             // one pixel
  for (int y = 5; y < 7; ++y)
    for (int x = 10; x < 12; ++x) mask[y * 20 + x] = 255;  // 2 x 2
  Labeller l(20, 10);
  ASSERT_EQ(l.Label(mask, 4), 3);
  // The row's last pixel counts: the centroid of x 2..8 on row 3 is (5, 3).
  TRegionPoint c{};
  ASSERT_EQ(ImagePreprocess_GetRegionCentroid(&l.lab, 0, &c), 0);
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.y, 3);
  EXPECT_EQ(ImagePreprocess_GetRegionCentroid(&l.lab, 9, &c), 2);

  TRegionPoint pts[8];
  EXPECT_EQ(ImagePreprocess_TRegionLabel_GetEdgePointList(&l.lab, pts, 8, l.At(15, 7)), 1);
  EXPECT_EQ(ImagePreprocess_TRegionLabel_GetEdgePointList(&l.lab, pts, 8, l.At(10, 5)), 4);

  // Similarity: equal centroids, areas 40 apart are not similar, 39 are.
  Labeller a(60, 60), b(60, 60);
  std::vector<uint8_t> ma(3600, 0), mb(3600, 0);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) ma[y * 60 + x] = 255;  // 100 pixels, centroid (14, 14)
  for (int y = 5; y < 25; ++y)
    for (int x = 7; x < 22; ++x) mb[y * 60 + x] = 255;  // 300 pixels, centroid (14, 14)
  a.Label(ma, 4);
  b.Label(mb, 4);
  int32_t similar = -1;
  b.lab.regions[0].area = 140;
  ImagePreprocess_IsRegionSimilar(&a.lab, 0, &b.lab, 0, &similar);
  EXPECT_EQ(similar, 0);
  b.lab.regions[0].area = 139;
  ImagePreprocess_IsRegionSimilar(&a.lab, 0, &b.lab, 0, &similar);
  EXPECT_EQ(similar, 1);

  // Overlaps count the last row and column of the box too.
  EXPECT_EQ(ImagePreprocess_AndRegion(&a.lab, 0, &b.lab, 0), 100);
  EXPECT_EQ(ImagePreprocess_CountRegionOverlap(&a.lab, 0, &b.lab), (int64_t{1} << 32) | 100);

  // A moved copy keeps every pixel, its last row and column included.
  Labeller dst(60, 60);
  dst.Label(std::vector<uint8_t>(3600, 0), 4);
  ASSERT_EQ(ImagePreprocess_CopyRegion(&dst.lab, &a.lab, 0, TRegionPoint{5, -3}), 0);
  EXPECT_EQ(dst.lab.count, 1);
  EXPECT_EQ(dst.At(24, 16), 1);
  EXPECT_EQ(dst.At(15, 7), 1);
  EXPECT_EQ(ImagePreprocess_AndRegion(&dst.lab, 0, &dst.lab, 0), 100);
  EXPECT_EQ(ImagePreprocess_CopyRegion(&dst.lab, &a.lab, 0, TRegionPoint{100, 0}), 2);
}

TEST(RegionLabel, HoleFillingAndMaskConversion) {
  // A ring with a hole in the middle.
  const auto ring = FromRows({".....", ".###.", ".#.#.", ".###.", "....."});
  Labeller l(5, 5);
  ASSERT_EQ(l.Label(ring, 4), 1);
  std::vector<uint8_t> mask = ring;
  ImagePreprocess_FillHoleInRegion(&l.lab, mask.data());
  EXPECT_EQ(mask[2 * 5 + 2], 255);  // filled
  EXPECT_EQ(mask[0], 0);
  EXPECT_EQ(mask[1 * 5 + 3], 255);

  uint8_t out[8 * 5];
  QSVL_OFFSCREEN m{0x701, 5, 5, {out, nullptr, nullptr, nullptr}, {8, 0, 0, 0}};
  ASSERT_EQ(ImagePreprocess_cvtAllRegionToMask(&l.lab, &m), 0);
  EXPECT_EQ(out[1 * 8 + 1], 255);
  EXPECT_EQ(out[2 * 8 + 2], 0);
  m.i32Width = 6;
  EXPECT_EQ(ImagePreprocess_cvtAllRegionToMask(&l.lab, &m), 2);
}

}  // namespace
