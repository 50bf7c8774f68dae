// Change masks: erosion and dilation against a breadth-first city-block
// distance, the colour tolerance with its one-pixel search, the size
// filter of the final mask, the sameness test and the region-mark toolkit.
#include "engine/change_masks.h"
#include "engine/engine_images.h"
#include "engine/region_label.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace {

// City-block distance from every pixel to the nearest pixel with
// is_source, by breadth-first search; pixels outside [x0,x1]x[y0,y1] are
// sources when outside_is_source, else they do not exist.
std::vector<int> BfsDistance(const std::vector<uint8_t>& m, int w, int h, int x0, int y0, int x1, int y1,
                             bool (*is_source)(uint8_t), bool outside_is_source) {
  // The start value 1 << 20 exceeds any path length in these small masks, so a pixel that no
  // source reaches fails a test against the radius, and adding 1 to it cannot overflow.
  std::vector<int> dist(w * h, 1 << 20);
  std::deque<int> q;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const bool border = x == x0 || x == x1 || y == y0 || y == y1;
      if (is_source(m[y * w + x])) {
        dist[y * w + x] = 0;
        q.push_back(y * w + x);
      } else if (outside_is_source && border) {
        // A pixel on the rectangle's edge has a source just outside it, so its distance starts at
        // 1 unless it is a source itself.
        dist[y * w + x] = 1;
        q.push_back(y * w + x);
      }
    }
  // The seeds enter in raster order with distances 0 and 1 mixed, so the queue is not sorted by
  // distance. The result is still exact, because a pixel is queued again whenever a shorter path
  // to it turns up.
  while (!q.empty()) {
    const int p = q.front();
    q.pop_front();
    const int x = p % w, y = p / w;
    const int nb[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& d : nb) {
      const int xx = x + d[0], yy = y + d[1];
      // Paths may not leave the rectangle, so a source beyond it has no influence except through
      // the seeding of the edge pixels.
      if (xx < x0 || xx > x1 || yy < y0 || yy > y1) continue;
      if (dist[yy * w + xx] > dist[p] + 1) {
        dist[yy * w + xx] = dist[p] + 1;
        q.push_back(yy * w + xx);
      }
    }
  }
  return dist;
}

std::vector<uint8_t> RandomMask(int w, int h, unsigned seed, int percent) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> m(w * h);
  for (auto& v : m) v = static_cast<int>(rng() % 100) < percent ? 255 : 0;
  return m;
}

TEST(Morphology, ErosionAndDilationAreThresholdedCityBlockDistances) {
  const int w = 41, h = 29;
  struct Case {
    unsigned seed;
    int percent, d;
    MRECT rect;
  };
  // Dense masks leave erosion something to keep, and sparse ones leave dilation room to add. Two
  // of the cases use a rectangle smaller than the mask.
  const Case cases[] = {{1, 85, 1, {0, 0, w, h}}, {2, 92, 2, {0, 0, w, h}}, {3, 95, 3, {5, 4, 30, 20}},
                        {4, 20, 1, {0, 0, w, h}}, {5, 10, 3, {3, 2, 38, 27}}, {6, 5, 7, {0, 0, w, h}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " d " << c.d);
    // The rectangle's right and bottom are exclusive; the search takes inclusive bounds, hence the
    // - 1.
    const int x0 = c.rect.left, y0 = c.rect.top, x1 = c.rect.right - 1, y1 = c.rect.bottom - 1;
    const std::vector<uint8_t> src = RandomMask(w, h, c.seed, c.percent);

    std::vector<uint8_t> eroded = src;
    const uint32_t removed = ImagePreprocess_ErodeEx(eroded.data(), w, w, h, c.d, &c.rect);
    auto zero = [](uint8_t v) { return v == 0; };
    // For erosion the outside of the rectangle counts as zero, so set pixels on its edge are at
    // distance 1 and go even with d = 1.
    std::vector<int> toZero = BfsDistance(src, w, h, x0, y0, x1, y1, zero, true);
    uint32_t expectRemoved = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // A pixel survives only if its nearest zero is more than d steps away: with d = 2,
        // distance 2 is removed and distance 3 is kept.
        const bool keep = toZero[y * w + x] > c.d;
        ASSERT_EQ(eroded[y * w + x], keep ? 255 : 0) << x << "," << y;
        if (src[y * w + x] && !keep) ++expectRemoved;
      }
    EXPECT_EQ(removed, expectRemoved);

    std::vector<uint8_t> dilated = src;
    const uint32_t added = ImagePreprocess_DilateEx(dilated.data(), w, w, h, c.d, &c.rect);
    auto set = [](uint8_t v) { return v != 0; };
    // For dilation the outside adds no sources, so nothing grows inwards from the rectangle's
    // edge.
    std::vector<int> toSet = BfsDistance(src, w, h, x0, y0, x1, y1, set, false);
    uint32_t expectAdded = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const bool on = toSet[y * w + x] <= c.d;
        ASSERT_EQ(dilated[y * w + x], on ? 255 : 0) << x << "," << y;
        if (!src[y * w + x] && on) ++expectAdded;
      }
    EXPECT_EQ(added, expectAdded);
    // Outside the rectangle nothing changes.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x < x0 || x > x1 || y < y0 || y > y1) {
          ASSERT_EQ(eroded[y * w + x], src[y * w + x]);
          ASSERT_EQ(dilated[y * w + x], src[y * w + x]);
        }
  }
}

