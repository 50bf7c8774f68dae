// 4:2:0 (I420, NV12, NV21) and planar 4:2:2 (I422H) to planar 4:4:4 by
// k = 1..14. Luma is sampled at the taps of each k x k block; U and V are
// sampled at the chroma samples under those luma taps and averaged alike.
// The families differ only in where a chroma sample lies and, for k = 1
// and 2, in how chroma is widened.
#include <cstring>

#include "resample_internal.h"
#include "resample_taps.h"

namespace opta_reg {
namespace {

// Where the U and V samples of a source lie: sample (cx, cy) of a channel
// at base + cy * pitch + cx * step.
struct ChromaPlanes {
  const uint8_t* u;
  const uint8_t* v;
  ptrdiff_t u_pitch, v_pitch;
  int step;
};

ChromaPlanes ChromaOf(SourceLayout layout, const QSVL_OFFSCREEN& src) {
  const uint8_t* p1 = src.ppu8Plane[1];
  switch (layout) {
    case SourceLayout::kNv12: return {p1, p1 + 1, src.pi32Pitch[1], src.pi32Pitch[1], 2};
    case SourceLayout::kNv21: return {p1 + 1, p1, src.pi32Pitch[1], src.pi32Pitch[1], 2};
    default: return {p1, src.ppu8Plane[2], src.pi32Pitch[1], src.pi32Pitch[2], 1};
  }
}

struct Dest {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  ptrdiff_t y_pitch, u_pitch, v_pitch;
};

Dest DestOf(QSVL_OFFSCREEN& dst) {
  return {dst.ppu8Plane[0], dst.ppu8Plane[1], dst.ppu8Plane[2],
          dst.pi32Pitch[0], dst.pi32Pitch[1], dst.pi32Pitch[2]};
}

// k = 1 on 4:2:0: the crop widened to even bounds, luma copied row by
// row, each chroma sample written to the 2 x 2 block it covers.
void Yuv420Copy(const QSVL_OFFSCREEN& src, const ChromaPlanes& c, const Dest& d, const Crop& crop) {
  const int64_t c0 = (crop.left >> 1) * 2;
  const int cols = static_cast<int>(2 * (((crop.right + 1) >> 1) - (crop.left >> 1)));
  const int64_t r0 = (crop.top >> 1) * 2;
  const int64_t r1 = ((crop.bottom + 1) >> 1) * 2;
  const uint8_t* luma = src.ppu8Plane[0] + c0;
  const ptrdiff_t luma_pitch = src.pi32Pitch[0];
  for (int64_t r = r0; r < r1; ++r)
    std::memmove(d.y + (r - r0) * d.y_pitch, luma + r * luma_pitch, static_cast<size_t>(cols));
  const int pairs = cols / 2;
  for (int64_t cr = r0 / 2; cr < r1 / 2; ++cr) {
    const int64_t out_row = 2 * (cr - r0 / 2);
    uint8_t* u0 = d.u + out_row * d.u_pitch;
    uint8_t* v0 = d.v + out_row * d.v_pitch;
    if (c.step == 2) {
      // Interleaved: the first byte of a pair goes to whichever plane the
      // layout puts first.
      const bool u_first = c.u < c.v;
      const uint8_t* row = (u_first ? c.u : c.v) + cr * c.u_pitch + (c0 / 2) * 2;
      kReplicatePairsRow(row, u_first ? u0 : v0, u_first ? v0 : u0, pairs);
    } else {
      kReplicateRow(c.u + cr * c.u_pitch + c0 / 2, u0, pairs);
      kReplicateRow(c.v + cr * c.v_pitch + c0 / 2, v0, pairs);
    }
    std::memcpy(u0 + d.u_pitch, u0, static_cast<size_t>(cols));
    std::memcpy(v0 + d.v_pitch, v0, static_cast<size_t>(cols));
  }
}

// k = 2 on 4:2:0: luma 2 x 2 means, chroma copied from the sample under
// each block's top-left luma pixel.
void Yuv420Halve(const QSVL_OFFSCREEN& src, const ChromaPlanes& c, const Dest& d, const Crop& crop) {
  const int out_w = static_cast<int>(crop.Width() / 2);
  const int out_h = static_cast<int>(crop.Height() / 2);
  const ptrdiff_t luma_pitch = src.pi32Pitch[0];
  const int64_t cx0 = crop.left >> 1;
  for (int j = 0; j < out_h; ++j) {
    const uint8_t* a = src.ppu8Plane[0] + (crop.top + 2 * j) * luma_pitch + crop.left;
    kHalveRow(a, a + luma_pitch, d.y + j * d.y_pitch, out_w);
    const int64_t cy = (crop.top + 2 * j) >> 1;
    uint8_t* u = d.u + j * d.u_pitch;
    uint8_t* v = d.v + j * d.v_pitch;
    if (c.step == 2) {
      const bool u_first = c.u < c.v;
      const uint8_t* row = (u_first ? c.u : c.v) + cy * c.u_pitch + cx0 * 2;
      kSplitPairsRow(row, u_first ? u : v, u_first ? v : u, out_w);
    } else {
      std::memmove(u, c.u + cy * c.u_pitch + cx0, static_cast<size_t>(out_w));
      std::memmove(v, c.v + cy * c.v_pitch + cx0, static_cast<size_t>(out_w));
    }
  }
}

// k >= 3 on 4:2:0 (VSHIFT 1) and 4:2:2 (VSHIFT 0).
template <int K, int VSHIFT>
void ReduceYuvAtTaps(const QSVL_OFFSCREEN& src, const ChromaPlanes& c, const Dest& d,
                     const Crop& crop) {
  const int out_w = static_cast<int>(crop.Width() / K);
  const int out_h = static_cast<int>(crop.Height() / K);
  const ptrdiff_t luma_pitch = src.pi32Pitch[0];
  ReducePlaneAtTaps<K>(src.ppu8Plane[0] + crop.top * luma_pitch + crop.left, luma_pitch, d.y,
                       d.y_pitch, out_w, out_h);
  const int64_t cx0 = crop.left >> 1;
  if (c.step == 2) {
    ReduceChromaAtTaps<K, 2, VSHIFT>(c.u, c.u_pitch, cx0, crop.top, d.u, d.u_pitch, out_w, out_h);
    ReduceChromaAtTaps<K, 2, VSHIFT>(c.v, c.v_pitch, cx0, crop.top, d.v, d.v_pitch, out_w, out_h);
  } else {
    ReduceChromaAtTaps<K, 1, VSHIFT>(c.u, c.u_pitch, cx0, crop.top, d.u, d.u_pitch, out_w, out_h);
    ReduceChromaAtTaps<K, 1, VSHIFT>(c.v, c.v_pitch, cx0, crop.top, d.v, d.v_pitch, out_w, out_h);
  }
}

template <int VSHIFT>
void ReduceYuvAtTapsK(int k, const QSVL_OFFSCREEN& src, const ChromaPlanes& c, const Dest& d,
                      const Crop& crop) {
  switch (k) {
    case 3: ReduceYuvAtTaps<3, VSHIFT>(src, c, d, crop); return;
    case 4: ReduceYuvAtTaps<4, VSHIFT>(src, c, d, crop); return;
    case 5: ReduceYuvAtTaps<5, VSHIFT>(src, c, d, crop); return;
    case 6: ReduceYuvAtTaps<6, VSHIFT>(src, c, d, crop); return;
    case 7: ReduceYuvAtTaps<7, VSHIFT>(src, c, d, crop); return;
    case 8: ReduceYuvAtTaps<8, VSHIFT>(src, c, d, crop); return;
    case 9: ReduceYuvAtTaps<9, VSHIFT>(src, c, d, crop); return;
    case 10: ReduceYuvAtTaps<10, VSHIFT>(src, c, d, crop); return;
    case 11: ReduceYuvAtTaps<11, VSHIFT>(src, c, d, crop); return;
    case 12: ReduceYuvAtTaps<12, VSHIFT>(src, c, d, crop); return;
    case 13: ReduceYuvAtTaps<13, VSHIFT>(src, c, d, crop); return;
    default: ReduceYuvAtTaps<14, VSHIFT>(src, c, d, crop); return;
  }
}

// k = 1 on I422H: luma copied; U at the even column of each pair and V at
// the odd one are the sample itself, the other column the mean with the
// sample to the left (the sample itself at source chroma column 0).
void I422HCopy(const QSVL_OFFSCREEN& src, const Dest& d, const Crop& crop) {
  const int cols = static_cast<int>(crop.Width());
  const int rows = static_cast<int>(crop.Height());
  const int pairs = cols / 2;
  const int64_t cx0 = crop.left >> 1;
  for (int y = 0; y < rows; ++y) {
    const int64_t r = crop.top + y;
    std::memmove(d.y + y * d.y_pitch, src.ppu8Plane[0] + r * src.pi32Pitch[0] + crop.left,
                static_cast<size_t>(cols));
    const uint8_t* us = src.ppu8Plane[1] + r * src.pi32Pitch[1];
    const uint8_t* vs = src.ppu8Plane[2] + r * src.pi32Pitch[2];
    uint8_t* u = d.u + y * d.u_pitch;
    uint8_t* v = d.v + y * d.v_pitch;
    for (int n = 0; n < pairs; ++n) {
      const int64_t c = cx0 + n;
      const int64_t left = c > 0 ? c - 1 : 0;
      u[2 * n] = us[c];
      u[2 * n + 1] = static_cast<uint8_t>((us[c] + us[left]) >> 1);
      v[2 * n] = static_cast<uint8_t>((vs[c] + vs[left]) >> 1);
      v[2 * n + 1] = vs[c];
    }
  }
}

// k = 2 on I422H: luma 2 x 2 means, chroma the mean of the block's two rows.
void I422HHalve(const QSVL_OFFSCREEN& src, const Dest& d, const Crop& crop) {
  const int out_w = static_cast<int>(crop.Width() / 2);
  const int out_h = static_cast<int>(crop.Height() / 2);
  const int64_t cx0 = crop.left >> 1;
  for (int j = 0; j < out_h; ++j) {
    const int64_t r = crop.top + 2 * j;
    const uint8_t* a = src.ppu8Plane[0] + r * src.pi32Pitch[0] + crop.left;
    kHalveRow(a, a + src.pi32Pitch[0], d.y + j * d.y_pitch, out_w);
    for (int p = 1; p <= 2; ++p) {
      const ptrdiff_t pitch = src.pi32Pitch[p];
      const uint8_t* c0 = src.ppu8Plane[p] + r * pitch + cx0;
      const uint8_t* c1 = c0 + pitch;
      uint8_t* out = (p == 1 ? d.u + j * d.u_pitch : d.v + j * d.v_pitch);
      for (int i = 0; i < out_w; ++i) out[i] = static_cast<uint8_t>((c0[i] + c1[i]) >> 1);
    }
  }
}

}  // namespace

void ResampleYuv420(int k, SourceLayout layout, const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst,
                    const Crop& crop) {
  const ChromaPlanes c = ChromaOf(layout, src);
  const Dest d = DestOf(dst);
  if (k == 1) Yuv420Copy(src, c, d, crop);
  else if (k == 2) Yuv420Halve(src, c, d, crop);
  else ReduceYuvAtTapsK<1>(k, src, c, d, crop);
}

void ResampleI422H(int k, const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst, const Crop& crop) {
  const Dest d = DestOf(dst);
  if (k == 1) I422HCopy(src, d, crop);
  else if (k == 2) I422HHalve(src, d, crop);
  else ReduceYuvAtTapsK<0>(k, src, ChromaOf(SourceLayout::kI420, src), d, crop);
}

}  // namespace opta_reg
