// Test-side model of the crop-and-downscale kernels, written per pixel
// from the formulas (tap sets, chroma addressing, fixed-point means), and
// a small owner of source and destination images.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/qsvl_offscreen.h"
#include "platform/qdk_geometry.h"

namespace resample_test {

// Planes owned by the test; the descriptor points into them.
struct Image {
  // Value-initialised, so a plane that is never set up keeps a null pointer and a zero pitch.
  QSVL_OFFSCREEN desc{};
  // The descriptor points into these buffers. Returning an Image by value keeps them on the heap
  // where they are, but a copy's descriptor would still point at the original's planes, and
  // resizing a vector would leave its pointer stale.
  std::vector<uint8_t> planes[3];

  uint8_t& At(int p, int x, int y) { return planes[p][size_t(y) * desc.pi32Pitch[p] + x]; }
  uint8_t At(int p, int x, int y) const { return planes[p][size_t(y) * desc.pi32Pitch[p] + x]; }
};

// A source of the format, every byte random (or `fill` when >= 0), rows
// padded by `pad` bytes.
inline Image MakeSource(uint32_t format, int w, int h, std::mt19937& rng, int fill = -1, int pad = 3) {
  Image img;
  img.desc.u32PixelArrayFormat = format;
  img.desc.i32Width = w;
  img.desc.i32Height = h;
  // Bytes per row and row count of each plane. The defaults describe a single plane of one byte
  // per pixel, and a row count of 0 means the plane is absent.
  int row[3] = {w, 0, 0}, rows[3] = {h, 0, 0};
  switch (format) {
    // Two pixels share four bytes, so an odd width rounds up to a whole pair: w = 5 needs 12
    // bytes.
    case QSVL_FORMAT_UYVY: row[0] = 4 * ((w + 1) / 2); break;
    // Halved sizes round down, so a 5 x 5 image has only 2 x 2 chroma samples and its last column
    // and row have none of their own.
    case QSVL_FORMAT_I420: row[1] = row[2] = w / 2; rows[1] = rows[2] = h / 2; break;
    case QSVL_FORMAT_I422H: row[1] = row[2] = w / 2; rows[1] = rows[2] = h; break;
    case QSVL_FORMAT_I444: row[1] = row[2] = w; rows[1] = rows[2] = h; break;
    case QSVL_FORMAT_NV12: case QSVL_FORMAT_NV21: row[1] = 2 * (w / 2); rows[1] = h / 2; break;
    default: break;
  }
  for (int p = 0; p < 3; ++p) {
    if (rows[p] == 0) continue;
    img.desc.pi32Pitch[p] = row[p] + pad;
    img.planes[p].resize(size_t(img.desc.pi32Pitch[p]) * rows[p]);
    // Padding is filled too. Random filling draws once per byte, so adding or resizing a plane
    // changes all later values from the same generator.
    for (auto& b : img.planes[p]) b = fill >= 0 ? uint8_t(fill) : uint8_t(rng());
    img.desc.ppu8Plane[p] = img.planes[p].data();
  }
  return img;
}

// A planar 4:4:4 destination filled with a sentinel; pitch = w + pad, with
// `extra_rows` rows beyond h.
inline Image MakeDest(int w, int h, int pad = 5, int extra_rows = 2, uint8_t sentinel = 0xA5) {
  Image img;
  img.desc.u32PixelArrayFormat = QSVL_FORMAT_I444;
  img.desc.i32Width = w;
  img.desc.i32Height = h;
  for (int p = 0; p < 3; ++p) {
    // With a positive pad the pitch stays above zero even for an empty output, which matters
    // because the tests divide by it.
    img.desc.pi32Pitch[p] = w + pad;
    img.planes[p].assign(size_t(w + pad) * (h + extra_rows), sentinel);
    img.desc.ppu8Plane[p] = img.planes[p].data();
  }
  return img;
}

// Output of the model: three planes of w x h.
struct Planes {
  // A default object is an empty picture: compared with a destination, it demands that every byte
  // still holds the sentinel.
  int w = 0, h = 0;
  std::vector<uint8_t> p[3];
  uint8_t& At(int c, int x, int y) { return p[c][size_t(y) * w + x]; }
};

// Taps of the grey, 4:2:0 and 4:2:2 kernels for k >= 3 (k = 2 for grey).
inline std::vector<int> PlanarTaps(int k) {
  // The same offsets serve rows and columns, so n taps mean n * n samples per output pixel. Each
  // offset is below k, which keeps the samples inside their own k x k cell and therefore inside
  // the trimmed crop.
  switch (k) {
    case 1: return {0};
    case 2: return {0, 1};
    case 3: case 4: return {0, 2};
    case 5: case 6: return {0, 2, 4};
    case 7: case 8: case 9: return {0, 3, 6};
    case 10: return {0, 4, 8};
    case 11: case 12: return {0, 3, 6, 9};
    default: return {0, 4, 8, 12};
  }
}

// The count is the square of the tap count: 1, 4, 9 or 16. Since 9 * 116508 is 4 short of 2^20,
// exact multiples of nine fall just below the whole number: a sum of 1800 gives 199, not 200. The
// largest sum, 2295, still fits 32 bits after the multiplication.
inline uint8_t MeanByCount(uint32_t sum, size_t count) {
  switch (count) {
    case 1: return uint8_t(sum);
    case 4: return uint8_t(sum >> 2);
    case 9: return uint8_t((sum * 116508u) >> 20);
    default: return uint8_t(sum >> 4);
  }
}

// Plain integer division rounds towards zero; this rounds down, so -3 gives -2 and not -1.
inline int FloorDiv2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Model of ImagePreprocess_ScaleCropImage for an already trimmed crop
// (right - left + 1 and bottom - top + 1 multiples of 2k).
inline Planes Model(const Image& src, int k, const MRECT& c) {
  const uint32_t f = src.desc.u32PixelArrayFormat;
  // Edges are inclusive, hence the + 1. As the sides are multiples of 2k, the divisions by k below
  // are exact and the output sides even: 636 columns at k = 3 give 212.
  const int W = c.right - c.left + 1, H = c.bottom - c.top + 1;
  Planes out;
  out.w = W / k;
  out.h = H / k;
  const int planes = f == QSVL_FORMAT_GRAY ? 1 : 3;
  // Grey leaves planes 1 and 2 empty, so callers must not index them.
  for (int p = 0; p < planes; ++p) out.p[p].assign(size_t(out.w) * out.h, 0);

  auto Y = [&](int x, int y) { return src.At(0, c.left + x, c.top + y); };
  // U (ch 0) and V (ch 1) of the chroma sample under crop position (x, y).
  auto C = [&](int ch, int x, int y) -> uint32_t {
    // The two halves are floored separately, so chroma pairs are counted from the crop edge: left
    // = 3, x = 1 gives column 1, whereas (3 + 1) / 2 would give 2. Rows instead halve the absolute
    // position.
    const int cx = FloorDiv2(c.left) + FloorDiv2(x);
    const int ay = c.top + y;
    switch (f) {
      case QSVL_FORMAT_I420: return src.At(1 + ch, cx, ay / 2);
      case QSVL_FORMAT_NV12: return src.At(1, 2 * cx + ch, ay / 2);
      case QSVL_FORMAT_NV21: return src.At(1, 2 * cx + 1 - ch, ay / 2);
      default: return src.At(1 + ch, cx, ay);  // I422H
    }
  };

  if (f == QSVL_FORMAT_GRAY || f == QSVL_FORMAT_I444) {
    const auto t = PlanarTaps(k);
    for (int p = 0; p < planes; ++p)
      for (int j = 0; j < out.h; ++j)
        for (int i = 0; i < out.w; ++i) {
          uint32_t s = 0;
          for (int b : t)
            for (int a : t) s += src.At(p, c.left + k * i + a, c.top + k * j + b);
          out.At(p, i, j) = MeanByCount(s, t.size() * t.size());
        }
    return out;
  }

  if (f == QSVL_FORMAT_UYVY) {
    // Bytes run U, Y, V, Y for each pixel pair. Pixel 5 has its Y at byte 11, and shares U at byte
    // 8 and V at byte 10 with pixel 4.
    auto YU = [&](int x, int y) { return src.At(0, 2 * (c.left + x) + 1, c.top + y); };
    auto CU = [&](int ch, int x, int y) {
      return src.At(0, 4 * ((c.left + x) / 2) + 2 * ch, c.top + y);
    };
    if (k == 1) {
      for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
          out.At(0, x, y) = YU(x, y);
          out.At(1, x, y) = CU(0, x, y);
          out.At(2, x, y) = CU(1, x, y);
        }
      return out;
    }
    if (k == 2) {
      // Row pairs start at the even row holding top.
      const int shift = c.top - 2 * FloorDiv2(c.top);
      // For an odd top the shift is 1 and every row moves up by one: top = 3 averages rows 2 and 3
      // first, then 4 and 5.
      auto YU2 = [&](int x, int y) { return YU(x, y - shift); };
      auto CU2 = [&](int ch, int x, int y) { return CU(ch, x, y - shift); };
      for (int j = 0; j < out.h; ++j)
        for (int i = 0; i < out.w; ++i) {
          out.At(0, i, j) = uint8_t((YU2(2 * i, 2 * j) + YU2(2 * i + 1, 2 * j) + YU2(2 * i, 2 * j + 1) +
                                     YU2(2 * i + 1, 2 * j + 1)) >> 2);
          for (int ch = 0; ch < 2; ++ch)
            out.At(1 + ch, i, j) = uint8_t((CU2(ch, 2 * i, 2 * j) + CU2(ch, 2 * i, 2 * j + 1)) >> 1);
        }
      return out;
    }
    // Packed sources have their own taps. Columns may differ between even and odd output pixels,
    // and from k = 11 on there are 3 rows of 4 columns rather than the planar 4 x 4.
    std::vector<int> rows, even, odd;
    switch (k) {
      case 3: rows = {0, 1, 2}; even = odd = {0, 2}; break;
      case 4: rows = {0, 2}; even = odd = {0, 2}; break;
      case 5: case 6: rows = {0, 2, 4}; even = odd = {0, 2, 4}; break;
      // The odd set mirrors the even one. With k odd, odd output pixels start on an odd offset
      // from the crop's left edge.
      case 7: case 9: rows = {0, 3, 6}; even = {0, 2, 6}; odd = {0, 4, 6}; break;
      case 8: rows = {0, 3, 6}; even = odd = {0, 2, 6}; break;
      case 10: rows = {0, 4, 8}; even = odd = {0, 4, 8}; break;
      default: rows = {0, 4, 8}; even = odd = {1, 4, 7, 10}; break;
    }
    for (int j = 0; j < out.h; ++j)
      for (int i = 0; i < out.w; ++i) {
        const auto& cols = (i % 2) ? odd : even;
        for (int ch = 0; ch < 3; ++ch) {
          std::vector<uint32_t> t;
          for (int r : rows)
            for (int a : cols) {
              // Samples are stored row by row, and the means below depend on that order.
              const int x = k * i + a, y = k * j + r;
              t.push_back(ch == 0 ? YU(x, y) : CU(ch - 1, x, y));
            }
          uint32_t v;
          if (k == 4) {
            v = (t[0] + t[1] + t[2] + t[3]) / 4;
          } else if (k == 3) {
            // Rows 0 and 1 are averaged together and row 2 alone, each truncated before the 2:1
            // weighting. Samples 10, 10, 10, 11, 20, 21 give m = 10, n = 20 and 40 / 3 = 13. The
            // factor is slightly above a third, so uniform input comes back unchanged.
            const uint32_t m = (t[0] + t[1] + t[2] + t[3]) / 4, n = (t[4] + t[5]) / 2;
            v = ((2 * m + n) * 349526u) >> 20;
          } else if (k <= 10) {
            // The first eight samples lose the remainder of their sum modulo 8 before the ninth is
            // added. If they sum to 23 and the ninth is 5, then 16 + 5 = 21 gives 2, while the
            // full sum of 28 would give 3.
            uint32_t s8 = 0;
            for (int q = 0; q < 8; ++q) s8 += t[q];
            v = ((8 * (s8 / 8) + t[8]) * 116508u) >> 20;
          } else {
            // 12 * 87381 is 4 short of 2^20, so twelve samples of 255 give 254.
            uint32_t s = 0;
            for (auto q : t) s += q;
            v = (s * 87381u) >> 20;
          }
          out.At(ch, i, j) = uint8_t(v);
        }
      }
    return out;
  }

