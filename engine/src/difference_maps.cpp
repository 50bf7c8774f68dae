// Difference maps between two frames of a burst and the brightness
// measures over them: which pixels changed between a frame and another
// (or its background), by luma alone or by luma and chroma, at full or at
// half resolution, with or without compensating a brightness step.
#include "engine/difference_maps.h"

#include "map_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace opta_engine {

namespace {

constexpr int32_t kChromaTolerance = kRowChromaTolerance;
// Unchanged pixels whose lumas both lie in this range measure brightness.
constexpr int32_t kMidToneLow = kRowMidToneLow, kMidToneHigh = kRowMidToneHigh;
// With this few mid-tone pixels or fewer, the two-threshold map reports a brightness step of 0, so
// a handful of pixels cannot set it.
constexpr int64_t kMinMidTonePixels = 100;  // more than this many
// Compared with the absolute difference of two 2x2 luma sums shifted right by two, so it is in
// units of one pixel's luma.
constexpr int32_t kDownSampleThreshold = 51;
constexpr uint8_t kSet = 255;

// How the chroma samples of a frame are stored, which decides the planes and columns ChromaClose
// reads. kNone stands for every format ChromaOf does not list, not just for grey frames.
enum class Chroma { kNone, kInterleaved, kPlanar420, kFull };

// I420 is recognised here, yet the two-threshold map and CalColorDiffMap accept interleaved and
// 4:4:4 pairs alone; CalColorDiffMapBW takes I420 as well.
Chroma ChromaOf(uint32_t format) {
  switch (format) {
    case QSVL_FORMAT_NV12: case QSVL_FORMAT_NV21: return Chroma::kInterleaved;
    case QSVL_FORMAT_I420: return Chroma::kPlanar420;
    case QSVL_FORMAT_I444: case QSVL_FORMAT_I444_0x608: return Chroma::kFull;
    default: return Chroma::kNone;
  }
}

bool SizeUsable(const QSVL_OFFSCREEN* f) { return f != nullptr && f->i32Width >= 1 && f->i32Height >= 1; }

// The callers pass a least pitch of 1 or more, so a zero or negative pitch fails here and the
// casts to size_t in At are sound. The number of rows behind the pointer cannot be checked and is
// the caller's duty.
bool PlaneUsable(const QSVL_OFFSCREEN& f, int p, int32_t leastPitch) {
  return f.ppu8Plane[p] != nullptr && f.pi32Pitch[p] >= leastPitch;
}

// The planes a layout reads are there, with pitches that hold a row.
bool FrameReadable(const QSVL_OFFSCREEN& f, Chroma kind) {
  const int32_t w = f.i32Width;
  if (!PlaneUsable(f, 0, w)) return false;
  switch (kind) {
    // An odd width still needs a whole last pair: 5 pixels need 6 bytes of interleaved chroma, or
    // 3 samples in each I420 chroma plane.
    case Chroma::kInterleaved: return PlaneUsable(f, 1, (w + 1) & ~1);
    case Chroma::kPlanar420: return PlaneUsable(f, 1, (w + 1) / 2) && PlaneUsable(f, 2, (w + 1) / 2);
    case Chroma::kFull: return PlaneUsable(f, 1, w) && PlaneUsable(f, 2, w);
    case Chroma::kNone: return true;
  }
  return false;
}

// The right and bottom edges are exclusive and an empty rectangle passes, so the loops over a
// block must cope with a width or height of 0.
bool RectInside(const MRECT& r, int32_t w, int32_t h) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= w && r.bottom <= h;
}

// The block of B at position, as large as rect, lies inside B.
bool BlockInside(const MRECT& rect, MPOINT position, const QSVL_OFFSCREEN& b) {
  // The sums are taken in 64 bits because a position near the int32_t limit would otherwise wrap
  // and could pass the test. The rectangle itself is checked separately by RectInside.
  return position.x >= 0 && position.y >= 0 &&
         int64_t{position.x} + (int64_t{rect.right} - rect.left) <= b.i32Width &&
         int64_t{position.y} + (int64_t{rect.bottom} - rect.top) <= b.i32Height;
}

