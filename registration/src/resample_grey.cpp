// Grey and planar 4:4:4 reduction by k = 1..8: each output pixel is the
// fixed-point mean of a few taps of its k x k block (k = 1 copies the
// crop; source-to-destination copies tolerate overlapping rows). The
// 4:4:4 kernels run the same reduction on each plane.
#include <cstring>

#include "resample_internal.h"
#include "resample_taps.h"

namespace opta_reg {

void ResampleGrey(int k, const uint8_t* src_plane, ptrdiff_t src_pitch, uint8_t* dst,
                  ptrdiff_t dst_pitch, const Crop& crop) {
  const uint8_t* src = src_plane + crop.top * src_pitch + crop.left;
  const int out_w = static_cast<int>(crop.Width() / k);
  const int out_h = static_cast<int>(crop.Height() / k);
  switch (k) {
    case 1:
      for (int y = 0; y < out_h; ++y)
        std::memmove(dst + y * dst_pitch, src + y * src_pitch, static_cast<size_t>(out_w));
      return;
    case 2:
      for (int j = 0; j < out_h; ++j) {
        const uint8_t* a = src + 2 * j * src_pitch;
        kHalveRow(a, a + src_pitch, dst + j * dst_pitch, out_w);
      }
      return;
    case 3: ReducePlaneAtTaps<3>(src, src_pitch, dst, dst_pitch, out_w, out_h); return;
    case 4:
      for (int j = 0; j < out_h; ++j) {
        const uint8_t* a = src + 4 * j * src_pitch;
        kDecimateRow4(a, a + 2 * src_pitch, dst + j * dst_pitch, out_w);
      }
      return;
    case 5: ReducePlaneAtTaps<5>(src, src_pitch, dst, dst_pitch, out_w, out_h); return;
    case 6: ReducePlaneAtTaps<6>(src, src_pitch, dst, dst_pitch, out_w, out_h); return;
    case 7: ReducePlaneAtTaps<7>(src, src_pitch, dst, dst_pitch, out_w, out_h); return;
    default:
      for (int j = 0; j < out_h; ++j) {
        const uint8_t* a = src + 8 * j * src_pitch;
        kDecimateRow8(a, a + 3 * src_pitch, a + 6 * src_pitch, dst + j * dst_pitch, out_w);
      }
      return;
  }
}

}  // namespace opta_reg
