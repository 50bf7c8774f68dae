// Box blur by a sliding sum of row prefix sums, with a reciprocal table
// per clipped window size, and the Gaussian blur made of box passes.
// The mean is truncated: sum x (2^23 / count) >> 23 with the quotient
// itself truncated, so a constant c >= 1 comes out as c - 1 wherever the
// window's pixel count is not a power of two.
#include <algorithm>
#include <cstdint>

#include "scorer/qopc_filters.h"

namespace {

constexpr int64_t kMaxSide = INT32_MAX;
constexpr uint32_t kRecipOne = 0x800000u;  // 2^23
constexpr int kRecipShift = 23;

// Length of the window p - before .. p + after cut to 0 .. length - 1.
inline int64_t ClippedLength(int64_t p, int64_t length, int64_t before, int64_t after) {
  const int64_t lo = std::max<int64_t>(0, p - before);
  const int64_t hi = std::min<int64_t>(length - 1, p + after);
  return hi - lo + 1;
}

// Smallest and largest clipped window length over the positions of an axis.
// The length rises by one per step while the window grows past the start,
// and falls while it shrinks at the end, so it is scanned once.
void GB_KernelExtent(int64_t length, int64_t before, int64_t after, int64_t* lo, int64_t* hi) {
  int64_t mn = INT64_MAX, mx = 0;
  for (int64_t p = 0; p < length; ++p) {
    const int64_t n = ClippedLength(p, length, before, after);
    mn = std::min(mn, n);
    mx = std::max(mx, n);
  }
  *lo = mn;
  *hi = mx;
}

// Adds (sign +1) or subtracts (sign -1) the running sums of one row to the
// accumulator; arithmetic wraps modulo 2^32, only differences are used.
void GB_AccumulateRow1(const uint8_t* row, int64_t width, uint32_t* acc, int sign) {
  uint32_t run = 0;
  if (sign > 0) {
    for (int64_t x = 0; x < width; ++x) acc[x] += (run += row[x]);
  } else {
    for (int64_t x = 0; x < width; ++x) acc[x] -= (run += row[x]);
  }
}

void GB_AccumulateRow3(const uint8_t* row, int64_t width, uint32_t* acc, int sign) {
  uint32_t r0 = 0, r1 = 0, r2 = 0;
  for (int64_t x = 0; x < width; ++x) {
    r0 += row[3 * x];
    r1 += row[3 * x + 1];
    r2 += row[3 * x + 2];
    if (sign > 0) {
      acc[3 * x] += r0;
      acc[3 * x + 1] += r1;
      acc[3 * x + 2] += r2;
    } else {
      acc[3 * x] -= r0;
      acc[3 * x + 1] -= r1;
      acc[3 * x + 2] -= r2;
    }
  }
}

// One output row: recip holds 2^23 / (v x n) for the row's clipped height v,
// indexed by n - nmin.
void GB_FilterRow1(const uint32_t* acc, int64_t width, int64_t left, int64_t right,
                   const uint32_t* recip, int64_t nmin, uint8_t* out) {
  for (int64_t x = 0; x < width; ++x) {
    const int64_t hi = std::min(width - 1, x + right);
    const int64_t lo = x - left - 1;
    const uint32_t sum = acc[hi] - (lo >= 0 ? acc[lo] : 0u);
    const int64_t n = hi - std::max<int64_t>(lo, -1);
    out[x] = static_cast<uint8_t>((static_cast<uint64_t>(sum) * recip[n - nmin]) >> kRecipShift);
  }
}

void GB_FilterRow3(const uint32_t* acc, int64_t width, int64_t left, int64_t right,
                   const uint32_t* recip, int64_t nmin, uint8_t* out) {
  for (int64_t x = 0; x < width; ++x) {
    const int64_t hi = std::min(width - 1, x + right);
    const int64_t lo = x - left - 1;
    const int64_t n = hi - std::max<int64_t>(lo, -1);
    const uint64_t r = recip[n - nmin];
    for (int c = 0; c < 3; ++c) {
      const uint32_t sum = acc[3 * hi + c] - (lo >= 0 ? acc[3 * lo + c] : 0u);
      out[3 * x + c] = static_cast<uint8_t>((sum * r) >> kRecipShift);
    }
  }
}

// a x b when it stays below limit, else -1.
inline int64_t BoundedProduct(int64_t a, int64_t b, int64_t limit) {
  if (a < 0 || b < 0) return -1;
  if (a != 0 && b > limit / a) return -1;
  return a * b;
}

}  // namespace