// Row and pitch are widened before they are multiplied, so large planes do not overflow 32 bits.
// Coordinates are not checked here: they must be non-negative and inside a plane that
// FrameReadable or PlaneUsable has accepted.
inline uint8_t At(const QSVL_OFFSCREEN& f, int p, int32_t x, int32_t y) {
  return f.ppu8Plane[p][static_cast<size_t>(y) * static_cast<size_t>(f.pi32Pitch[p]) + static_cast<size_t>(x)];
}

inline bool Close(int32_t a, int32_t b) { return std::abs(a - b) <= kChromaTolerance; }

// A block's corner in one frame: the chroma rows and columns of its pixels
// are taken from the corner's chroma sample plus the pixel's own steps.
struct Corner {
  // Borrowed, not owned: the frame has to stay valid while the corner is in use.
  const QSVL_OFFSCREEN* f;
  int32_t x, y;
};

// Chroma of the pixel (i, j) of two equally large blocks agrees within the
// tolerance: interleaved pairs at row y / 2 + j / 2 and column (x with its
// low bit cleared) + (i with its low bit cleared); I420 at row y / 2 + j / 2
// and column x / 2 + i / 2 in both chroma planes; 4:4:4 at the pixel.
bool ChromaClose(Chroma kind, const Corner& a, const Corner& b, int32_t i, int32_t j) {
  switch (kind) {
    case Chroma::kInterleaved: {
      // Corner and step are rounded down separately. With the corner at x = 3, steps 0 and 1 read
      // the pair at column 2 and step 2 reads the pair at column 4. The sum never passes the pair
      // of the pixel itself, so the reads stay within the pitch that FrameReadable asked for.
      const int32_t ca = (a.x & ~1) + (i & ~1), cb = (b.x & ~1) + (i & ~1);
      const int32_t ra = a.y / 2 + j / 2, rb = b.y / 2 + j / 2;
      return Close(At(*a.f, 1, ca, ra), At(*b.f, 1, cb, rb)) && Close(At(*a.f, 1, ca + 1, ra), At(*b.f, 1, cb + 1, rb));
    }
    case Chroma::kPlanar420: {
      const int32_t ca = a.x / 2 + i / 2, cb = b.x / 2 + i / 2;
      const int32_t ra = a.y / 2 + j / 2, rb = b.y / 2 + j / 2;
      return Close(At(*a.f, 1, ca, ra), At(*b.f, 1, cb, rb)) && Close(At(*a.f, 2, ca, ra), At(*b.f, 2, cb, rb));
    }
    case Chroma::kFull:
      return Close(At(*a.f, 1, a.x + i, a.y + j), At(*b.f, 1, b.x + i, b.y + j)) &&
             Close(At(*a.f, 2, a.x + i, a.y + j), At(*b.f, 2, b.x + i, b.y + j));
    // There is nothing to compare, so the luma test alone decides.
    case Chroma::kNone: return true;
  }
  return true;
}

// Whole rows are cleared, padding included, so the map must own pitch times height bytes. Pixels
// outside the compared block therefore read as unchanged.
void ClearMap(uint8_t* map, uint64_t pitch, int32_t height) {
  std::memset(map, 0, static_cast<size_t>(pitch) * static_cast<size_t>(height));
}

// A map of this pitch holds B's rows.
bool MapHoldsB(const uint8_t* map, uint64_t pitch, const QSVL_OFFSCREEN& b) {
  // The upper limit keeps the pitch within the int32_t range that the rest of the map code works
  // with. The row count is not known here, so the caller must supply a map with as many rows as B.
  return map != nullptr && pitch >= static_cast<uint64_t>(b.i32Width) && pitch <= INT32_MAX;
}

// Luma of a layout: plane 0, or one byte of each two-byte group of packed
// 4:2:2 (first byte for YUYV and YVYU, second for UYVY and VYUY).
struct LumaView {
  const uint8_t* base = nullptr;
  size_t pitch = 0;
  int32_t step = 0, first = 0;
  // For UYVY, with step 2 and first 1, pixel 3 is byte 3 * 2 + 1 = 7 of its row.
  uint8_t at(int32_t x, int32_t y) const { return base[static_cast<size_t>(y) * pitch + x * step + first]; }
};

