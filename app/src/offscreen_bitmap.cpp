// QSVL pixel-format codes against MPAF codes, and the plane mapping
// between descriptors and bitmaps.
#include "offscreen_bitmap.h"

#include "postprocess/mpaf_formats.h"

namespace opta_app {

namespace {

// Translates image records between two conventions without touching pixels: both records end up
// pointing at the same memory. One table of code pairs serves both lookup directions, and the
// Build functions copy the geometry, translate the format code and then assign the planes. The
// semi-planar formats need their own plane rules, since the two sides differ in how they point at
// interleaved chroma.
struct FormatPair {
  uint32_t qsvl;
  uint32_t mpaf;
};

constexpr uint32_t kMpafNv21 = MPAF_OTHERS_NV21;
constexpr uint32_t kMpafNv12 = MPAF_OTHERS_NV12;

// Searched from the top in both directions, so if a code stood in two rows the first would win.
constexpr FormatPair kFormats[] = {
    {QSVL_FORMAT_RGB16_0x101, MPAF_RGB16_B5G6R5},
    {QSVL_FORMAT_RGB16_0x105, MPAF_RGB16_R5G6B5},
    {QSVL_FORMAT_RGB24_BGR, MPAF_RGB24_B8G8R8},
    {QSVL_FORMAT_RGB24_RGB, MPAF_RGB24_R8G8B8},
    {QSVL_FORMAT_RGB32_0x301, MPAF_RGB32_B8G8R8},
    {QSVL_FORMAT_RGB32_0x302, MPAF_RGB32_B8G8R8A8},
    {QSVL_FORMAT_RGB32_0x303, MPAF_RGB32_R8G8B8},
    {QSVL_FORMAT_RGB32_0x304, MPAF_RGB32_A8R8G8B8},
    {QSVL_FORMAT_YUV444_PACKED, MPAF_YUV},
    {QSVL_FORMAT_YUV444_0x402, 0x50000200u},
    {QSVL_FORMAT_YUV444_0x403, 0x50000400u},
    {QSVL_FORMAT_YUV444_0x404, 0x50000600u},
    {QSVL_FORMAT_YUYV, MPAF_YUYV},
    {QSVL_FORMAT_YVYU, MPAF_YVYU},
    {QSVL_FORMAT_UYVY, MPAF_UYVY},
    {QSVL_FORMAT_YUV422_0x504, 0x50000610u},
    {QSVL_FORMAT_I420, MPAF_I420},
    {QSVL_FORMAT_I422V, MPAF_I422V},
    {QSVL_FORMAT_I422H, MPAF_I422H},
    {QSVL_FORMAT_I444, MPAF_I444},
    {QSVL_FORMAT_0x605, MPAF_YV12},
    {QSVL_FORMAT_NV12, kMpafNv12},
    {QSVL_FORMAT_NV21, kMpafNv21},
};

}  // namespace

bool QsvlFromMpaf(uint32_t mpaf, uint32_t* qsvl) {
  for (const FormatPair& f : kFormats)
    if (f.mpaf == mpaf) {
      *qsvl = f.qsvl;
      return true;
    }
  // On a miss the output is left unwritten.
  return false;
}

bool MpafFromQsvl(uint32_t qsvl, uint32_t* mpaf) {
  for (const FormatPair& f : kFormats)
    if (f.qsvl == qsvl) {
      *mpaf = f.mpaf;
      return true;
    }
  return false;
}

MERR_CODE BuildQSVLOFFSCREEN(const MBITMAP& bitmap, QSVL_OFFSCREEN& offscreen) {
  offscreen.i32Width = bitmap.lWidth;
  offscreen.i32Height = bitmap.lHeight;
  for (int p = 0; p < 3; ++p) offscreen.pi32Pitch[p] = bitmap.lPitch[p];
  uint32_t code = 0;
  // On failure the format and plane pointers keep their earlier values.
  if (!QsvlFromMpaf(bitmap.dwPixelArrayFormat, &code)) return MERR_UNSUPPORTED;
  offscreen.u32PixelArrayFormat = code;
  offscreen.ppu8Plane[0] = bitmap.pPlane[0];
  // NV21 stores V before U, so the interleaved block begins at the bitmap's plane 2.
  if (bitmap.dwPixelArrayFormat == kMpafNv21) {
    offscreen.ppu8Plane[1] = bitmap.pPlane[2];  // the VU start
    offscreen.ppu8Plane[2] = nullptr;
  } else if (bitmap.dwPixelArrayFormat == kMpafNv12) {
    offscreen.ppu8Plane[1] = bitmap.pPlane[1];
    // V lies one byte after U in NV12. The test keeps a missing chroma plane null instead of
    // turning it into address 1.
    offscreen.ppu8Plane[2] = bitmap.pPlane[1] != nullptr ? bitmap.pPlane[1] + 1 : nullptr;
  } else {
    offscreen.ppu8Plane[1] = bitmap.pPlane[1];
    offscreen.ppu8Plane[2] = bitmap.pPlane[2];
  }
  return MERR_NONE;
}

MERR_CODE BuildQSVLOFFSCREEN(const MBITMAP* bitmap, QSVL_OFFSCREEN* offscreen) {
  if (bitmap == nullptr || offscreen == nullptr) return MERR_INVALID_PARAM;
  return BuildQSVLOFFSCREEN(*bitmap, *offscreen);
}

MERR_CODE BuildMBITMAP(const QSVL_OFFSCREEN& offscreen, MBITMAP& bitmap) {
  bitmap.lWidth = offscreen.i32Width;
  bitmap.lHeight = offscreen.i32Height;
  bitmap.lPitch[0] = offscreen.pi32Pitch[0];
  bitmap.lPitch[1] = offscreen.pi32Pitch[1];
  bitmap.lPitch[2] = offscreen.pi32Pitch[1];
  uint32_t code = 0;
  if (!MpafFromQsvl(offscreen.u32PixelArrayFormat, &code)) return MERR_UNSUPPORTED;
  bitmap.dwPixelArrayFormat = code;
  bitmap.pPlane[0] = offscreen.ppu8Plane[0];
  uint8_t* chroma = offscreen.ppu8Plane[1];
  // The reverse mapping: for a chroma block at 0x1000, plane 2 (V) becomes 0x1000 and plane 1 (U)
  // 0x1001.
  if (offscreen.u32PixelArrayFormat == QSVL_FORMAT_NV21) {
    bitmap.pPlane[2] = chroma;
    bitmap.pPlane[1] = chroma != nullptr ? chroma + 1 : nullptr;
  } else if (offscreen.u32PixelArrayFormat == QSVL_FORMAT_NV12) {
    bitmap.pPlane[1] = chroma;
    bitmap.pPlane[2] = chroma != nullptr ? chroma + 1 : nullptr;
  } else {
    bitmap.pPlane[1] = chroma;
    bitmap.pPlane[2] = offscreen.ppu8Plane[2];
  }
  return MERR_NONE;
}

// A null argument is refused before anything is written, whereas an unsupported format fails after
// the geometry has been stored.
MERR_CODE BuildMBITMAP(const QSVL_OFFSCREEN* offscreen, MBITMAP* bitmap) {
  if (offscreen == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  return BuildMBITMAP(*offscreen, *bitmap);
}

}  // namespace opta_app
