// QSVL pixel-format codes against MPAF codes, and the plane mapping
// between descriptors and bitmaps.
#include "offscreen_bitmap.h"

namespace opta_app {

namespace {

struct FormatPair {
  uint32_t qsvl;
  uint32_t mpaf;
};

// MPAF values as the post-process library defines them.
constexpr uint32_t kMpafNv21 = 0x70000002u;
constexpr uint32_t kMpafNv12 = 0x70000003u;

constexpr FormatPair kFormats[] = {
    {QSVL_FORMAT_RGB16_0x101, 0x15001454u},   // RGB16 B5G6R5
    {QSVL_FORMAT_RGB16_0x105, 0x15000454u},   // RGB16 R5G6B5
    {QSVL_FORMAT_RGB24_BGR, 0x16001777u},     // RGB24 B8G8R8
    {QSVL_FORMAT_RGB24_RGB, 0x16000777u},     // RGB24 R8G8B8
    {QSVL_FORMAT_RGB32_0x301, 0x17001777u},   // RGB32 B8G8R8
    {QSVL_FORMAT_RGB32_0x302, 0x37001777u},   // RGB32 B8G8R8A8
    {QSVL_FORMAT_RGB32_0x303, 0x17000777u},   // RGB32 R8G8B8
    {QSVL_FORMAT_RGB32_0x304, 0x37000777u},   // RGB32 A8R8G8B8
    {QSVL_FORMAT_YUV444_PACKED, 0x50000000u}, // packed YUV
    {QSVL_FORMAT_YUV444_0x402, 0x50000200u},
    {QSVL_FORMAT_YUV444_0x403, 0x50000400u},
    {QSVL_FORMAT_YUV444_0x404, 0x50000600u},
    {QSVL_FORMAT_YUYV, 0x50000010u},
    {QSVL_FORMAT_YVYU, 0x50000210u},
    {QSVL_FORMAT_UYVY, 0x50000410u},
    {QSVL_FORMAT_YUV422_0x504, 0x50000610u},
    {QSVL_FORMAT_I420, 0x50000811u},
    {QSVL_FORMAT_I422V, 0x50000801u},
    {QSVL_FORMAT_I422H, 0x50000810u},
    {QSVL_FORMAT_I444, 0x50000800u},
    {QSVL_FORMAT_0x605, 0x50000a11u},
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
  if (!QsvlFromMpaf(bitmap.dwPixelArrayFormat, &code)) return MERR_UNSUPPORTED;
  offscreen.u32PixelArrayFormat = code;
  offscreen.ppu8Plane[0] = bitmap.pPlane[0];
  if (bitmap.dwPixelArrayFormat == kMpafNv21) {
    offscreen.ppu8Plane[1] = bitmap.pPlane[2];  // the VU start
    offscreen.ppu8Plane[2] = nullptr;
  } else if (bitmap.dwPixelArrayFormat == kMpafNv12) {
    offscreen.ppu8Plane[1] = bitmap.pPlane[1];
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

MERR_CODE BuildMBITMAP(const QSVL_OFFSCREEN* offscreen, MBITMAP* bitmap) {
  if (offscreen == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  return BuildMBITMAP(*offscreen, *bitmap);
}

}  // namespace opta_app
