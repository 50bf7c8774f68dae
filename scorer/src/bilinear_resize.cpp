// Bilinear resizers of the scorer: a top-left-aligned resize of
// interleaved 8-bit channels through precomputed tables (weights in
// 1/128), and a centre-aligned resize of YUV or 24-bit images to BGR24.
#include <algorithm>
#include <cstring>

#include "scorer/qopc_image.h"

namespace {

// Largest source side a table entry's 16-bit index can address.
constexpr int64_t kMaxTableSide = 65536;

// This is a view into one caller-held block and owns nothing. The block holds an 8-byte count,
// then the work area, then one 32-bit entry per output column and one per output row.
struct TableView {
  int64_t* firstClamped;
  int32_t* work;  // two interpolated rows of dstW x channels values
  uint32_t* cols;
  uint32_t* rows;
};

// The offsets depend on channels and dstW, so the resize must pass the same values that the
// allocation used. With 3 channels and dstW 100, work starts at byte 8, cols at 4808 and rows at
// 5208.
TableView ViewTables(void* block, int64_t channels, int64_t dstW) {
  uint8_t* b = static_cast<uint8_t*>(block);
  TableView v;
  v.firstClamped = reinterpret_cast<int64_t*>(b);
  v.work = reinterpret_cast<int32_t*>(b + 8);
  v.cols = reinterpret_cast<uint32_t*>(b + 8 + dstW * channels * 16);
  v.rows = v.cols + dstW;
  return v;
}

// Entry of destination position d: source index (bits 0-15) and the weight
// of the next source sample (bits 16-31). Positions whose index reaches the
// last source sample are clamped to it with weight 0, so the next sample is
// never read.
uint32_t AxisEntry(int64_t d, float ratio, int64_t srcLen, bool* clamped) {
  // Worked case: 4 samples stretched to 8 give ratio 0.5. Position 3 maps to 1.5, so index 1 and
  // weight 64; position 7 maps to 3.5 and is clamped to index 3 with weight 0.
  const float f = static_cast<float>(d) * ratio;
  int64_t index = static_cast<int64_t>(f);
  // Rounding can lift a fraction just under 1 to weight 128, which selects the next sample
  // entirely.
  int64_t weight = static_cast<int64_t>((f - static_cast<float>(index)) * 128.0f + 0.5f);
  *clamped = false;
  if (index >= srcLen - 1) {
    index = srcLen - 1;
    weight = 0;
    *clamped = true;
  }
  // The index fits its 16 bits because the allocation rejects source sides above 65536.
  return static_cast<uint32_t>(index) | (static_cast<uint32_t>(weight) << 16);
}

// One source row interpolated across: h = s0 x 128 + wx x (s1 - s0).
void InterpolateRow(const uint8_t* row, int64_t channels, int64_t dstW, const uint32_t* cols,
                    int32_t* h) {
  for (int64_t x = 0; x < dstW; ++x) {
    const int64_t ix = cols[x] & 0xFFFF;
    const int32_t wx = static_cast<int32_t>(cols[x] >> 16);
    const uint8_t* s = row + ix * channels;
    for (int64_t c = 0; c < channels; ++c) {
      const int32_t s0 = s[c];
      // The neighbour is read only for a nonzero weight. At the last source column it would lie
      // beyond the row.
      const int32_t s1 = wx != 0 ? s[channels + c] : s0;
      // The result stays scaled by 128 to keep the fraction for the vertical step: samples 10 and
      // 20 with weight 64 give 1920, which is 15 x 128.
      h[x * channels + c] = s0 * 128 + wx * (s1 - s0);
    }
  }
}

}  // namespace

