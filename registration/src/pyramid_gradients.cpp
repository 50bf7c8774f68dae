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

// One destination row from source rows above, at and below 2y; the
// vertical sums go to the scratch row first.
template <typename Src, typename Dst, typename Store>
void DownSampleRows(uint32_t* scratch, const Src* src, ptrdiff_t src_pitch, Dst* dst,
                    ptrdiff_t dst_pitch, int32_t dst_width, int32_t dst_height, Store store) {
  if (dst_width <= 0) return;
  const int32_t cols = 2 * dst_width;
  for (int32_t y = 0; y < dst_height; ++y) {
    const Src* mid = src + 2 * ptrdiff_t(y) * src_pitch;
    const Src* up = y == 0 ? mid : mid - src_pitch;
    const Src* down = mid + src_pitch;
    for (int32_t c = 0; c < cols; ++c) scratch[c] = uint32_t(up[c]) + 2 * uint32_t(mid[c]) + uint32_t(down[c]);
    Dst* out = dst + ptrdiff_t(y) * dst_pitch;
    out[0] = store((scratch[0] + 2 * scratch[0] + scratch[1]) >> 4);
    for (int32_t x = 1; x < dst_width; ++x)
      out[x] = store((scratch[2 * x - 1] + 2 * scratch[2 * x] + scratch[2 * x + 1]) >> 4);
  }
}

// Gradients of a width x height image with rows and columns outside
// repeated: dx from vertically smoothed rows, dy from horizontally
// smoothed rows kept in three rotating scratch rows.
template <typename Src, typename Grad>
void Gradients(uint32_t* scratch, const Src* src, ptrdiff_t pitch, int32_t width, int32_t height,
               Grad* dx, ptrdiff_t dx_pitch, Grad* dy, ptrdiff_t dy_pitch) {
  uint32_t* vert = scratch;  // width words
  const int32_t last = width - 1;
  for (int32_t y = 0; y < height; ++y) {
    const Src* mid = src + ptrdiff_t(y) * pitch;
    const Src* up = y == 0 ? mid : mid - pitch;
    const Src* down = y == height - 1 ? mid : mid + pitch;
    for (int32_t c = 0; c < width; ++c) vert[c] = uint32_t(up[c]) + 2 * uint32_t(mid[c]) + uint32_t(down[c]);
    Grad* out = dx + ptrdiff_t(y) * dx_pitch;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t r = x < last ? x + 1 : last;
      const int32_t l = x > 0 ? x - 1 : 0;
      out[x] = Grad(Diff8(vert[r], vert[l]));
    }
  }
  // Horizontal 1-2-1 rows: h[(y + 1) % 3] is row y's.
  uint32_t* h[3] = {scratch, scratch + width, scratch + 2 * ptrdiff_t(width)};
  auto smooth = [&](int32_t y, uint32_t* row) {
    const Src* in = src + ptrdiff_t(y) * pitch;
    for (int32_t c = 0; c < width; ++c) {
      const int32_t r = c < last ? c + 1 : last;
      const int32_t l = c > 0 ? c - 1 : 0;
      row[c] = uint32_t(in[l]) + 2 * uint32_t(in[c]) + uint32_t(in[r]);
    }
  };
  smooth(0, h[0]);  // row -1 (repeated row 0)
  smooth(0, h[1]);
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* above = h[y % 3];
    uint32_t* below = h[(y + 2) % 3];
    if (y + 1 < height) smooth(y + 1, below);
    else smooth(y, below);
    Grad* out = dy + ptrdiff_t(y) * dy_pitch;
    for (int32_t x = 0; x < width; ++x) out[x] = Grad(Diff8(below[x], above[x]));
  }
}

}  // namespace

void DownSample2x(uint32_t* scratch, const uint8_t* src, ptrdiff_t src_pitch, uint8_t* dst,
                  ptrdiff_t dst_pitch, int32_t dst_width, int32_t dst_height) {
  DownSampleRows(scratch, src, src_pitch, dst, dst_pitch, dst_width, dst_height,
                 [](uint32_t v) { return uint8_t(v); });
}