// Fills the view with base, pitch and byte step so that callers can read luma without knowing the
// layout. The view counts as valid only when this returns true, since step may be set before the
// plane check fails.
bool LumaOf(const QSVL_OFFSCREEN* f, LumaView* v) {
  if (!SizeUsable(f)) return false;
  // The high byte of the format code groups the layouts: 0x604 gives 6 and 0x701 gives 7. In these
  // three groups plane 0 is read as one byte per pixel.
  const uint32_t family = f->u32PixelArrayFormat >> 8;
  if (family == 6 || family == 7 || family == 8) {
    v->step = 1;
  } else if (f->u32PixelArrayFormat == QSVL_FORMAT_YUYV || f->u32PixelArrayFormat == QSVL_FORMAT_YVYU) {
    v->step = 2;
  } else if (f->u32PixelArrayFormat == QSVL_FORMAT_UYVY || f->u32PixelArrayFormat == QSVL_FORMAT_YUV422_0x504) {
    v->step = 2;
    v->first = 1;
  } else {
    return false;
  }
  // Packed rows need two bytes per pixel, so the least pitch is the width times the step.
  if (!PlaneUsable(*f, 0, f->i32Width * v->step)) return false;
  v->base = f->ppu8Plane[0];
  v->pitch = static_cast<size_t>(f->pi32Pitch[0]);
  return true;
}

// The pair of frames, the map and the block checked for a luma-only map.
bool LumaBlockUsable(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, const MRECT& rect, MPOINT position) {
  // The size checks come first because the rectangle checks read both frames through their
  // pointers.
  return SizeUsable(a) && SizeUsable(b) && RectInside(rect, a->i32Width, a->i32Height) &&
         BlockInside(rect, position, *b);
}

uint32_t LumaSum(const QSVL_OFFSCREEN& f, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  uint32_t sum = 0;
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) sum += At(f, 0, x0 + i, y0 + j);
  return sum;
}

// The brightening of the darker side: {offset added to A, offset added to B}.
struct Offsets {
  uint32_t a, b;
};

// The larger sum always has the smaller one taken from it, so the unsigned difference cannot wrap,
// and at most one offset is non-zero. With sums of 1000 and 600 over 100 pixels, B gets 400 / 100
// = 4. The division rounds down, so a mean gap below 1 gives no offset.
Offsets BrightnessOffsets(uint32_t sumA, uint32_t sumB, uint32_t pixels) {
  // An empty block has no mean, and dividing by its pixel count would fail.
  if (pixels == 0) return {0, 0};
  if (sumB < sumA) return {0, (sumA - sumB) / pixels};
  return {(sumB - sumA) / pixels, 0};
}

// Both frames use one layout and carry its planes.
bool PairReadable(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, Chroma kind) {
  // Formats have to be identical, because one Chroma kind is used to read both frames.
  return SizeUsable(a) && SizeUsable(b) && a->u32PixelArrayFormat == b->u32PixelArrayFormat &&
         FrameReadable(*a, kind) && FrameReadable(*b, kind);
}

// Two-threshold map rows of a 4:4:4 pair over the overlap ra (in A) and
// rb (in B), through the row kernel.
void TwoThresholdRows444(const QSVL_OFFSCREEN& a, const QSVL_OFFSCREEN& b, const MRECT& ra, const MRECT& rb,
                         uint8_t* map, int32_t mapPitch, uint8_t t, MidToneSums* sums) {
  // The size comes from ra alone; rb has the same size because CalOverlap builds both from one
  // offset.
  const int32_t w = ra.right - ra.left, h = ra.bottom - ra.top;
  auto at = [](const QSVL_OFFSCREEN& f, int p, int32_t x, int32_t y) {
    return f.ppu8Plane[p] + static_cast<size_t>(y) * static_cast<size_t>(f.pi32Pitch[p]) + x;
  };
  for (int32_t j = 0; j < h; ++j) {
    const int32_t ya = ra.top + j, yb = rb.top + j;
    const Row444 row{at(a, 0, ra.left, ya), at(a, 1, ra.left, ya), at(a, 2, ra.left, ya),
                     at(b, 0, rb.left, yb), at(b, 1, rb.left, yb), at(b, 2, rb.left, yb)};
    // Map rows and columns follow B's coordinates, not A's. The same sums object is passed for
    // each row, so the mid-tone totals build up over the whole overlap.
    ColorDiffRow444(row, map + static_cast<size_t>(yb) * static_cast<size_t>(mapPitch) + rb.left, w, t, sums);
  }
}

