// MBITMAP plane layout, allocation and release.
#include <cstdlib>

#include "imageutils/mdutils_bitmap.h"
#include "platform/mmem.h"

namespace opta_imageutils {

enum class PlaneKind : uint8_t { kSingle, kPlanar, kSemiPlanar };

struct BitmapLayout {
  PlaneKind kind;
  uint8_t bits;          // single-plane: bits per pixel; otherwise 8
  bool alignRows;        // plane-0 rows rounded up to a multiple of 16
  uint8_t chromaPitchDiv;  // chroma pitch = P / this (planar codes)
  uint8_t chromaRowDiv;    // chroma rows = plane-0 rows / this, rounded up
};

// Largest block MdBitmapAlloc hands out; sizes derived from file headers
// beyond it are refused rather than computed with overflow.
constexpr int64_t kMaxBitmapBlock = int64_t{1} << 30;

namespace {

struct LayoutRow {
  uint32_t code;
  BitmapLayout layout;
};

constexpr PlaneKind S = PlaneKind::kSingle;
constexpr PlaneKind P = PlaneKind::kPlanar;
constexpr PlaneKind N = PlaneKind::kSemiPlanar;

constexpr LayoutRow kLayouts[] = {
    {0x17000777u, {S, 32, false, 0, 0}}, {0x17001777u, {S, 32, false, 0, 0}},
    {0x37000777u, {S, 32, false, 0, 0}}, {0x37001777u, {S, 32, false, 0, 0}},
    {0x37004777u, {S, 32, false, 0, 0}}, {0x37005777u, {S, 32, false, 0, 0}},
    {0x16000777u, {S, 24, false, 0, 0}}, {0x16001777u, {S, 24, false, 0, 0}},
    {0x16000555u, {S, 24, false, 0, 0}}, {0x16001555u, {S, 24, false, 0, 0}},
    {0x15000454u, {S, 16, false, 0, 0}}, {0x15001454u, {S, 16, false, 0, 0}},
    {0x44000000u, {S, 8, false, 0, 0}},
    {0x64000000u, {S, 8, true, 0, 0}},   {0x64001000u, {S, 8, true, 0, 0}},
    {0x50000010u, {S, 16, true, 0, 0}},  {0x50000610u, {S, 16, true, 0, 0}},
    {0x50001010u, {S, 16, true, 0, 0}},  {0x50001610u, {S, 16, true, 0, 0}},
    {0x50000811u, {P, 8, true, 2, 2}},   {0x50001811u, {P, 8, true, 2, 2}},
    {0x50000a11u, {P, 8, true, 2, 2}},
    {0x50000801u, {P, 8, true, 1, 2}},   {0x50001801u, {P, 8, true, 1, 2}},
    {0x50000810u, {P, 8, true, 2, 1}},   {0x50001810u, {P, 8, true, 2, 1}},
    {0x50000800u, {P, 8, true, 1, 1}},   {0x50001800u, {P, 8, true, 1, 1}},
    {0x50000830u, {P, 8, true, 4, 1}},   {0x50001830u, {P, 8, true, 4, 1}},
    {0x50000803u, {P, 8, true, 1, 4}},   {0x50001803u, {P, 8, true, 1, 4}},
    {0x70000002u, {N, 8, true, 1, 2}},   {0x70001002u, {N, 8, true, 1, 2}},
    {0x70000003u, {N, 8, true, 1, 2}},   {0x70001003u, {N, 8, true, 1, 2}},
};

int64_t A16(int64_t x) { return (x + 15) & ~int64_t{15}; }

bool IsNv21(uint32_t code) { return code == 0x70000002u || code == 0x70001002u; }

bool FindBitmapLayout(uint32_t code, BitmapLayout* out) {
  for (const LayoutRow& row : kLayouts) {
    if (row.code == code) {
      *out = row.layout;
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace opta_imageutils

using opta_imageutils::BitmapLayout;
using opta_imageutils::PlaneKind;

MERR_CODE MdBitmapAlloc(MBITMAP* bitmap) {
  if (bitmap == nullptr) return MERR_INVALID_PARAM;
  if (bitmap->lHeight < 1 || bitmap->lWidth < 1) return MERR_UNSUPPORTED;
  BitmapLayout layout;
  if (!opta_imageutils::FindBitmapLayout(bitmap->dwPixelArrayFormat, &layout))
    return MERR_UNSUPPORTED;

  // Every size is computed in 64 bits: widths and heights may come from a
  // file header, and a layout beyond the cap is refused instead of wrapping.
  const int64_t w = bitmap->lWidth;
  const int64_t h = bitmap->lHeight;
  const int64_t rows = layout.alignRows ? opta_imageutils::A16(h) : h;
  int64_t pitch[3] = {bitmap->lPitch[0], bitmap->lPitch[1], bitmap->lPitch[2]};
  int64_t block = 0;
  int64_t chromaRows = 0;
  if (layout.kind == PlaneKind::kSingle) {
    if (pitch[0] == 0) {
      pitch[0] = ((w * layout.bits + 31) / 32) * 4;
      if (layout.alignRows && layout.bits == 8) pitch[0] = opta_imageutils::A16(w);
    }
    pitch[1] = 0;
    pitch[2] = 0;
    block = pitch[0] * rows;
  } else {
    // An odd height still has a chroma row for its last row.
    chromaRows = (rows + layout.chromaRowDiv - 1) / layout.chromaRowDiv;
    if (pitch[0] == 0 || pitch[1] == 0 || pitch[2] == 0) {
      const int64_t p = opta_imageutils::A16(w);
      pitch[0] = p;
      pitch[1] = pitch[2] = layout.kind == PlaneKind::kSemiPlanar ? p : p / layout.chromaPitchDiv;
    }
    // One chroma row more behind the planes: a region decoded from an odd
    // first row also writes the chroma row that row shares with the one
    // above it.
    const int64_t slack = layout.chromaRowDiv > 1 ? (layout.kind == PlaneKind::kSemiPlanar ? pitch[1] : pitch[2]) : 0;
    if (layout.kind == PlaneKind::kSemiPlanar) {
      block = pitch[0] * rows + pitch[1] * chromaRows + slack;
    } else {
      block = pitch[0] * rows + (pitch[1] + pitch[2]) * chromaRows + slack;
    }
  }
  // Kept pitches that are negative, or a layout beyond the cap, cannot be
  // placed in one block.
  if (pitch[0] < 0 || pitch[1] < 0 || pitch[2] < 0 || block < 1) return MERR_UNSUPPORTED;
  if (pitch[0] > INT32_MAX || block > opta_imageutils::kMaxBitmapBlock) return MERR_NO_MEMORY;
  for (int i = 0; i < 3; ++i) bitmap->lPitch[i] = static_cast<int32_t>(pitch[i]);

  uint8_t* b = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(block)));
  if (b == nullptr) return MERR_NO_MEMORY;
  MMemSet(b, 0, static_cast<uint64_t>(block));
  uint8_t* old = bitmap->pPlane[0];
  const uint32_t code = bitmap->dwPixelArrayFormat;
  bitmap->pPlane[0] = b;
  uint8_t* chroma = b + pitch[0] * rows;
  if (layout.kind == PlaneKind::kSemiPlanar) {
    if (opta_imageutils::IsNv21(code)) {
      if (pitch[2] != 0) bitmap->pPlane[2] = chroma;
      if (pitch[1] != 0) bitmap->pPlane[1] = bitmap->pPlane[2] + 1;
    } else {
      if (pitch[1] != 0) bitmap->pPlane[1] = chroma;
      if (pitch[2] != 0) bitmap->pPlane[2] = bitmap->pPlane[1] + 1;
    }
  } else if (layout.kind == PlaneKind::kPlanar) {
    if (pitch[1] != 0) bitmap->pPlane[1] = chroma;
    if (pitch[2] != 0) bitmap->pPlane[2] = bitmap->pPlane[1] + pitch[1] * chromaRows;
  }
  if (old != nullptr) MMemFree(nullptr, old);
  return MERR_NONE;
}

MERR_CODE MdBitmapFree(MBITMAP* bitmap) {
  if (bitmap == nullptr) return MERR_INVALID_PARAM;
  if (bitmap->pPlane[0] != nullptr) MMemFree(nullptr, bitmap->pPlane[0]);
  *bitmap = MBITMAP{};
  return MERR_NONE;
}
