// Pyramid down-sampling (1-2-1 in both directions, then >> 4) and the 3x3
// gradient operator (Sobel / 8 with an arithmetic shift) on the 8-bit and
// 32-bit working images. Temporary rows live in the caller's scratch.
#include "pyramid_gradients.h"

#include "registration/working_images.h"

namespace opta_reg {

namespace {

// Floor of the difference over 8, in 32-bit two's complement (the 32-bit
// images wrap like their words do).
inline int32_t Diff8(uint32_t a, uint32_t b) { return int32_t(a - b) >> 3; }

// Sums the three rows vertically into s first, then weighs those sums horizontally, so each source
// column is summed once although neighbouring outputs share the odd columns. Reads columns 0 to 2n
// - 1, and s must hold that many words. The store functor picks how the shifted sum is narrowed to
// Dst.
template <typename Src, typename Dst, typename Store>
void DownSampleRowT(const Src* up, const Src* mid, const Src* down, Dst* out, int32_t n, uint32_t* s,
                    Store store) {
  if (n <= 0) return;
  for (int32_t c = 0; c < 2 * n; ++c) s[c] = uint32_t(up[c]) + 2 * uint32_t(mid[c]) + uint32_t(down[c]);
  // Column -1 does not exist, so s[0] stands in for it and gets weight 3. With s[0] = 40 and s[1]
  // = 80 this gives (40 + 80 + 80) >> 4 = 12. The weights still add up to 16, so a flat area keeps
  // its value at the edge.
  out[0] = store((s[0] + 2 * s[0] + s[1]) >> 4);
  for (int32_t x = 1; x < n; ++x) out[x] = store((s[2 * x - 1] + 2 * s[2 * x] + s[2 * x + 1]) >> 4);
}

template <typename Src, typename Grad>
void DxRowT(const Src* up, const Src* mid, const Src* down, Grad* out, int32_t width, uint32_t* s) {
  if (width <= 0) return;
  const int32_t last = width - 1;
  for (int32_t c = 0; c < width; ++c) s[c] = uint32_t(up[c]) + 2 * uint32_t(mid[c]) + uint32_t(down[c]);
  // One-sided but still divided by 8, so a ramp gives half its interior value here: with pixels
  // rising 8 per column, s rises 32, giving 4 at the ends and 8 inside. A one-column row subtracts
  // s[0] from itself and gives 0.
  out[0] = Grad(Diff8(s[last > 0 ? 1 : 0], s[0]));
  for (int32_t x = 1; x < last; ++x) out[x] = Grad(Diff8(s[x + 1], s[x - 1]));
  // The guard matters for width 1, where s[last - 1] would be read before the start of s.
  if (last > 0) out[last] = Grad(Diff8(s[last], s[last - 1]));
}

// h_below - h_above as the 1-2-1 sum of the row differences (the same
// integers as smoothing each row first); the end columns repeated.
template <typename Src, typename Grad>
void DyRowT(const Src* above, const Src* below, Grad* out, int32_t width) {
  const int32_t last = width - 1;
  auto h = [](const Src* row, int32_t l, int32_t c, int32_t r) {
    return uint32_t(row[l]) + 2 * uint32_t(row[c]) + uint32_t(row[r]);
  };
  // Clamps both neighbours, so it works for end columns and for width 1, where all three taps fall
  // on column 0. The interior loop below leaves the clamps out.
  auto one = [&](int32_t x) {
    const int32_t l = x > 0 ? x - 1 : 0, r = x < last ? x + 1 : last;
    out[x] = Grad(Diff8(h(below, l, x, r), h(above, l, x, r)));
  };
  if (width <= 0) return;
  one(0);
  for (int32_t x = 1; x < last; ++x) out[x] = Grad(Diff8(h(below, x - 1, x, x + 1), h(above, x - 1, x, x + 1)));
  if (last > 0) one(last);
}

}  // namespace

void DownSampleRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int32_t n,
                   uint32_t* scratch) {
  // The cast loses nothing: all-255 input gives vertical sums of 1020, a total of 4080, and 4080
  // >> 4 = 255.
  DownSampleRowT(up, mid, down, out, n, scratch, [](uint32_t v) { return uint8_t(v); });
}

void DxRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int8_t* out, int32_t width, uint32_t* scratch) {
  DxRowT(up, mid, down, out, width, scratch);
}

void DyRow(const uint8_t* above, const uint8_t* below, int8_t* out, int32_t width) { DyRowT(above, below, out, width); }

void DownSample2x(uint32_t* scratch, const uint8_t* src, ptrdiff_t src_pitch, uint8_t* dst,
                  ptrdiff_t dst_pitch, int32_t dst_width, int32_t dst_height) {
  for (int32_t y = 0; y < dst_height; ++y) {
    const uint8_t* mid = src + 2 * ptrdiff_t(y) * src_pitch;
    // Only the top row is clamped. The row below needs no clamp as long as 2 * dst_height <=
    // source height, which FitsHalf ensures: the last centre row is 2 * dst_height - 2, so the row
    // after it exists.
    kDownSampleRow(y == 0 ? mid : mid - src_pitch, mid, mid + src_pitch, dst + ptrdiff_t(y) * dst_pitch, dst_width,
                   scratch);
  }
}

void DownSample2x32(uint32_t* scratch, const uint32_t* src, ptrdiff_t src_pitch, uint32_t* dst,
                    int32_t dst_width, int32_t dst_height) {
  for (int32_t y = 0; y < dst_height; ++y) {
    const uint32_t* mid = src + 2 * ptrdiff_t(y) * src_pitch;
    // Calls the scalar template directly, since the k-named twins take 8-bit rows only.
    // Destination rows are packed at dst_width words, and the mask keeps just the low byte of each
    // result.
    DownSampleRowT(y == 0 ? mid : mid - src_pitch, mid, mid + src_pitch, dst + ptrdiff_t(y) * dst_width,
                   dst_width, scratch, [](uint32_t v) { return v & 255u; });
  }
}

void GradientsU8(uint32_t* scratch, const uint8_t* src, ptrdiff_t pitch, int32_t width, int32_t height,
                 int8_t* dx, int8_t* dy) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* mid = src + ptrdiff_t(y) * pitch;
    // The border rows repeat the centre row, so dy there spans one row step instead of two. With
    // height 1 both neighbours are the centre row and dy is 0 throughout.
    const uint8_t* up = y == 0 ? mid : mid - pitch;
    const uint8_t* down = y == height - 1 ? mid : mid + pitch;
    kDxRow(up, mid, down, dx + ptrdiff_t(y) * pitch, width, scratch);
    kDyRow(up, down, dy + ptrdiff_t(y) * pitch, width);
  }
}

void Gradients32(uint32_t* scratch, const uint32_t* src, int32_t width, int32_t height, uint32_t* dx,
                 uint32_t* dy) {
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* mid = src + ptrdiff_t(y) * width;
    const uint32_t* up = y == 0 ? mid : mid - width;
    const uint32_t* down = y == height - 1 ? mid : mid + width;
    // The gradient type is uint32_t here, so a negative result is stored as its two's complement
    // word, -1 as 0xFFFFFFFF, without narrowing to 8 bits.
    DxRowT(up, mid, down, dx + ptrdiff_t(y) * width, width, scratch);
    DyRowT(up, down, dy + ptrdiff_t(y) * width, width);
  }
}

}  // namespace opta_reg