// On entry *tables must be null or a block from the same pool, because an old block is freed
// first. After any failure past that point it is null; on success the caller owns the new block.
MERR_CODE ImageResize_AllocMem_BL(MMEM_POOL pool, int64_t srcW, int64_t srcH, int64_t channels,
                                  int64_t dstW, int64_t dstH, void** tables) {
  if (tables == nullptr) return MERR_INVALID_PARAM;
  if (*tables != nullptr) {
    MMemFree(pool, *tables);
    *tables = nullptr;
  }
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || channels <= 0 || channels > 4 ||
      srcW > kMaxTableSide || srcH > kMaxTableSide || dstW > INT32_MAX || dstH > INT32_MAX)
    return MERR_INVALID_PARAM;
  // The limits checked above (4 channels, 31-bit output sides) keep this sum far from 64-bit
  // overflow.
  const uint64_t size = static_cast<uint64_t>(dstW * channels * 16 + 8 + (dstW + dstH) * 4);
  void* block = MMemAlloc(pool, size);
  if (block == nullptr) return MERR_NO_MEMORY;
  const TableView v = ViewTables(block, channels, dstW);
  *v.firstClamped = dstW;
  const float rx = static_cast<float>(srcW) / static_cast<float>(dstW);
  const float ry = static_cast<float>(srcH) / static_cast<float>(dstH);
  bool clamped = false;
  for (int64_t x = 0; x < dstW; ++x) {
    v.cols[x] = AxisEntry(x, rx, srcW, &clamped);
    // The value dstW doubles as "no clamped column yet", so only the first clamped column is
    // recorded.
    if (clamped && *v.firstClamped == dstW) *v.firstClamped = x;
  }
  for (int64_t y = 0; y < dstH; ++y) v.rows[y] = AxisEntry(y, ry, srcH, &clamped);
  *tables = block;
  return MERR_NONE;
}

// Tables must have been built for these same sizes and channel count. They carry no record of them
// that could be checked here, and their work rows are overwritten, so two calls must not share one
// block at the same time.
MERR_CODE ImageResize_BL(const uint8_t* src, int64_t srcW, int64_t srcH, int64_t srcPitch,
                         int64_t channels, uint8_t* dst, int64_t dstW, int64_t dstH,
                         int64_t dstPitch, void* tables) {
  if (src == nullptr || dst == nullptr || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 ||
      channels <= 0)
    return MERR_INVALID_PARAM;
  // Equal sizes need no tables, so null is accepted on this path. Copying row by row allows
  // different pitches and leaves the padding of the output rows untouched.
  if (srcW == dstW && srcH == dstH) {
    for (int64_t y = 0; y < dstH; ++y)
      std::memcpy(dst + y * dstPitch, src + y * srcPitch, static_cast<size_t>(dstW * channels));
    return MERR_NONE;
  }
  if (tables == nullptr) return MERR_INVALID_PARAM;
  const TableView v = ViewTables(tables, channels, dstW);
  int32_t* h0 = v.work;
  int32_t* h1 = v.work + dstW * channels;
  // No source row has index -1, so the first output row always fills h0.
  int64_t row0 = -1, row1 = -1;  // source rows held in h0 and h1
  for (int64_t y = 0; y < dstH; ++y) {
    const int64_t iy = v.rows[y] & 0xFFFF;
    const int32_t wy = static_cast<int32_t>(v.rows[y] >> 16);
    if (row0 != iy) {
      // When the output moves down one source row, the old lower row becomes the upper one and is
      // reused instead of interpolated again. Pointers and row numbers must be swapped together,
      // or the cache would name the wrong row.
      if (row1 == iy) {
        std::swap(h0, h1);
        std::swap(row0, row1);
      } else {
        InterpolateRow(src + iy * srcPitch, channels, dstW, v.cols, h0);
        row0 = iy;
      }
    }
    uint8_t* out = dst + y * dstPitch;
    // With weight 0 the upper row alone decides the output, so only the horizontal factor of 128
    // is removed, with 64 as rounding. Clamped bottom rows take this path, which keeps row iy + 1
    // from being read past the image.
    if (wy == 0) {
      for (int64_t i = 0; i < dstW * channels; ++i) out[i] = static_cast<uint8_t>((h0[i] + 64) >> 7);
      continue;
    }
    if (row1 != iy + 1) {
      InterpolateRow(src + (iy + 1) * srcPitch, channels, dstW, v.cols, h1);
      row1 = iy + 1;
    }
    // Both weights are in 1/128, so the total scale is 2^14 and 8192 is one half. With h0 = 1280,
    // h1 = 2560 and wy = 32 the sum is 212992, giving 13 for an exact 12.5.
    for (int64_t i = 0; i < dstW * channels; ++i)
      out[i] = static_cast<uint8_t>((wy * (h1[i] - h0[i]) + h0[i] * 128 + 8192) >> 14);
  }
  return MERR_NONE;
}

