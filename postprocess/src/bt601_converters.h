// The vector BT.601 full-range converters a 4x4 pass of orientation 0 may
// own (32-bit RGB to and from NV21/NV12, NV21 to I420, I420/I422H to NV21;
// 1:1 or bilinear with 7-bit weights), and the row kernels they are built
// from. Each row kernel has a scalar twin and, on AArch64, a vector twin
// (suffix _Neon) that writes the same bytes; the converters take the
// vector twins where they are built.
#ifndef OPTASNAP_POSTPROCESS_BT601_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_BT601_CONVERTERS_H

#include "conversion_pass.h"
#include "platform/simd.h"

// Byte positions of red, green, blue and the fourth byte in a 32-bit pixel.
struct MPPRgbBytes {
  uint8_t r, g, b, a;
};

// Luma of n 32-bit pixels: (64 + 38 R + 75 G + 15 B) >> 7, the sum held
// at 32640 at most.
void Bt601LumaRow(const uint8_t* px, uint8_t* y, int32_t n, MPPRgbBytes pos);
// Chroma pairs of the even pixels among n: U = (16448 + 64 B - 22 R - 42 G)
// >> 7, V = (16448 + 64 R - 54 G - 10 B) >> 7 (sums held at 32640), stored
// V U (nv21) or U V.
void Bt601PairsRow(const uint8_t* px, uint8_t* pairs, int32_t n, MPPRgbBytes pos, bool nv21);
// n 32-bit pixels from luma and V U pairs (one pair per two pixels):
// R = (64 Y + 90 V - 11485) >> 6, G = (64 Y - 46 V - 22 U + 8669) >> 6,
// B = (64 Y + 113 U - 14516) >> 6, each held to 0..16320 first; the fourth
// byte alpha.
void Bt601RgbRow(const uint8_t* y, const uint8_t* vu, uint8_t* px, int32_t n, MPPRgbBytes pos,
                 uint8_t alpha);
// Vertical step of the 7-bit bilinear blend of n samples: h0, h1 the
// horizontally blended rows (a * 128 + (b - a) * wx), out = (h0 + ((h1 >> 7)
// - (h0 >> 7)) * wy) >> 7 in 16-bit lanes.
void Bt601BlendRows(const uint16_t* h0, const uint16_t* h1, uint8_t* out, int32_t n, uint32_t wy);

#if OPTA_HAVE_NEON
void Bt601LumaRow_Neon(const uint8_t* px, uint8_t* y, int32_t n, MPPRgbBytes pos);
void Bt601PairsRow_Neon(const uint8_t* px, uint8_t* pairs, int32_t n, MPPRgbBytes pos, bool nv21);
void Bt601RgbRow_Neon(const uint8_t* y, const uint8_t* vu, uint8_t* px, int32_t n, MPPRgbBytes pos,
                      uint8_t alpha);
void Bt601BlendRows_Neon(const uint16_t* h0, const uint16_t* h1, uint8_t* out, int32_t n, uint32_t wy);
#endif

// The row kernels the converters use, chosen once at compile time.
struct MPPBt601Rows {
  void (*luma)(const uint8_t*, uint8_t*, int32_t, MPPRgbBytes);
  void (*pairs)(const uint8_t*, uint8_t*, int32_t, MPPRgbBytes, bool);
  void (*rgb)(const uint8_t*, const uint8_t*, uint8_t*, int32_t, MPPRgbBytes, uint8_t);
  void (*blend)(const uint16_t*, const uint16_t*, uint8_t*, int32_t, uint32_t);
};
#if OPTA_HAVE_NEON
constexpr MPPBt601Rows kBt601Rows = {Bt601LumaRow_Neon, Bt601PairsRow_Neon, Bt601RgbRow_Neon,
                                     Bt601BlendRows_Neon};
#else
constexpr MPPBt601Rows kBt601Rows = {Bt601LumaRow, Bt601PairsRow, Bt601RgbRow, Bt601BlendRows};
#endif

// The six converters, in the pass's own-converter form. The 1:1 members
// expect a band of whole 16-column units and an even height; the bilinear
// members allocate their column tables per call and hand the band to the
// chain when they cannot.
MERR_CODE TZR_BGR32toNVYCbCr601_NoResize(const MRECT* band, const int32_t dstPitch[3],
                                         const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                         uint8_t* srcPlane[3], MPPPass* pass);
MERR_CODE TZR_BGR32toNV21_Fast_BilNear(const MRECT* band, const int32_t dstPitch[3],
                                       const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                       uint8_t* srcPlane[3], MPPPass* pass);
MERR_CODE TZR_NV21YCbCr601toBGR32_NoResize(const MRECT* band, const int32_t dstPitch[3],
                                           const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                           uint8_t* srcPlane[3], MPPPass* pass);
MERR_CODE TZR_NV21toBGR32_Fast_BilNear(const MRECT* band, const int32_t dstPitch[3],
                                       const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                       uint8_t* srcPlane[3], MPPPass* pass);
MERR_CODE TZR_NV21toI420_Fast_BilNear(const MRECT* band, const int32_t dstPitch[3],
                                      const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                      uint8_t* srcPlane[3], MPPPass* pass);
MERR_CODE TZR_I420I422HtoNV21_Fast_BilNear(const MRECT* band, const int32_t dstPitch[3],
                                           const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                           uint8_t* srcPlane[3], MPPPass* pass);

#endif
