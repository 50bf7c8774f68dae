// Median-threshold bitmap alignment of two frames: per frame a threshold at
// the median grey level, then bitmaps and point-sampled grey maps at the
// coarse scales and, for the reference, tile bitmaps at the finer scales.
// The shift is searched from the coarsest scale to the finest, 3 x 3
// candidates around twice the coarser result: sums of absolute differences
// on the grey maps, differing bits on the bitmaps and tiles.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "scorer/qopc_alignment.h"

namespace {

constexpr int64_t kK = 3;               // scales held as per-frame maps below the tiles
constexpr int64_t kCoarsestSide = 64;   // the coarsest scale's larger side is at most this
constexpr int64_t kThresholdSide = 512;  // the median is read at most this many samples wide
// Bitmaps at least this wide are searched by whole words, three horizontal shifts per pass;
// narrower ones are counted candidate by candidate, so that no columns are lost to word rounding.
constexpr int64_t kLineSearchWidth = 160;
constexpr int64_t kGoodEnough = 14;      // a centre this close ends the search
constexpr int64_t kBytesPerPixelYuyv = 2;

// Tile bitmap of one scale: 4 x 4 tiles, each rows / 4 rows of bits / 4
// samples, side by side in one block.
struct BitMap_Struct {
  uint8_t* data;
  int64_t bits;  // per row of the block, a multiple of 32
  int64_t rows;  // of the block, a multiple of 4
  // Holds bits / 8 bytes plus one spare word.
  int64_t rowBytes;
  int64_t xOffset;  // of tile (0, 0) inside its cell, in pixels of its scale
  int64_t yOffset;
  // One flag per tile, indexed 4 * row + column of the tile grid; 0 means the tile's bits must not
  // be compared.
  uint8_t valid[16];
};

struct BitPyramid_Struct {
  BitMap_Struct* levels;  // L - K scales, 0 the finest
  int64_t L;
  int64_t K;
};

}  // namespace

// State kept between calls. The histogram lives from init to uninit, while maps and tiles are made
// by the first alignment and made again when the frame size changes. Index 0 or 1 of threshold and
// maps is the frame slot.
struct _tag_QNH_QBDEBLUR {
  MMEM_POOL pool;
  int64_t* histogram;
  // -1 stands for no threshold; as bitmaps test for grey > threshold, it sets the bit of each
  // sample.
  int64_t threshold[2];
  // A null maps[0] marks a state without frame buffers, which is how the next call recognises a
  // first call.
  uint8_t* maps[2];
  BitPyramid_Struct* referenceTiles;
  // Refilled during the search at each tile scale with the other frame's tiles, already displaced
  // by the shift found so far.
  BitPyramid_Struct* scratchTiles;
  int64_t mapWidth;  // frame size the maps and tiles were made for
  int64_t mapHeight;
};