// The same for an NV12/NV21 pair, pixel by pixel (the chroma pairs).
void TwoThresholdRowsInterleaved(const QSVL_OFFSCREEN& a, const QSVL_OFFSCREEN& b, const MRECT& ra, const MRECT& rb,
                                 uint8_t* map, int32_t mapPitch, uint8_t t, MidToneSums* sums) {
  const Corner ca{&a, ra.left, ra.top}, cb{&b, rb.left, rb.top};
  const int32_t w = ra.right - ra.left, h = ra.bottom - ra.top;
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* out = map + static_cast<size_t>(rb.top + j) * static_cast<size_t>(mapPitch) + rb.left;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t ya = At(a, 0, ra.left + i, ra.top + j), yb = At(b, 0, rb.left + i, rb.top + j);
      // Luma is tested first, so the chroma planes are not read for a pixel whose luma already
      // differs.
      const bool same = std::abs(ya - yb) <= t && ChromaClose(Chroma::kInterleaved, ca, cb, i, j);
      out[i] = same ? 0 : kSet;
      // Only unchanged pixels count, since a moving object would shift the averages. Both lumas
      // must lie in the mid range, so very dark or very bright pixels do not distort the measured
      // step.
      if (same && ya >= kMidToneLow && ya <= kMidToneHigh && yb >= kMidToneLow && yb <= kMidToneHigh) {
        sums->a += static_cast<uint64_t>(ya);
        sums->b += static_cast<uint64_t>(yb);
        sums->count += 1;
      }
    }
  }
}

}  // namespace

}  // namespace opta_engine

using namespace opta_engine;

extern "C" {

// Finds the parts of two w by h frames that show the same scene when a point at p in B lies at p +
// offset in A. Both rectangles get the same size. On an error neither is written.
MERR_CODE ImagePreprocess_CalOverlap(MRECT* a, MRECT* b, int32_t w, int32_t h, const int32_t offset[2]) {
  if (a == nullptr || b == nullptr || offset == nullptr || w < 0 || h < 0) return MERR_INVALID_PARAM;
  // Widened first, because the absolute value of the lowest int32_t does not fit in 32 bits.
  const int64_t dx = offset[0], dy = offset[1];
  // A shift of exactly the full width or height is accepted and gives an empty overlap.
  if (std::llabs(dx) > w || std::llabs(dy) > h) return MERR_INVALID_PARAM;
  const int32_t x = static_cast<int32_t>(dx), y = static_cast<int32_t>(dy);
  // With w = 100, a shift of 10 gives A 10..100 and B 0..90, and a shift of -10 gives A 0..90 and
  // B 10..100.
  if (x >= 1) { a->left = x; a->right = w; b->left = 0; b->right = w - x; }
  else { a->left = 0; a->right = w + x; b->left = -x; b->right = w; }
  if (y >= 1) { a->top = y; a->bottom = h; b->top = 0; b->bottom = h - y; }
  else { a->top = 0; a->bottom = h + y; b->top = -y; b->bottom = h; }
  return MERR_NONE;
}

int32_t ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b,
                                                          uint8_t* map, int32_t mapPitch, const int32_t offset[2],
                                                          uint8_t lumaThreshold) {
  // A negative pitch is turned into 0, which MapHoldsB rejects because B is at least one pixel
  // wide.
  if (!SizeUsable(a) || !SizeUsable(b) || !MapHoldsB(map, mapPitch < 0 ? 0 : uint64_t(mapPitch), *b)) return 0;
  MRECT ra, rb;
  if (ImagePreprocess_CalOverlap(&ra, &rb, a->i32Width, a->i32Height, offset) != MERR_NONE) return 0;
  // The overlap is built from A's size, so ra fits A by construction, but B may be smaller and rb
  // has to be tested.
  if (!RectInside(rb, b->i32Width, b->i32Height)) return 0;
  const Chroma kind = ChromaOf(a->u32PixelArrayFormat);
  const bool supported = kind == Chroma::kInterleaved || kind == Chroma::kFull;
  // Tested before the map is cleared, so a pair with missing planes leaves the map untouched,
  // while an unsupported layout leaves it all zero.
  if (supported && !PairReadable(a, b, kind)) return 0;
  ClearMap(map, static_cast<uint64_t>(mapPitch), b->i32Height);
  if (!supported) return 0;
  MidToneSums sums;
  if (kind == Chroma::kFull) TwoThresholdRows444(*a, *b, ra, rb, map, mapPitch, lumaThreshold, &sums);
  else TwoThresholdRowsInterleaved(*a, *b, ra, rb, map, mapPitch, lumaThreshold, &sums);
  // A return of 0 can mean a failed check, too few mid-tone pixels or no step at all; the caller
  // cannot tell them apart by the value.
  if (static_cast<int64_t>(sums.count) <= kMinMidTonePixels) return 0;
  // Each mean is rounded down before the subtraction, and the result is positive when A is
  // brighter. With 200 pixels and sums of 25390 and 24010, the means are 126 and 120 and the step
  // is 6.
  return static_cast<int32_t>(sums.a / sums.count) - static_cast<int32_t>(sums.b / sums.count);
}

