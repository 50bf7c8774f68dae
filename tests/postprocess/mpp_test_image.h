// Test images in the plane layouts the post-process library takes, and a
// one-call conversion through the public interface.
#ifndef OPTASNAP_TESTS_POSTPROCESS_MPP_TEST_IMAGE_H
#define OPTASNAP_TESTS_POSTPROCESS_MPP_TEST_IMAGE_H

#include <cstdint>
#include <random>
#include <vector>

#include "postprocess/mpp_process.h"

namespace mpp_test {

// Builds an image whose row sizes, pitches and plane pointers follow its format code, fills it
// with repeatable noise, converts it through a create, process and destroy sequence, and compares
// the results byte for byte. The vectors own the pixels and the plane pointers only look into
// them, so a copied image still points at the buffers of the one it was copied from.
struct Image {
  uint32_t code = 0;
  int32_t w = 0, h = 0;
  std::vector<uint8_t> data[3];  // memory planes
  int32_t pitch[3] = {0, 0, 0};
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};  // as the library takes them

  // Here x counts bytes along the row, not pixels, and p picks a memory plane, so interleaved
  // chroma is reached through p = 1. Nothing checks the range.
  uint8_t& at(int p, int32_t x, int32_t y) { return data[p][static_cast<size_t>(y) * pitch[p] + x]; }
  uint8_t at(int p, int32_t x, int32_t y) const {
    return data[p][static_cast<size_t>(y) * pitch[p] + x];
  }
};

inline Image MakeImage(uint32_t code, int32_t w, int32_t h, int32_t pad = 0) {
  Image im;
  im.code = code;
  im.w = w;
  im.h = h;
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  auto planes = [&](int n, const int32_t* widths, const int32_t* heights) {
    for (int p = 0; p < n; ++p) {
      im.pitch[p] = widths[p] + pad;
      im.data[p].assign(static_cast<size_t>(im.pitch[p]) * heights[p], 0);
      im.plane[p] = im.data[p].data();
    }
  };
  const uint32_t family = code >> 28;
  // Bits 12 and 13 do not change the plane sizes in these families: 0x50001811 is laid out as
  // 0x50000811.
  const uint32_t base = (family == 5 || family == 6 || family == 7) ? (code & ~0x3000u) : code;
  if (family == 1 || family == 3) {
    const int32_t bytes = ((code >> 24) & 0xF) == 5 ? 2 : (((code >> 24) & 0xF) == 6 ? 3 : 4);
    const int32_t wd[1] = {w * bytes}, hd[1] = {h};
    planes(1, wd, hd);
  } else if (family == 4) {
    const int32_t bits = code == MPAF_PAL1 ? 1 : (code == MPAF_PAL4 ? 4 : 8);
    // Rounds up to whole bytes: 13 pixels at 4 bits are 52 bits, which take 7 bytes.
    const int32_t wd[1] = {(w * bits + 7) / 8}, hd[1] = {h};
    planes(1, wd, hd);
  } else if (base == MPAF_GRAY8) {
    const int32_t wd[1] = {w}, hd[1] = {h};
    planes(1, wd, hd);
  } else if (base == MPAF_OTHERS_NV21 || base == MPAF_OTHERS_NV12) {
    const int32_t wd[2] = {w, cw * 2}, hd[2] = {h, ch};
    planes(2, wd, hd);
    // Both chroma pointers enter the one interleaved plane a byte apart, so they share its pitch
    // and data[2] stays empty.
    im.pitch[2] = im.pitch[1];
    uint8_t* uv = im.data[1].data();
    im.plane[1] = base == MPAF_OTHERS_NV21 ? uv + 1 : uv;
    im.plane[2] = base == MPAF_OTHERS_NV21 ? uv : uv + 1;
  } else if ((base & 0x800u) == 0 && (base & 0xF0u) == 0x10u) {  // packed 4:2:2
    const int32_t wd[1] = {cw * 4}, hd[1] = {h};
    planes(1, wd, hd);
  } else if ((base & 0x800u) == 0) {  // packed 4:4:4
    const int32_t wd[1] = {w * 3}, hd[1] = {h};
    planes(1, wd, hd);
  } else {  // planar, chroma factors from the code
    // Each low digit holds a factor less one: 0x50000830 gives 4 across and 1 down.
    const int32_t hf = static_cast<int32_t>(((base >> 4) & 0xF) + 1);
    const int32_t vf = static_cast<int32_t>((base & 0xF) + 1);
    const int32_t wd[3] = {w, (w + hf - 1) / hf, (w + hf - 1) / hf};
    const int32_t hd[3] = {h, (h + vf - 1) / vf, (h + vf - 1) / vf};
    planes(3, wd, hd);
  }
  return im;
}

inline void FillRandom(Image& im, uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& d : im.data)
    for (auto& b : d) b = static_cast<uint8_t>(rng());
}

inline MPP_PARAM Param(uint32_t resample = 0, uint32_t orientation = 0, uint32_t block = 1) {
  MPP_PARAM p = {};
  p.dwResample = resample;
  p.dwOrientation = orientation;
  p.dwBlockMode = block;
  return p;
}

// MPPCreate, MPProcess over rect (null: whole window), MPPDestroy.
inline MERR_CODE Convert(Image& dst, Image& src, const MPP_PARAM& param, const MRECT* rect = nullptr,
                         uint32_t* palette = nullptr) {
  MPP_IMAGEINFO di = {dst.code, dst.w, dst.h, nullptr};
  MPP_IMAGEINFO si = {src.code, src.w, src.h, palette};
  MPP_HANDLE h = nullptr;
  MERR_CODE r = MPPCreate(&di, &si, &param, &h);
  if (r != MERR_NONE) return r;
  r = MPProcess(h, dst.plane, rect, dst.pitch, src.plane, src.pitch);
  MPPDestroy(h);
  return r;
}

// Compares whole buffers, row padding included, so a stray write past a row's end shows up too.
inline bool SameData(const Image& a, const Image& b) {
  for (int p = 0; p < 3; ++p)
    if (a.data[p] != b.data[p]) return false;
  return true;
}

}  // namespace mpp_test

#endif
