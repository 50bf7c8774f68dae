// Input stage of the face detector: bilinear zoom of the caller's image to
// the grey detection image with a half-resolution skin mask, resampling of
// the detection image to a level of the scale ladder, and the bilinear
// cut-out of the verification image around a face; beside them the grey
// zoom of packed 4:2:2 alone, the nearest-neighbour resize at a fixed zoom
// and the count of skin pixels in a rectangle of a mask.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fd_engine.h"

namespace facedetect {

namespace {

// One axis of a 16.16 bilinear sample: index and fraction, clamped so that
// the pair (index, index + 1) stays inside a line of len samples.
struct Tap {
  int32_t i0, i1, frac;
};

inline Tap AxisTap(int32_t p, int32_t len) {
  int32_t idx = p >> 16;
  int32_t frac = p & 0xFFFF;
  if (idx < 0) {
    idx = 0;
    frac = 0;
  }
  if (len < 2) return {0, 0, 0};
  if (idx >= len - 1) {
    idx = len - 2;
    frac = 0x10000;
  }
  return {idx, idx + 1, frac};
}

// (a 2^16 + (b - a) frac) >> 16 for samples a, b of 0 .. 255 and a fraction
// of at most 2^16: exact in 32 bits.
inline int32_t Lerp16(int32_t a, int32_t b, int32_t frac) { return a + (((b - a) * frac) >> 16); }

// A plane of samples `stride` bytes apart within a row (1 for planar data,
// 2 for interleaved pairs), `pitch` bytes between rows.
struct Plane {
  const uint8_t* data;
  int32_t pitch;
  int32_t stride;
  int32_t width;
  int32_t height;
  uint8_t at(int32_t x, int32_t y) const {
    return data[static_cast<int64_t>(y) * pitch + static_cast<int64_t>(x) * stride];
  }
};

// The two samples of a column tap as byte offsets within a row, and the
// two rows of a row tap.
struct ColumnTap {
  int64_t a, b;
  int32_t frac;
};
struct RowTap {
  const uint8_t* r0;
  const uint8_t* r1;
  int32_t frac;
};
inline ColumnTap ColumnOf(const Plane& p, int32_t px) {
  const Tap t = AxisTap(px, p.width);
  return {static_cast<int64_t>(t.i0) * p.stride, static_cast<int64_t>(t.i1) * p.stride, t.frac};
}
inline RowTap RowOf(const Plane& p, int32_t py) {
  const Tap t = AxisTap(py, p.height);
  return {p.data + static_cast<int64_t>(t.i0) * p.pitch, p.data + static_cast<int64_t>(t.i1) * p.pitch, t.frac};
}

// Bilinear sample at a column and a row tap: the top and bottom rows
// blended across, then down.
inline int32_t SampleAt(const ColumnTap& c, const RowTap& r) {
  const int32_t top = Lerp16(r.r0[c.a], r.r0[c.b], c.frac);
  const int32_t bottom = Lerp16(r.r1[c.a], r.r1[c.b], c.frac);
  return Lerp16(top, bottom, r.frac);
}

inline int32_t Sample(const Plane& p, int32_t px, int32_t py) { return SampleAt(ColumnOf(p, px), RowOf(p, py)); }

// Destination columns whose taps are worked out at once.
constexpr int32_t kTapBlock = 256;

inline int32_t StepOf(double factor) { return static_cast<int32_t>(factor * 65536.0 + 0.5); }
inline int32_t StartOf(int32_t step) { return (step >> 1) - 32768; }

// Bilinear zoom of a plane into w x h bytes at 16.16 step: Sample at every
// destination pixel, the column taps worked out once for a block of
// columns and the row tap once a row.
void ZoomPlane(const Plane& src, int32_t step, uint8_t* dst, int32_t dst_pitch, int32_t w, int32_t h) {
  ColumnTap tx[kTapBlock];
  const int32_t start = StartOf(step);
  for (int32_t x0 = 0; x0 < w; x0 += kTapBlock) {
    const int32_t n = std::min(kTapBlock, w - x0);
    for (int32_t i = 0; i < n; ++i) tx[i] = ColumnOf(src, start + (x0 + i) * step);
    for (int32_t y = 0; y < h; ++y) {
      const RowTap ty = RowOf(src, start + y * step);
      uint8_t* row = dst + static_cast<int64_t>(y) * dst_pitch + x0;
      for (int32_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(SampleAt(tx[i], ty));
    }
  }
}

// The two mask tests of one 2 x 2 block.
inline uint8_t CandidateTest(int32_t u, int32_t v) {
  return (2168 * v + 352 * u < 322568 || 1437 * v - 1816 * u < -48497) ? 0 : 1;
}

void FillMask(qfImage* m, uint8_t value) {
  for (int32_t y = 0; y < m->height; ++y)
    std::memset(m->imageData + static_cast<int64_t>(y) * m->widthStep, value, static_cast<size_t>(m->width));
}

// Mask pixels from chroma planes sampled at (start + i step, rowStart + m rowStep),
// the column taps of both planes worked out once for a block of columns.
void ChromaMasks(FDState* s, const Plane& u, const Plane& v, int32_t step, int32_t row_step, int32_t mw,
                 int32_t mh) {
  const int32_t start = StartOf(step);
  const uint8_t* grey = s->grey->imageData;
  const int32_t gpitch = s->grey->widthStep;
  ColumnTap tu[kTapBlock], tv[kTapBlock];
  for (int32_t i0 = 0; i0 < mw; i0 += kTapBlock) {
    const int32_t n = std::min(kTapBlock, mw - i0);
    for (int32_t i = 0; i < n; ++i) {
      tu[i] = ColumnOf(u, start + (i0 + i) * step);
      tv[i] = ColumnOf(v, start + (i0 + i) * step);
    }
    for (int32_t m = 0; m < mh; ++m) {
      const int32_t py = start + m * row_step;
      const RowTap ru = RowOf(u, py), rv = RowOf(v, py);
      uint8_t* crow = s->candMask->imageData + static_cast<int64_t>(m) * s->candMask->widthStep + i0;
      uint8_t* srow = s->skinMask->imageData + static_cast<int64_t>(m) * s->skinMask->widthStep + i0;
      const uint8_t* grow = grey + static_cast<int64_t>(2 * m) * gpitch + 2 * i0;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t uu = SampleAt(tu[i], ru);
        const int32_t vv = SampleAt(tv[i], rv);
        crow[i] = CandidateTest(uu, vv);
        srow[i] = static_cast<uint8_t>(FDIsSkinYUV(grow[2 * i], uu, vv));
      }
    }
  }
}

void ConvertBgr(FDState* s, int32_t step, int32_t w, int32_t h, int32_t mw, int32_t mh) {
  const QSVL_OFFSCREEN& img = s->image;
  const Plane b{img.ppu8Plane[0], img.pi32Pitch[0], 3, img.i32Width, img.i32Height};
  const Plane g{img.ppu8Plane[0] + 1, img.pi32Pitch[0], 3, img.i32Width, img.i32Height};
  const Plane r{img.ppu8Plane[0] + 2, img.pi32Pitch[0], 3, img.i32Width, img.i32Height};
  const int32_t start = StartOf(step);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = s->grey->imageData + static_cast<int64_t>(y) * s->grey->widthStep;
    const int32_t py = start + y * step;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t px = start + x * step;
      row[x] = static_cast<uint8_t>((306 * Sample(r, px, py) + 601 * Sample(g, px, py) + 117 * Sample(b, px, py)) >> 10);
    }
  }
  for (int32_t m = 0; m < mh; ++m) {
    const int32_t py = start + 2 * m * step;
    for (int32_t i = 0; i < mw; ++i) {
      const int32_t px = start + 2 * i * step;
      const int32_t rr = Sample(r, px, py), gg = Sample(g, px, py), bb = Sample(b, px, py);
      s->candMask->imageData[static_cast<int64_t>(m) * s->candMask->widthStep + i] = (rr < gg || rr < bb) ? 0 : 1;
      s->skinMask->imageData[static_cast<int64_t>(m) * s->skinMask->widthStep + i] =
          (10 * rr >= 11 * gg && 10 * rr >= 11 * bb) ? 1 : 0;
    }
  }
}