// Evens out the mean luma of the two blocks, then marks the pixels that still differ. Unlike the 0
// or 255 maps, a changed pixel holds its raw luma difference, which BinalizeDiff or
// GetAvgDiffValue can average later.
uint64_t ImagePreprocess_CalColorDiffMapBW_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, uint8_t* map,
                                               uint64_t mapPitch, MRECT rect, MPOINT position,
                                               uint8_t lumaThreshold) {
  if (!SizeUsable(a) || !SizeUsable(b) || !MapHoldsB(map, mapPitch, *b)) return 0;
  if (!RectInside(rect, a->i32Width, a->i32Height) || !BlockInside(rect, position, *b)) return 0;
  const Chroma kind = ChromaOf(a->u32PixelArrayFormat);
  if (kind != Chroma::kNone && !PairReadable(a, b, kind)) return 0;
  // Everything that can be refused with the map intact has been refused by now; a layout without
  // known chroma ends with a cleared map and 0.
  ClearMap(map, mapPitch, b->i32Height);
  if (kind == Chroma::kNone) return 0;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const uint32_t pixels = static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
  // The offsets come from all pixels of both blocks, changed ones included, and have to be known
  // before the first pixel is compared.
  const Offsets off = BrightnessOffsets(LumaSum(*a, rect.left, rect.top, w, h),
                                        LumaSum(*b, position.x, position.y, w, h), pixels);
  const Corner ca{a, rect.left, rect.top}, cb{b, position.x, position.y};
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* out = map + static_cast<size_t>(position.y + j) * static_cast<size_t>(mapPitch) + position.x;
    for (int32_t i = 0; i < w; ++i) {
      const int32_t ya = At(*a, 0, rect.left + i, rect.top + j), yb = At(*b, 0, position.x + i, position.y + j);
      // The offset of the darker side is added before comparing. With lumas 120 and 114 and an
      // offset of 4 for B, the rest is 120 - 114 - 4 = 2, which passes a threshold of 2 or more.
      const int32_t compensated = std::abs(ya + static_cast<int32_t>(off.a) - yb - static_cast<int32_t>(off.b));
      const bool same = compensated <= lumaThreshold && ChromaClose(kind, ca, cb, i, j);
      // A pixel that does not match stays visible even when its raw lumas agree.
      out[i] = same ? 0 : static_cast<uint8_t>(std::max(1, std::abs(ya - yb)));
    }
  }
  // B's offset sits in the high 32 bits and A's in the low 32 bits. Blocks of equal mean
  // brightness also return 0, the same value as a refused call.
  return (uint64_t{off.b} << 32) | off.a;
}