TEST(Morphology, EdgeCases) {
  std::vector<uint8_t> full(8 * 6, 255);
  std::vector<uint8_t> copy = full;
  // Radii 0 and 254 both leave the mask as it is and report no removed pixel.
  EXPECT_EQ(ImagePreprocess_ErodeEx(copy.data(), 8, 8, 6, 0, nullptr), 0u);
  EXPECT_EQ(ImagePreprocess_ErodeEx(copy.data(), 8, 8, 6, 254, nullptr), 0u);
  EXPECT_EQ(copy, full);
  // Radius 1 strips the border ring of the full 8 x 6 mask: two rows of 8, plus the 4 remaining
  // pixels of each side column, 24 in all.
  EXPECT_EQ(ImagePreprocess_ErodeEx(copy.data(), 8, 8, 6, 1, nullptr), 2u * 8 + 2u * 4);
  EXPECT_EQ(copy[1 * 8 + 1], 255);
  EXPECT_EQ(copy[0], 0);

  std::vector<uint8_t> dot(7 * 7, 0);
  dot[3 * 7 + 3] = 255;
  EXPECT_EQ(ImagePreprocess_DilateEx(dot.data(), 7, 7, 7, 1, nullptr), 4u);
  EXPECT_EQ(dot[2 * 7 + 3], 255);
  EXPECT_EQ(dot[2 * 7 + 2], 0);  // a diamond, not a square
}

struct I444 {
  I444(int w, int h) : y(w * h), u(w * h, 128), v(w * h, 128) {
    // img points into this object's own vectors, so later writes to y, u and v must not reallocate
    // them. A copied I444 would still point at the planes of its source.
    img = QSVL_OFFSCREEN{0x604, w, h, {y.data(), u.data(), v.data(), nullptr}, {w, w, w, 0}};
    // Luma stays within 20 to 219, so the test below can add 9 to a pixel without wrapping.
    for (int i = 0; i < w * h; ++i) y[i] = static_cast<uint8_t>((i * 7) % 200 + 20);
  }
  std::vector<uint8_t> y, u, v;
  QSVL_OFFSCREEN img;
};

struct Grey {
  // The pitch is the width rounded up to a multiple of 4, so width 10 gives 12. The fill 0x55 is
  // neither 0 nor 255, so a pixel left unwritten fails a check for either value.
  Grey(int w, int h) : pitch((w + 3) & ~3), data(pitch * h, 0x55) {
    img = QSVL_OFFSCREEN{0x701, w, h, {data.data(), nullptr, nullptr, nullptr}, {pitch, 0, 0, 0}};
  }
  int At(int x, int yy) const { return data[yy * pitch + x]; }
  int Count() const {
    int n = 0;
    for (int yy = 0; yy < img.i32Height; ++yy)
      for (int x = 0; x < img.i32Width; ++x) n += At(x, yy) == 255;
    return n;
  }
  // Must stay declared before data, whose size is computed from it during construction.
  int pitch;
  std::vector<uint8_t> data;
  QSVL_OFFSCREEN img;
};

