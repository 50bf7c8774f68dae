// Corner detector of the registration: a minimum-eigenvalue response of
// the 3x3 structure tensor over level 0, then up to a few picks per grid
// cell with circular suppression around chosen points.
#include "corner_detector.h"

#include <algorithm>
#include <cstring>

#include "registration/feature_track.h"

namespace opta_reg {

// The smaller eigenvalue is (trace - sqrt(p^2 + q^2)) / 2, with p the difference of the diagonal
// sums and q twice the off-diagonal one. For sxx 1000, syy 600 and sxy 150, p is 400 and q 300,
// the root comes out as 509 instead of 500, and the response is (1600 - 509) >> 1 = 545.
int32_t CornerResponse(int32_t sxx, int32_t sxy, int32_t syy) {
  constexpr int64_t kFloor = 152;
  if (sxx <= kFloor || syy <= kFloor) return 0;
  const int64_t p = sxx > syy ? int64_t(sxx) - syy : int64_t(syy) - sxx;
  const int64_t q = 2 * (sxy < 0 ? -int64_t(sxy) : int64_t(sxy));
  // The ratio of the two legs selects the linear piece: 400 and 300 pass the test (21200 < 38400)
  // and give 130555 >> 8 = 509, while 400 and 100 fail it and give 400 + 20 = 420.
  const int64_t big = std::max(p, q), small = std::min(p, q);
  // sqrt(p^2 + q^2) by two linear pieces.
  const int64_t magnitude =
      53 * big < 128 * small ? (145 * small + 217 * big + 255) >> 8 : big + ((51 * small + 255) >> 8);
  const int64_t trace = int64_t(sxx) + syy;
  // The approximated root can come out slightly above the trace, so it is capped there to keep the
  // response from going negative.
  const int64_t r = (trace - std::min(magnitude, trace)) >> 1;
  return r > kFloor ? int32_t(r) : 0;
}

void CalcCornerResponseRow(const int32_t* sxx, const int32_t* sxy, const int32_t* syy, int32_t* out,
                           int32_t width) {
  for (int32_t x = 0; x < width; ++x) out[x] = CornerResponse(sxx[x], sxy[x], syy[x]);
}

void CornerResponseMap(const ImageS8& dx, const ImageS8& dy, int32_t* map, int32_t* rows) {
  const int32_t w = dx.width, h = dx.height;
  // rows: 3 rolling rows x 3 products of horizontal 3-sums, then 3 rows of
  // vertical sums.
  int32_t* hs[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) hs[r][c] = rows + (r * 3 + c) * ptrdiff_t(w);
  int32_t* vs[3] = {rows + 9 * ptrdiff_t(w), rows + 10 * ptrdiff_t(w), rows + 11 * ptrdiff_t(w)};
  // Products of one row, then their sums over three columns (the end
  // columns repeated); the products borrow the vertical-sum rows.
  auto horizontal = [&](int32_t y, int slot) {
    const int8_t* gx = dx.data + ptrdiff_t(y) * dx.pitch;
    const int8_t* gy = dy.data + ptrdiff_t(y) * dy.pitch;
    // These rows also hold the vertical sums, so a row must be prepared before the sums of the
    // current output row are formed, not between them and the response call.
    int32_t* p[3] = {vs[0], vs[1], vs[2]};
    for (int32_t x = 0; x < w; ++x) {
      p[0][x] = gx[x] * gx[x];
      p[1][x] = gx[x] * gy[x];
      p[2][x] = gy[x] * gy[x];
    }
    for (int c = 0; c < 3; ++c) {
      const int32_t* in = p[c];
      int32_t* out = hs[slot][c];
      const int32_t last = w - 1;
      out[0] = in[0] + in[0] + in[last > 0 ? 1 : 0];
      for (int32_t x = 1; x < last; ++x) out[x] = in[x - 1] + in[x] + in[x + 1];
      if (last > 0) out[last] = in[last - 1] + in[last] + in[last];
    }
  };
  // Row y's horizontal sums sit in slot y % 3; row -1 repeats row 0.
  horizontal(0, 0);
  if (h > 1) horizontal(1, 1);
  for (int32_t y = 0; y < h; ++y) {
    const int up = y == 0 ? 0 : (y - 1) % 3;
    const int mid = y % 3;
    // On the last row this stays at the middle slot, which repeats the bottom row; with a height
    // of 1 all three terms are row 0.
    int down = mid;
    if (y + 1 < h) {
      down = (y + 1) % 3;
      // Rows 0 and 1 are ready before the loop, so from y = 1 on row y + 1 replaces row y - 2. At
      // y = 3, row 4 overwrites row 1 in slot 1 while slots 2 and 0 still hold rows 2 and 3.
      if (y >= 1) horizontal(y + 1, down);
    }
    for (int c = 0; c < 3; ++c)
      for (int32_t x = 0; x < w; ++x) vs[c][x] = hs[up][c][x] + hs[mid][c][x] + hs[down][c][x];
    CalcCornerResponseRow(vs[0], vs[1], vs[2], map + ptrdiff_t(y) * w, w);
  }
}

void SuppressCornerNeighbours(int32_t* map, int32_t width, int32_t cx, int32_t cy, int32_t radius,
                              int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int64_t r2 = int64_t(radius) * radius;
  for (int32_t y = y0; y < y1; ++y) {
    const int64_t dy = int64_t(y) - cy;
    if (dy * dy >= r2) continue;
    int32_t* row = map + ptrdiff_t(y) * width;
    for (int32_t x = x0; x < x1; ++x) {
      const int64_t dx = int64_t(x) - cx;
      // The test is strict: with radius 20 an offset of (12, 16) gives 400 and keeps its response,
      // while (12, 15) gives 369 and is zeroed.
      if (dx * dx + dy * dy < r2) row[x] = 0;
    }
  }
}

// The map is used up by the selection, since suppression writes zeros into it. Suppression stays
// inside the current cell, so closeness to points of earlier cells is found by searching the
// chosen list instead.
int32_t SelectCorners(int32_t* map, int32_t width, const int32_t rect[4], int32_t radius, int32_t columns,
                      int32_t rows, int32_t per_cell, int32_t max_points, uint32_t* px, uint32_t* py,
                      int32_t* score) {
  const int32_t rw = rect[2] - rect[0], rh = rect[3] - rect[1];
  const int64_t r2 = int64_t(radius) * radius;
  int32_t count = 0;
  int32_t y0 = rect[1];
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t y1 = y0 + rh / rows + (r < rh % rows ? 1 : 0);
    int32_t x0 = rect[0];
    for (int32_t c = 0; c < columns; ++c) {
      // The remainder goes one pixel at a time to the first cells, so the cells tile the rectangle
      // exactly: 620 pixels in 16 columns give 12 cells of 39 and 4 of 38. With more columns than
      // pixels the later cells are empty and skipped.
      const int32_t x1 = x0 + rw / columns + (c < rw % columns ? 1 : 0);
      for (int32_t attempt = 0; attempt < per_cell && x1 > x0 && y1 > y0; ++attempt) {
        // The cell's maximum, the first in raster order among equals: the
        // first row whose maximum beats the rows above, then the first
        // column holding it.
        int32_t best = 0, bx = 0, by = 0;
        for (int32_t y = y0; y < y1; ++y) {
          const int32_t* row = map + ptrdiff_t(y) * width;
          int32_t m = 0;
          for (int32_t x = x0; x < x1; ++x) m = std::max(m, row[x]);
          if (m > best) {
            best = m;
            by = y;
          }
        }
        if (best == 0) break;
        const int32_t* best_row = map + ptrdiff_t(by) * width;
        bx = x0;
        while (best_row[bx] != best) ++bx;
        int32_t near = -1;
        for (int32_t i = 0; i < count; ++i) {
          const int64_t dx = int64_t(px[i]) - bx, dy = int64_t(py[i]) - by;
          if (dx * dx + dy * dy < r2) {
            near = i;
            break;
          }
        }
        if (near >= 0) {
          // An equal or weaker candidate is dropped by clearing the disc of the existing point,
          // which covers the candidate too. A stronger one takes over that point's entry, so the
          // count stays the same. Either way one attempt of the cell is spent.
          if (best <= score[near]) {
            SuppressCornerNeighbours(map, width, int32_t(px[near]), int32_t(py[near]), radius, x0, y0, x1, y1);
          } else {
            px[near] = uint32_t(bx);
            py[near] = uint32_t(by);
            score[near] = best;
            SuppressCornerNeighbours(map, width, bx, by, radius, x0, y0, x1, y1);
          }
        } else if (count < max_points) {
          px[count] = uint32_t(bx);
          py[count] = uint32_t(by);
          score[count] = best;
          ++count;
          SuppressCornerNeighbours(map, width, bx, by, radius, x0, y0, x1, y1);
        } else {
          // With the list full, the candidate must beat the lowest score strictly to replace it;
          // among equal lowest scores the earliest entry goes.
          int32_t weakest = -1;
          for (int32_t i = 0; i < count; ++i)
            if (weakest < 0 || score[i] < score[weakest]) weakest = i;
          if (weakest >= 0 && score[weakest] < best) {
            px[weakest] = uint32_t(bx);
            py[weakest] = uint32_t(by);
            score[weakest] = best;
            SuppressCornerNeighbours(map, width, bx, by, radius, x0, y0, x1, y1);
          } else {
            // No other response in this cell is larger than the rejected one, so the whole cell is
            // cleared and the next attempt stops at a zero maximum.
            for (int32_t y = y0; y < y1; ++y)
              std::memset(map + ptrdiff_t(y) * width + x0, 0, sizeof(int32_t) * size_t(x1 - x0));
          }
        }
      }
      x0 = x1;
    }
    y0 = y1;
  }
  return count;
}

}  // namespace opta_reg

