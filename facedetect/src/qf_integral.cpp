// Integral images: the small 32-bit integral of the verification image, the
// 16-bit integrals with their squared sums for the scans, and the box-mean
// pyramid levels read from a 16-bit integral.
#include "qf_integral.h"

#include <cstring>

#include "qf_sqrt.h"

namespace facedetect {

namespace {
// Turns 8-bit images into summed-area tables and reads box means back out of one. RowSumIntegral
// adds a running row sum to the cell above, while the Sparse_32shift variant reaches the same sums
// through column counters kept behind the table. fpqf_qfIntegral_smallrect works on image headers
// with wider sums. A box sum then needs four table reads, which
// fpqf_ComputeimgpyramidbasedonIntegral uses. Steps are in bytes, so the tables are addressed
// through byte pointers, and no state is kept between calls.
template <typename T>
T LoadAt(const uint8_t* p) {
  // memcpy asks nothing of the address, so a byte step that puts an element off its natural
  // boundary still works, and no aliasing rule is broken.
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <typename T>
void StoreAt(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}
// The plain 16-bit integral and 32-bit squared-sum integral, both with a
// zero first row and column.
void RowSumIntegral(const uint8_t* src, uint32_t src_step, uint16_t* sum, int32_t sum_step,
                    uint32_t* sqsum, int32_t sqsum_step, qfSize size) {
  const int32_t w = size.width, h = size.height;
  // w < 1 is ruled out before the cast, so a negative width cannot turn into a huge unsigned one.
  if (!src || !sum || w < 1 || h < 1 || src_step < static_cast<uint32_t>(w)) return;
  // Steps count bytes and a row has w + 1 cells: w = 50 needs at least 102 for the sums and 204
  // for the squares.
  if (sum_step < 2 * (w + 1) || (sqsum && sqsum_step < 4 * (w + 1))) return;
  uint8_t* S = reinterpret_cast<uint8_t*>(sum);
  uint8_t* Q = reinterpret_cast<uint8_t*>(sqsum);
  // Row 0 has to be zero before the loop, because the first source row reads it as the row above.
  std::memset(S, 0, static_cast<size_t>(w + 1) * 2);
  if (Q) std::memset(Q, 0, static_cast<size_t>(w + 1) * 4);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src + static_cast<int64_t>(y) * src_step;
    const uint8_t* above = S + static_cast<int64_t>(y) * sum_step;
    uint8_t* row = S + static_cast<int64_t>(y + 1) * sum_step;
    StoreAt<uint16_t>(row, 0);
    uint32_t run = 0;
    for (int32_t x = 0; x < w; ++x) {
      run += s[x];
      // Cell = cell above + sum of this row so far. For rows (1 2) and (3 4) the last table row
      // becomes 0, 1 + 3 = 4, 3 + 7 = 10. Only the low 16 bits are kept; a box difference still
      // comes out right while the box's own sum is below 65536.
      StoreAt<uint16_t>(row + 2 * (x + 1),
                        static_cast<uint16_t>(LoadAt<uint16_t>(above + 2 * (x + 1)) + run));
    }
    if (!Q) continue;
    const uint8_t* qabove = Q + static_cast<int64_t>(y) * sqsum_step;
    uint8_t* qrow = Q + static_cast<int64_t>(y + 1) * sqsum_step;
    StoreAt<uint32_t>(qrow, 0);
    uint32_t qrun = 0;
    for (int32_t x = 0; x < w; ++x) {
      qrun += fpqf_qf8x32fSqrTab[s[x]];
      StoreAt<uint32_t>(qrow + 4 * (x + 1), LoadAt<uint32_t>(qabove + 4 * (x + 1)) + qrun);
    }
  }
}

}  // namespace

// This entry and the next two share one body, so a change in RowSumIntegral reaches the tables of
// all three.
void iqfIntegralImage_8u16u_32s_C1R_FD(const uint8_t* src, uint32_t src_step, uint16_t* sum,
                                       int32_t sum_step, uint32_t* sqsum, int32_t sqsum_step,
                                       qfSize size) {
  RowSumIntegral(src, src_step, sum, sum_step, sqsum, sqsum_step, size);
}

void iqfIntegralImage_8u16u_32s_C1R_FT(const uint8_t* src, uint32_t src_step, uint16_t* sum,
                                       int32_t sum_step, uint32_t* sqsum, int32_t sqsum_step,
                                       qfSize size) {
  RowSumIntegral(src, src_step, sum, sum_step, sqsum, sqsum_step, size);
}

// Despite the name, no cell is skipped: the full table is written.
void iqfIntegralImage_8u16u_32s_C1R_SPARSE_FT(const uint8_t* src, uint32_t src_step,
                                              uint16_t* sum, int32_t sum_step, uint32_t* sqsum,
                                              int32_t sqsum_step, qfSize size) {
  RowSumIntegral(src, src_step, sum, sum_step, sqsum, sqsum_step, size);
}

// Bad arguments end in a silent return, so the caller gets no sign that the tables were left as
// they were.
void fpqf_qfIntegral_smallrect(const qfImage* src, qfImage* sum, qfImage* sqsum) {
  if (!src || !sum || !src->imageData || !sum->imageData) return;
  const int32_t w = src->width;
  const int32_t h = src->height;
  // A zero width or height passes: only the zero border is written then.
  if (w < 0 || h < 0 || sum->width != w + 1 || sum->height != h + 1) return;
  if (src->depth != QF_DEPTH_8U || sum->depth != QF_DEPTH_32S) return;
  // An sqsum that does not fit is ignored on its own; the plain sums are still made.
  const bool with_sq = sqsum && sqsum->imageData && sqsum->width == w + 1 &&
                       sqsum->height == h + 1 &&
                       (sqsum->depth == QF_DEPTH_32S || sqsum->depth == QF_DEPTH_64S);
  const bool sq64 = with_sq && sqsum->depth == QF_DEPTH_64S;
  std::memset(sum->imageData, 0, static_cast<size_t>(w + 1) * 4);
  if (with_sq) std::memset(sqsum->imageData, 0, static_cast<size_t>(w + 1) * (sq64 ? 8 : 4));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src->imageData + static_cast<int64_t>(y) * src->widthStep;
    uint8_t* prev = sum->imageData + static_cast<int64_t>(y) * sum->widthStep;
    uint8_t* cur = prev + sum->widthStep;
    StoreAt<int32_t>(cur, 0);
    uint32_t run = 0;
    for (int32_t x = 0; x < w; ++x) {
      run += s[x];
      // Added as unsigned, so a large total wraps instead of being a signed overflow; the stored
      // bytes are the same for a signed reader.
      StoreAt<uint32_t>(cur + 4 * (x + 1), LoadAt<uint32_t>(prev + 4 * (x + 1)) + run);
    }
    if (!with_sq) continue;
    uint8_t* qprev = sqsum->imageData + static_cast<int64_t>(y) * sqsum->widthStep;
    uint8_t* qcur = qprev + sqsum->widthStep;
    if (sq64) {
      StoreAt<uint64_t>(qcur, 0);
      uint64_t qrun = 0;
      for (int32_t x = 0; x < w; ++x) {
        qrun += fpqf_qf8x32fSqrTab[s[x]];
        StoreAt<uint64_t>(qcur + 8 * (x + 1), LoadAt<uint64_t>(qprev + 8 * (x + 1)) + qrun);
      }
    } else {
      StoreAt<uint32_t>(qcur, 0);
      uint32_t qrun = 0;
      for (int32_t x = 0; x < w; ++x) {
        qrun += fpqf_qf8x32fSqrTab[s[x]];
        StoreAt<uint32_t>(qcur + 4 * (x + 1), LoadAt<uint32_t>(qprev + 4 * (x + 1)) + qrun);
      }
    }
  }
}

