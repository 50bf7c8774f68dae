// Grey-level erosion and dilation with a square window of side 2r + 1 over
// 1 to 4 interleaved channels, and the opening and closing made of them.
// Each source row is widened by r replicated edge pixels on both sides and
// reduced horizontally (van Herk / Gil-Werman blocks) into a ring of rows; every output row then reduces
// the ring rows of its window, cut to the image. Rows are read before the
// output overwrites them, so the filter works in place.
#include <algorithm>
#include <cstdint>

#include "scorer/qopc_filters.h"

namespace {

constexpr int64_t kMaxRadius = INT32_MAX - 1;  // radii below 2^31 - 1
constexpr int64_t kMaxSide = INT32_MAX;

enum class MinMax { kErode, kDilate };

template <MinMax M>
inline void Reduce(uint8_t* acc, const uint8_t* row, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    acc[i] = M == MinMax::kErode ? std::min(acc[i], row[i]) : std::max(acc[i], row[i]);
}

// Horizontal pass of one source row: wide holds the row with r replicated
// pixels on each side; out[x] reduces wide[x .. x + 2r] per channel. The
// widened row is cut into blocks of 2r + 1 pixels with running reductions
// from each block's start (fwd) and end (bwd): a window spans at most two
// blocks, so out[x] = bwd[x] op fwd[x + 2r].
template <MinMax M>
void FilterRowHorizontal(const uint8_t* row, int64_t width, int64_t ch, int64_t r, uint8_t* wide,
                         uint8_t* fwd, uint8_t* bwd, uint8_t* out) {
  const int64_t n = width * ch;
  if (r == 0) {
    MMemCpy(out, row, static_cast<uint64_t>(n));
    return;
  }
  for (int64_t i = 0; i < r; ++i)
    for (int64_t c = 0; c < ch; ++c) {
      wide[i * ch + c] = row[c];
      wide[(r + width + i) * ch + c] = row[(width - 1) * ch + c];
    }
  MMemCpy(wide + r * ch, row, static_cast<uint64_t>(n));
  const auto op = [](uint8_t a, uint8_t b) {
    return M == MinMax::kErode ? std::min(a, b) : std::max(a, b);
  };
  const int64_t k = 2 * r + 1, pixels = width + 2 * r;
  for (int64_t p = 0; p < pixels; ++p)
    for (int64_t c = 0; c < ch; ++c) {
      const int64_t i = p * ch + c;
      fwd[i] = p % k == 0 ? wide[i] : op(fwd[i - ch], wide[i]);
    }
  for (int64_t p = pixels - 1; p >= 0; --p)
    for (int64_t c = 0; c < ch; ++c) {
      const int64_t i = p * ch + c;
      bwd[i] = (p % k == k - 1 || p == pixels - 1) ? wide[i] : op(bwd[i + ch], wide[i]);
    }
  for (int64_t i = 0; i < n; ++i) out[i] = op(bwd[i], fwd[i + (k - 1) * ch]);
}

template <MinMax M>
MERR_CODE sbrMinMaxFilter(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                          int64_t pitch, int64_t ch, uint8_t* dst, int64_t radius) {
  if (src == nullptr || dst == nullptr || radius == 0) return MERR_INVALID_PARAM;
  if (width < 1 || width > kMaxSide || ch < 1 || ch > 4 || radius < 0 || radius > kMaxRadius)
    return MERR_INVALID_PARAM;
  if (height < 1) return MERR_NONE;
  if (height > kMaxSide || pitch < width * ch || pitch > INT64_MAX / height)
    return MERR_INVALID_PARAM;
  // A window reaching further than the last column (row) sees no more
  // values than one reaching exactly there, edges being replicated and rows
  // cut: the smaller radii give the same bytes with bounded work.
  const int64_t rh = std::min(radius, width - 1), r = std::min(radius, height - 1);
  const int64_t rowBytes = width * ch;
  const int64_t wideBytes = (2 * rh + width) * ch;
  const int64_t ringRows = std::min(2 * r + 1, height);
  const uint64_t ringBytes = static_cast<uint64_t>(ringRows) * static_cast<uint64_t>(rowBytes);
  const uint64_t total = ringBytes + 3 * static_cast<uint64_t>(wideBytes) + static_cast<uint64_t>(rowBytes);
  uint8_t* block = static_cast<uint8_t*>(MMemAlloc(pool, total));
  if (block == nullptr) return MERR_NO_MEMORY;
  uint8_t* ring = block;
  uint8_t* wide = block + ringBytes;
  uint8_t* fwd = wide + wideBytes;
  uint8_t* bwd = fwd + wideBytes;
  uint8_t* line = bwd + wideBytes;
  const auto ringRow = [&](int64_t y) { return ring + (y % ringRows) * rowBytes; };

  // Rows 0 .. r - 1 enter before the first output row; row y + r enters
  // before output row y, which only overwrites rows already read.
  int64_t entered = 0;
  const auto enter = [&](int64_t upTo) {
    for (; entered <= upTo && entered < height; ++entered)
      FilterRowHorizontal<M>(src + entered * pitch, width, ch, rh, wide, fwd, bwd, ringRow(entered));
  };
  enter(r - 1);
  for (int64_t y = 0; y < height; ++y) {
    enter(y + r);
    const int64_t top = std::max<int64_t>(0, y - r), bottom = std::min(height - 1, y + r);
    MMemCpy(line, ringRow(top), static_cast<uint64_t>(rowBytes));
    for (int64_t k = top + 1; k <= bottom; ++k) Reduce<M>(line, ringRow(k), rowBytes);
    MMemCpy(dst + y * pitch, line, static_cast<uint64_t>(rowBytes));
  }
  MMemFree(pool, block);
  return MERR_NONE;
}

}  // namespace

MERR_CODE sbrErode(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                   int64_t pitch, int64_t channels, uint8_t* dst, int64_t radius) {
  return sbrMinMaxFilter<MinMax::kErode>(pool, src, width, height, pitch, channels, dst, radius);
}

MERR_CODE sbrDilate(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                    int64_t pitch, int64_t channels, uint8_t* dst, int64_t radius) {
  return sbrMinMaxFilter<MinMax::kDilate>(pool, src, width, height, pitch, channels, dst, radius);
}

MERR_CODE sbrOpen(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                  int64_t pitch, int64_t channels, uint8_t* dst, int64_t radius) {
  const MERR_CODE rc = sbrErode(pool, src, width, height, pitch, channels, dst, radius);
  if (rc != MERR_NONE) return rc;
  return sbrDilate(pool, dst, width, height, pitch, channels, dst, radius);
}

MERR_CODE sbrClose(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                   int64_t pitch, int64_t channels, uint8_t* dst, int64_t radius) {
  const MERR_CODE rc = sbrDilate(pool, src, width, height, pitch, channels, dst, radius);
  if (rc != MERR_NONE) return rc;
  return sbrErode(pool, dst, width, height, pitch, channels, dst, radius);
}
