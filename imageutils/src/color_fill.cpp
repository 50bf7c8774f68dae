// Rectangle colour fill of RGB and planar 4:2:0 bitmaps (solid, by
// opacity, through an 8-bit mask) and the one-colour RGB to YUV
// conversion it uses for YUV bitmaps.
#include <algorithm>

#include "codec/mdpp_wrapper.h"
#include "imageutils/mdutils_bitmap.h"
#include "platform/mmem.h"
#include "postprocess/mpp_process.h"
#include "result_codes.h"

namespace {

// Weights against a shift of 21: 20736 x 100 and 81 x 255 x 100 come
// close to 2^21, so a percentage needs no division per pixel.
constexpr int64_t kPlainWeight = 20736;
// The smaller factor goes with mask distances of up to 255: 81 x 256 is 20736, so both weights are
// on the same scale.
constexpr int64_t kMaskWeight = 81;
// Destinations with alpha come out opaque.
constexpr uint32_t kOpaqueAlpha = 255;

// Moves c towards t by w / 2^21. The difference is signed and the shift rounds down: from 10 to 0
// at opacity 50 the step is -4.94, taken as -5, which gives 5. Weights stay below 2^21, so 0 to
// 255 at opacity 100 stops at 252; that is why a solid RGB fill bypasses this function.
inline uint8_t Blend(uint8_t c, uint8_t t, int64_t w) {
  return static_cast<uint8_t>(c + (((static_cast<int64_t>(t) - c) * w) >> 21));
}

MERR_CODE RGB2YUVAs(QMCM_HANDLE manager, uint32_t yuvCode, uint32_t red, uint32_t green, uint32_t blue, uint32_t* y,
                    uint32_t* u, uint32_t* v) {
  // Blue comes first because the source is described as 0x16000777, whose byte 0 is blue.
  uint8_t src[16] = {static_cast<uint8_t>(blue), static_cast<uint8_t>(green),
                     static_cast<uint8_t>(red)};
  uint8_t dst[3][16] = {};
  // Source and destination are single-pixel images, so each result is the first byte of its plane.
  MPP_IMAGEINFO srcInfo{0x16000777u, 1, 1, nullptr};
  MPP_IMAGEINFO dstInfo{yuvCode, 1, 1, nullptr};
  MPP_PARAM param{};
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = kOpaqueAlpha;
  MPP_HANDLE handle = nullptr;
  MDPPWRAPPER* wrapper = nullptr;
  MERR_CODE res = MdPPWrapperCreateEx(manager, &wrapper, &dstInfo, &srcInfo, &param, &handle);
  if (res == MERR_NONE) {
    uint8_t* dstPlanes[3] = {dst[0], dst[1], dst[2]};
    const int32_t dstPitch[3] = {16, 16, 16};
    uint8_t* srcPlanes[3] = {src, nullptr, nullptr};
    const int32_t srcPitch[3] = {16, 16, 16};
    const MRECT rect{0, 0, 1, 1};
    res = MPProcess(handle, dstPlanes, &rect, dstPitch, srcPlanes, srcPitch);
  }
  // Released before the result is examined, so success and failure share the clean-up. On failure
  // the outputs are left untouched.
  MdPPWrapperDestroy(wrapper);
  if (res != MERR_NONE) return res;
  // Each output may be null if the caller does not want that component.
  if (y != nullptr) *y = dst[0][0];
  if (u != nullptr) *u = dst[1][0];
  if (v != nullptr) *v = dst[2][0];
  return MERR_NONE;
}

struct FillJob {
  MBITMAP* bitmap;
  MRECT rect;          // clipped
  const MBITMAP* mask;  // null: none
  // From 0 to 100, capped by FillColor. The 64-bit type carries over to the weight products.
  int64_t opacity;
  uint8_t first, green, third;  // RGB: components of the high/low fields or bytes 0 and 2
};

// Mask coordinates are bitmap coordinates: the mask lies at the bitmap's origin, not at the corner
// of the filled area. Pixels beyond its right or bottom edge count as unmasked.
bool InMask(const FillJob& job, int32_t x, int32_t y) {
  return job.mask != nullptr && x < job.mask->lWidth && y < job.mask->lHeight;
}

// The caller must have established that a mask exists and that the position lies within it.
uint8_t MaskValue(const FillJob& job, int32_t x, int32_t y) {
  return job.mask->pPlane[0][static_cast<int64_t>(y) * job.mask->lPitch[0] + x];
}

inline uint16_t Pack565(uint8_t hi, uint8_t mid, uint8_t lo) {
  // Keeps the top 5, 6 and 5 bits of the components. For 255, 128 and 8 the parts are 0xF800,
  // 0x400 and 1, together 0xFC01.
  return static_cast<uint16_t>(((hi << 8) & 0xF800) | ((mid << 3) & 0x7E0) | (lo >> 3));
}

// Writes one RGB pixel of bytesPerPixel bytes: the colour itself (w < 0)
// or the colour blended in with weight w.
void PaintRgbPixel(const FillJob& job, uint8_t* p, int bytesPerPixel, int64_t w, bool setAlpha) {
  if (bytesPerPixel == 2) {
    // Put together from single bytes, low byte first, so neither the alignment of p nor the host's
    // byte order matters.
    const uint16_t old = static_cast<uint16_t>(p[0] | (p[1] << 8));
    uint16_t out;
    if (w < 0) {
      out = Pack565(job.first, job.green, job.third);
    } else {
      // The fields are widened to 8 bits with zeros below, matching the scale of the fill colour.
      // With weight 0 they pack back into the old value exactly.
      const uint8_t hi = static_cast<uint8_t>((old & 0xF800) >> 8);
      const uint8_t mid = static_cast<uint8_t>((old & 0x7E0) >> 3);
      const uint8_t lo = static_cast<uint8_t>((old << 3) & 0xFF);
      out = Pack565(Blend(hi, job.first, w), Blend(mid, job.green, w), Blend(lo, job.third, w));
    }
    p[0] = static_cast<uint8_t>(out);
    p[1] = static_cast<uint8_t>(out >> 8);
    return;
  }
  if (w < 0) {
    p[0] = job.first;
    p[1] = job.green;
    p[2] = job.third;
  } else {
    p[0] = Blend(p[0], job.first, w);
    p[1] = Blend(p[1], job.green, w);
    p[2] = Blend(p[2], job.third, w);
  }
  // Alpha becomes opaque in unmasked fills, blended ones included. A masked fill keeps the alpha
  // already there.
  if (bytesPerPixel == 4 && setAlpha) p[3] = 255;
}

MERR_CODE FillRgb(const FillJob& job, int bytesPerPixel) {
  MBITMAP* bm = job.bitmap;
  const MRECT& r = job.rect;
  const int64_t pitch = bm->lPitch[0];
  // First byte of the clipped rectangle. The row loops measure from here, hence their y - r.top.
  uint8_t* row0 = bm->pPlane[0] + r.top * pitch + static_cast<int64_t>(r.left) * bytesPerPixel;
  // A solid fill gives identical rows, so the first is painted pixel by pixel and copied to the
  // others. The copy covers the rectangle's width alone and leaves neighbouring pixels as they
  // are.
  if (job.opacity == 100 && job.mask == nullptr) {
    uint8_t* p = row0;
    for (int32_t x = r.left; x < r.right; ++x, p += bytesPerPixel)
      PaintRgbPixel(job, p, bytesPerPixel, -1, true);
    const uint64_t rowBytes = static_cast<uint64_t>(r.right - r.left) * bytesPerPixel;
    for (int32_t y = r.top + 1; y < r.bottom; ++y)
      MMemCpy(row0 + (y - r.top) * pitch, row0, rowBytes);
    return MERR_NONE;
  }
  const bool setAlpha = job.mask == nullptr;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* p = row0 + (y - r.top) * pitch;
    for (int32_t x = r.left; x < r.right; ++x, p += bytesPerPixel) {
      int64_t w;
      if (InMask(job, x, y)) {
        // The mask works inverted: 0 takes the full opacity and 255 leaves the pixel's colour as
        // it was. A value of 55 at opacity 50 gives 200 x 50 x 81 = 810000, about 39 percent of
        // 2^21.
        w = (255 - MaskValue(job, x, y)) * job.opacity * kMaskWeight;
      } else {
        // Outside the mask, opacity 100 uses the -1 signal so that the exact colour is stored.
        w = job.opacity == 100 ? -1 : job.opacity * kPlainWeight;
      }
      PaintRgbPixel(job, p, bytesPerPixel, w, setAlpha);
    }
  }
  return MERR_NONE;
}

