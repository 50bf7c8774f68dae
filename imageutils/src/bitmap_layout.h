/* The plane layouts that MdBitmapAlloc builds, shared with the transforms
   that move plane pointers to a rectangle's corner. */
#ifndef OPTASNAP_IMAGEUTILS_BITMAP_LAYOUT_H
#define OPTASNAP_IMAGEUTILS_BITMAP_LAYOUT_H

#include <cstdint>

namespace opta_imageutils {

enum class PlaneKind : uint8_t { kSingle, kPlanar, kSemiPlanar };

struct BitmapLayout {
  PlaneKind kind;
  uint8_t bits;          // single-plane: bits per pixel; otherwise 8
  bool alignRows;        // plane-0 rows rounded up to a multiple of 16
  uint8_t chromaPitchDiv;  // chroma pitch = P / this (planar codes)
  uint8_t chromaRowDiv;    // chroma rows = plane-0 rows / this
};

// The layout of a pixel-format code; false for a code MdBitmapAlloc refuses.
bool FindBitmapLayout(uint32_t code, BitmapLayout* out);

// What the transforms need to move plane pointers to a pixel: chroma
// factors, bits per sample of plane 0, plane count and the number of
// bytes that one chroma unit takes (2 for an interleaved VU pair).
struct PlaneGeometry {
  uint32_t hFactor, vFactor, bits, planes, samples;
};
bool DescribePlanes(uint32_t code, PlaneGeometry* out);

// Largest block MdBitmapAlloc hands out; sizes derived from file headers
// beyond it are refused rather than computed with overflow.
constexpr int64_t kMaxBitmapBlock = int64_t{1} << 30;

}  // namespace opta_imageutils

#endif