// The box slides by one pixel, not by its own side, so the result has width - b + 1 columns: width
// 10 at level 2 gives 7. dst must have room for them from (x0, y0) on, as its size is not checked
// here.
void fpqf_ComputeimgpyramidbasedonIntegral(qfImage* dst, const qfImage* integral, int32_t width,
                                           int32_t height, int32_t level, int32_t x0, int32_t y0) {
  if (!dst || !integral || !dst->imageData || !integral->imageData) return;
  if (level < 1 || level > 3) return;
  const int32_t b = 1 << level;
  if (height < b || width < b) return;
  // The box area is b * b = 2^(2 * level), so the mean is a shift: 6 for the 64 pixels of level 3.
  const int32_t shift = 2 * level;
  const uint8_t* I = integral->imageData;
  const int64_t istep = integral->widthStep;
  // The last y reads integral row height, which exists because the table has one row more than the
  // source.
  for (int32_t y = 0; y <= height - b; ++y) {
    const uint8_t* top = I + y * istep;
    const uint8_t* bottom = I + (y + b) * istep;
    uint8_t* out = dst->imageData + static_cast<int64_t>(y0 + y) * dst->widthStep + x0;
    for (int32_t x = 0; x <= width - b; ++x) {
      // A box sum never exceeds 64 x 255, so the 16-bit difference is exact.
      const uint16_t s = static_cast<uint16_t>(
          LoadAt<uint16_t>(bottom + 2 * (x + b)) - LoadAt<uint16_t>(bottom + 2 * x) -
          LoadAt<uint16_t>(top + 2 * (x + b)) + LoadAt<uint16_t>(top + 2 * x));
      // The shift drops the fraction: a level 2 sum of 1023 gives 63, not 64. The largest level 3
      // sum, 16320, gives 255 and so fits a byte.
      out[x] = static_cast<uint8_t>(s >> shift);
    }
  }
}

