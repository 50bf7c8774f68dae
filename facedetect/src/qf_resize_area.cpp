// Area-averaging reduction of grey images. The arithmetic is the standard
// one of area resampling (OpenCV's resize with INTER_AREA, to the last bit):
// - a whole-number ratio in both directions averages blocks of pixels: the
//   block sum times 1 / area in single precision, rounded to nearest even,
//   and for 2 x 2 blocks (sum + 2) >> 2;
// - any other ratio s = source / destination size covers [d s, (d + 1) s)
//   of the source for destination pixel d: whole pixels weigh 1 / cell,
//   the partly covered ones at either end their covered part / cell (cell =
//   min(s, source size - d s)); ends covered by less than 1/1000 are left
//   out. Rows are weighed the same way; the weights and sums are single
//   precision, added in source order, and rounded to nearest even.
#include "qf_resize_area.h"

#include <cmath>
#include <cstring>

#include "facedetect/qf_support.h"
#include "platform/merror.h"

namespace facedetect {

namespace {

// Ends of a cell covered by less than this are left out.
constexpr double kCoverEpsilon = 1e-3;

struct AreaTap {
  int32_t dst;
  int32_t src;
  float weight;
};

struct Plane {
  const uint8_t* data;
  int64_t step;
  int32_t width;
  int32_t height;
};

uint8_t RoundToByte(float v) {
  const long r = std::lrint(v);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// The taps of every destination pixel along one direction, in order; the
// count written.
int32_t AreaTaps(int32_t ssize, int32_t dsize, AreaTap* taps) {
  const double scale = static_cast<double>(ssize) / dsize;
  int32_t n = 0;
  for (int32_t d = 0; d < dsize; ++d) {
    const double f1 = d * scale, f2 = f1 + scale;
    const double cell = std::fmin(scale, ssize - f1);
    int32_t s2 = static_cast<int32_t>(std::floor(f2));
    int32_t s1 = static_cast<int32_t>(std::ceil(f1));
    if (s2 > ssize - 1) s2 = ssize - 1;
    if (s1 > s2) s1 = s2;
    if (s1 - f1 > kCoverEpsilon) taps[n++] = {d, s1 - 1, static_cast<float>((s1 - f1) / cell)};
    for (int32_t s = s1; s < s2; ++s) taps[n++] = {d, s, static_cast<float>(1.0 / cell)};
    if (f2 - s2 > kCoverEpsilon)
      taps[n++] = {d, s2, static_cast<float>(std::fmin(std::fmin(f2 - s2, 1.0), cell) / cell)};
  }
  return n;
}

void BlockMeans(const Plane& src, qfImage* dst, int32_t bx, int32_t by) {
  const float inverse = 1.f / static_cast<float>(bx * by);
  for (int32_t y = 0; y < dst->height; ++y) {
    uint8_t* out = dst->imageData + static_cast<int64_t>(y) * dst->widthStep;
    for (int32_t x = 0; x < dst->width; ++x) {
      int32_t sum = 0;
      for (int32_t j = 0; j < by; ++j) {
        const uint8_t* row = src.data + (static_cast<int64_t>(y) * by + j) * src.step;
        for (int32_t i = 0; i < bx; ++i) sum += row[static_cast<int64_t>(x) * bx + i];
      }
      constexpr int32_t kQuadBlock = 4;
      out[x] = bx == 2 && by == 2 ? static_cast<uint8_t>((sum + kQuadBlock / 2) / kQuadBlock)
                                  : RoundToByte(static_cast<float>(sum) * inverse);
    }
  }
}

int32_t WeighedMeans(const Plane& src, qfImage* dst, MMEM_POOL pool) {
  const int32_t dw = dst->width, dh = dst->height;
  // At most one tap per source pixel and two more per destination pixel.
  const int64_t xtaps = static_cast<int64_t>(src.width) + 2 * dw;
  const int64_t ytaps = static_cast<int64_t>(src.height) + 2 * dh;
  const int64_t bytes = (xtaps + ytaps) * static_cast<int64_t>(sizeof(AreaTap)) +
                        2 * static_cast<int64_t>(dw) * static_cast<int64_t>(sizeof(float));
  if (bytes > 0x40000000) return MERR_INVALID_PARAM;
  void* block = fpqf_qfAlloc(static_cast<uint32_t>(bytes), pool);
  if (!block) return MERR_NO_MEMORY;
  AreaTap* xt = static_cast<AreaTap*>(block);
  AreaTap* yt = xt + xtaps;
  float* line = reinterpret_cast<float*>(yt + ytaps);
  float* acc = line + dw;
  const int32_t nx = AreaTaps(src.width, dw, xt);
  const int32_t ny = AreaTaps(src.height, dh, yt);
  std::memset(acc, 0, sizeof(float) * static_cast<size_t>(dw));
  auto flush = [&](int32_t row) {
    uint8_t* out = dst->imageData + static_cast<int64_t>(row) * dst->widthStep;
    for (int32_t x = 0; x < dw; ++x) out[x] = RoundToByte(acc[x]);
  };
  int32_t current = yt[0].dst;
  for (int32_t j = 0; j < ny; ++j) {
    const uint8_t* row = src.data + static_cast<int64_t>(yt[j].src) * src.step;
    std::memset(line, 0, sizeof(float) * static_cast<size_t>(dw));
    for (int32_t k = 0; k < nx; ++k) line[xt[k].dst] += static_cast<float>(row[xt[k].src]) * xt[k].weight;
    const float beta = yt[j].weight;
    if (yt[j].dst != current) {
      flush(current);
      for (int32_t x = 0; x < dw; ++x) acc[x] = beta * line[x];
      current = yt[j].dst;
    } else {
      for (int32_t x = 0; x < dw; ++x) acc[x] += beta * line[x];
    }
  }
  flush(current);
  fpqf_qfFree(&block, pool);
  return MERR_NONE;
}

bool IsGrey(const qfImage* img) {
  return img && img->imageData && img->depth == QF_DEPTH_8U && img->nChannels == 1 &&
         img->width > 0 && img->height > 0 && img->widthStep >= img->width;
}

}  // namespace

int32_t qfResize_area_rect(const qfImage* src, int32_t x, int32_t y, int32_t w, int32_t h,
                           qfImage* dst, MMEM_POOL pool) {
  if (!IsGrey(src) || !IsGrey(dst)) return MERR_INVALID_PARAM;
  if (x < 0 || y < 0 || w < 1 || h < 1 || w > src->width - x || h > src->height - y)
    return MERR_INVALID_PARAM;
  if (dst->width > w || dst->height > h) return MERR_INVALID_PARAM;
  const Plane p{src->imageData + static_cast<int64_t>(y) * src->widthStep + x, src->widthStep, w, h};
  const bool blocks = w % dst->width == 0 && h % dst->height == 0;
  if (!blocks) return WeighedMeans(p, dst, pool);
  BlockMeans(p, dst, w / dst->width, h / dst->height);
  return MERR_NONE;
}

int32_t qfResize_area(const qfImage* src, qfImage* dst, MMEM_POOL pool) {
  if (!IsGrey(src)) return MERR_INVALID_PARAM;
  return qfResize_area_rect(src, 0, 0, src->width, src->height, dst, pool);
}

}  // namespace facedetect