void Convert(FDState* s) {
  const QSVL_OFFSCREEN& img = s->image;
  const int32_t w = s->detW, h = s->detH;
  const int32_t mw = std::min(w / 2, s->candMask->width), mh = std::min(h / 2, s->candMask->height);
  const int32_t step = StepOf(s->zoom);
  FillMask(s->candMask, 1);
  FillMask(s->skinMask, 1);
  const int32_t W = img.i32Width, H = img.i32Height;
  uint8_t* grey = s->grey->imageData;
  const int32_t gp = s->grey->widthStep;
  switch (img.u32PixelArrayFormat) {
    case QSVL_FORMAT_RGB24_BGR:
      ConvertBgr(s, step, w, h, mw, mh);
      return;
    case QSVL_FORMAT_YUYV: {
      const Plane y{img.ppu8Plane[0], img.pi32Pitch[0], 2, W, H};
      const Plane u{img.ppu8Plane[0] + 1, img.pi32Pitch[0], 4, W / 2, H};
      const Plane v{img.ppu8Plane[0] + 3, img.pi32Pitch[0], 4, W / 2, H};
      ZoomPlane(y, step, grey, gp, w, h);
      ChromaMasks(s, u, v, step, 2 * step, mw, mh);
      return;
    }
    case QSVL_FORMAT_I420:
    case QSVL_FORMAT_I422H: {
      const bool full_rows = img.u32PixelArrayFormat == QSVL_FORMAT_I422H;
      const int32_t ch = full_rows ? H : H / 2;
      const Plane y{img.ppu8Plane[0], img.pi32Pitch[0], 1, W, H};
      const Plane u{img.ppu8Plane[1], img.pi32Pitch[1], 1, W / 2, ch};
      const Plane v{img.ppu8Plane[2], img.pi32Pitch[2], 1, W / 2, ch};
      ZoomPlane(y, step, grey, gp, w, h);
      ChromaMasks(s, u, v, step, full_rows ? 2 * step : step, mw, mh);
      return;
    }
    case QSVL_FORMAT_NV12:
    case QSVL_FORMAT_NV21:
    case QSVL_FORMAT_0x803: {
      const bool full_rows = img.u32PixelArrayFormat == QSVL_FORMAT_0x803;
      const bool vu = img.u32PixelArrayFormat == QSVL_FORMAT_NV21;
      const int32_t ch = full_rows ? H : H / 2;
      const Plane y{img.ppu8Plane[0], img.pi32Pitch[0], 1, W, H};
      const Plane first{img.ppu8Plane[1], img.pi32Pitch[1], 2, W / 2, ch};
      const Plane second{img.ppu8Plane[1] + 1, img.pi32Pitch[1], 2, W / 2, ch};
      ZoomPlane(y, step, grey, gp, w, h);
      ChromaMasks(s, vu ? second : first, vu ? first : second, step, full_rows ? 2 * step : step, mw, mh);
      return;
    }
    default:
      return;  // not converted: the grey image keeps its content
  }
}

