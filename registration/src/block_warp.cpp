// Block-wise warp of a frame onto the reference through its displacement
// grid: per-cell bounds that keep every bilinear sample inside the
// source, the fixed-point row sampler, the per-format drivers, the
// covered rectangle, the edge filler and the direct NV21 perspective warp.
#include "registration/block_warp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The values index every four-element corner array here and match the order in which WarpCells
// gathers grid nodes, so neither can be reordered alone.
enum Corner { kTL = 0, kTR = 1, kBL = 2, kBR = 3 };
// Only kDraw comes with a filled range. kFolded is returned before range or the valid rectangle is
// touched; kNothing may still shrink the rectangle.
enum CellResult { kDraw = 0, kFolded = 2, kNothing = 3 };

// Right and bottom are exclusive, so the full frame is 0, 0, W, H.
struct Rect {
  int32_t left, top, right, bottom;
};

// Integer ceiling of a positive quotient.
int64_t CeilDiv(int64_t num, int64_t den) { return (num + den - 1) / den; }

// Last row (or column) of an edge from y0 to y1 that stays below limit.
int64_t LastBefore(int64_t y0, int64_t y1, int64_t limit, int32_t L) {
  // The edge at row t is y0 + t d / 2^L, below limit while t d < N. For L = 4, y0 = 100, y1 = 356,
  // limit = 200, N is 1600 and d is 256, giving row 6 (196; row 7 is 212). For N of zero or less
  // the second form gives a negative row, meaning none. d must be positive.
  const int64_t N = (limit - y0) * (int64_t{1} << L), d = y1 - y0;
  return N - 1 >= 1 ? (N - 1) / d : (N - d) / d;
}

// Bounds of cell (c, r): the rows t0..t1-1 and columns s0..s1-1 (cell
// offsets) whose bilinear samples lie inside the source, and the
// shrinking of the valid rectangle.
int GetBlockWarpBounds(int32_t c, int32_t r, int32_t W, int32_t H, int32_t L, const int32_t DX[4],
                       const int32_t DY[4], int32_t range[4], Rect* valid) {
  const int32_t cx0 = c << L, cy0 = r << L, size = 1 << L;
  // Cells at the right and bottom may be cut by the frame: W = 100 and L = 4 leave the seventh
  // cell 4 pixels wide. Its nodes still sit a full cell apart, so interpolation divides by 2^L,
  // not by CW.
  const int32_t CW = std::min(size, W - cx0), CH = std::min(size, H - cy0);
  // Corner positions in the source, in sixteenths of a pixel: the node position times 16 plus its
  // displacement. 64-bit terms keep the later shifts by L from overflowing.
  const int64_t X[4] = {(int64_t{c} << (L + 4)) + DX[kTL], (int64_t{c + 1} << (L + 4)) + DX[kTR],
                        (int64_t{c} << (L + 4)) + DX[kBL], (int64_t{c + 1} << (L + 4)) + DX[kBR]};
  const int64_t Y[4] = {(int64_t{r} << (L + 4)) + DY[kTL], (int64_t{r} << (L + 4)) + DY[kTR],
                        (int64_t{r + 1} << (L + 4)) + DY[kBL], (int64_t{r + 1} << (L + 4)) + DY[kBR]};
  // All four edges must run forward. This also makes every divisor below positive.
  if (X[kTL] >= X[kTR] || Y[kTL] >= Y[kBL] || Y[kTR] >= Y[kBR] || X[kBL] >= X[kBR]) return kFolded;

  int64_t t0 = 0;
  // First row whose edge position is not negative. With L = 4, an edge from -40 to 216 gives
  // ceil(640 / 256) = 3: row 3 is at 8, row 2 still at -8. Position is linear along a row, so
  // testing both side edges covers the pixels between them.
  if (Y[kTL] < 0) t0 = std::max(t0, CeilDiv(-Y[kTL] << L, Y[kBL] - Y[kTL]));
  if (Y[kTR] < 0) t0 = std::max(t0, CeilDiv(-Y[kTR] << L, Y[kBR] - Y[kTR]));
  // Row H - 1 in sixteenths. Samples must stay strictly above it because interpolation also reads
  // the row below.
  const int64_t yMax = 16 * int64_t{H} - 16;
  int64_t tLast = CH - 1;
  if (Y[kBL] >= yMax) tLast = std::min(tLast, LastBefore(Y[kTL], Y[kBL], yMax, L));
  if (Y[kBR] >= yMax) tLast = std::min(tLast, LastBefore(Y[kTR], Y[kBR], yMax, L));
  const int64_t t1 = tLast + 1;

  int64_t s0 = 0;
  if (X[kTL] < 0) s0 = std::max(s0, CeilDiv(-X[kTL] << L, X[kTR] - X[kTL]));
  if (X[kBL] < 0) s0 = std::max(s0, CeilDiv(-X[kBL] << L, X[kBR] - X[kBL]));
  const int64_t xMax = 16 * int64_t{W} - 16;
  int64_t s1 = CW;
  if (X[kTR] >= xMax || X[kBR] >= xMax) {
    int64_t m = CW - 1;
    if (X[kTR] >= xMax) m = std::min(m, LastBefore(X[kTL], X[kTR], xMax, L));
    if (X[kBR] >= xMax) m = std::min(m, LastBefore(X[kBL], X[kBR], xMax, L));
    // s1 is exclusive and normally m + 1, but one column fewer when m + 1 is a multiple of 4: m =
    // 6 and m = 7 both give 7. With m = -1 it is -1, which the tests below treat as empty.
    s1 = (m + 1) % 4 == 0 ? m : m + 1;
  }

  // A cell wholly above or below the source pushes the valid rectangle past itself, before the
  // column tests can return.
  if (CH <= t0) valid->top = std::max(valid->top, cy0 + CH);
  if (t1 < 1) valid->bottom = std::min(valid->bottom, cy0);
  if (CW <= s0) {
    valid->left = std::max(valid->left, cx0 + CW);
    if (s1 <= 0) valid->right = std::min(valid->right, cx0);
    return kNothing;
  }
  if (s1 <= 0) {
    valid->right = std::min(valid->right, cx0);
    return kNothing;
  }
  // Clipping from opposite sides can also leave no rows or columns; range stays unwritten then.
  if (CH <= t0 || t1 < 1 || t0 >= t1 || s0 >= s1) return kNothing;
  range[0] = static_cast<int32_t>(s0);
  range[1] = static_cast<int32_t>(t0);
  range[2] = static_cast<int32_t>(s1);
  range[3] = static_cast<int32_t>(t1);
  // The rectangle only ever shrinks, so one clipped cell narrows it for the full height or width
  // of the frame.
  if (s0 > 0) valid->left = std::max(valid->left, cx0 + range[0]);
  if (t0 > 0) valid->top = std::max(valid->top, cy0 + range[1]);
  if (s1 < CW) valid->right = std::min(valid->right, cx0 + range[2]);
  if (t1 < CH) valid->bottom = std::min(valid->bottom, cy0 + range[3]);
  return kDraw;
}