// Only level 0 is read; the other levels do not affect the result. A return of 0 stands for bad
// arguments and a failed allocation as well as for no corners, and x and y need room for maxPoints
// entries.
extern "C" OPTA_API int32_t ImagePreprocess_CalcHarrisPoints(MMEM_POOL pool, ImageU8* const* levels,
                                                             ImageS8* const* dx, ImageS8* const* dy,
                                                             int32_t levelCount, int32_t radius, int32_t columns,
                                                             int32_t rows, int32_t perCell, int32_t maxPoints,
                                                             uint32_t* x, uint32_t* y, const int32_t* rect) {
  if (!levels || !dx || !dy || !x || !y || levelCount < 1 || columns < 1 || rows < 1 || maxPoints < 1 ||
      perCell < 1)
    return 0;
  const ImageU8* l0 = levels[0];
  const ImageS8* gx = dx[0];
  const ImageS8* gy = dy[0];
  if (!l0 || !gx || !gy || !gx->data || !gy->data) return 0;
  const int32_t w = l0->width, h = l0->height;
  if (w < 1 || h < 1 || gx->width < w || gx->height < h || gy->width < w || gy->height < h) return 0;
  if (gx->pitch < w || gy->pitch < w) return 0;
  // The search rectangle, right and bottom exclusive, kept inside the image.
  int32_t area[4] = {0, 0, w, h};
  if (rect) {
    area[0] = std::clamp(rect[0], 0, w);
    area[1] = std::clamp(rect[1], 0, h);
    // The lower bound is the already clamped left edge, so an inverted rectangle becomes an empty
    // one and is turned away below.
    area[2] = std::clamp(rect[2], area[0], w);
    area[3] = std::clamp(rect[3], area[1], h);
  }
  if (area[2] <= area[0] || area[3] <= area[1]) return 0;
  const uint64_t map_words = uint64_t(w) * uint64_t(h);
  // One block holds the response map, the 12 scratch rows and the scores, in that order, so a
  // single free releases them.
  const uint64_t words = map_words + 12 * uint64_t(w) + uint64_t(maxPoints);
  int32_t* work = static_cast<int32_t*>(MMemAlloc(pool, words * sizeof(int32_t)));
  if (!work) return 0;
  int32_t* map = work;
  int32_t* rows_scratch = work + map_words;
  int32_t* scores = rows_scratch + 12 * ptrdiff_t(w);
  // These are copies of the image headers, cut to the level's size so that the map is packed at
  // width w; pitch and pixel data stay those of the caller's images.
  ImageS8 gxw = *gx, gyw = *gy;
  gxw.width = gyw.width = w;
  gxw.height = gyw.height = h;
  opta_reg::CornerResponseMap(gxw, gyw, map, rows_scratch);
  const int32_t n = opta_reg::SelectCorners(map, w, area, radius, columns, rows, perCell, maxPoints, x, y, scores);
  MMemFree(pool, work);
  return n;
}