  // 4:2:0 and I422H.
  const bool is422 = f == QSVL_FORMAT_I422H;
  if (k == 1 && !is422) {
    // Widened to even bounds: columns from 2 floor(left / 2), rows from
    // 2 floor(top / 2).
    const int c0 = 2 * FloorDiv2(c.left), r0 = 2 * FloorDiv2(c.top);
    // Luma moves with the chroma, so the crop-relative helpers above do not fit here. For left = 3
    // and top = 5, output (0, 0) is luma (2, 4) with chroma (1, 2), and each chroma sample covers
    // a 2 x 2 output block.
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) {
        out.At(0, x, y) = src.At(0, c0 + x, r0 + y);
        for (int ch = 0; ch < 2; ++ch) {
          const int cx = c0 / 2 + x / 2, cy = r0 / 2 + y / 2;
          uint8_t v;
          if (f == QSVL_FORMAT_I420) v = src.At(1 + ch, cx, cy);
          else if (f == QSVL_FORMAT_NV12) v = src.At(1, 2 * cx + ch, cy);
          else v = src.At(1, 2 * cx + 1 - ch, cy);
          out.At(1 + ch, x, y) = v;
        }
      }
    return out;
  }
  if (k == 1) {
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) {
        out.At(0, x, y) = Y(x, y);
        const int cc = FloorDiv2(c.left) + x / 2;
        // The left neighbour may lie outside the crop: left = 4 reads column 1 for its first
        // pixel. It is clamped only at the plane's first column.
        const int cl = cc > 0 ? cc - 1 : 0;
        const int ay = c.top + y;
        const uint32_t u = src.At(1, cc, ay), ul = src.At(1, cl, ay);
        const uint32_t v = src.At(2, cc, ay), vl = src.At(2, cl, ay);
        // U and V are interpolated on opposite columns: even pixels take U as stored and a
        // truncated mean for V, odd pixels the reverse.
        out.At(1, x, y) = uint8_t(x % 2 == 0 ? u : (u + ul) >> 1);
        out.At(2, x, y) = uint8_t(x % 2 == 0 ? (v + vl) >> 1 : v);
      }
    return out;
  }
  if (k == 2) {
    for (int j = 0; j < out.h; ++j)
      for (int i = 0; i < out.w; ++i) {
        out.At(0, i, j) = uint8_t((Y(2 * i, 2 * j) + Y(2 * i + 1, 2 * j) + Y(2 * i, 2 * j + 1) +
                                   Y(2 * i + 1, 2 * j + 1)) >> 2);
        // 4:2:0 takes one chroma sample, from the upper luma row, even when an odd top makes the
        // two luma rows straddle two chroma rows. 4:2:2 has chroma on both rows and averages them.
        for (int ch = 0; ch < 2; ++ch)
          out.At(1 + ch, i, j) = is422 ? uint8_t((C(ch, 2 * i, 2 * j) + C(ch, 2 * i, 2 * j + 1)) >> 1)
                                       : uint8_t(C(ch, 2 * i, 2 * j));
      }
    return out;
  }
  const auto t = PlanarTaps(k);
  for (int j = 0; j < out.h; ++j)
    for (int i = 0; i < out.w; ++i) {
      // Chroma is fetched under each luma tap, so all three sums have the same count. For k = 7
      // and i = 1, luma offsets 7, 10 and 13 use chroma offsets 3, 5 and 6.
      uint32_t s[3] = {0, 0, 0};
      for (int b : t)
        for (int a : t) {
          s[0] += Y(k * i + a, k * j + b);
          s[1] += C(0, k * i + a, k * j + b);
          s[2] += C(1, k * i + a, k * j + b);
        }
      for (int ch = 0; ch < 3; ++ch) out.At(ch, i, j) = MeanByCount(s[ch], t.size() * t.size());
    }
  return out;
}

}  // namespace resample_test