namespace {

// Whole 32-bit words for the width plus one spare word, which BitsAt may read: width 33 needs 2
// words and gets 12 bytes.
inline int64_t RowBytes(int64_t width) { return ((width + 31) >> 5) * 4 + 4; }
inline int64_t GreyPitch(int64_t width) { return (width + 3) & ~int64_t{3}; }

inline bool LumaFormat(uint32_t f) {
  return f == QSVL_FORMAT_I420 || f == QSVL_FORMAT_I422H || f == QSVL_FORMAT_NV12 ||
         f == QSVL_FORMAT_NV21 || f == QSVL_FORMAT_0x803 || f == QSVL_FORMAT_YUYV;
}
inline int64_t BytesPerPixel(uint32_t f) { return f == QSVL_FORMAT_YUYV ? kBytesPerPixelYuyv : 1; }

// Halvings of a side until it is at most limit.
inline int64_t Halvings(int64_t side, int64_t limit) {
  int64_t n = 0;
  // Side 1000 with limit 64 goes 500, 250, 125, 62 and gives 4.
  for (; side > limit; side >>= 1) ++n;
  return n;
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  // A copy instead of a pointer cast, since the address need not be aligned. Bits are stored
  // lowest first within each byte, so bit i of the word is sample i only on a little-endian
  // machine.
  std::memcpy(&v, p, 4);
  return v;
}

// 32 bits of a bitmap row from any bit position (the row's spare word makes
// the second read safe).
inline uint32_t BitsAt(const uint8_t* row, int64_t pos) {
  // Position 37 is word 1, offset 5: the upper 27 bits of word 1 become the low bits of the result
  // and the lowest 5 bits of word 2 fill the top.
  const int64_t word = pos >> 5, off = pos & 31;
  const uint32_t lo = Load32(row + 4 * word);
  // Needed for correctness, not just speed: with off 0 the code below would shift a 32-bit value
  // by 32, which is undefined.
  if (off == 0) return lo;
  return (lo >> off) | (Load32(row + 4 * (word + 1)) << (32 - off));
}

inline int64_t Popcount(uint32_t v) { return __builtin_popcount(v); }

// Adds the differing bits for three alignments of b against a: bit i of a meets bit i + 1 of b in
// c0, bit i in c1 and bit i - 1 in c2. Bits 0 and 31 are left out, so each alignment compares the
// same 30 bits and needs no neighbouring word.
inline void ShiftErrorsOfWord(uint32_t a, uint32_t b, int64_t* c0, int64_t* c1, int64_t* c2) {
  const uint32_t inner = a & 0x7FFFFFFEu;
  *c0 += Popcount(inner ^ ((b & ~3u) >> 1));
  *c1 += Popcount((a ^ b) & 0x7FFFFFFEu);
  *c2 += Popcount(((b & 0x3FFFFFFFu) << 1) ^ inner);
}

// The per-frame maps, finest first: index s = top .. 0 of the search, s >= 2
// bitmaps and s <= 1 grey maps; s holds scale L - s.
struct MapLevel {
  // Sizes are in samples, stride and offset in bytes; offset counts from the start of the frame's
  // single map buffer.
  int64_t width, height, stride, offset;
};
struct MapLayout {
  int64_t L = 0, top = 0, total = 0;
  MapLevel level[kK + 1] = {};
};

// Lays the maps out one after another in a single buffer. For 1920 x 1080, L is 5 and top is 3:
// bitmaps of 480 x 270 and 240 x 135, then grey maps of 120 x 68 and 60 x 34.
MapLayout LayoutOf(int64_t w, int64_t h) {
  MapLayout m;
  m.L = Halvings(std::max(w, h), kCoarsestSide);
  m.top = std::min(m.L, kK);
  // The scale of the largest map. It is 0 when the frame needs three halvings or fewer, and then
  // the maps reach full resolution and no tiles are used.
  const int64_t base = m.L - m.top;
  int64_t lw = w >> base, lh = h >> base;
  for (int64_t s = m.top; s >= 0; --s) {
    MapLevel& l = m.level[s];
    l.width = lw;
    l.height = lh;
    l.stride = s >= 2 ? RowBytes(lw) : GreyPitch(lw);
    l.offset = m.total;
    m.total += l.stride * lh;
    // Rounded up, so an odd last column or row still has a sample at the next scale; the shrinking
    // and sampling functions accept this extra one.
    lw = (lw + 1) / 2;
    lh = (lh + 1) / 2;
  }
  return m;
}

// Sizes the tiles from the frame alone. For 1920 x 1080 at j = 0, s is 2, which gives 272 rows of
// 480 bits, hence tiles of 120 x 68 samples, with offsets 180 and 101. The same frame size must
// give the same sizes on each call, because the buffers are allocated from them.
void TileGeometry(int64_t w, int64_t h, int64_t j, BitMap_Struct* t) {
  const int64_t wj = w >> j, hj = h >> j;
  const int64_t larger = std::max(wj, hj);
  const int64_t s = larger <= kThresholdSide ? 1 : std::min<int64_t>(Halvings(larger, kThresholdSide), 3);
  const int64_t ws = wj >> s, hs = hj >> s;
  t->rows = (hs + 3) & ~int64_t{3};
  // A tile's width is rounded up to a multiple of 8 bits, so each tile starts on a byte boundary
  // and can be written bytewise.
  t->bits = 4 * ((((ws + 3) >> 2) + 7) & ~int64_t{7});
  t->rowBytes = t->bits / 8 + 4;
  // One eighth of the difference is half the free space of a cell, which centres the tile: (1920 -
  // 480) / 8 = 180 on both sides of 120 samples in a cell of 480.
  t->xOffset = (((wj - t->bits) / 8) + 2) & ~int64_t{3};
  t->yOffset = (hj - t->rows) / 8;
}

// Tile bitmap of scale j; tiles that reach outside the frame are marked
// invalid and left unwritten.
void ComputeBitmaps2Interleave(const uint8_t* plane, int64_t w, int64_t h, int64_t pitch,
                               BitMap_Struct* t, int64_t threshold, int64_t j, uint32_t format) {
  const int64_t bpp = BytesPerPixel(format);
  const int64_t tileRows = t->rows / 4, tileBits = t->bits / 4, tileBytes = tileBits / 8;
  for (int64_t ty = 0; ty < 4; ++ty)
    for (int64_t tx = 0; tx < 4; ++tx) {
      // Turns the tile's corner into full-resolution pixels. The offset is multiplied rather than
      // shifted because it can be negative once the search has displaced the tiles.
      const int64_t sx = t->xOffset * (int64_t{1} << j) + tx * (w / 4);
      const int64_t sy = t->yOffset * (int64_t{1} << j) + ty * (h / 4);
      // The whole span of the tile must lie in the frame, as the loops below read it without
      // further range checks.
      const bool ok = sx >= 0 && sy >= 0 && sx + (tileBits << j) <= w && sy + (tileRows << j) <= h;
      t->valid[4 * ty + tx] = ok ? 1 : 0;
      if (!ok) continue;
      for (int64_t r = 0; r < tileRows; ++r) {
        // Scale j is reached by taking each 2^j-th row and column, without averaging.
        const uint8_t* src = plane + (sy + (r << j)) * pitch;
        uint8_t* dst = t->data + (ty * tileRows + r) * t->rowBytes + tx * tileBytes;
        for (int64_t m = 0; m < tileBytes; ++m) {
          uint32_t byte = 0;
          for (int64_t b = 0; b < 8; ++b)
            byte |= static_cast<uint32_t>(src[(sx + ((8 * m + b) << j)) * bpp] > threshold) << b;
          dst[m] = static_cast<uint8_t>(byte);
        }
      }
    }
}

inline int Bit(const uint8_t* row, int64_t i) { return (row[i >> 3] >> (i & 7)) & 1; }

// Differing bits of the tiles valid in both records, the frame's tile read
// displaced by (ox, oy); the first and last bit and row of a tile are left
// out so every candidate reads inside the tile.
int64_t InterBitmapOperation2(const BitMap_Struct& ref, const BitMap_Struct& frm, int64_t ox,
                              int64_t oy) {
  const int64_t tileRows = ref.rows / 4, tileBits = ref.bits / 4, tileBytes = tileBits / 8;
  // With fewer than three rows no inner row is left to compare.
  if (tileRows < 3) return 0;
  int64_t count = 0;
  for (int t = 0; t < 16; ++t) {
    if (!ref.valid[t] || !frm.valid[t]) continue;
    const int64_t tx = t % 4, ty = t / 4;
    for (int64_t r = 1; r + 1 < tileRows; ++r) {
      const uint8_t* a = ref.data + (ty * tileRows + r) * ref.rowBytes + tx * tileBytes;
      // r runs from 1 to tileRows - 2 and oy from -1 to 1, so r - oy stays within the tile's own
      // rows; i - ox below does the same for its bits.
      const uint8_t* b = frm.data + (ty * tileRows + r - oy) * frm.rowBytes + tx * tileBytes;
      for (int64_t i = 1; i + 1 < tileBits; ++i) count += Bit(a, i) != Bit(b, i - ox);
    }
  }
  return count;
}

// A position or shift in samples. As a shift d it pairs reference sample (x, y) with frame sample
// (x - d.x, y - d.y): (3, -2) pairs reference (10, 10) with frame (7, 12).
struct Pair {
  int64_t x, y;
};

// The region over which all nine candidates around base are measured: the
// same size for each, starting where both maps have samples.
struct Region {
  int64_t width, height;
};
inline Region CommonRegion(int64_t lw, int64_t lh, Pair base) {
  // The extra 1 leaves room for the candidates one step further out. With lw 60 and base.x 4 the
  // width is 55: candidate 5 reads reference columns 5 to 59 and frame columns 0 to 54.
  return {lw - std::abs(base.x) - 1, lh - std::abs(base.y) - 1};
}

int64_t GreySad(const uint8_t* ref, const uint8_t* frm, int64_t stride, Region g, Pair d) {
  // A shift that leaves no common region scores 0 for each candidate, so the centre's bonus in the
  // search decides.
  if (g.width <= 0 || g.height <= 0) return 0;
  const int64_t x0 = std::max<int64_t>(0, d.x), y0 = std::max<int64_t>(0, d.y);
  int64_t sum = 0;
  for (int64_t y = y0; y < y0 + g.height; ++y) {
    const uint8_t* a = ref + y * stride;
    // The pointer is moved back by d.x, so that b[x] is the frame sample paired with a[x].
    const uint8_t* b = frm + (y - d.y) * stride - d.x;
    for (int64_t x = x0; x < x0 + g.width; ++x) sum += std::abs(a[x] - b[x]);
  }
  return sum;
}

// BitmapOperation2_BF: differing bits over the common region.
int64_t BitmapOperation2_BF(const uint8_t* ref, const uint8_t* frm, int64_t stride, Region g, Pair d) {
  if (g.width <= 0 || g.height <= 0) return 0;
  const int64_t x0 = std::max<int64_t>(0, d.x), y0 = std::max<int64_t>(0, d.y);
  int64_t count = 0;
  for (int64_t y = y0; y < y0 + g.height; ++y) {
    const uint8_t* a = ref + y * stride;
    const uint8_t* b = frm + (y - d.y) * stride;
    for (int64_t k = 0; k < g.width; k += 32) {
      const int64_t n = std::min<int64_t>(32, g.width - k);
      // The last word of a row may be partial: width 55 takes 32 bits, then 23 under a mask. A
      // full word has its own case because shifting by 32 is undefined.
      const uint32_t mask = n == 32 ? ~0u : ((1u << n) - 1u);
      count += Popcount((BitsAt(a, x0 + k) ^ BitsAt(b, x0 - d.x + k)) & mask);
    }
  }
  return count;
}

// BitmapOperationline2_BF: counts for dx - 1, dx, dx + 1 at row shift dy
// over the whole words of each row's overlap.
void BitmapOperationline2_BF(const uint8_t* ref, const uint8_t* frm, int64_t stride, int64_t lw,
                             int64_t rows, Pair d, int64_t c[3]) {
  c[0] = c[1] = c[2] = 0;
  if (rows <= 0) return;
  // Columns beyond the last whole word are not counted: lw 240 with d.x 5 leaves 235, hence 7
  // words, or 224 columns, of which ShiftErrorsOfWord compares 30 in each 32.
  const int64_t words = (lw - std::abs(d.x)) >> 5;
  const int64_t x0 = std::max<int64_t>(0, d.x), y0 = std::max<int64_t>(0, d.y);
  for (int64_t y = y0; y < y0 + rows; ++y) {
    const uint8_t* a = ref + y * stride;
    const uint8_t* b = frm + (y - d.y) * stride;
    for (int64_t k = 0; k < words; ++k)
      ShiftErrorsOfWord(BitsAt(a, x0 + 32 * k), BitsAt(b, x0 - d.x + 32 * k), &c[0], &c[1], &c[2]);
  }
}

// Everything one search needs.
struct SearchJob {
  const MapLayout* layout;
  const uint8_t* refMaps;
  const uint8_t* frmMaps;
  const QSVL_OFFSCREEN* frame;
  int64_t frameThreshold;
  const BitPyramid_Struct* refTiles;
  BitPyramid_Struct* scratchTiles;
};

// Calls itself for L - 1 first, so the real work starts at level 0 and climbs. With a layout L of
// 5, levels 0 and 1 use grey maps, 2 and 3 bitmaps, 4 and 5 tiles. Doubling carries a shift to the
// next finer scale, and each level can correct it by one sample per axis.
MERR_CODE Alignment2Image2_Video(const SearchJob& job, int64_t L, Pair* out) {
  const MapLayout& lay = *job.layout;
  Pair base{0, 0};
  if (L > kK) {
    // Tile scales.
    if (job.refTiles == nullptr || job.scratchTiles == nullptr) return MERR_INVALID_PARAM;
    Pair coarse{0, 0};
    const MERR_CODE rc = Alignment2Image2_Video(job, L - 1, &coarse);
    if (rc != MERR_NONE) return rc;
    base = {2 * coarse.x, 2 * coarse.y};
    // The pyramid counts from the finest scale: with its L at 5, level 5 uses entry 0 and level 4
    // entry 1.
    const int64_t j = job.refTiles->L - L;
    const BitMap_Struct& ref = job.refTiles->levels[j];
    BitMap_Struct& scr = job.scratchTiles->levels[j];
    // The frame's tiles are read from where the doubled shift predicts the reference content, so
    // candidates of -1 to 1 are enough. Tiles pushed over the frame's edge become invalid and drop
    // out of the count.
    scr.xOffset = ref.xOffset - base.x;
    scr.yOffset = ref.yOffset - base.y;
    MMemSet(scr.data, 0, static_cast<uint64_t>(scr.rows * scr.rowBytes));
    ComputeBitmaps2Interleave(job.frame->ppu8Plane[0], job.frame->i32Width, job.frame->i32Height,
                              job.frame->pi32Pitch[0], &scr, job.frameThreshold, j,
                              job.frame->u32PixelArrayFormat);
    // The number of bits in the block exceeds what the inner bits of its tiles can differ by.
    int64_t best = ref.rows * ref.bits;
    Pair pick{0, 0};
    for (int64_t ox = -1; ox <= 1; ++ox)
      for (int64_t oy = -1; oy <= 1; ++oy) {
        // The centre gets 1 off, so it wins ties; if no tile is valid in both records, the counts
        // are 0 and the doubled shift is kept.
        const int64_t c = InterBitmapOperation2(ref, scr, ox, oy) - (ox == 0 && oy == 0 ? 1 : 0);
        if (c < best) {
          best = c;
          pick = {ox, oy};
        }
      }
    *out = {base.x + pick.x, base.y + pick.y};
    return MERR_NONE;
  }

  // Map scales: s = L indexes the per-frame maps.
  const MapLevel& lv = lay.level[L];
  if (L > 0) {
    Pair coarse{0, 0};
    const MERR_CODE rc = Alignment2Image2_Video(job, L - 1, &coarse);
    if (rc != MERR_NONE) return rc;
    base = {2 * coarse.x, 2 * coarse.y};
  }
  const uint8_t* ref = job.refMaps + lv.offset;
  const uint8_t* frm = job.frmMaps + lv.offset;
  const int64_t lw = lv.width, lh = lv.height;
  // Taken from base, not from the candidate, so sums over equally large areas are compared.
  const Region g = CommonRegion(lw, lh, base);
  // Above the largest possible sum, as a sample differs by at most 255.
  int64_t best = lw * lh * 256;
  Pair pick = base;
  if (L <= 1 || lw < kLineSearchWidth) {
    const bool grey = L <= 1;
    for (int64_t ox = -1; ox <= 1; ++ox)
      for (int64_t oy = -1; oy <= 1; ++oy) {
        const Pair d{base.x + ox, base.y + oy};
        int64_t c = grey ? GreySad(ref, frm, lv.stride, g, d) : BitmapOperation2_BF(ref, frm, lv.stride, g, d);
        const bool centre = ox == 0 && oy == 0;
        if (centre) {
          // The centre must be beaten clearly, which keeps noise from moving the result: a 60 x 34
          // grey map takes 188 off its sum, a 128 x 96 bitmap 7 off its count.
          c -= grey ? 2 * (lw + lh) : (lw + lh) >> 5;
          // -
          if (!grey && c <= kGoodEnough) {
            *out = base;
            return MERR_NONE;
          }
        }
        if (c < best) {
          best = c;
          pick = d;
        }
      }
  } else {
    // One pass per row shift yields the counts for three horizontal shifts together.
    for (int64_t oy = -1; oy <= 1; ++oy) {
      int64_t c[3];
      BitmapOperationline2_BF(ref, frm, lv.stride, lw, g.height, Pair{base.x, base.y + oy}, c);
      if (oy == 0) {
        // The lead of 1 makes the unshifted candidate win ties against the row shift tried before
        // it. If it is good enough, base is returned even when that earlier row scored lower.
        c[1] -= 1;
        if (c[1] <= kGoodEnough) {
          *out = base;
          return MERR_NONE;
        }
      }
      // The middle column is tried first and the comparison is strict, so an equal count never
      // adds a horizontal step within a row.
      const int order[3] = {1, 0, 2};
      for (int k : order)
        if (c[k] < best) {
          best = c[k];
          pick = {base.x + k - 1, base.y + oy};
        }
    }
  }
  *out = pick;
  return MERR_NONE;
}

// Fills a per-frame map buffer: the bitmaps of the finer scales, then the
// two grey maps, the coarser sampled from the finer.
void Creat_ComputeBitMaps_Video(uint8_t* buffer, const QSVL_OFFSCREEN* f, int64_t threshold,
                                const MapLayout& lay) {
  const uint8_t* plane = f->ppu8Plane[0];
  const int64_t w = f->i32Width, h = f->i32Height, pitch = f->pi32Pitch[0];
  const uint32_t fmt = f->u32PixelArrayFormat;
  const int64_t base = lay.L - lay.top;
  // The order matters: level 2 is shrunk from level 3 when that exists, and level 0 is sampled
  // from level 1, so the finer map has to be filled first.
  for (int64_t s = lay.top; s >= 0; --s) {
    const MapLevel& lv = lay.level[s];
    uint8_t* out = buffer + lv.offset;
    if (s >= 2) {
      if (s == lay.top) {
        ComputeBitmaps2(plane, w, h, pitch, out, lv.stride, threshold, base, fmt);
      } else {
        const MapLevel& fine = lay.level[s + 1];
        // The odd counter kK makes the shrink ask for 3 set bits of 4.
        BitImageShrink2(buffer + fine.offset, fine.height, fine.width, fine.stride, out, lv.height,
                        lv.width, lv.stride, kK);
      }
    } else if (s == 1 || lay.top == 0) {
      // Level 1 is sampled from the frame, not from a bitmap, which no longer holds grey values.
      // With L = 0 there is no level 1, and level 0 is the luma plane at full size.
      ComputeGraymaps2(plane, w, h, pitch, out, lv.width, lv.height, lv.stride, lay.L - s, fmt);
    } else {
      const MapLevel& fine = lay.level[1];
      // The finer grey map has one byte per sample whatever the frame's format, hence the grey
      // format here.
      ComputeGraymaps2(buffer + fine.offset, fine.width, fine.height, fine.stride, out, lv.width,
                       lv.height, lv.stride, 1, QSVL_FORMAT_GRAY);
    }
  }
}

// Also takes a half-built pyramid: scales whose data is still null are skipped, and the caller's
// pointer is cleared.
void ReleasePyrBit(MMEM_POOL pool, BitPyramid_Struct** pyr) {
  if (pyr == nullptr || *pyr == nullptr) return;
  BitPyramid_Struct* p = *pyr;
  if (p->levels != nullptr) {
    for (int64_t j = 0; j < p->L - p->K; ++j)
      if (p->levels[j].data != nullptr) MMemFree(pool, p->levels[j].data);
    MMemFree(pool, p->levels);
  }
  MMemFree(pool, p);
  *pyr = nullptr;
}

// Expects L above kK, so there is at least one tile scale. The pyramid belongs to the caller and
// goes back through ReleasePyrBit.
MERR_CODE Alloc_ComputeBitPyramid_Video(MMEM_POOL pool, BitPyramid_Struct** out, int64_t w,
                                        int64_t h, int64_t L) {
  auto* p = static_cast<BitPyramid_Struct*>(MMemAlloc(pool, sizeof(BitPyramid_Struct)));
  if (p == nullptr) return MERR_NO_MEMORY;
  p->L = L;
  p->K = kK;
  const int64_t n = L - kK;
  p->levels = static_cast<BitMap_Struct*>(MMemAlloc(pool, static_cast<uint64_t>(n) * sizeof(BitMap_Struct)));
  if (p->levels == nullptr) {
    MMemFree(pool, p);
    return MERR_NO_MEMORY;
  }
  // The null data pointers set here let the release on a later failure tell allocated scales from
  // the rest.
  MMemSet(p->levels, 0, static_cast<uint64_t>(n) * sizeof(BitMap_Struct));
  *out = p;
  for (int64_t j = 0; j < n; ++j) {
    BitMap_Struct& t = p->levels[j];
    TileGeometry(w, h, j, &t);
    // A very flat frame can give a scale without rows; one byte is still requested, so a null
    // result can only mean failure.
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(1, t.rows * t.rowBytes));
    t.data = static_cast<uint8_t*>(MMemAlloc(pool, size));
    if (t.data == nullptr) {
      ReleasePyrBit(pool, out);
      return MERR_NO_MEMORY;
    }
    MMemSet(t.data, 0, size);
  }
  return MERR_NONE;
}