void DownSample2x32(uint32_t* scratch, const uint32_t* src, ptrdiff_t src_pitch, uint32_t* dst,
                    int32_t dst_width, int32_t dst_height) {
  DownSampleRows(scratch, src, src_pitch, dst, dst_width, dst_width, dst_height,
                 [](uint32_t v) { return v & 255u; });
}

void GradientsU8(uint32_t* scratch, const uint8_t* src, ptrdiff_t pitch, int32_t width, int32_t height,
                 int8_t* dx, int8_t* dy) {
  Gradients(scratch, src, pitch, width, height, dx, pitch, dy, pitch);
}

void Gradients32(uint32_t* scratch, const uint32_t* src, int32_t width, int32_t height, uint32_t* dx,
                 uint32_t* dy) {
  Gradients(scratch, src, width, width, height, dx, width, dy, width);
}

}  // namespace opta_reg

namespace {

bool FitsHalf(int32_t src_w, int32_t src_h, int32_t dst_w, int32_t dst_h) {
  return int64_t(dst_w) * 2 <= src_w && int64_t(dst_h) * 2 <= src_h;
}

}  // namespace

extern "C" {

OPTA_API MERR_CODE ImagePreprocess_CalcDownSample(uint32_t* scratch, const ImageU8* src, ImageU8* dst) {
  if (!scratch || !src || !dst || !src->data || !dst->data) return MERR_INVALID_PARAM;
  if (!FitsHalf(src->width, src->height, dst->width, dst->height)) return MERR_INVALID_PARAM;
  opta_reg::DownSample2x(scratch, src->data, src->pitch, dst->data, dst->pitch, dst->width, dst->height);
  return MERR_NONE;
}

OPTA_API MERR_CODE ImagePreprocess_CalcDownSampleAndDxDy(uint32_t* scratch, const ImageU8* src, ImageS8* dx,
                                                         ImageS8* dy, ImageU8* dst) {
  if (!scratch || !src || !dx || !dy || !src->data || !dx->data || !dy->data) return MERR_INVALID_PARAM;
  if (src->pitch != dx->pitch || src->pitch != dy->pitch) return MERR_INVALID_PARAM;
  if (dx->width < src->width || dx->height < src->height || dy->width < src->width ||
      dy->height < src->height)
    return MERR_INVALID_PARAM;
  if (dst) {
    if (!dst->data || !FitsHalf(src->width, src->height, dst->width, dst->height)) return MERR_INVALID_PARAM;
    opta_reg::DownSample2x(scratch, src->data, src->pitch, dst->data, dst->pitch, dst->width, dst->height);
  }
  opta_reg::GradientsU8(scratch, src->data, src->pitch, src->width, src->height, dx->data, dy->data);
  return MERR_NONE;
}

OPTA_API MERR_CODE ImagePreprocess_CalcDownSample32(uint32_t* scratch, const ImageS32* src, ImageS32* dst) {
  if (!scratch || !src || !dst || !src->data || !dst->data) return MERR_INVALID_PARAM;
  if (!FitsHalf(src->width, src->height, dst->width, dst->height)) return MERR_INVALID_PARAM;
  opta_reg::DownSample2x32(scratch, src->data, src->width, dst->data, dst->width, dst->height);
  return MERR_NONE;
}

OPTA_API MERR_CODE ImagePreprocess_CalcDownSampleAndDxDy32(uint32_t* scratch, const ImageS32* src, ImageS32* dx,
                                                           ImageS32* dy, ImageS32* dst) {
  if (!scratch || !src || !dx || !dy || !src->data || !dx->data || !dy->data) return MERR_INVALID_PARAM;
  if (dx->width != src->width || dy->width != src->width || dx->height < src->height ||
      dy->height < src->height)
    return MERR_INVALID_PARAM;
  if (dst) {
    if (!dst->data || !FitsHalf(src->width, src->height, dst->width, dst->height)) return MERR_INVALID_PARAM;
    opta_reg::DownSample2x32(scratch, src->data, src->width, dst->data, dst->width, dst->height);
  }
  opta_reg::Gradients32(scratch, src->data, src->width, src->height, dx->data, dy->data);
  return MERR_NONE;
}

}  // extern "C"
