// The 256-bit point descriptor: an integral image of the 37 x 37 window
// around the point, 256 comparisons of 7 x 7 box sums at the test-pair
// offsets, and the Hamming distance between two descriptors.
#include <cstring>

#include "brief_test_pairs.h"
#include "registration/feature_track.h"

namespace {

constexpr int kHalf = 18;             // the window spans -18..18
constexpr int kSide = 2 * kHalf + 1;  // 37
constexpr int kTable = kSide + 1;     // 38, with a zero first row and column

inline int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Sum of the 7 x 7 box centred on window offset (ox, oy).
inline uint32_t BoxSum(const uint32_t (&t)[kTable][kTable], int ox, int oy) {
  const int c0 = kHalf + ox - 3, r0 = kHalf + oy - 3;  // first window column and row
  return t[r0 + 7][c0 + 7] - t[r0][c0 + 7] - t[r0 + 7][c0] + t[r0][c0];
}

}  // namespace

extern "C" {

OPTA_API uint8_t* ImagePreprocess_ExtractBriefDescriptor(const uint8_t* plane, int32_t pitch, int32_t width,
                                                         int32_t height, int32_t x, int32_t y, uint8_t* out) {
  if (!plane || !out || width < 1 || height < 1 || pitch < width) return nullptr;
  // The window's columns from the source (clamped at the borders), then
  // the table row by row: column sums down, their prefix across.
  const bool direct = x >= kHalf && int64_t(x) + kHalf < width && y >= kHalf && int64_t(y) + kHalf < height;
  int32_t cols[kSide];
  for (int c = 0; c < kSide; ++c) cols[c] = Clamp(int32_t(int64_t(x) - kHalf + c), width - 1);
  uint32_t t[kTable][kTable];
  uint32_t down[kSide] = {};
  for (int c = 0; c < kTable; ++c) t[0][c] = 0;
  for (int r = 0; r < kSide; ++r) {
    const int32_t sy = Clamp(int32_t(int64_t(y) - kHalf + r), height - 1);
    const uint8_t* row = plane + ptrdiff_t(sy) * pitch;
    if (direct) {
      const uint8_t* px = row + (x - kHalf);
      for (int c = 0; c < kSide; ++c) down[c] += px[c];
    } else {
      for (int c = 0; c < kSide; ++c) down[c] += row[cols[c]];
    }
    uint32_t run = 0;
    t[r + 1][0] = 0;
    for (int c = 0; c < kSide; ++c) {
      run += down[c];
      t[r + 1][c + 1] = run;
    }
  }
  // Each byte's eight comparisons as bits without a branch: the outcomes
  // are as good as random, so a branch on them would miss half the time.
  for (int byte = 0; byte < 32; ++byte) {
    uint32_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      const int32_t* p = opta_reg::kBriefTestPairs[8 * byte + i];
      const int32_t off = opta_reg::kBriefPairOffset;
      const uint32_t s1 = BoxSum(t, p[0] - off, p[1] - off);
      const uint32_t s2 = BoxSum(t, p[2] - off, p[3] - off);
      bits |= uint32_t(s1 > s2) << i;
    }
    out[byte] = uint8_t(bits);
  }
  return out;
}

OPTA_API int32_t ImagePreprocess_GetHammingDist(const uint8_t* a, const uint8_t* b) {
  if (!a || !b) return 256;
  int32_t d = 0;
  for (int i = 0; i < 32; i += 8) {
    uint64_t wa, wb;
    std::memcpy(&wa, a + i, 8);
    std::memcpy(&wb, b + i, 8);
    d += __builtin_popcountll(wa ^ wb);
  }
  return d;
}

OPTA_API int32_t ImagePreprocess_GetBriefDist(const uint8_t* plane1, int32_t pitch1, int32_t width1,
                                              int32_t height1, const uint8_t* plane2, int32_t pitch2,
                                              int32_t width2, int32_t height2, int32_t x1, int32_t y1,
                                              int32_t x2, int32_t y2) {
  uint8_t a[32], b[32];
  const uint8_t* da = ImagePreprocess_ExtractBriefDescriptor(plane1, pitch1, width1, height1, x1, y1, a);
  const uint8_t* db = ImagePreprocess_ExtractBriefDescriptor(plane2, pitch2, width2, height2, x2, y2, b);
  return ImagePreprocess_GetHammingDist(da, db);
}

OPTA_API int32_t ImagePreprocess_GetImageBriefDist(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, int32_t x1,
                                                   int32_t y1, int32_t x2, int32_t y2) {
  if (!a || !b) return 256;
  return ImagePreprocess_GetBriefDist(a->ppu8Plane[0], a->pi32Pitch[0], a->i32Width, a->i32Height,
                                      b->ppu8Plane[0], b->pi32Pitch[0], b->i32Width, b->i32Height, x1, y1,
                                      x2, y2);
}

}  // extern "C"