// The frame must have the size the pyramid was allocated for, since the geometry is worked out
// again and written into the existing buffers.
void Creat_ComputePyramidMaps_Video(BitPyramid_Struct* p, const QSVL_OFFSCREEN* f, int64_t threshold) {
  for (int64_t j = 0; j < p->L - p->K; ++j) {
    BitMap_Struct& t = p->levels[j];
    TileGeometry(f->i32Width, f->i32Height, j, &t);
    // Invalid tiles are not written below, so without this they would keep bits of an earlier
    // frame.
    MMemSet(t.data, 0, static_cast<uint64_t>(t.rows * t.rowBytes));
    ComputeBitmaps2Interleave(f->ppu8Plane[0], f->i32Width, f->i32Height, f->pi32Pitch[0], &t,
                              threshold, j, f->u32PixelArrayFormat);
  }
}

// Brings the state back to how Alignment_Init left it; the histogram stays.
void ReleaseFrameState(QNH_QBDEBLUR* st) {
  for (int i = 0; i < 2; ++i) {
    if (st->maps[i] != nullptr) MMemFree(st->pool, st->maps[i]);
    st->maps[i] = nullptr;
    st->threshold[i] = -1;
  }
  ReleasePyrBit(st->pool, &st->referenceTiles);
  ReleasePyrBit(st->pool, &st->scratchTiles);
  st->mapWidth = st->mapHeight = 0;
}