// Source and destination rows advance by separate pitches, in bytes.
struct Plane {
  const uint8_t* src;
  uint8_t* dst;
  int32_t srcPitch, dstPitch;
};

// One row position: source sample (sx, sy) and 4-bit fractions.
struct Sample {
  int32_t sx, sy, fx, fy;
};

inline Sample At(int32_t x, int32_t y, int32_t u, int32_t v, int32_t L) {
  // u and v are displacements from the destination pixel with 2L + 4 fraction bits: 4 for
  // sixteenths and L for each interpolation direction. The arithmetic shift floors, so negatives
  // work: at L = 4, u = -5120 (-1.25 pixels) gives -2 and fraction 12.
  return Sample{x + (u >> (2 * L + 4)), y + (v >> (2 * L + 4)), (u >> (2 * L)) & 15, (v >> (2 * L)) & 15};
}

// Bilinear value from the 2 x 2 neighbourhood at p (step: byte distance
// of horizontal neighbours).
inline uint8_t Bilinear(const uint8_t* p, int32_t pitch, int32_t step, int32_t fx, int32_t fy) {
  const int32_t p00 = p[0], p10 = p[step], p01 = p[pitch], p11 = p[pitch + step];
  // Each column is blended at 16 times scale, then the two at 256 times, truncated by the shift.
  // Values 10, 20 above 30, 40 with fx = 8 and fy = 4 give lc = 240, rc = 400 and 5120 >> 8 = 20.
  // Weights add up to 256, so the result fits a byte.
  const int32_t lc = 16 * p00 + fy * (p01 - p00);
  const int32_t rc = 16 * p10 + fy * (p11 - p10);
  return static_cast<uint8_t>((16 * lc + fx * (rc - lc)) >> 8);
}

