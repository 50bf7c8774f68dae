// Packed UYVY 4:2:2 to planar 4:4:4 by k = 1..14. Each output takes a few
// luma taps of its k x k block and the U and V of the macropixels holding
// them; the means are per channel floors (equal to the lane-wise word
// means of the packed layout).
#include "resample_internal.h"

namespace opta_reg {
namespace {

// Reduces packed rows to three planes, with ResampleUyvy picking the path by k. Factors 1 and 2
// work on whole macropixels and widen the crop to macropixel bounds, while larger factors sample
// from the exact crop origin. For those, UyvyTapsFor gives the tap positions and the kind of mean
// at compile time, UyvyReduce gathers the taps of one output into three arrays, and UyvyValue
// averages each array by itself. The tap order in the arrays matters, because two of the means
// treat their last taps differently.
enum class UyvyMean { kThreeRow, kFour, kEightPlusOne, kTwelve };

// Only the first rows and cols entries of the offset arrays count. In each table below,
// neighbouring column offsets are at least 2 apart, so no macropixel is sampled twice in one row
// of a block.
struct UyvyTaps {
  int rows;
  int row_off[3];
  int cols;
  int even_off[4];  // column offsets of an output with even index
  int odd_off[4];   // of an odd one (the same set for even k)
  UyvyMean mean;
};

constexpr UyvyTaps UyvyTapsFor(int k) {
  switch (k) {
    case 3: return {3, {0, 1, 2}, 2, {0, 2}, {0, 2}, UyvyMean::kThreeRow};
    case 4: return {2, {0, 2}, 2, {0, 2}, {0, 2}, UyvyMean::kFour};
    case 5: case 6: return {3, {0, 2, 4}, 3, {0, 2, 4}, {0, 2, 4}, UyvyMean::kEightPlusOne};
    // The middle column changes with the output's parity: at k = 7 and crop.left 0, output 0
    // samples columns 0, 2 and 6, and output 1 samples 7, 11 and 13.
    case 7: case 9: return {3, {0, 3, 6}, 3, {0, 2, 6}, {0, 4, 6}, UyvyMean::kEightPlusOne};
    case 8: return {3, {0, 3, 6}, 3, {0, 2, 6}, {0, 2, 6}, UyvyMean::kEightPlusOne};
    case 10: return {3, {0, 4, 8}, 3, {0, 4, 8}, {0, 4, 8}, UyvyMean::kEightPlusOne};
    // Serves k = 11 to 14; the largest offsets, row 8 and column 10, stay inside even the smallest
    // of these blocks.
    default: return {3, {0, 4, 8}, 4, {1, 4, 7, 10}, {1, 4, 7, 10}, UyvyMean::kTwelve};
  }
}

// taps in row-major order.
template <UyvyMean MEAN>
inline uint8_t UyvyValue(const uint32_t* t) {
  if constexpr (MEAN == UyvyMean::kFour) {
    return static_cast<uint8_t>((t[0] + t[1] + t[2] + t[3]) >> 2);
  } else if constexpr (MEAN == UyvyMean::kThreeRow) {
    // The first two rows are floored to one mean and the third row to another, then weighted 2 to
    // 1. Flooring in stages can give less than one division of the full sum.
    const uint32_t m = (t[0] + t[1] + t[2] + t[3]) >> 2;
    const uint32_t n = (t[4] + t[5]) >> 1;
    return static_cast<uint8_t>(Div3(2 * m + n));
  } else if constexpr (MEAN == UyvyMean::kEightPlusOne) {
    // Flooring the first eight taps before the ninth joins drops the low three bits of their sum:
    // a sum of 15 and a last tap of 3 give Div9(11), not Div9(18).
    const uint32_t m = (t[0] + t[1] + t[2] + t[3] + t[4] + t[5] + t[6] + t[7]) >> 3;
    return static_cast<uint8_t>(Div9(8 * m + t[8]));
  } else {
    uint32_t sum = 0;
    for (int i = 0; i < 12; ++i) sum += t[i];
    return static_cast<uint8_t>(Div12(sum));
  }
}

template <int K>
void UyvyReduce(const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst, const Crop& crop) {
  constexpr UyvyTaps T = UyvyTapsFor(K);
  constexpr int kTaps = T.rows * T.cols;
  // Division drops a partial block at the right or bottom edge: a width of 20 at K = 7 gives 2
  // outputs and leaves 6 columns unsampled.
  const int out_w = static_cast<int>(crop.Width() / K);
  const int out_h = static_cast<int>(crop.Height() / K);
  const ptrdiff_t pitch = src.pi32Pitch[0];
  for (int j = 0; j < out_h; ++j) {
    const uint8_t* rows[3];
    for (int r = 0; r < T.rows; ++r)
      rows[r] = src.ppu8Plane[0] + (crop.top + int64_t(K) * j + T.row_off[r]) * pitch;
    uint8_t* y_out = dst.ppu8Plane[0] + j * ptrdiff_t(dst.pi32Pitch[0]);
    uint8_t* u_out = dst.ppu8Plane[1] + j * ptrdiff_t(dst.pi32Pitch[1]);
    uint8_t* v_out = dst.ppu8Plane[2] + j * ptrdiff_t(dst.pi32Pitch[2]);
    for (int i = 0; i < out_w; ++i) {
      const int* off = (K % 2 == 1 && (i & 1)) ? T.odd_off : T.even_off;
      // b is a column of the whole source row, not of the crop, so p >> 1 finds the right
      // macropixel for an odd crop.left too.
      const int64_t b = crop.left + int64_t(K) * i;
      uint32_t ty[kTaps], tu[kTaps], tv[kTaps];
      int t = 0;
      for (int r = 0; r < T.rows; ++r) {
        for (int c = 0; c < T.cols; ++c, ++t) {
          const int64_t p = b + off[c];
          const uint8_t* m = rows[r] + 4 * (p >> 1);
          // For p = 5 this is byte 11, the second luma of macropixel 2, whose U and V are bytes 8
          // and 10.
          ty[t] = rows[r][2 * p + 1];
          tu[t] = m[0];
          tv[t] = m[2];
        }
      }
      y_out[i] = UyvyValue<T.mean>(ty);
      u_out[i] = UyvyValue<T.mean>(tu);
      v_out[i] = UyvyValue<T.mean>(tv);
    }
  }
}

// k = 1: every macropixel of the crop's rows to two output pixels.
void UyvyCopy(const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst, const Crop& crop) {
  const int64_t w0 = crop.left >> 1;
  // The left edge rounds down and the right edge up: left 3 and right 7 give macropixels 1 to 3,
  // so 6 pixels per row are written for a crop 4 wide, and dst needs room for them.
  const int macropixels = static_cast<int>(((crop.right + 1) >> 1) - w0);
  const int rows = static_cast<int>(crop.Height());
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = src.ppu8Plane[0] + (crop.top + y) * ptrdiff_t(src.pi32Pitch[0]) + 4 * w0;
    kUyvyCopyRow(row, dst.ppu8Plane[0] + y * ptrdiff_t(dst.pi32Pitch[0]),
                 dst.ppu8Plane[1] + y * ptrdiff_t(dst.pi32Pitch[1]), dst.ppu8Plane[2] + y * ptrdiff_t(dst.pi32Pitch[2]),
                 macropixels);
  }
}

// k = 2: one output per macropixel and row pair (pairs start at an even row).
void UyvyHalve(const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst, const Crop& crop) {
  const int64_t w0 = crop.left >> 1;
  const int macropixels = static_cast<int>(((crop.right + 1) >> 1) - w0);
  const int64_t pair0 = crop.top >> 1;
  // Rows widen the same way; with an odd crop.bottom the last pair also reads the row at index
  // crop.bottom, which the source must hold.
  const int pairs = static_cast<int>(((crop.bottom + 1) >> 1) - pair0);
  const ptrdiff_t pitch = src.pi32Pitch[0];
  for (int j = 0; j < pairs; ++j) {
    const uint8_t* a = src.ppu8Plane[0] + 2 * (pair0 + j) * pitch + 4 * w0;
    const uint8_t* b = a + pitch;
    uint8_t* y = dst.ppu8Plane[0] + j * ptrdiff_t(dst.pi32Pitch[0]);
    uint8_t* u = dst.ppu8Plane[1] + j * ptrdiff_t(dst.pi32Pitch[1]);
    uint8_t* v = dst.ppu8Plane[2] + j * ptrdiff_t(dst.pi32Pitch[2]);
    for (int w = 0; w < macropixels; ++w) {
      const uint8_t* ma = a + 4 * w;
      const uint8_t* mb = b + 4 * w;
      y[w] = static_cast<uint8_t>((ma[1] + ma[3] + mb[1] + mb[3]) >> 2);
      // A macropixel carries a single U and V, so chroma averages two samples where luma averages
      // four.
      u[w] = static_cast<uint8_t>((ma[0] + mb[0]) >> 1);
      v[w] = static_cast<uint8_t>((ma[2] + mb[2]) >> 1);
    }
  }
}

}  // namespace

// Each case fixes K as a template argument, so tap tables and loop bounds are constants. Any k
// outside 1 to 13 runs as 14, so callers must keep k in range.
void ResampleUyvy(int k, const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst, const Crop& crop) {
  switch (k) {
    case 1: UyvyCopy(src, dst, crop); return;
    case 2: UyvyHalve(src, dst, crop); return;
    case 3: UyvyReduce<3>(src, dst, crop); return;
    case 4: UyvyReduce<4>(src, dst, crop); return;
    case 5: UyvyReduce<5>(src, dst, crop); return;
    case 6: UyvyReduce<6>(src, dst, crop); return;
    case 7: UyvyReduce<7>(src, dst, crop); return;
    case 8: UyvyReduce<8>(src, dst, crop); return;
    case 9: UyvyReduce<9>(src, dst, crop); return;
    case 10: UyvyReduce<10>(src, dst, crop); return;
    case 11: UyvyReduce<11>(src, dst, crop); return;
    case 12: UyvyReduce<12>(src, dst, crop); return;
    case 13: UyvyReduce<13>(src, dst, crop); return;
    default: UyvyReduce<14>(src, dst, crop); return;
  }
}

}  // namespace opta_reg