// Both slots' map buffers and both tile pyramids; on a failure nothing is
// left, so the next call starts again as a first call.
MERR_CODE AllocFrameState(QNH_QBDEBLUR* st, int64_t w, int64_t h, const MapLayout& lay) {
  for (int i = 0; i < 2; ++i) {
    st->maps[i] = static_cast<uint8_t*>(MMemAlloc(st->pool, static_cast<uint64_t>(lay.total)));
    if (st->maps[i] == nullptr) {
      ReleaseFrameState(st);
      return MERR_NO_MEMORY;
    }
    MMemSet(st->maps[i], 0, static_cast<uint64_t>(lay.total));
  }
  // Tiles exist only when the larger side needs more than three halvings to reach 64, that is from
  // 520 pixels up.
  if (lay.L > kK && (Alloc_ComputeBitPyramid_Video(st->pool, &st->referenceTiles, w, h, lay.L) != MERR_NONE ||
                     Alloc_ComputeBitPyramid_Video(st->pool, &st->scratchTiles, w, h, lay.L) != MERR_NONE)) {
    ReleaseFrameState(st);
    return MERR_NO_MEMORY;
  }
  st->mapWidth = w;
  st->mapHeight = h;
  return MERR_NONE;
}

bool FrameUsable(const QSVL_OFFSCREEN* f) {
  if (f == nullptr || f->ppu8Plane[0] == nullptr || !LumaFormat(f->u32PixelArrayFormat)) return false;
  return f->i32Width >= 1 && f->i32Height >= 1 &&
         f->pi32Pitch[0] >= f->i32Width * BytesPerPixel(f->u32PixelArrayFormat);
}

}  // namespace