// Unlike RowSumIntegral this does not check the steps, so they must already suit the width.
void iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(const uint8_t* src, uint32_t src_step,
                                                   uint16_t* sum, int32_t sum_step,
                                                   uint32_t* sqsum, int32_t sqsum_step,
                                                   qfSize size) {
  const int32_t w = size.width;
  const int32_t h = size.height;
  if (!src || !sum || w < 1 || h < 1) return;
  uint8_t* S = reinterpret_cast<uint8_t*>(sum);
  // The w counters take 4 * w bytes, more than one row of 16-bit sums may have: for w = 50 that is
  // 200 bytes against 102, hence two spare rows.
  uint8_t* colsum = S + static_cast<int64_t>(h + 1) * sum_step;
  std::memset(S, 0, static_cast<size_t>(w + 1) * 2);
  std::memset(colsum, 0, static_cast<size_t>(w) * 4);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src + static_cast<int64_t>(y) * src_step;
    uint8_t* row = S + static_cast<int64_t>(y + 1) * sum_step;
    StoreAt<uint16_t>(row, 0);
    uint32_t acc = 0;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = LoadAt<uint32_t>(colsum + 4 * x) + s[x];
      StoreAt<uint32_t>(colsum + 4 * x, c);
      // c is the total of column x down to row y, and adding these from the left gives the whole
      // rectangle. For rows (1 2) and (3 4) the counters end at 4 and 6, and the last row is 0, 4,
      // 10. The row above is never read.
      acc += c;
      StoreAt<uint16_t>(row + 2 * (x + 1), static_cast<uint16_t>(acc));
    }
  }
  if (!sqsum) return;
  uint8_t* Q = reinterpret_cast<uint8_t*>(sqsum);
  // Here one spare row is enough, since a row of w + 1 32-bit cells is longer than the w counters.
  uint8_t* qcol = Q + static_cast<int64_t>(h + 1) * sqsum_step;
  std::memset(Q, 0, static_cast<size_t>(w + 1) * 4);
  std::memset(qcol, 0, static_cast<size_t>(w) * 4);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src + static_cast<int64_t>(y) * src_step;
    uint8_t* row = Q + static_cast<int64_t>(y + 1) * sqsum_step;
    StoreAt<uint32_t>(row, 0);
    uint32_t acc = 0;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = LoadAt<uint32_t>(qcol + 4 * x) + fpqf_qf8x32fSqrTab[s[x]];
      StoreAt<uint32_t>(qcol + 4 * x, c);
      acc += c;
      StoreAt<uint32_t>(row + 4 * (x + 1), acc);
    }
  }
}

}  // namespace facedetect