TEST(ChangeMask, ToleranceForgivesOnePixelOfMisalignment) {
  I444 bg(10, 6), fr(10, 6);
  fr.y = bg.y;
  Grey m(10, 6);
  // Within tolerance: dY 9, dU 4.
  fr.y[2 * 10 + 2] = static_cast<uint8_t>(bg.y[2 * 10 + 2] + 9);
  fr.u[2 * 10 + 2] = 132;
  // Out of tolerance here, but the background holds that colour one pixel left.
  bg.y[3 * 10 + 4] = fr.y[3 * 10 + 4] = 200;
  // The background at (5, 3) has luma 65, far from 200, so only its left neighbour can match.
  fr.y[3 * 10 + 5] = 200;
  // Out of tolerance everywhere near.
  fr.y[4 * 10 + 7] = 255;
  fr.v[4 * 10 + 7] = 10;
  ImagePreprocess_CalcChangeMask_I444(&bg.img, &fr.img, &m.img, 1);
  EXPECT_EQ(m.At(2, 2), 0);
  EXPECT_EQ(m.At(5, 3), 0);
  EXPECT_EQ(m.At(7, 4), 255);
  EXPECT_EQ(m.Count(), 1);
  // With a search radius of 0 the neighbour no longer counts, and (5, 3) becomes a change.
  ImagePreprocess_CalcChangeMask_I444(&bg.img, &fr.img, &m.img, 0);
  EXPECT_EQ(m.At(5, 3), 255);
}

TEST(ChangeMask, FinalMaskKeepsOnlyRegionsOfTenPixelsAndThreeWide) {
  std::vector<uint64_t> arena(1 << 17);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size() * 8);
  const int w = 60, h = 40;
  I444 bg(w, h), fr(w, h);
  fr.y = bg.y;
  // Only V is painted, 250 against 128, so these changes are visible in chroma alone.
  auto paint = [&](int x0, int y0, int bw, int bh) {
    for (int y = y0; y < y0 + bh; ++y)
      for (int x = x0; x < x0 + bw; ++x) fr.v[y * w + x] = 250;
  };
  Grey m(w, h), m2(w, h);
  ASSERT_EQ(ImagePreprocess_GetMask_I444(pool, &bg.img, &fr.img, &m.img, &m2.img, nullptr, nullptr), 0u);
  EXPECT_EQ(m.Count(), 0);  // identical frames

  paint(5, 5, 10, 8);    // survives erosion as 8 x 6 = 48 pixels
  paint(30, 5, 4, 4);    // 2 x 2 after erosion: too small
  paint(40, 20, 4, 12);  // 2 wide after erosion: too narrow
  ASSERT_EQ(ImagePreprocess_GetMask_I444(pool, &bg.img, &fr.img, &m.img, &m2.img, nullptr, nullptr), 0u);
  // The final mask keeps the eroded shape and is not grown back: 48 pixels, not the painted 80.
  EXPECT_EQ(m.Count(), 48);
  EXPECT_EQ(m.At(6, 6), 255);
  EXPECT_EQ(m.At(31, 6), 0);
  EXPECT_EQ(m.At(41, 25), 0);
  // mask2 is the opened mask before the size filter: the small blocks are
  // back to their size less their corners.
  EXPECT_EQ(m2.At(31, 6), 255);
  // The 4 x 4 block erodes to 2 x 2 at (31, 6), and dilation by 1 restores 12 of its 16 pixels.
  // The corner (30, 5) is two steps away and stays clear.
  EXPECT_EQ(m2.At(30, 5), 0);
  EXPECT_EQ(m2.At(30, 6), 255);
  EXPECT_EQ(GetMaxAllocMemSize(pool), int64_t(arena.size() * 8) - 32);  // nothing left behind

  // No memory for the labelling: an empty mask and a failure code.
  alignas(8) uint8_t tiny[256];
  MMEM_POOL small = MMemMgrCreate(tiny, sizeof tiny);
  EXPECT_EQ(ImagePreprocess_GetMask_I444(small, &bg.img, &fr.img, &m.img, nullptr, nullptr, nullptr), MERR_NO_MEMORY);
  // m still held 48 set pixels from the previous call, so the failing call has to clear it.
  EXPECT_EQ(m.Count(), 0);
}