MERR_CODE Alignment_Init(MMEM_POOL pool, QNH_QBDEBLUR** out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  auto* st = static_cast<QNH_QBDEBLUR*>(MMemAlloc(pool, sizeof(QNH_QBDEBLUR)));
  if (st == nullptr) return MERR_NO_MEMORY;
  // The null pointers matter: release and first-call detection both depend on them.
  MMemSet(st, 0, sizeof(*st));
  st->pool = pool;
  st->histogram = static_cast<int64_t*>(MMemAlloc(pool, 256 * sizeof(int64_t)));
  if (st->histogram == nullptr) {
    MMemFree(pool, st);
    return MERR_NO_MEMORY;
  }
  st->threshold[0] = st->threshold[1] = -1;
  *out = st;
  return MERR_NONE;
}

MERR_CODE Alignment_Uninit(QNH_QBDEBLUR** state) {
  if (state == nullptr || *state == nullptr) return MERR_NONE;
  QNH_QBDEBLUR* st = *state;
  // The frame buffers go before the state itself, which holds their pointers and the pool.
  ReleaseFrameState(st);
  MMemFree(st->pool, st->histogram);
  MMemFree(st->pool, st);
  *state = nullptr;
  return MERR_NONE;
}

// Finds the grey level that splits the samples nearest to half. Other formats than the luma ones
// succeed with threshold -1 and an empty histogram.
MERR_CODE QABInterThreshold(QNH_QBDEBLUR* /*state*/, const QSVL_OFFSCREEN* frame,
                            const uint8_t* /*unused*/, int64_t* threshold, int64_t width,
                            int64_t height, int64_t pitch, int64_t* histogram) {
  if (frame == nullptr || threshold == nullptr || histogram == nullptr) return MERR_INVALID_PARAM;
  for (int g = 0; g < 256; ++g) histogram[g] = 0;
  const uint32_t fmt = frame->u32PixelArrayFormat;
  if (!LumaFormat(fmt)) {
    *threshold = -1;
    return MERR_NONE;
  }
  const int64_t bpp = BytesPerPixel(fmt);
  if (frame->ppu8Plane[0] == nullptr || width < 1 || height < 1 || width > INT32_MAX ||
      height > INT32_MAX || pitch < width * bpp)
    return MERR_INVALID_PARAM;
  // A 1920 x 1080 frame gives s = 2, so 480 x 270 samples are counted and half is 64800.
  const int64_t s = Halvings(std::max(width, height), kThresholdSide);
  const int64_t sw = width >> s, sh = height >> s;
  for (int64_t i = 0; i < sh; ++i) {
    const uint8_t* row = frame->ppu8Plane[0] + (i << s) * pitch;
    for (int64_t k = 0; k < sw; ++k) ++histogram[row[(k << s) * bpp]];
  }
  const int64_t half = (sw * sh) >> 1;
  *threshold = -1;
  if (half == 0) return MERR_NONE;
  int64_t cumulative = 0;
  for (int64_t g = 0; g < 256; ++g) {
    cumulative += histogram[g];
    // The bitmap sets bits above the threshold, so g or g - 1 decides on which side level g falls.
    // With half 50 and 20 samples at g, a total of 65 overshoots by 15, more than 10, and gives g
    // - 1; a total of 55 gives g.
    if (cumulative >= half) {
      *threshold = cumulative - half > histogram[g] / 2 ? g - 1 : g;
      break;
    }
  }
  return MERR_NONE;
}