namespace {

// Centre-aligned sample position on one axis: index pair and weight.
struct Tap {
  int64_t i0, i1;
  int32_t w;
};

// Pixel centres are matched, hence the half-pixel shifts. At scale 0.5, position 1 maps to 0.25,
// giving samples 0 and 1 with weight 32.
Tap CentreTap(int64_t d, float scale, int64_t srcLen) {
  float pos = (static_cast<float>(d) + 0.5f) * scale - 0.5f;
  // Position 0 at scale 0.5 maps to -0.25; without this limit its index would be 0 but its weight
  // negative.
  if (pos < 0.0f) pos = 0.0f;
  Tap t;
  t.i0 = std::min(static_cast<int64_t>(pos), srcLen - 1);
  t.w = static_cast<int32_t>((pos - static_cast<float>(t.i0)) * 128.0f + 0.5f);
  t.w = std::min(t.w, 128);
  // At the last sample both indices coincide, so the weight no longer matters and nothing beyond
  // the edge is read.
  t.i1 = std::min(t.i0 + 1, srcLen - 1);
  return t;
}

// a and b are the left and right samples of the upper row, c and d those of the lower. Samples 10,
// 20, 30, 40 with both weights 64 give 25.
inline int32_t Blend(int32_t a, int32_t b, int32_t c, int32_t d, int32_t wx, int32_t wy) {
  const int32_t top = a * (128 - wx) + b * wx;
  const int32_t bottom = c * (128 - wx) + d * wx;
  return (top * (128 - wy) + bottom * wy + 8192) >> 14;
}

inline uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

// Needs no prepared tables: the taps are computed on the fly, and every format is blended first
// and converted to BGR afterwards.
MERR_CODE ImageResize_BL_ToBGR24(MMEM_POOL pool, const QSVL_OFFSCREEN* src, uint8_t* dst,
                                 int64_t dstW, int64_t dstH, int64_t dstPitch) {
  if (src == nullptr || dst == nullptr || dstW <= 0 || dstH <= 0 || dstPitch < dstW * 3)
    return MERR_INVALID_PARAM;
  const uint32_t fmt = src->u32PixelArrayFormat;
  const int64_t sw = src->i32Width, sh = src->i32Height;
  if (sw <= 0 || sh <= 0 || src->ppu8Plane[0] == nullptr) return MERR_INVALID_PARAM;
  // I420 reads three planes and NV21 two; the packed formats need only plane 0.
  if (fmt == QSVL_FORMAT_I420 && (src->ppu8Plane[1] == nullptr || src->ppu8Plane[2] == nullptr))
    return MERR_INVALID_PARAM;
  if (fmt == QSVL_FORMAT_NV21 && src->ppu8Plane[1] == nullptr) return MERR_INVALID_PARAM;
  if (fmt != QSVL_FORMAT_I420 && fmt != QSVL_FORMAT_NV21 && fmt != QSVL_FORMAT_YUYV &&
      fmt != QSVL_FORMAT_RGB24_BGR)
    return MERR_INVALID_PARAM;

  const float sx = static_cast<float>(sw) / static_cast<float>(dstW);
  const float sy = static_cast<float>(sh) / static_cast<float>(dstH);
  const uint8_t* p0 = src->ppu8Plane[0];
  const int64_t pitch0 = src->pi32Pitch[0];
  for (int64_t y = 0; y < dstH; ++y) {
    const Tap ty = CentreTap(y, sy, sh);
    uint8_t* out = dst + y * dstPitch;
    for (int64_t x = 0; x < dstW; ++x) {
      const Tap tx = CentreTap(x, sx, sw);
      if (fmt == QSVL_FORMAT_RGB24_BGR) {
        for (int c = 0; c < 3; ++c) {
          const int32_t v = Blend(p0[ty.i0 * pitch0 + tx.i0 * 3 + c], p0[ty.i0 * pitch0 + tx.i1 * 3 + c],
                                  p0[ty.i1 * pitch0 + tx.i0 * 3 + c], p0[ty.i1 * pitch0 + tx.i1 * 3 + c],
                                  tx.w, ty.w);
          out[3 * x + c] = Clamp255(v);
        }
        continue;
      }
      int32_t yv, u, v;
      if (fmt == QSVL_FORMAT_YUYV) {
        // Y0 U Y1 V: luma at every even byte, chroma shared by a pixel pair.
        auto luma = [&](int64_t r, int64_t c) { return p0[r * pitch0 + 2 * c]; };
        // Column 5 belongs to pair 2, so U is at byte 9 and V at byte 11.
        auto chroma = [&](int64_t r, int64_t c, int k) { return p0[r * pitch0 + 4 * (c >> 1) + 1 + 2 * k]; };
        yv = Blend(luma(ty.i0, tx.i0), luma(ty.i0, tx.i1), luma(ty.i1, tx.i0), luma(ty.i1, tx.i1), tx.w, ty.w);
        // Chroma reuses the luma taps and weights. Two taps within one pair read the same chroma
        // sample, so chroma changes only where the taps straddle two pairs.
        u = Blend(chroma(ty.i0, tx.i0, 0), chroma(ty.i0, tx.i1, 0), chroma(ty.i1, tx.i0, 0),
                  chroma(ty.i1, tx.i1, 0), tx.w, ty.w);
        v = Blend(chroma(ty.i0, tx.i0, 1), chroma(ty.i0, tx.i1, 1), chroma(ty.i1, tx.i0, 1),
                  chroma(ty.i1, tx.i1, 1), tx.w, ty.w);
      } else {
        auto luma = [&](int64_t r, int64_t c) { return p0[r * pitch0 + c]; };
        yv = Blend(luma(ty.i0, tx.i0), luma(ty.i0, tx.i1), luma(ty.i1, tx.i0), luma(ty.i1, tx.i1), tx.w, ty.w);
        // Chroma at half resolution in both directions.
        auto chroma = [&](int64_t r, int64_t c, int k) -> int32_t {
          // k is 0 for U and 1 for V. In NV21, column 5 finds V at byte 4 and U at byte 5 of its
          // chroma row.
          if (fmt == QSVL_FORMAT_I420)
            return src->ppu8Plane[1 + k][(r >> 1) * src->pi32Pitch[1 + k] + (c >> 1)];
          // NV21: V first, then U.
          return src->ppu8Plane[1][(r >> 1) * src->pi32Pitch[1] + 2 * (c >> 1) + (1 - k)];
        };
        u = Blend(chroma(ty.i0, tx.i0, 0), chroma(ty.i0, tx.i1, 0), chroma(ty.i1, tx.i0, 0),
                  chroma(ty.i1, tx.i1, 0), tx.w, ty.w);
        v = Blend(chroma(ty.i0, tx.i0, 1), chroma(ty.i0, tx.i1, 1), chroma(ty.i1, tx.i0, 1),
                  chroma(ty.i1, tx.i1, 1), tx.w, ty.w);
      }
      // Chroma is centred on 128 and the factors are in 1/16384, so 29049 is about 1.773. Luma is
      // added without an offset. With yv = 100 and u = 228, blue becomes 100 + 177 = 277 and has
      // to be clamped to 255.
      const int32_t du = u - 128, dv = v - 128;
      out[3 * x + 0] = Clamp255(yv + ((29049 * du + 8192) >> 14));
      out[3 * x + 1] = Clamp255(yv + ((-5636 * du - 11698 * dv + 8192) >> 14));
      out[3 * x + 2] = Clamp255(yv + ((22987 * dv + 8192) >> 14));
    }
  }
  return MERR_NONE;
}