MERR_CODE FillYuv420(QMCM_HANDLE manager, const FillJob& job, uint32_t colour) {
  MBITMAP* bm = job.bitmap;
  const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  uint32_t ty = 0, tu = 0, tv = 0;
  // The fill colour is converted for the bitmap's own code, since the two accepted 4:2:0 codes
  // have separate conversions.
  const MERR_CODE res = bm->dwPixelArrayFormat == 0x50001811u
                            ? MdUtilRGB2YUV_YCbCr(manager, red, green, blue, &ty, &tu, &tv)
                            : MdUtilRGB2YUV(manager, red, green, blue, &ty, &tu, &tv);
  if (res != MERR_NONE) return res;
  MRECT r = job.rect;
  // Each chroma sample serves a 2x2 block, so all four edges are rounded down to even values: {3,
  // 3, 9, 9} becomes {2, 2, 8, 8}. An area such as {2, 2, 3, 3} shrinks to nothing, and the call
  // still succeeds.
  r.left &= ~1;
  r.top &= ~1;
  r.right &= ~1;
  r.bottom &= ~1;
  if (r.bottom - r.top < 2 || r.right - r.left < 2) return MERR_NONE;
  // Without a mask these limits equal the rectangle's start, so no pixel counts as masked. With
  // rows 20 to 80 and a mask 50 rows high, rows 20 to 49 read it.
  int32_t maskBottom = r.top, maskRight = r.left;
  if (job.mask != nullptr) {
    maskBottom = std::min(r.bottom, std::max(job.mask->lHeight, r.top));
    maskRight = std::min(r.right, std::max(job.mask->lWidth, r.left));
  }
  const int64_t plain = job.opacity * kPlainWeight;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* py = bm->pPlane[0] + static_cast<int64_t>(y) * bm->lPitch[0];
    uint8_t* pu = bm->pPlane[1] + static_cast<int64_t>(y / 2) * bm->lPitch[1];
    uint8_t* pv = bm->pPlane[2] + static_cast<int64_t>(y / 2) * bm->lPitch[2];
    const bool maskedRow = y < maskBottom;
    for (int32_t x = r.left; x < r.right; ++x) {
      const int64_t w = maskedRow && x < maskRight
                            ? (255 - MaskValue(job, x, y)) * job.opacity * kMaskWeight
                            : plain;
      py[x] = Blend(py[x], static_cast<uint8_t>(ty), w);
      // Chroma is blended once per 2x2 block, at its even corner, with the weight of that pixel.
      // The even edges set above guarantee that each block's corner is visited.
      if (((x | y) & 1) == 0) {
        pu[x / 2] = Blend(pu[x / 2], static_cast<uint8_t>(tu), w);
        pv[x / 2] = Blend(pv[x / 2], static_cast<uint8_t>(tv), w);
      }
    }
  }
  return MERR_NONE;
}