uint64_t ImagePreprocess_CalColorDiffMapBW_Pt_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, uint8_t* map,
                                                  uint64_t mapPitch, const int32_t offset[2],
                                                  uint8_t lumaThreshold) {
  if (!SizeUsable(b)) return 0;
  MRECT ra, rb;
  // The overlap is built from B's size here; the block version then checks that ra fits A.
  if (ImagePreprocess_CalOverlap(&ra, &rb, b->i32Width, b->i32Height, offset) != MERR_NONE) return 0;
  // An empty overlap returns before the block version runs, so the map is not cleared in that
  // case.
  if (ra.right <= ra.left || ra.bottom <= ra.top) return 0;
  return ImagePreprocess_CalColorDiffMapBW_QAP(a, b, map, mapPitch, ra, MPOINT{rb.left, rb.top}, lumaThreshold);
}

MERR_CODE ImagePreprocess_CalDiffMapBW_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, uint8_t* map,
                                           uint32_t mapPitch, MRECT rect, MPOINT position, uint8_t threshold) {
  // The map is not cleared by this function. Only the block is written, and the pixels around it
  // keep what they held.
  if (!LumaBlockUsable(a, b, rect, position) || !MapHoldsB(map, mapPitch, *b)) return MERR_INVALID_PARAM;
  LumaView la, lb;
  // The two formats may differ, for instance a grey frame against a packed one, because each side
  // is read through its own view.
  if (!LumaOf(a, &la) || !LumaOf(b, &lb)) return MERR_UNSUPPORTED;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* out = map + static_cast<size_t>(position.y + j) * mapPitch + position.x;
    // When both lumas are one byte apart the row kernel takes the whole row; a packed frame on
    // either side needs the stepped reads below.
    if (la.step == 1 && lb.step == 1) {
      LumaDiffRow(&la.base[static_cast<size_t>(rect.top + j) * la.pitch + rect.left],
                  &lb.base[static_cast<size_t>(position.y + j) * lb.pitch + position.x], out, w, threshold);
      continue;
    }
    for (int32_t i = 0; i < w; ++i) {
      const int32_t d = std::abs(la.at(rect.left + i, rect.top + j) - lb.at(position.x + i, position.y + j));
      // The threshold itself still counts as unchanged: with a threshold of 20, a difference of 20
      // gives 0 and 21 gives 255.
      out[i] = d > threshold ? kSet : 0;
    }
  }
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_CalDiffMapBW_Pt_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, uint8_t* map,
                                              uint32_t mapPitch, const int32_t offset[2], uint8_t threshold) {
  if (!SizeUsable(a)) return MERR_INVALID_PARAM;
  MRECT ra, rb;
  MERR_CODE rc = ImagePreprocess_CalOverlap(&ra, &rb, a->i32Width, a->i32Height, offset);
  if (rc != MERR_NONE) return rc;
  // An empty overlap is no error here: the block version then has no pixel to write.
  return ImagePreprocess_CalDiffMapBW_QAP(a, b, map, mapPitch, ra, MPOINT{rb.left, rb.top}, threshold);
}

