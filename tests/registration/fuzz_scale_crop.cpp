// Fuzzes ImagePreprocess_ScaleCropImage with hostile descriptors: every
// plane is a heap block of exactly the size its descriptor claims (rows x
// pitch), so any read or write outside it is caught by the sanitizers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "registration/image_resample.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  int32_t Take(int32_t lo, int32_t hi) {
    uint32_t v = 0;
    for (int i = 0; i < 2; ++i) {
      v = (v << 8) | (n ? *p : 0);
      if (n) ++p, --n;
    }
    return lo + int32_t(v % uint32_t(hi - lo + 1));
  }
};

constexpr uint32_t kFormats[] = {0x503, 0x601, 0x603, 0x604, 0x701, 0x801, 0x802, 0x501};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  const uint32_t format = kFormats[r.Take(0, 7)];
  const int32_t w = r.Take(-2, 90), h = r.Take(-2, 70), k = r.Take(0, 15);
  QSVL_OFFSCREEN src{};
  src.u32PixelArrayFormat = format;
  src.i32Width = w;
  src.i32Height = h;
  std::vector<uint8_t> planes[3];
  for (int p = 0; p < 3; ++p) {
    src.pi32Pitch[p] = r.Take(-4, 200);
    const int32_t rows = r.Take(0, 80);
    if (src.pi32Pitch[p] > 0 && rows > 0) {
      planes[p].assign(size_t(src.pi32Pitch[p]) * rows, 0x55);
      src.ppu8Plane[p] = planes[p].data();
    }
    // The claimed layout: a descriptor never promises more rows than its
    // block holds.
    const int32_t need = p == 0 ? h : ((format == 0x601 || format == 0x801 || format == 0x802) ? h / 2 : h);
    if (rows < need) src.ppu8Plane[p] = nullptr;
  }
  MRECT rect{r.Take(-5, 95), r.Take(-5, 75), r.Take(-5, 95), r.Take(-5, 75)};
  const bool use_rect = r.Take(0, 1) == 1;
  QSVL_OFFSCREEN dst{};
  dst.u32PixelArrayFormat = r.Take(0, 7) == 0 ? 0x701 : 0x604;
  dst.i32Width = r.Take(0, 100);
  dst.i32Height = r.Take(0, 80);
  std::vector<uint8_t> out[3];
  for (int p = 0; p < 3; ++p) {
    dst.pi32Pitch[p] = r.Take(0, 110);
    if (dst.pi32Pitch[p] > 0 && dst.i32Height > 0) {
      out[p].assign(size_t(dst.pi32Pitch[p]) * dst.i32Height, 0);
      dst.ppu8Plane[p] = out[p].data();
    }
  }
  ImagePreprocess_ScaleCropImage(&src, &dst, use_rect ? &rect : nullptr, k);
  if (k >= 1 && k <= 14) ImagePreprocess_ResampleImage3_NV21ToI444(&src, &dst, use_rect ? &rect : nullptr);
  return 0;
}