struct Geometry {
  int32_t W, H, L;
  // The last column and row are excluded because Bilinear reads the neighbours to the right and
  // below.
  bool Inside(const Sample& s) const { return s.sx >= 0 && s.sy >= 0 && s.sx < W - 1 && s.sy < H - 1; }
};

// Row sampler of one plane: destination pixels x0..x1-1 of row y.
void WarpRowBilinear(const Plane& p, const Geometry& g, int32_t y, int32_t x0, int32_t x1, int32_t u, int32_t v,
                     int32_t du, int32_t dv) {
  uint8_t* out = p.dst + static_cast<ptrdiff_t>(y) * p.dstPitch;
  // u and v advance in the loop header, so a skipped pixel does not shift the ones after it; it
  // keeps its old destination value.
  for (int32_t x = x0; x < x1; ++x, u += du, v += dv) {
    const Sample s = At(x, y, u, v, g.L);
    if (!g.Inside(s)) continue;  // the cell bounds keep samples inside; this only guards
    out[x] = Bilinear(p.src + static_cast<ptrdiff_t>(s.sy) * p.srcPitch + s.sx, p.srcPitch, 1, s.fx, s.fy);
  }
}

struct Images {
  const QSVL_OFFSCREEN* src;
  QSVL_OFFSCREEN* dst;
};

// Draws the rows of one cell in the image's format.
void DrawCell(const Images& im, const Geometry& g, int32_t cx0, int32_t cy0, const int32_t range[4],
              const int32_t DX[4], const int32_t DY[4]) {
  const int32_t L = g.L;
  const uint32_t format = im.src->u32PixelArrayFormat;
  for (int32_t t = range[1]; t < range[3]; ++t) {
    const int32_t y = cy0 + t;
    // Displacement on the left and right cell edges at row t, scaled by 2^L so no division is
    // needed. Their difference is the step per column, and scaling by 2^L again gives At its
    // format. At L = 4, corners of 16 and 48 in row 0 give lx = 256 and du = 512; column 8 holds
    // 8192, which is 2 pixels, halfway between 1 and 3.
    const int32_t lx = DX[kTL] * (1 << L) + t * (DX[kBL] - DX[kTL]);
    const int32_t rx = DX[kTR] * (1 << L) + t * (DX[kBR] - DX[kTR]);
    const int32_t ly = DY[kTL] * (1 << L) + t * (DY[kBL] - DY[kTL]);
    const int32_t ry = DY[kTR] * (1 << L) + t * (DY[kBR] - DY[kTR]);
    const int32_t du = rx - lx, dv = ry - ly;
    const int32_t u0 = lx * (1 << L) + range[0] * du, v0 = ly * (1 << L) + range[0] * dv;
    const int32_t x0 = cx0 + range[0], x1 = cx0 + range[2];
    // The planes share one resolution, so the position is computed once per pixel and only the
    // pitch differs.
    if (format == QSVL_FORMAT_I444) {
      // One position for the three planes.
      const uint8_t* src[3];
      uint8_t* out[3];
      int32_t pitch[3];
      for (int p = 0; p < 3; ++p) {
        src[p] = im.src->ppu8Plane[p];
        pitch[p] = im.src->pi32Pitch[p];
        out[p] = im.dst->ppu8Plane[p] + static_cast<ptrdiff_t>(y) * im.dst->pi32Pitch[p];
      }
      int32_t u = u0, v = v0;
      for (int32_t x = x0; x < x1; ++x, u += du, v += dv) {
        const Sample s = At(x, y, u, v, L);
        if (!g.Inside(s)) continue;
        for (int p = 0; p < 3; ++p)
          out[p][x] = Bilinear(src[p] + static_cast<ptrdiff_t>(s.sy) * pitch[p] + s.sx, pitch[p], 1, s.fx, s.fy);
      }
      continue;
    }
    if (format == QSVL_FORMAT_UYVY || format == 0x504u) {
      // Packed 4:2:2, luma at the odd bytes: luma sampled, the group's
      // chroma bytes copied from the source group of its first pixel.
      const int32_t sp = im.src->pi32Pitch[0];
      const uint8_t* src = im.src->ppu8Plane[0];
      uint8_t* out = im.dst->ppu8Plane[0] + static_cast<ptrdiff_t>(y) * im.dst->pi32Pitch[0];
      int32_t u = u0, v = v0;
      for (int32_t x = x0; x < x1; ++x, u += du, v += dv) {
        const Sample s = At(x, y, u, v, L);
        if (!g.Inside(s)) continue;
        const uint8_t* row = src + static_cast<ptrdiff_t>(s.sy) * sp;
        // Neighbouring luma bytes are two apart, hence step 2.
        out[2 * x + 1] = Bilinear(row + 2 * s.sx + 1, sp, 2, s.fx, s.fy);
        if ((x & 1) == 0) {
          // Rounds to the nearest two-pixel group. The clamp acts only for odd widths: W = 11 has
          // 5 whole groups, and sx = 9 would pick group 5, so 4 is used.
          const int32_t group = std::min((s.sx + 1) >> 1, g.W / 2 - 1);
          out[2 * x] = row[4 * group];
          out[2 * x + 2] = row[4 * group + 2];
        }
      }
      continue;
    }
    // 4:2:0: luma sampled; on odd rows the chroma at the luma's source
    // position is copied.
    WarpRowBilinear(Plane{im.src->ppu8Plane[0], im.dst->ppu8Plane[0], im.src->pi32Pitch[0], im.dst->pi32Pitch[0]}, g,
                    y, x0, x1, u0, v0, du, dv);
    // One chroma row serves two luma rows, so it is written once, from the odd one. With an odd
    // height the last luma row is even and has no chroma row, so nothing is written past the
    // plane.
    if ((y & 1) == 0) continue;
    int32_t u = u0, v = v0;
    for (int32_t x = x0; x < x1; ++x, u += du, v += dv) {
      const Sample s = At(x, y, u, v, L);
      if (!g.Inside(s)) continue;
      const int32_t srow = s.sy >> 1, drow = y >> 1;
      if (format == QSVL_FORMAT_I420) {
        const int32_t col = std::min((s.sx + 1) >> 1, g.W / 2 - 1);
        for (int p = 1; p < 3; ++p)
          im.dst->ppu8Plane[p][static_cast<ptrdiff_t>(drow) * im.dst->pi32Pitch[p] + (x >> 1)] =
              im.src->ppu8Plane[p][static_cast<ptrdiff_t>(srow) * im.src->pi32Pitch[p] + col];
      } else {
        // Interleaved chroma is addressed by the even byte of a pair. Both bytes are copied in
        // order, so U-first and V-first layouts share this branch as long as source and
        // destination formats agree.
        const int32_t col = std::min((s.sx + 1) & ~1, (g.W & ~1) - 2);
        const uint8_t* from = im.src->ppu8Plane[1] + static_cast<ptrdiff_t>(srow) * im.src->pi32Pitch[1] + col;
        uint8_t* to = im.dst->ppu8Plane[1] + static_cast<ptrdiff_t>(drow) * im.dst->pi32Pitch[1] + (x & ~1);
        to[0] = from[0];
        to[1] = from[1];
      }
    }
  }
}