// Writes a dense map of half the block's size, with no padding and with its origin at the block's
// corner, not at B's. The caller must provide (width / 2) * (height / 2) bytes.
MERR_CODE ImagePreprocess_CalDiffMapBWDownSample_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, uint8_t* map,
                                                     MRECT rect, MPOINT position) {
  if (map == nullptr || !LumaBlockUsable(a, b, rect, position)) return MERR_INVALID_PARAM;
  LumaView la, lb;
  if (!LumaOf(a, &la) || !LumaOf(b, &lb)) return MERR_UNSUPPORTED;
  // An odd last column or row is left out: a block 7 pixels wide gives 3 map columns. This also
  // keeps the x + 1 and y + 1 reads inside the block.
  const int32_t mw = (rect.right - rect.left) / 2, mh = (rect.bottom - rect.top) / 2;
  auto blockSum = [](const LumaView& v, int32_t x, int32_t y) {
    return v.at(x, y) + v.at(x + 1, y) + v.at(x, y + 1) + v.at(x + 1, y + 1);
  };
  for (int32_t j = 0; j < mh; ++j)
    for (int32_t i = 0; i < mw; ++i) {
      const int32_t sa = blockSum(la, rect.left + 2 * i, rect.top + 2 * j);
      const int32_t sb = blockSum(lb, position.x + 2 * i, position.y + 2 * j);
      // A sum difference of 204 gives 51 and sets the pixel, while 203 gives 50 and leaves it at
      // 0.
      map[static_cast<size_t>(j) * static_cast<size_t>(mw) + i] =
          (std::abs(sa - sb) >> 2) >= kDownSampleThreshold ? kSet : 0;
    }
  return MERR_NONE;
}

// Compares with a brightness step the caller already knows. The delta is A minus B, the same sign
// as the result of the two-threshold map, so that result can be passed on as it is.
MERR_CODE ImagePreprocess_CalColorDiffMap_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, uint8_t* map,
                                              int64_t mapPitch, MRECT rect, MPOINT position, uint8_t threshold,
                                              int32_t delta) {
  if (!SizeUsable(a) || !SizeUsable(b) || mapPitch < 0 || !MapHoldsB(map, static_cast<uint64_t>(mapPitch), *b))
    return MERR_INVALID_PARAM;
  if (!RectInside(rect, a->i32Width, a->i32Height) || !BlockInside(rect, position, *b)) return MERR_INVALID_PARAM;
  const Chroma kind = ChromaOf(a->u32PixelArrayFormat);
  const bool supported = kind == Chroma::kInterleaved || kind == Chroma::kFull;
  if (supported && !PairReadable(a, b, kind)) return MERR_INVALID_PARAM;
  ClearMap(map, static_cast<uint64_t>(mapPitch), b->i32Height);
  // The map has been cleared by this point, so an unsupported layout returns an error together
  // with an all-zero map.
  if (!supported) return MERR_UNSUPPORTED;
  const Corner ca{a, rect.left, rect.top}, cb{b, position.x, position.y};
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* out = map + static_cast<size_t>(position.y + j) * static_cast<size_t>(mapPitch) + position.x;
    for (int32_t i = 0; i < w; ++i) {
      // Held in 64 bits so that adding an extreme delta cannot overflow. Lumas of 126 and 120 with
      // a delta of 6 leave a difference of 0.
      const int64_t ya = At(*a, 0, rect.left + i, rect.top + j), yb = At(*b, 0, position.x + i, position.y + j);
      const bool same = std::llabs(ya - (yb + delta)) <= threshold && ChromaClose(kind, ca, cb, i, j);
      out[i] = same ? 0 : kSet;
    }
  }
  return MERR_NONE;
}

// Shifts the luma plane in place and leaves chroma alone. The accepted formats are those with one
// luma byte per pixel in plane 0.
MERR_CODE ImagePreprocess_CompensateBrightness(QSVL_OFFSCREEN* image, int32_t delta) {
  if (!SizeUsable(image)) return MERR_INVALID_PARAM;
  switch (image->u32PixelArrayFormat) {
    case QSVL_FORMAT_NV12: case QSVL_FORMAT_NV21: case QSVL_FORMAT_I420: case QSVL_FORMAT_GRAY:
    case QSVL_FORMAT_I444: break;
    default: return MERR_INVALID_PARAM;
  }
  if (!PlaneUsable(*image, 0, image->i32Width)) return MERR_INVALID_PARAM;
  // Comes after the checks, so an unusable image is refused even when there is nothing to add.
  if (delta == 0) return MERR_NONE;
  for (int32_t y = 0; y < image->i32Height; ++y) {
    uint8_t* row = image->ppu8Plane[0] + static_cast<size_t>(y) * static_cast<size_t>(image->pi32Pitch[0]);
    // The sum is clamped instead of wrapping: 250 + 10 becomes 255, not 4. Clamped pixels lose
    // their old value, so applying the opposite delta does not restore them.
    for (int32_t x = 0; x < image->i32Width; ++x)
      row[x] = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{row[x]} + delta, 0, 255));
  }
  return MERR_NONE;
}