MERR_CODE ComputeBitmaps2(const uint8_t* plane, int64_t width, int64_t height, int64_t pitch,
                          uint8_t* out, int64_t rowBytes, int64_t threshold, int64_t skip,
                          uint32_t format) {
  if (plane == nullptr || out == nullptr || width < 1 || height < 1 || skip < 0 || skip > 31)
    return MERR_INVALID_PARAM;
  const int64_t bpp = BytesPerPixel(format);
  const int64_t bw = width >> skip, bh = height >> skip;
  // The row must also have room for the spare word that BitsAt reads.
  if (pitch < width * bpp || rowBytes < RowBytes(bw)) return MERR_INVALID_PARAM;
  for (int64_t y = 0; y < bh; ++y) {
    const uint8_t* src = plane + (y << skip) * pitch;
    uint8_t* dst = out + y * rowBytes;
    // Bits are only ever set below, so the row, its padding and the spare word have to start at 0.
    MMemSet(dst, 0, static_cast<uint64_t>(rowBytes));
    for (int64_t x = 0; x < bw; ++x)
      if (src[(x << skip) * bpp] > threshold) dst[x >> 3] |= static_cast<uint8_t>(1u << (x & 7));
  }
  return MERR_NONE;
}

MERR_CODE BitImageShrink2(const uint8_t* bitmap, int64_t rows, int64_t width, int64_t rowBytes,
                          uint8_t* out, int64_t outRows, int64_t outWidth, int64_t outRowBytes,
                          int64_t counter) {
  if (bitmap == nullptr || out == nullptr || rows < 1 || width < 1 || outRows < 0 || outWidth < 0 ||
      rowBytes < RowBytes(width) || outRows > (rows + 1) / 2 || outWidth > (width + 1) / 2 ||
      outRowBytes < RowBytes(outWidth))
    return MERR_INVALID_PARAM;
  // An even counter lets 2 set bits of 4 decide, an odd one asks for 3, so callers can alternate
  // how an even split is rounded.
  const int need = counter % 2 == 0 ? 2 : 3;
  // A column past an odd width counts as 0 rather than reading padding.
  const auto bit = [&](const uint8_t* row, int64_t x) { return x < width ? Bit(row, x) : 0; };
  for (int64_t r = 0; r < outRows; ++r) {
    const uint8_t* a = bitmap + 2 * r * rowBytes;
    // An odd last row is paired with itself: with 135 rows, output row 67 reads row 134 twice.
    const uint8_t* b = 2 * r + 1 < rows ? a + rowBytes : a;
    uint8_t* dst = out + r * outRowBytes;
    MMemSet(dst, 0, static_cast<uint64_t>(outRowBytes));
    for (int64_t k = 0; k < outWidth; ++k) {
      const int n = bit(a, 2 * k) + bit(a, 2 * k + 1) + bit(b, 2 * k) + bit(b, 2 * k + 1);
      if (n >= need) dst[k >> 3] |= static_cast<uint8_t>(1u << (k & 7));
    }
  }
  return MERR_NONE;
}