bool FormatSupported(uint32_t f) {
  return f == QSVL_FORMAT_I444 || f == QSVL_FORMAT_I420 || f == QSVL_FORMAT_NV12 || f == QSVL_FORMAT_NV21 ||
         f == QSVL_FORMAT_UYVY || f == 0x504u;
}

bool PlanesPresent(const QSVL_OFFSCREEN* im) {
  const uint32_t f = im->u32PixelArrayFormat;
  // Only pointers and positive pitches are tested; whether a pitch covers the row width is left to
  // the caller.
  const int planes = f == QSVL_FORMAT_I444 || f == QSVL_FORMAT_I420 ? 3 : (f == QSVL_FORMAT_UYVY || f == 0x504u) ? 1 : 2;
  for (int p = 0; p < planes; ++p)
    if (im->ppu8Plane[p] == nullptr || im->pi32Pitch[p] <= 0) return false;
  return true;
}

// Grid values the fixed-point positions can carry without overflow.
bool GridUsable(const float* dx, const float* dy, int32_t nodes, int32_t L) {
  // A displacement below 2^(25 - 2L) pixels stays below 2^29 after scaling by 2^(2L + 4), which
  // leaves room in 32 bits for the steps. The limit is 131072 pixels at L = 4 and 512 at L = 8.
  // The negated comparison rejects NaN as well.
  const float limit = static_cast<float>(1 << (25 - 2 * L));
  for (int32_t i = 0; i < nodes; ++i)
    if (!(std::fabs(dx[i]) < limit) || !(std::fabs(dy[i]) < limit)) return false;
  return true;
}

