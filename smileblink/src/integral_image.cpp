// Integral images of small grey patches: the 16-bit integral the window
// classifiers read (plain or halved), the 32-bit integral of squares, and
// the full 32-bit integral of a matrix.
#include <cstring>

#include "qf_numeric.h"

namespace qsmbd {

namespace {

// The sum buffer needs h + 3 rows: h + 1 for the integral and two as scratch, which together must
// hold w 32-bit totals. A null sqSum skips the squares.
template <bool kCompress>
void BuildIntegral16(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep,
                     int32_t* sqSum, int32_t sqSumStep, qfSize size) {
  const int32_t w = size.width;
  const int32_t h = size.height;
  if (!src || !sum || w < 1 || h < 1) return;
  uint8_t* sumBytes = reinterpret_cast<uint8_t*>(sum);
  // Exact running column totals, in the two rows after row h.
  uint32_t* totals = reinterpret_cast<uint32_t*>(sumBytes + static_cast<ptrdiff_t>(h + 1) * sumStep);
  std::memset(sum, 0, static_cast<size_t>(w + 1) * sizeof(uint16_t));
  std::memset(totals, 0, static_cast<size_t>(w) * sizeof(uint32_t));
  uint8_t* sqBytes = reinterpret_cast<uint8_t*>(sqSum);
  if (sqSum) std::memset(sqSum, 0, static_cast<size_t>(w + 1) * sizeof(int32_t));

  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcStep;
    uint16_t* out = reinterpret_cast<uint16_t*>(sumBytes + static_cast<ptrdiff_t>(y + 1) * sumStep);
    out[0] = 0;
    uint32_t row = 0;
    for (int32_t x = 0; x < w; ++x) {
      row += s[x];
      // After row y, totals[x] is the exact sum of the rectangle from the top left through (x, y).
      // Adding the stored row above instead would lose the wrapped high bits and, when halving,
      // the dropped low bit.
      totals[x] += row;
      // Plain cells wrap modulo 65536, yet corner differences taken modulo 65536 stay right while
      // the rectangle's own sum is below 65536: totals 60000 and 70000 are stored as 60000 and
      // 4464, and their difference wraps back to 10000.
      out[x + 1] = static_cast<uint16_t>(kCompress ? totals[x] >> 1 : totals[x]);
    }
    if (sqSum) {
      // The squares keep full 32-bit cells, so the finished row above serves directly and no
      // separate totals are needed.
      const uint32_t* above =
          reinterpret_cast<const uint32_t*>(sqBytes + static_cast<ptrdiff_t>(y) * sqSumStep);
      uint32_t* sq = reinterpret_cast<uint32_t*>(sqBytes + static_cast<ptrdiff_t>(y + 1) * sqSumStep);
      sq[0] = 0;
      uint32_t rowSq = 0;
      for (int32_t x = 0; x < w; ++x) {
        rowSq += iqmfb_qf8x32fSqrTab[s[x]];
        sq[x + 1] = rowSq + above[x + 1];
      }
    }
  }
}

}  // namespace


void QSMBD_IntegralImage_8u16u_32s_C1R(const uint8_t* src, int32_t srcStep, uint16_t* sum,
                                       int32_t sumStep, int32_t* sqSum, int32_t sqSumStep,
                                       qfSize size) {
  BuildIntegral16<false>(src, srcStep, sum, sumStep, sqSum, sqSumStep, size);
}

// Halving lets a cell hold totals up to 131071 before it wraps, at the price of each cell being
// rounded down.
void QSMBD_IntegralImage_8u16u_32s_C1R_Compress(const uint8_t* src, int32_t srcStep,
                                                uint16_t* sum, int32_t sumStep, int32_t* sqSum,
                                                int32_t sqSumStep, qfSize size) {
  BuildIntegral16<true>(src, srcStep, sum, sumStep, sqSum, sqSumStep, size);
}

// Any mismatch of shape, type or step returns without a report and before anything is written; an
// unsuitable squares matrix stops the plain sum as well.
void QSMBD_qfIntegral(const void* srcArr, void* sumArr, void* sqSumArr) {
  qfMat srcView{}, sumView{}, sqView{};
  const qfMat* src = QSMBD_qfGetMat(srcArr, &srcView, nullptr);
  qfMat* sum = QSMBD_qfGetMat(sumArr, &sumView, nullptr);
  if (!src || !sum || !src->data || !sum->data) return;
  // A squares matrix without data is no squares matrix.
  qfMat* sq = sqSumArr ? QSMBD_qfGetMat(sqSumArr, &sqView, nullptr) : nullptr;
  const uint32_t srcType = src->type & 31u;
  const uint32_t sumType = sum->type & 31u;
  // The extra row and column are the zero border, which lets rectangles touching the top or left
  // edge use the same four-corner formula.
  if (sum->rows != src->rows + 1 || sum->cols != src->cols + 1) return;
  if (srcType != 0 || sumType != 3) return;
  if (sq && (sq->rows != sum->rows || sq->cols != sum->cols || (sq->type & 31u) != 3)) return;
  const int32_t w = src->cols;
  const int32_t h = src->rows;
  auto row32 = [](qfMat* m, int32_t r) {
    return reinterpret_cast<uint32_t*>(m->data + static_cast<ptrdiff_t>(r) * m->step);
  };
  // A one-row source has step 0: its single row is all that is read.
  if (sum->step < (w + 1) * 4 || (src->step < w && h > 1)) return;
  if (sq && sq->step < (w + 1) * 4) return;
  std::memset(row32(sum, 0), 0, static_cast<size_t>(w + 1) * 4);
  if (sq) std::memset(row32(sq, 0), 0, static_cast<size_t>(w + 1) * 4);
  // Rows must go downwards, as each one adds its running sum to the finished row above. For the
  // source rows 1 2 and 3 4, the sum rows are 0 0 0, then 0 1 3, then 0 4 10.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src->data + static_cast<ptrdiff_t>(y) * src->step;
    uint32_t* out = row32(sum, y + 1);
    const uint32_t* above = row32(sum, y);
    out[0] = 0;
    uint32_t run = 0;
    for (int32_t x = 0; x < w; ++x) {
      run += s[x];
      out[x + 1] = run + above[x + 1];
    }
    if (sq) {
      uint32_t* q = row32(sq, y + 1);
      const uint32_t* qa = row32(sq, y);
      q[0] = 0;
      uint32_t runSq = 0;
      for (int32_t x = 0; x < w; ++x) {
        runSq += iqmfb_qf8x32fSqrTab[s[x]];
        q[x + 1] = runSq + qa[x + 1];
      }
    }
  }
}

}  // namespace qsmbd