MERR_CODE ComputeGraymaps2(const uint8_t* plane, int64_t width, int64_t height, int64_t pitch,
                           uint8_t* out, int64_t outWidth, int64_t outHeight, int64_t outPitch,
                           int64_t shift, uint32_t format) {
  if (plane == nullptr || out == nullptr || width < 1 || height < 1 || shift < 0 || shift > 31 ||
      outWidth < 0 || outHeight < 0)
    return MERR_INVALID_PARAM;
  const int64_t bpp = BytesPerPixel(format);
  const int64_t sw = width >> shift, sh = height >> shift;
  if (pitch < width * bpp || outWidth > sw + 1 || outHeight > sh + 1 || outPitch < outWidth)
    return MERR_INVALID_PARAM;
  // A map one larger than the samples repeats its last column and row.
  for (int64_t y = 0; y < outHeight; ++y) {
    // With height 135 and shift 1 there are 67 samples but 68 output rows, and row 67 reads source
    // row 132 again. The inner maximum covers a side shifted down to 0, which reads row 0.
    const int64_t sy = std::min(std::min(y, std::max<int64_t>(sh - 1, 0)) << shift, height - 1);
    const uint8_t* src = plane + sy * pitch;
    uint8_t* dst = out + y * outPitch;
    for (int64_t x = 0; x < outWidth; ++x) {
      const int64_t sx = std::min(std::min(x, std::max<int64_t>(sw - 1, 0)) << shift, width - 1);
      dst[x] = src[sx * bpp];
    }
  }
  return MERR_NONE;
}