int32_t GridNodes(int32_t W, int32_t H, int32_t L) {
  // Cells are rounded up and nodes number one more each way: 100 x 50 at L = 4 has 7 x 4 cells and
  // 8 x 5 = 40 nodes.
  return (((W + (1 << L) - 1) >> L) + 1) * (((H + (1 << L) - 1) >> L) + 1);
}

void StoreRect(const Rect& r, int32_t* out) {
  if (!out) return;
  out[0] = r.left;
  out[1] = r.top;
  out[2] = r.right;
  out[3] = r.bottom;
}

// Runs the cell bounds (and, with images, the drawing) over the cells of
// the area; returns the valid rectangle.
Rect WarpCells(const Images* im, int32_t W, int32_t H, const float* dx, const float* dy, int32_t L,
               const int32_t* area) {
  Rect valid{0, 0, W, H};
  const int32_t cols = (W + (1 << L) - 1) >> L, rows = (H + (1 << L) - 1) >> L, nx = cols + 1;
  int32_t c0 = 0, c1 = cols - 1, r0 = 0, r1 = rows - 1;
  if (area) {
    // The area has exclusive right and bottom edges, so a right edge of 32 at L = 4 ends at cell 1
    // and 33 at cell 2. Touched cells are processed whole, and cells not visited leave the valid
    // rectangle alone.
    c0 = static_cast<int32_t>(std::max<int64_t>(c0, int64_t{area[0]} >> L));
    r0 = static_cast<int32_t>(std::max<int64_t>(r0, int64_t{area[1]} >> L));
    c1 = static_cast<int32_t>(std::min<int64_t>(c1, (int64_t{area[2]} - 1) >> L));
    r1 = static_cast<int32_t>(std::min<int64_t>(r1, (int64_t{area[3]} - 1) >> L));
  }
  const Geometry g{W, H, L};
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      const int32_t nodes[4] = {r * nx + c, r * nx + c + 1, (r + 1) * nx + c, (r + 1) * nx + c + 1};
      int32_t DX[4], DY[4], range[4];
      for (int k = 0; k < 4; ++k) {
        // The grid stores node minus image, so the sign is flipped to get the offset towards the
        // source: 1.5 becomes -24 sixteenths. GridUsable must pass first, or this conversion could
        // overflow.
        DX[k] = static_cast<int32_t>(-16.0f * dx[nodes[k]]);
        DY[k] = static_cast<int32_t>(-16.0f * dy[nodes[k]]);
      }
      // Bounds are computed even without images, since they are what shrinks the rectangle.
      if (GetBlockWarpBounds(c, r, W, H, L, DX, DY, range, &valid) == kDraw && im)
        DrawCell(*im, g, c << L, r << L, range, DX, DY);
    }
  }
  return valid;
}

void CopyBytes(const uint8_t* s, uint8_t* d, int32_t from, int32_t to) {
  // An empty or reversed span copies nothing; without the test its negative length would become a
  // huge size_t.
  if (to > from) std::memcpy(d + from, s + from, static_cast<size_t>(to - from));
}

// Left and right are byte offsets, not pixels, and one pitch serves both planes. With 10 bytes per
// row, left 2 and right 7 copy bytes 0 to 1 and 7 to 9; the inside is untouched.
void CopyPlaneOutsideRect(const uint8_t* src, uint8_t* dst, int32_t pitch, int32_t rowBytes, int32_t rows,
                          int32_t left, int32_t top, int32_t right, int32_t bottom) {
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(y) * pitch;
    uint8_t* d = dst + static_cast<ptrdiff_t>(y) * pitch;
    if (y < top || y >= bottom) {
      CopyBytes(s, d, 0, rowBytes);
      continue;
    }
    CopyBytes(s, d, 0, std::min(left, rowBytes));
    CopyBytes(s, d, std::max(right, 0), rowBytes);
  }
}

}  // namespace