// Formats in which all-zero bytes are black. The 4-byte codes that FillColor also accepts are
// absent, because zeros would clear their alpha instead of leaving it at 255.
bool IsFastBlackCode(uint32_t code) {
  return code == 0x15000454u || code == 0x15001454u || code == 0x16000777u ||
         code == 0x16001777u;
}

MERR_CODE FillColor(QMCM_HANDLE manager, MBITMAP* bitmap, uint32_t colour, const MRECT* area,
                    const MBITMAP* mask, uint32_t opacity) {
  if (bitmap == nullptr || area == nullptr) return MERR_INVALID_PARAM;
  // Comes ahead of the size and format checks, so a fill with zero opacity and no mask succeeds
  // even on a format that would be refused.
  if (mask == nullptr && opacity == 0) return MERR_NONE;
  if (bitmap->lHeight < 1 || bitmap->lWidth < 1) return MERR_UNSUPPORTED;
  const uint32_t code = bitmap->dwPixelArrayFormat;
  // Drops the top byte, so 0xFF000000 counts as black in the test below.
  colour &= 0xFFFFFFu;
  if (colour == 0 && mask == nullptr && opacity == 100 && IsFastBlackCode(code) &&
      area->left == 0 && area->top == 0 && area->right == bitmap->lWidth &&
      area->bottom == bitmap->lHeight) {
    if (bitmap->pPlane[0] == nullptr) return MERR_INVALID_PARAM;
    // Clears pitch times height bytes, row padding included, which is why the area has to match
    // the bitmap exactly.
    MMemSet(bitmap->pPlane[0], 0,
            static_cast<uint64_t>(bitmap->lPitch[0]) * static_cast<uint64_t>(bitmap->lHeight));
    return MERR_NONE;
  }
  if (mask != nullptr) {
    if (mask->lHeight < 1 || mask->lWidth < 1) return MERR_UNSUPPORTED;
    if (mask->dwPixelArrayFormat != 0x64000000u) return MERR_INVALID_PARAM;
  }
  // An opacity of 250 is treated as 100, which keeps the weights below 2^21.
  FillJob job{bitmap, *area, mask, std::min<int64_t>(opacity, 100), 0, 0, 0};
  // Clips the area to the bitmap: {-10, 5, 50, 900} on 640x480 becomes {0, 5, 50, 480}. The fill
  // functions do no bounds check of their own and depend on this.
  job.rect.left = std::max(job.rect.left, 0);
  job.rect.top = std::max(job.rect.top, 0);
  job.rect.right = std::min(job.rect.right, bitmap->lWidth);
  job.rect.bottom = std::min(job.rect.bottom, bitmap->lHeight);
  // Noted here but acted on inside the cases, so an unsupported format is reported even if the
  // area misses the bitmap.
  const bool empty = job.rect.left >= job.rect.right || job.rect.top >= job.rect.bottom;
  // Red is the low byte of the colour, so 0x0000FF is pure red.
  const uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  job.green = green;
  switch (code) {
    case 0x15000454u:
    case 0x15001454u:
    case 0x16000777u:
    case 0x16001777u:
    case 0x37000777u:
    case 0x37001777u: {
      // 0x15000454 keeps red in its high field; the B-G-R byte orders keep
      // blue in byte 0. The other three codes swap the two.
      const bool redFirst = code == 0x15000454u || code == 0x16001777u || code == 0x37001777u;
      job.first = redFirst ? red : blue;
      job.third = redFirst ? blue : red;
      if (empty) return MERR_NONE;
      // The code's top byte gives the pixel size: 0x15 means 2 bytes, 0x16 means 3, and the
      // remaining 0x37 means 4.
      const int bpp = (code >> 24) == 0x15 ? 2 : (code >> 24) == 0x16 ? 3 : 4;
      return FillRgb(job, bpp);
    }
    case 0x50000811u:
    case 0x50001811u:
      if (empty) return MERR_NONE;
      return FillYuv420(manager, job, colour);
    default:
      return MERR_UNSUPPORTED;
  }
}

}  // namespace

// Converts through a one-pixel image rather than by a formula, so the result follows the
// post-process library. MdUtilRGB2YUV_YCbCr differs in the destination code alone.
MERR_CODE MdUtilRGB2YUV(QMCM_HANDLE manager, uint32_t red, uint32_t green, uint32_t blue,
                        uint32_t* y, uint32_t* u, uint32_t* v) {
  return RGB2YUVAs(manager, 0x50000811u, red, green, blue, y, u, v);
}

MERR_CODE MdUtilRGB2YUV_YCbCr(QMCM_HANDLE manager, uint32_t red, uint32_t green,
                              uint32_t blue, uint32_t* y, uint32_t* u, uint32_t* v) {
  return RGB2YUVAs(manager, 0x50001811u, red, green, blue, y, u, v);
}

MERR_CODE MdBitmapFillColor(QMCM_HANDLE manager, MBITMAP* bitmap, uint32_t colour,
                            const MRECT* area, const MBITMAP* mask, uint32_t opacity) {
  return opta_imageutils::Narrow(FillColor(manager, bitmap, colour, area, mask, opacity),
                                 opta_imageutils::kTransformResults);
}