namespace {

// A record whose rows can be read: data present, a positive size, a pitch
// that holds a row.
template <typename Image>
bool Usable(const Image* img) {
  return img && img->data && img->width >= 1 && img->height >= 1 && img->pitch >= img->width;
}

// Checks no pitch, because the 32-bit kernels step from row to row by the width.
bool Usable32(const ImageS32* img) { return img && img->data && img->width >= 1 && img->height >= 1; }

bool FitsHalf(int32_t src_w, int32_t src_h, int32_t dst_w, int32_t dst_h) {
  // Widened before doubling, as a width of 2^30 would overflow 32 bits. An odd source is accepted:
  // width 5 allows up to 2 outputs, and column 4 is then not read.
  return int64_t(dst_w) * 2 <= src_w && int64_t(dst_h) * 2 <= src_h;
}

}  // namespace

extern "C" {

OPTA_API MERR_CODE ImagePreprocess_CalcDownSample(uint32_t* scratch, const ImageU8* src, ImageU8* dst) {
  if (!scratch || !Usable(src) || !Usable(dst)) return MERR_INVALID_PARAM;
  if (!FitsHalf(src->width, src->height, dst->width, dst->height)) return MERR_INVALID_PARAM;
  opta_reg::DownSample2x(scratch, src->data, src->pitch, dst->data, dst->pitch, dst->width, dst->height);
  return MERR_NONE;
}

OPTA_API MERR_CODE ImagePreprocess_CalcDownSampleAndDxDy(uint32_t* scratch, const ImageU8* src, ImageS8* dx,
                                                         ImageS8* dy, ImageU8* dst) {
  if (!scratch || !Usable(src) || !Usable(dx) || !Usable(dy)) return MERR_INVALID_PARAM;
  // GradientsU8 steps through all three images with a single pitch.
  if (src->pitch != dx->pitch || src->pitch != dy->pitch) return MERR_INVALID_PARAM;
  if (dx->width < src->width || dx->height < src->height || dy->width < src->width ||
      dy->height < src->height)
    return MERR_INVALID_PARAM;
  // A null dst skips the down-sampling and still yields gradients. A bad dst is rejected before
  // anything is written. Both passes reuse scratch one after the other, and nothing in it carries
  // over.
  if (dst) {
    if (!Usable(dst) || !FitsHalf(src->width, src->height, dst->width, dst->height)) return MERR_INVALID_PARAM;
    opta_reg::DownSample2x(scratch, src->data, src->pitch, dst->data, dst->pitch, dst->width, dst->height);
  }
  opta_reg::GradientsU8(scratch, src->data, src->pitch, src->width, src->height, dx->data, dy->data);
  return MERR_NONE;
}

OPTA_API MERR_CODE ImagePreprocess_CalcDownSample32(uint32_t* scratch, const ImageS32* src, ImageS32* dst) {
  if (!scratch || !Usable32(src) || !Usable32(dst)) return MERR_INVALID_PARAM;
  if (!FitsHalf(src->width, src->height, dst->width, dst->height)) return MERR_INVALID_PARAM;
  opta_reg::DownSample2x32(scratch, src->data, src->width, dst->data, dst->width, dst->height);
  return MERR_NONE;
}

OPTA_API MERR_CODE ImagePreprocess_CalcDownSampleAndDxDy32(uint32_t* scratch, const ImageS32* src, ImageS32* dx,
                                                           ImageS32* dy, ImageS32* dst) {
  if (!scratch || !Usable32(src) || !Usable32(dx) || !Usable32(dy)) return MERR_INVALID_PARAM;
  // Widths must match exactly, since the width is also the row step; a wider dx would have its
  // rows written at the wrong offsets. Extra height is harmless, and those rows stay untouched.
  if (dx->width != src->width || dy->width != src->width || dx->height < src->height ||
      dy->height < src->height)
    return MERR_INVALID_PARAM;
  if (dst) {
    if (!Usable32(dst) || !FitsHalf(src->width, src->height, dst->width, dst->height)) return MERR_INVALID_PARAM;
    opta_reg::DownSample2x32(scratch, src->data, src->width, dst->data, dst->width, dst->height);
  }
  opta_reg::Gradients32(scratch, src->data, src->width, src->height, dx->data, dy->data);
  return MERR_NONE;
}

}  // extern "C"