extern "C" {

// Pixels without a usable sample keep their previous destination content; the rectangle in valid
// can be passed to ImagePreprocess_FillAlignedImageEdge to fill the border. Use separate buffers,
// because later rows may sample source rows that lie where output was already written.
MERR_CODE ImagePreprocess_AlignImageWithBlock(const QSVL_OFFSCREEN* source, QSVL_OFFSCREEN* destination,
                                              const float* dx, const float* dy, int32_t L, const int32_t* area,
                                              int32_t* valid) {
  if (!source || !destination || !dx || !dy) return MERR_INVALID_PARAM;
  if (source->i32Width != destination->i32Width || source->i32Height != destination->i32Height)
    return MERR_INVALID_PARAM;
  if (source->u32PixelArrayFormat != destination->u32PixelArrayFormat ||
      !FormatSupported(source->u32PixelArrayFormat))
    return 3;
  const int32_t W = source->i32Width, H = source->i32Height;
  if (W < 2 || H < 2 || L < 1 || L > 8 || !PlanesPresent(source) || !PlanesPresent(destination))
    return MERR_INVALID_PARAM;
  // Runs after the range check on L, since the shifts inside depend on it.
  if (!GridUsable(dx, dy, GridNodes(W, H, L), L)) return MERR_INVALID_PARAM;
  const Images im{source, destination};
  StoreRect(WarpCells(&im, W, H, dx, dy, L, area), valid);
  return MERR_NONE;
}

// Computes the rectangle without touching pixels. Right and bottom are exclusive, whereas the
// scaling crop takes inclusive edges, so subtract 1 from both before passing it there. A zero grid
// for 1920 x 1080 at L = 4 gives 0, 0, 1919, 1079, as the last column and row lack a neighbour.
// Unusable arguments give an empty rectangle.
MRECT ImagePreprocess_GetAlignImageCropRect(int32_t W, int32_t H, const float* dx, const float* dy, int32_t L,
                                            int32_t* valid) {
  Rect r{0, 0, 0, 0};
  if (dx && dy && W >= 2 && H >= 2 && L >= 1 && L <= 8 && GridUsable(dx, dy, GridNodes(W, H, L), L))
    r = WarpCells(nullptr, W, H, dx, dy, L, nullptr);
  StoreRect(r, valid);
  return MRECT{r.left, r.top, r.right, r.bottom};
}

MERR_CODE ImagePreprocess_FillAlignedImageEdge(const QSVL_OFFSCREEN* source, QSVL_OFFSCREEN* destination,
                                               const int32_t rect[4]) {
  if (!source || !destination || !rect) return MERR_INVALID_PARAM;
  const uint32_t f = source->u32PixelArrayFormat;
  if (f != destination->u32PixelArrayFormat) return MERR_INVALID_PARAM;
  const int32_t W = source->i32Width, H = source->i32Height;
  const int32_t l = rect[0], t = rect[1], r = rect[2], b = rect[3];
  // The rectangle must be non-empty and inside the frame; an empty one is refused rather than
  // copying the whole image.
  if (l >= r || t >= b || l < 0 || t < 0 || r > W || b > H) return MERR_INVALID_PARAM;
  if (W != destination->i32Width || H != destination->i32Height) return MERR_INVALID_PARAM;
  // Equal pitches are required because the copy walks both planes with a single one.
  auto same = [&](int p) {
    return source->pi32Pitch[p] == destination->pi32Pitch[p] && source->ppu8Plane[p] && destination->ppu8Plane[p];
  };
  if (f == QSVL_FORMAT_NV12 || f == QSVL_FORMAT_NV21) {
    if (!same(0) || !same(1) || source->pi32Pitch[0] < W || source->pi32Pitch[1] < (W / 2) * 2)
      return MERR_INVALID_PARAM;
    CopyPlaneOutsideRect(source->ppu8Plane[0], destination->ppu8Plane[0], source->pi32Pitch[0], W, H, l, t, r, b);
    // Chroma edges round inwards, so a pair straddling the border comes from the source: l = 3 and
    // r = 9 keep only bytes 4 to 7 of the warped row.
    CopyPlaneOutsideRect(source->ppu8Plane[1], destination->ppu8Plane[1], source->pi32Pitch[1], (W / 2) * 2, H / 2,
                         (l + 1) / 2 * 2, (t + 1) / 2, r / 2 * 2, b / 2);
    return MERR_NONE;
  }
  if (f == QSVL_FORMAT_UYVY || f == 0x504u) {
    if (!same(0) || source->pi32Pitch[0] < 2 * W) return MERR_INVALID_PARAM;
    // Two bytes per pixel, so horizontal limits are doubled while rows stay as they are.
    CopyPlaneOutsideRect(source->ppu8Plane[0], destination->ppu8Plane[0], source->pi32Pitch[0], 2 * W, H, 2 * l, t,
                         2 * r, b);
    return MERR_NONE;
  }
  if (f == QSVL_FORMAT_I420) {
    if (!same(0) || !same(1) || !same(2) || source->pi32Pitch[1] != source->pi32Pitch[2] ||
        source->pi32Pitch[0] < W || source->pi32Pitch[1] < W / 2)
      return MERR_INVALID_PARAM;
    CopyPlaneOutsideRect(source->ppu8Plane[0], destination->ppu8Plane[0], source->pi32Pitch[0], W, H, l, t, r, b);
    // The same inward rounding in samples: l = 3 and r = 9 keep columns 2 and 3.
    for (int p = 1; p < 3; ++p)
      CopyPlaneOutsideRect(source->ppu8Plane[p], destination->ppu8Plane[p], source->pi32Pitch[p], W / 2, H / 2,
                           (l + 1) / 2, (t + 1) / 2, r / 2, b / 2);
    return MERR_NONE;
  }
  return 3;
}

int32_t ImagePreprocess_AlignWithRefImage_Perspective_NV21(const QSVL_OFFSCREEN* source,
                                                           QSVL_OFFSCREEN* destination, const double M[4],
                                                           const double T[2], const double P[2], int32_t* rect) {
  if (!source || !destination) return 1;
  const int32_t W = destination->i32Width, H = destination->i32Height;
  // The rectangle is set to the full frame before the remaining checks; it does not describe the
  // area actually covered.
  if (rect) {
    rect[0] = 0;
    rect[1] = 0;
    rect[2] = W;
    rect[3] = H;
  }
  if (!M || !T || !P || source->i32Width != W || source->i32Height != H || W < 2 || H < 2) return 1;
  for (int p = 0; p < 2; ++p)
    if (!source->ppu8Plane[p] || !destination->ppu8Plane[p] || source->pi32Pitch[p] < (p ? (W & ~1) : W) ||
        destination->pi32Pitch[p] < (p ? (W & ~1) : W))
      return 1;
  const int32_t sp = source->pi32Pitch[0], cp = source->pi32Pitch[1];
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      double D = 1.0 - P[0] * x - P[1] * y;
      // Keeps the division finite where the denominator vanishes.
      if (std::fabs(D) < 1e-10) D = 1e-10;
      const double sx = (M[0] * x + M[1] * y + T[0]) / D;
      const double sy = (M[2] * x + M[3] * y + T[1]) / D;
      // The range is tested on doubles before conversion, because converting an out-of-range
      // double to int32_t is undefined. NaN fails the test too, and truncation equals floor for
      // the non-negative values left.
      if (sx >= 0 && sx < W - 1 && sy >= 0 && sy < H - 1) {
        const int32_t ix = static_cast<int32_t>(sx), iy = static_cast<int32_t>(sy);
        const int32_t fx = static_cast<int32_t>((sx - ix) * 16), fy = static_cast<int32_t>((sy - iy) * 16);
        destination->ppu8Plane[0][static_cast<ptrdiff_t>(y) * destination->pi32Pitch[0] + x] =
            Bilinear(source->ppu8Plane[0] + static_cast<ptrdiff_t>(iy) * sp + ix, sp, 1, fx, fy);
      }
      // One chroma pair belongs to each 2 x 2 luma block, so it is written only from the block's
      // top left pixel.
      if ((x & 1) || (y & 1)) continue;
      // Chroma pair of the even pixel, nearest source pair. Positions far
      // outside the image fail the range test before the conversion.
      const double rx = sx + 0.5, ry = sy + 0.5;
      if (!(rx >= 0 && rx < W && ry >= 0 && ry < H)) continue;
      const int32_t cx = static_cast<int32_t>(rx), cy = static_cast<int32_t>(ry);
      // Odd sizes have no whole pair at the end: with W = 11, cx = 10 would need byte 11, and with
      // H = 11, cy = 10 would need chroma row 5 of rows 0 to 4.
      if ((cx & ~1) + 1 >= W || (cy >> 1) >= H / 2) continue;
      const uint8_t* from = source->ppu8Plane[1] + static_cast<ptrdiff_t>(cy >> 1) * cp + (cx & ~1);
      uint8_t* to = destination->ppu8Plane[1] + static_cast<ptrdiff_t>(y / 2) * destination->pi32Pitch[1] + x;
      to[0] = from[0];
      to[1] = from[1];
    }
  }
  return 1;
}

}  // extern "C"