// Level image (planes[0], pitch D) from the D x D grey image at factor s.
void Resample(FDState* s) {
  const Plane src{s->grey->imageData, s->grey->widthStep, 1, s->detW, s->detH};
  const int32_t lw = static_cast<int32_t>(s->detW / s->scale);
  const int32_t lh = static_cast<int32_t>(s->detH / s->scale);
  qfImage* level = s->planes[0];
  ZoomPlane(src, StepOf(s->scale), level->imageData, level->widthStep, std::min(lw, level->width),
            std::min(lh, level->height));
}

// floor(i zoom), clamped to the last of len samples.
inline int32_t NearestIndex(int32_t i, double zoom, int32_t len) {
  return static_cast<int32_t>(std::min(std::floor(i * zoom), static_cast<double>(len - 1)));
}

}  // namespace

bool FDInputFormatSupported(uint32_t format) {
  switch (format) {
    case QSVL_FORMAT_RGB24_BGR:
    case QSVL_FORMAT_YUYV:
    case QSVL_FORMAT_I420:
    case QSVL_FORMAT_I422H:
    case QSVL_FORMAT_NV12:
    case QSVL_FORMAT_NV21:
    case QSVL_FORMAT_0x803:
      return true;
    default:
      return false;
  }
}

int32_t FDIsSkinYUV(int32_t y, int32_t u, int32_t v) {
  const int32_t r = (y << 10) + 1437 * v - 183894;
  const int32_t g = (y << 10) - 352 * u - 731 * v + 138674;
  const int32_t b = (y << 10) + 1816 * u - 232391;
  return (10 * static_cast<int64_t>(r) >= 11 * static_cast<int64_t>(g) &&
          10 * static_cast<int64_t>(r) >= 11 * static_cast<int64_t>(b)) ? 1 : 0;
}

void ZoomFDAndToGray_YUV422(FDState* state, FDFaceList* list, int32_t mode) {
  (void)list;
  if (!state) return;
  if (mode == 1)
    Convert(state);
  else
    Resample(state);
}