MERR_CODE BitmapShiftErrors(const uint8_t* a, const uint8_t* b, int64_t words, int64_t* c0,
                            int64_t* c1, int64_t* c2) {
  if (a == nullptr || b == nullptr || c0 == nullptr || c1 == nullptr || c2 == nullptr || words < 0)
    return MERR_INVALID_PARAM;
  // The counters are added to, not reset, so the caller sets them to 0 and may sum over several
  // rows.
  for (int64_t k = 0; k < words; ++k) ShiftErrorsOfWord(Load32(a + 4 * k), Load32(b + 4 * k), c0, c1, c2);
  return MERR_NONE;
}

MERR_CODE BitmapShiftErrorsOffset(const uint8_t* a, const uint8_t* b, int64_t words, int64_t offset,
                                  int64_t* c0, int64_t* c1, int64_t* c2) {
  if (a == nullptr || b == nullptr || c0 == nullptr || c1 == nullptr || c2 == nullptr || words < 0 ||
      offset < 1 || offset > 31)
    return MERR_INVALID_PARAM;
  // Each step reads parts of words k and k + 1 of b, so b must hold one word more than a.
  for (int64_t k = 0; k < words; ++k)
    ShiftErrorsOfWord(Load32(a + 4 * k), BitsAt(b, 32 * k + offset), c0, c1, c2);
  return MERR_NONE;
}

// Writes the shift of the other frame against the reference, in full-resolution pixels, to
// pairs[i][0] and pairs[i][1]; the reference's own pair is 0. With fresh equal to 0, frame 0 must
// be the frame 1 of the previous call, which is not checked.
MERR_CODE Image_Alignment_Video(QNH_QBDEBLUR* st, const QNH_NS_INPUTINFO* input, int64_t reference,
                                int64_t** pairs, int64_t fresh) {
  if (st == nullptr || input == nullptr || pairs == nullptr) return MERR_INVALID_PARAM;
  // The state holds two frame slots: a pair, aligned to one of its frames.
  if (input->count != 2 || (reference != 0 && reference != 1)) return MERR_INVALID_PARAM;
  const QSVL_OFFSCREEN* f[2] = {input->frames[0], input->frames[1]};
  if (!FrameUsable(f[0]) || !FrameUsable(f[1]) || pairs[0] == nullptr || pairs[1] == nullptr)
    return MERR_INVALID_PARAM;
  if (f[0]->i32Width != f[1]->i32Width || f[0]->i32Height != f[1]->i32Height ||
      f[0]->pi32Pitch[0] != f[1]->pi32Pitch[0] || f[0]->u32PixelArrayFormat != f[1]->u32PixelArrayFormat)
    return MERR_INVALID_PARAM;
  const int64_t w = f[0]->i32Width, h = f[0]->i32Height;
  const MapLayout lay = LayoutOf(w, h);
  // Cleared before the work starts, so a later failure leaves zero shifts.
  for (int i = 0; i < 2; ++i) pairs[i][0] = pairs[i][1] = 0;

  bool first = st->maps[0] == nullptr;
  if (!first && (st->mapWidth != w || st->mapHeight != h)) {
    // Maps made for another frame size: start again as a first call.
    ReleaseFrameState(st);
    first = true;
  }
  if (first) {
    const MERR_CODE rc = AllocFrameState(st, w, h, lay);
    if (rc != MERR_NONE) return rc;
  }
  int from = 0;
  if (!first && fresh == 0) {
    // The previous frame 1 becomes frame 0 by exchanging buffers, which saves computing its maps
    // again; the old frame 0's buffer is then overwritten for the new frame.
    std::swap(st->maps[0], st->maps[1]);
    st->threshold[0] = st->threshold[1];
    st->threshold[1] = -1;
    from = 1;
  }
  for (int i = from; i < 2; ++i) {
    st->threshold[i] = -1;
    const MERR_CODE rc = QABInterThreshold(st, f[i], nullptr, &st->threshold[i], w, h,
                                           f[i]->pi32Pitch[0], st->histogram);
    if (rc != MERR_NONE) return rc;
    Creat_ComputeBitMaps_Video(st->maps[i], f[i], st->threshold[i], lay);
  }
  // Rebuilt on each call, even with reused maps, because the reference may be either slot. It has
  // to follow the loop above, which sets the threshold it uses.
  if (st->referenceTiles != nullptr)
    Creat_ComputePyramidMaps_Video(st->referenceTiles, f[reference], st->threshold[reference]);

  for (int i = 0; i < 2; ++i) {
    if (i == reference) continue;
    const SearchJob job{&lay, st->maps[reference], st->maps[i], f[i], st->threshold[i],
                        st->referenceTiles, st->scratchTiles};
    Pair shift{0, 0};
    const MERR_CODE rc = Alignment2Image2_Video(job, lay.L, &shift);
    if (rc != MERR_NONE) return rc;
    pairs[i][0] = shift.x;
    pairs[i][1] = shift.y;
  }
  return MERR_NONE;
}
