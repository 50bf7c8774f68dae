// Whole images allocated at exactly the size their plane layout needs,
// so that a conversion reading or writing outside them is caught by the
// address sanitizer; and the list of codes the tests convert between.
#ifndef OPTASNAP_TESTS_POSTPROCESS_EXACT_PLANES_H
#define OPTASNAP_TESTS_POSTPROCESS_EXACT_PLANES_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "pixel_format.h"
#include "postprocess/mpp_process.h"

namespace exact_planes {

inline constexpr uint32_t kCodes[] = {
    MPAF_RGB16_R5G6B5, MPAF_RGB16_B5G6R5, MPAF_RGB24_R8G8B8, MPAF_RGB24_B8G8R8, MPAF_RGB32_R8G8B8,
    MPAF_RGB32_B8G8R8, MPAF_RGB32_A8R8G8B8, MPAF_RGB32_R8G8B8A8, MPAF_PAL1, MPAF_PAL4, MPAF_PAL8,
    MPAF_YUV, 0x50000600u, MPAF_YUYV, MPAF_YVYU, MPAF_UYVY, 0x50000110u, 0x50000710u, MPAF_I444,
    MPAF_I422V, MPAF_I422H, MPAF_I420, MPAF_I420 | MPAF_BT601_YCBCR, MPAF_YV12, 0x50000a00u,
    0x50000830u, 0x50000a03u, MPAF_GRAY8, MPAF_GRAY8 | MPAF_BT709_FULL, MPAF_OTHERS_NV21,
    MPAF_OTHERS_NV21 | MPAF_BT601_YCBCR, MPAF_OTHERS_NV12, 0x70000004u, 0x70000005u, 0x70000008u,
    0x70000009u,
};

struct Picture {
  std::vector<uint8_t> mem[3];
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  int32_t pitch[3] = {0, 0, 0};
};

inline int32_t Ceil(int32_t a, uint32_t b) { return (a + static_cast<int32_t>(b) - 1) / static_cast<int32_t>(b); }

// Allocates a whole image of W x H in the code's layout; false when the
// code is refused.
inline bool Allocate(uint32_t code, int32_t W, int32_t H, Picture* pic) {
  MPP_IMAGEINFO info = {code == MPAF_RGB32_A8R8G8B8 ? MPAF_RGB32_R8G8B8 : code, W, H, nullptr};
  MPPFormatDesc d;
  std::memset(&d, 0, sizeof(d));
  if (MPPParsePixelFormat(&d, &info) != MERR_NONE) return false;
  MPPPlaneLayout l;
  std::memset(&l, 0, sizeof(l));
  MPPClassifyFormat(&d, &l);
  uint32_t f[6];
  if (MPPGetPlaneLayout(&d, &l, f) != MERR_NONE) return false;
  if (l.planeCount == 1) {
    int32_t bytes = 1;
    if (d.cls == MPP_CLASS_RGB && d.paletted) {
      bytes = (W * static_cast<int32_t>(d.bitCount) + 7) / 8;
    } else {
      for (int p = 0; p < 3; ++p) {
        const int32_t last = d.cls == MPP_CLASS_RGB ? l.sampleBytes[p] : 1;  // bytes of one sample
        const int32_t need =
            static_cast<int32_t>(l.chanOffset[p]) + (Ceil(W, f[p]) - 1) * l.sampleBytes[p] + last;
        if (need > bytes) bytes = need;
      }
      if (l.packed && l.sampleBytes[1] == 4 && l.sampleBytes[0] == 2) bytes = Ceil(W, 2) * 4;
    }
    pic->mem[0].assign(static_cast<size_t>(bytes) * H, 0x55);
    pic->pitch[0] = bytes;
    pic->plane[0] = pic->mem[0].data();
    return true;
  }
  if (l.sampleBytes[1] == 2) {  // semi-planar: one interleaved chroma plane
    pic->mem[0].assign(static_cast<size_t>(W) * H, 0x55);
    const int32_t rows = Ceil(H, f[4]);
    const int32_t bytes = Ceil(W, f[1]) * 2;
    pic->mem[1].assign(static_cast<size_t>(bytes) * rows, 0x66);
    pic->plane[0] = pic->mem[0].data();
    pic->pitch[0] = W;
    const bool vFirst = d.cls == MPP_CLASS_NV21;
    pic->plane[1] = pic->mem[1].data() + (vFirst ? 1 : 0);
    pic->plane[2] = pic->mem[1].data() + (vFirst ? 0 : 1);
    pic->pitch[1] = pic->pitch[2] = bytes;
    return true;
  }
  for (int p = 0; p < 3; ++p) {
    const int32_t bytes = Ceil(W, f[p]);
    pic->mem[p].assign(static_cast<size_t>(bytes) * Ceil(H, f[3 + p]), static_cast<uint8_t>(0x40 + p));
    pic->plane[p] = pic->mem[p].data();
    pic->pitch[p] = bytes;
  }
  return true;
}

}  // namespace exact_planes

#endif