TEST(ChangeMask, SamenessTest) {
  std::vector<uint64_t> arena(1 << 17);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size() * 8);
  I444 a(80, 60), b(80, 60);
  b.y = a.y;
  EXPECT_EQ(ImagePreprocess_IsImageSame_I444(pool, &a.img, &b.img), 1);
  // The 144 pixels left are 3 % of the 4800 in the image.
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) b.u[y * 80 + x] = 20;  // 12 x 12 after erosion by 4: over 1 %
  EXPECT_EQ(ImagePreprocess_IsImageSame_I444(pool, &a.img, &b.img), 0);
}

TEST(RegionMark, MarksSortsAndCentresRegions) {
  std::vector<uint64_t> arena(1 << 16);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size() * 8);
  const int w = 30, h = 12;
  std::vector<uint8_t> plane(w * h, 0);
  auto fill = [&](int x0, int y0, int bw, int bh, uint8_t v) {
    for (int y = y0; y < y0 + bh; ++y)
      for (int x = x0; x < x0 + bw; ++x) plane[y * w + x] = v;
  };
  fill(1, 1, 2, 2, 7);    // area 4: erased with minArea 5
  fill(5, 1, 4, 3, 7);    // area 12
  fill(12, 2, 6, 6, 7);   // area 36
  fill(20, 8, 1, 1, 3);   // another value: ignored
  TRegionMark* mark = ImagePreprocess_CreateRegionMark(pool, w, h);
  ASSERT_NE(mark, nullptr);
  ASSERT_EQ(ImagePreprocess_MarkRegionAll(mark, plane.data(), w, w, h, 7, nullptr, 4, 5), 2);
  EXPECT_EQ(plane[1 * w + 1], 0);  // erased
  // Before sorting, the smaller region comes first; sorting by area then puts the one of 36 in
  // front.
  EXPECT_EQ(mark->entries[0].area, 12);
  EXPECT_EQ(ImagePreprocess_ResortRegionByArea(mark, 10), 2);
  EXPECT_EQ(mark->entries[0].area, 36);
  // The bounds are inclusive: columns 12 to 17.
  EXPECT_EQ(mark->entries[0].maxX, 17);
  ImagePreprocess_CalcRegionCenterAll(mark);
  // The midpoints 14.5 and 4.5 are rounded down.
  EXPECT_EQ(mark->entries[0].centreX, 14);
  EXPECT_EQ(mark->entries[0].centreY, 4);
  ImagePreprocess__FreeRegionMark(pool, mark);

  // 300 separate dots: 254 get labels, the rest are erased, and the seed
  // stack never overflows.
  const int W = 600, H = 3;
  std::vector<uint8_t> dots(W * H, 0);
  // Every second column is left empty, so the dots do not touch even diagonally.
  for (int i = 0; i < 300; ++i) dots[W + 2 * i] = 255;
  mark = ImagePreprocess_CreateRegionMark(pool, W, H);
  // The minimum area is 0, so no dot is dropped for its size; the 46 missing ones are those
  // without a label.
  EXPECT_EQ(ImagePreprocess_MarkRegionAll(mark, dots.data(), W, W, H, 255, nullptr, 8, 0), 254);
  int left = 0;
  for (uint8_t v : dots) left += v != 0;
  EXPECT_EQ(left, 254);
  ImagePreprocess__FreeRegionMark(pool, mark);
  EXPECT_EQ(GetMaxAllocMemSize(pool), int64_t(arena.size() * 8) - 32);
}

}  // namespace