void ZoomFDYUV420Y_bilinear_rect(float zoom, uint8_t* dst, int32_t dst_pitch, const uint8_t* src,
                                 int32_t src_pitch, int32_t src_width, int32_t src_height,
                                 int32_t dst_width, int32_t dst_height, int32_t cx, int32_t cy) {
  if (!dst || !src || src_width < 1 || src_height < 1 || zoom <= 0.0f) return;
  const double z = static_cast<double>(zoom);
  const int32_t z1024 = static_cast<int32_t>(z * 1024.0);
  const int32_t inv = static_cast<int32_t>(1024.0 / z);
  const int32_t half = (dst_width * z1024 + 512) >> 11;
  int32_t c0 = 0, r0 = 0, c1 = dst_width, r1 = dst_height;
  if (cx - half < 0) c0 = ((((half - cx) * inv + inv + 512) >> 10) + 3) & ~3;
  if (cy - half < 0) r0 = ((half - cy) * inv + inv + 512) >> 10;
  if (cx + half >= src_width) c1 = dst_width - (((cx + half - src_width) * inv + inv + 512) >> 10);
  if (cy + half >= src_height) r1 = dst_height - (((cy + half - src_height) * inv + inv + 512) >> 10);
  c0 = std::max(c0, 0);
  r0 = std::max(r0, 0);
  c1 = std::min(c1, dst_width);
  r1 = std::min(r1, dst_height);
  if (r0 >= r1 || c0 >= c1) return;
  const int32_t bx = cx - (((dst_width >> 1) * z1024 + 512) >> 10);
  const int32_t by = cy - (((dst_height >> 1) * z1024 + 512) >> 10);
  // Reads outside the source (the written range may reach one pixel past an
  // edge) repeat the edge pixel.
  auto at = [&](int32_t x, int32_t y) -> int32_t {
    x = std::min(std::max(x, 0), src_width - 1);
    y = std::min(std::max(y, 0), src_height - 1);
    return src[static_cast<int64_t>(y) * src_pitch + x];
  };
  for (int32_t r = r0; r < r1; ++r) {
    const int32_t py = (z1024 >> 1) - 512 + r * z1024;
    const int32_t sy = by + (py >> 10);
    const int32_t fy = py & 1023;
    uint8_t* out = dst + static_cast<int64_t>(r) * dst_pitch;
    for (int32_t c = c0; c < c1; ++c) {
      const int32_t px = (z1024 >> 1) - 512 + c * z1024;
      const int32_t sx = bx + (px >> 10);
      const int32_t fx = px & 1023;
      const int32_t a = at(sx, sy), b = at(sx + 1, sy), a2 = at(sx, sy + 1), b2 = at(sx + 1, sy + 1);
      const int32_t A = (b - a) * fx + a * 1024;
      const int32_t B = (b2 - a2) * fx + a2 * 1024;
      out[c] = static_cast<uint8_t>(((B - A) * fy + A * 1024) >> 20);
    }
  }
}

void ZoomFDYUV_YUV422(float factor, uint8_t* dst, int32_t dst_pitch, const uint8_t* yuyv,
                      int32_t pitch, int32_t src_width, int32_t src_height, int32_t dst_width,
                      int32_t dst_height) {
  if (!dst || !yuyv || src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1 ||
      pitch < 2 * src_width || dst_pitch < dst_width || !(factor > 0.0f))
    return;
  // The 16.16 positions of the last pixels must fit in 32 bits.
  constexpr double kPositionRoom = 2147483647.0;
  const double reach = (static_cast<double>(factor) * 65536.0 + 1.0) *
                       std::max(dst_width, dst_height);
  if (reach >= kPositionRoom) return;
  const Plane y{yuyv, pitch, 2, src_width, src_height};
  ZoomPlane(y, StepOf(factor), dst, dst_pitch, dst_width, dst_height);
}

void NNResize_fixZoomLevel(double zoom, uint8_t* dst, int32_t dst_pitch, const uint8_t* src,
                           int32_t src_pitch, int32_t src_width, int32_t src_height,
                           int32_t dst_width, int32_t dst_height) {
  if (!dst || !src || src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1 ||
      src_pitch < src_width || dst_pitch < dst_width || !(zoom > 0.0))
    return;
  for (int32_t y = 0; y < dst_height; ++y) {
    const uint8_t* row = src + static_cast<int64_t>(NearestIndex(y, zoom, src_height)) * src_pitch;
    uint8_t* out = dst + static_cast<int64_t>(y) * dst_pitch;
    for (int32_t x = 0; x < dst_width; ++x) out[x] = row[NearestIndex(x, zoom, src_width)];
  }
}

int32_t face_skin_num(const qfImage* mask, MPOINT top_left, MPOINT bottom_right) {
  if (!mask || !mask->imageData) return 0;
  // Rows and columns outside the mask hold no skin.
  const int32_t left = std::max(top_left.x, 0), top = std::max(top_left.y, 0);
  const int32_t right = std::min(bottom_right.x, mask->width);
  const int32_t bottom = std::min(bottom_right.y, mask->height);
  int32_t count = 0;
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* row = mask->imageData + static_cast<int64_t>(y) * mask->widthStep;
    for (int32_t x = left; x < right; ++x) count += row[x] != 0;
  }
  return count;
}

}  // namespace facedetect
