// Plain, squared and tilted integral images of an 8-bit image. The tilted
// sums follow the standard definition (OpenCV's integral3): the tilted sum
// at (X, Y) adds the pixels of the upward triangle with its apex at
// (X - 1, Y - 1), and rows are built from the two rows above as
//   T(X, Y) = T(X - 1, Y - 1) + T(X + 1, Y - 1) - T(X, Y - 2)
//             + src(X - 1, Y - 1) + src(X - 1, Y - 2).
// The triangle reaches beyond the image's sides, so the rows are kept over
// H + 2 extra columns on each side, where the sums start at 0.
#include "qf_tilted_integral.h"

#include <cstring>

#include "facedetect/qf_support.h"
#include "platform/merror.h"
#include "qf_cascade.h"

namespace facedetect {

namespace {

constexpr int32_t kType8U = 0;
constexpr int32_t kType32S = 3;
constexpr int32_t kType64S = 6;
// The largest sum a 32-bit integral holds.
constexpr int64_t kMaxSum = 0x7FFFFFFF;
constexpr int64_t kMaxSample = 255;

template <typename T>
void StoreAt(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

uint8_t* Row(const qfMat& m, int32_t y) { return m.data + static_cast<int64_t>(y) * m.step; }

bool ViewOf(const void* image, int32_t type, int32_t cols, int32_t rows, qfMat* view) {
  const qfMat* m = fpqf_qfGetMat(image, view, nullptr);
  if (!m || qfMatType(*m) != type || m->cols != cols || m->rows != rows) return false;
  if (rows > 1 && m->step < cols * qfMatElemSize(type)) return false;
  *view = *m;
  return true;
}

void PlainSums(const qfMat& s, const qfMat& sum, const qfMat* sq) {
  const int32_t w = s.cols;
  std::memset(Row(sum, 0), 0, static_cast<size_t>(w + 1) * 4);
  if (sq) std::memset(Row(*sq, 0), 0, static_cast<size_t>(w + 1) * 8);
  for (int32_t y = 0; y < s.rows; ++y) {
    const uint8_t* px = Row(s, y);
    const uint8_t* above = Row(sum, y);
    uint8_t* out = Row(sum, y + 1);
    StoreAt<int32_t>(out, 0);
    int32_t run = 0;
    for (int32_t x = 0; x < w; ++x) {
      run += px[x];
      int32_t a;
      std::memcpy(&a, above + 4 * (x + 1), 4);
      StoreAt<int32_t>(out + 4 * (x + 1), a + run);
    }
    if (!sq) continue;
    const uint8_t* qabove = Row(*sq, y);
    uint8_t* qout = Row(*sq, y + 1);
    StoreAt<int64_t>(qout, 0);
    int64_t qrun = 0;
    for (int32_t x = 0; x < w; ++x) {
      qrun += fpqf_qf8x32fSqrTab[px[x]];
      int64_t a;
      std::memcpy(&a, qabove + 8 * (x + 1), 8);
      StoreAt<int64_t>(qout + 8 * (x + 1), a + qrun);
    }
  }
}

// Three rolling rows of tilted sums over the widened columns.
bool TiltedSums(const qfMat& s, const qfMat& tilted, MMEM_POOL pool) {
  const int32_t w = s.cols, h = s.rows;
  const int32_t pad = h + 2;
  const int64_t span = static_cast<int64_t>(w) + 1 + 2 * pad;
  const int64_t bytes = 3 * span * static_cast<int64_t>(sizeof(int32_t));
  if (bytes > 0x40000000) return false;
  int32_t* rows = static_cast<int32_t*>(fpqf_qfAlloc(static_cast<uint32_t>(bytes), pool));
  if (!rows) return false;
  std::memset(rows, 0, static_cast<size_t>(bytes));
  auto src = [&](int64_t x, int32_t y) -> int32_t {
    return x >= 0 && x < w && y >= 0 && y < h ? Row(s, y)[x] : 0;
  };
  std::memset(Row(tilted, 0), 0, static_cast<size_t>(w + 1) * 4);
  for (int32_t y = 1; y <= h; ++y) {
    int32_t* cur = rows + (y % 3) * span;
    const int32_t* up = rows + ((y + 2) % 3) * span;
    const int32_t* up2 = rows + ((y + 1) % 3) * span;
    for (int64_t i = 0; i < span; ++i) {
      const int64_t x = i - pad;
      const int32_t left = i > 0 ? up[i - 1] : 0;
      const int32_t right = i + 1 < span ? up[i + 1] : 0;
      const int32_t two = y >= 2 ? up2[i] : 0;
      cur[i] = left + right - two + src(x - 1, y - 1) + src(x - 1, y - 2);
    }
    uint8_t* out = Row(tilted, y);
    for (int32_t x = 0; x <= w; ++x) StoreAt<int32_t>(out + 4 * x, cur[x + pad]);
  }
  void* block = rows;
  fpqf_qfFree(&block, pool);
  return true;
}

}  // namespace

int32_t fpqf_qfIntegral(const void* src, void* sum, void* sqsum, void* tilted, MMEM_POOL pool) {
  qfMat s{}, vs{}, vq{}, vt{};
  const qfMat* m = fpqf_qfGetMat(src, &s, nullptr);
  if (!m || qfMatType(*m) != kType8U) return MERR_INVALID_PARAM;
  s = *m;
  const int32_t w = s.cols, h = s.rows;
  if (h > 1 && s.step < w) return MERR_INVALID_PARAM;
  if (kMaxSample * w * h > kMaxSum) return MERR_INVALID_PARAM;
  if (!ViewOf(sum, kType32S, w + 1, h + 1, &vs)) return MERR_INVALID_PARAM;
  if (sqsum && !ViewOf(sqsum, kType64S, w + 1, h + 1, &vq)) return MERR_INVALID_PARAM;
  if (tilted && !ViewOf(tilted, kType32S, w + 1, h + 1, &vt)) return MERR_INVALID_PARAM;
  if (tilted && !TiltedSums(s, vt, pool)) return MERR_NO_MEMORY;
  PlainSums(s, vs, sqsum ? &vq : nullptr);
  return MERR_NONE;
}

}  // namespace facedetect