MERR_CODE GB_BoxBlurA(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                      int64_t pitch, int64_t format, uint8_t* dst, int64_t left, int64_t top,
                      int64_t right, int64_t bottom) {
  if (src == nullptr || dst == nullptr) return MERR_INVALID_PARAM;
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return MERR_INVALID_PARAM;
  if (left == 0 && right == 0) return MERR_INVALID_PARAM;
  if (top == 0 && bottom == 0) return MERR_INVALID_PARAM;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return MERR_INVALID_PARAM;
  const int64_t channels = format == QSVL_FORMAT_RGB24_BGR ? 3 : 1;
  const int64_t rowBytes = width * channels;
  if (pitch < rowBytes || BoundedProduct(pitch, height, INT64_MAX) < 0) return MERR_INVALID_PARAM;
  // An extent beyond the image acts as the image's length.
  left = std::min(left, width);
  right = std::min(right, width);
  top = std::min(top, height);
  bottom = std::min(bottom, height);

  int64_t nmin, nmax, vmin, vmax;
  GB_KernelExtent(width, left, right, &nmin, &nmax);
  GB_KernelExtent(height, top, bottom, &vmin, &vmax);
  const int64_t recipCols = nmax - nmin + 1, recipRows = vmax - vmin + 1;
  const int64_t recipCount = BoundedProduct(recipCols, recipRows, INT64_MAX / 8);
  const int64_t accCount = BoundedProduct(rowBytes, 1, INT64_MAX / 8);
  if (recipCount < 0 || accCount < 0) return MERR_NO_MEMORY;

  // Rows that leave the window before a later row is filtered must be kept
  // when the output overwrites them.
  const bool inPlace = src == dst;
  int64_t ringRows = inPlace ? std::min(top + 1, height - top - 1) : 0;
  if (ringRows < 1) ringRows = 0;
  const int64_t ringBytes = BoundedProduct(ringRows, pitch, INT64_MAX / 2);
  if (ringBytes < 0) return MERR_NO_MEMORY;

  uint32_t* acc = static_cast<uint32_t*>(MMemAlloc(pool, static_cast<uint64_t>(accCount) * 4));
  uint32_t* recip = static_cast<uint32_t*>(MMemAlloc(pool, static_cast<uint64_t>(recipCount) * 4));
  uint8_t* ring = ringRows > 0 ? static_cast<uint8_t*>(MMemAlloc(pool, static_cast<uint64_t>(ringBytes)))
                               : nullptr;
  if (acc == nullptr || recip == nullptr || (ringRows > 0 && ring == nullptr)) {
    if (acc != nullptr) MMemFree(pool, acc);
    if (recip != nullptr) MMemFree(pool, recip);
    if (ring != nullptr) MMemFree(pool, ring);
    return MERR_NO_MEMORY;
  }
  MMemSet(acc, 0, static_cast<uint64_t>(accCount) * 4);
  for (int64_t v = vmin; v <= vmax; ++v)
    for (int64_t n = nmin; n <= nmax; ++n) {
      const int64_t area = v * n;
      recip[(v - vmin) * recipCols + (n - nmin)] =
          area > 0 && area <= kRecipOne ? static_cast<uint32_t>(kRecipOne / area) : 0u;
    }

  const auto accumulate = [&](const uint8_t* row, int sign) {
    if (channels == 3)
      GB_AccumulateRow3(row, width, acc, sign);
    else
      GB_AccumulateRow1(row, width, acc, sign);
  };
  // Where a source row is read from when it leaves the window.
  const auto leaving = [&](int64_t r) -> const uint8_t* {
    return inPlace ? ring + (r % ringRows) * pitch : src + r * pitch;
  };

  // Rows 0 .. bottom - 1 enter before the first output row (all rows when
  // the window reaches past the last one); row y + bottom enters at row y.
  for (int64_t r = 0; r < std::min(height, bottom); ++r) accumulate(src + r * pitch, 1);
  for (int64_t y = 0; y < height; ++y) {
    if (y + bottom < height) accumulate(src + (y + bottom) * pitch, 1);
    // A row is kept while it has to leave before another row is filtered.
    if (inPlace && y + top + 1 < height) MMemCpy(ring + (y % ringRows) * pitch, src + y * pitch, rowBytes);
    const int64_t v = ClippedLength(y, height, top, bottom);
    const uint32_t* recipRow = recip + (v - vmin) * recipCols;
    if (channels == 3)
      GB_FilterRow3(acc, width, left, right, recipRow, nmin, dst + y * pitch);
    else
      GB_FilterRow1(acc, width, left, right, recipRow, nmin, dst + y * pitch);
    if (y - top >= 0 && y + 1 < height) accumulate(leaving(y - top), -1);
  }

  MMemFree(pool, acc);
  MMemFree(pool, recip);
  if (ring != nullptr) MMemFree(pool, ring);
  return MERR_NONE;
}

MERR_CODE GB_GaussianBlurA(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                           int64_t pitch, int64_t format, uint8_t* dst, int64_t size) {
  if (src == nullptr || dst == nullptr) return MERR_INVALID_PARAM;
  if (size < 2) {
    if (height < 0 || pitch < 0 || BoundedProduct(height, pitch, INT64_MAX) < 0)
      return MERR_INVALID_PARAM;
    if (src != dst) MMemMove(dst, src, static_cast<uint64_t>(height * pitch));
    return MERR_NONE;
  }
  if (width < 1 || height < 1) return MERR_INVALID_PARAM;
  const int64_t r = (size % 2 == 0) ? (size + 1) / 2 : size / 2;
  if (r >= width - r) return MERR_NONE;  // 2r >= width, without overflow
  MERR_CODE rc = GB_BoxBlurA(pool, src, width, height, pitch, format, dst, r, r, r, r);
  if (rc == MERR_NONE) rc = GB_BoxBlurA(pool, dst, width, height, pitch, format, dst, r, r, r, r);
  if (rc == MERR_NONE && pitch == width)
    rc = GB_BoxBlurA(pool, dst, width, height, pitch, format, dst, r, r, r, r);
  return rc;
}
