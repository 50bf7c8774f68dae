// Two-colour matte: turns an image rendered over two known backgrounds
// into an 8-bit mask.
#include "imageutils/mdutils_transform.h"
#include "result_codes.h"

namespace {

// Grades each pixel by where it lies between the two colours: colourB gives 255, colourA gives 0,
// and blends fall in between, measured on one channel.
MERR_CODE BuildMask(const MBITMAP* src, uint32_t colourA, uint32_t colourB, MBITMAP* mask) {
  if (src == nullptr || mask == nullptr) return MERR_INVALID_PARAM;
  if (mask->dwPixelArrayFormat != 0x64000000u || src->dwPixelArrayFormat != 0x16000777u)
    return MERR_UNSUPPORTED;
  // The loops take their bounds from src alone, so equal sizes keep the writes within the mask's
  // rows.
  if (src->lWidth != mask->lWidth || src->lHeight != mask->lHeight) return MERR_INVALID_PARAM;
  // Pixel bytes are blue, green, red; the colours keep red in bits 0-7.
  const int a[3] = {static_cast<int>((colourA >> 16) & 0xFF),
                    static_cast<int>((colourA >> 8) & 0xFF), static_cast<int>(colourA & 0xFF)};
  const int b[3] = {static_cast<int>((colourB >> 16) & 0xFF),
                    static_cast<int>((colourB >> 8) & 0xFF), static_cast<int>(colourB & 0xFF)};
  // Picks the first channel, in blue, green, red order, where the colours differ; equal colours
  // are refused because a[k] - b[k] is the divisor below.
  int k = 0;
  while (k < 3 && a[k] == b[k]) ++k;
  if (k == 3) return MERR_INVALID_PARAM;
  for (int32_t y = 0; y < src->lHeight; ++y) {
    const uint8_t* p = src->pPlane[0] + static_cast<int64_t>(y) * src->lPitch[0];
    uint8_t* m = mask->pPlane[0] + static_cast<int64_t>(y) * mask->lPitch[0];
    for (int32_t x = 0; x < src->lWidth; ++x, p += 3) {
      if (p[0] == b[0] && p[1] == b[1] && p[2] == b[2]) {
        m[x] = 255;
      } else if (p[0] == a[0] && p[1] == a[1] && p[2] == a[2]) {
        m[x] = 0;
      } else {
        // With a[k] = 0, b[k] = 200 and p[k] = 50, t is 191 and the mask byte 64; values outside
        // the two colours clamp to 255 or 0.
        const int t = (p[k] - b[k]) * 255 / (a[k] - b[k]);
        m[x] = static_cast<uint8_t>(t < 0 ? 255 : t < 256 ? 255 - t : 0);
      }
    }
  }
  return MERR_NONE;
}

}  // namespace

MERR_CODE MdGetMaskBuffer(const MBITMAP* source, uint32_t colourA, uint32_t colourB,
                          MBITMAP* mask) {
  return opta_imageutils::Narrow(BuildMask(source, colourA, colourB, mask),
                                 opta_imageutils::kMaskResults);
}