// Turns a map of difference values into a 0 or 255 mask and returns the mean of its non-zero
// values. The map must be dense, its pitch equal to its width.
int32_t ImagePreprocess_BinalizeDiff(uint8_t* map, int32_t width, int32_t height) {
  if (map == nullptr || width < 1 || height < 1) return 0;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint64_t sum = 0, count = 0;
  for (size_t k = 0; k < n; ++k) {
    if (map[k] == 0) continue;
    // The value is added before it is overwritten. A map of 0, 10 and 20 returns 15 and becomes 0,
    // 255, 255, so a second call on it would return 255.
    sum += map[k];
    ++count;
    map[k] = kSet;
  }
  return count ? static_cast<int32_t>(sum / count) : 0;
}

// Averages the differences under a mask of the same dense size, counting pixels that are non-zero
// in both, and returns two thirds of that mean.
int32_t ImagePreprocess_GetAvgDiffValue(const uint8_t* diff, const uint8_t* mask, int32_t width, int32_t height) {
  if (diff == nullptr || mask == nullptr || width < 1 || height < 1) return 0;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint64_t sum = 0, count = 0;
  for (size_t k = 0; k < n; ++k)
    if (mask[k] != 0 && diff[k] != 0) {
      sum += diff[k];
      ++count;
    }
  // The mean is rounded down before it is scaled: a sum of 100 over 3 pixels gives 33, then 66 / 3
  // = 22. A mean of 1 gives 0, as does an empty selection.
  return count ? static_cast<int32_t>(sum / count * 2 / 3) : 0;
}

void ImagePreprocess_CreateCompareRect_QAP(int32_t frameWidth, int32_t frameHeight, const int32_t offset[2],
                                           int32_t centreX, int32_t centreY, int32_t boxWidth, int32_t boxHeight,
                                           MRECT* a, MRECT* b, int64_t mode) {
  if (offset == nullptr || a == nullptr || b == nullptr) return;
  // One axis: the box around the centre in the frame the mode names, kept
  // inside 0..size in both frames, and its displaced counterpart.
  auto axis = [mode](int64_t size, int64_t d, int64_t centre, int64_t half, int32_t* aLow, int32_t* aHigh,
                     int32_t* bLow, int32_t* bHigh) {
    // The box reaches half its size to each side of the centre, so an odd size of 21 spans 20
    // pixels. It is cut to the frame before the offset is considered.
    const int64_t low = std::max<int64_t>(centre - half, 0), high = std::min(centre + half, size);
    int64_t al, ah, bl, bh;
    if (mode == 0) {
      // A's low edge is raised to d so that B's, which is d less, does not fall below 0. With size
      // 100, d = 10, centre 12 and half 20, the box 0..32 becomes 10..32 in A and 0..22 in B.
      al = (d > 0 && d > low) ? d : low;
      ah = (d < 0 && high > size + d) ? size + d : high;
      bl = al - d;
      bh = ah - d;
    } else {
      // Here the box belongs to B and the limits are mirrored, so that adding d keeps A's edges
      // within 0..size.
      bl = (d < 0 && low < -d) ? -d : low;
      bh = (d > 0 && high > size - d) ? size - d : high;
      al = bl + d;
      ah = bh + d;
    }
    auto narrow = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    *aLow = narrow(al);
    *aHigh = narrow(ah);
    *bLow = narrow(bl);
    *bHigh = narrow(bh);
  };
  // The axes are independent, and each call writes one pair of edges in both rectangles.
  axis(frameWidth, offset[0], centreX, boxWidth >> 1, &a->left, &a->right, &b->left, &b->right);
  axis(frameHeight, offset[1], centreY, boxHeight / 2, &a->top, &a->bottom, &b->top, &b->bottom);
}

}  // extern "C"
