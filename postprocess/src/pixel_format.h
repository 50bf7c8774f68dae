// Decoding of MPAF pixel-format codes into format descriptors and plane
// layouts, the description every conversion and converter works from.
#ifndef OPTASNAP_POSTPROCESS_PIXEL_FORMAT_H
#define OPTASNAP_POSTPROCESS_PIXEL_FORMAT_H

#include "postprocess/mpp_process.h"

// Format classes (besides the family-7 codes, which are their own class).
enum : uint32_t {
  MPP_CLASS_RGB = 256,        // RGB, RGB with alpha, palette
  MPP_CLASS_YVYU = 512,
  MPP_CLASS_YUYV = 513,
  MPP_CLASS_UYVY = 514,
  MPP_CLASS_VYUY = 515,
  MPP_CLASS_YVYU_SWAP = 528,  // 528..531: luma pair exchanged
  MPP_CLASS_YUYV_SWAP = 529,
  MPP_CLASS_UYVY_SWAP = 530,
  MPP_CLASS_VYUY_SWAP = 531,
  MPP_CLASS_YUV444_PACKED = 576,  // 576..579
  MPP_CLASS_GRAY = 640,
  MPP_CLASS_PLANAR_VFIRST = 768,  // generic V-first planar
  MPP_CLASS_YV12 = 769,
  MPP_CLASS_YV16V = 770,
  MPP_CLASS_YV16H = 771,
  MPP_CLASS_YV24 = 772,
  MPP_CLASS_PLANAR = 1024,  // generic planar
  MPP_CLASS_I420 = 1025,
  MPP_CLASS_I422V = 1026,
  MPP_CLASS_I422H = 1027,
  MPP_CLASS_I444 = 1028,
  MPP_CLASS_NV21 = 0x70000002u,
  MPP_CLASS_NV12 = 0x70000003u,
  MPP_CLASS_SP422 = 0x70000004u,  // semi-planar 4:2:2, U V pairs
};

// MPPColorSpace codes: low two bits the range (1 limited, 2 full), upper
// half the standard (1 BT.601, 2 BT.709).
enum : uint32_t {
  MPP_CS_601_LIMITED = 0x10001,
  MPP_CS_601_FULL = 0x10002,
  MPP_CS_709_LIMITED = 0x20001,
  MPP_CS_709_FULL = 0x20002,
};

struct MPPFormatDesc {
  uint32_t cls;        // format class; after classification the layout class
  int32_t width;
  int32_t height;
  uint32_t reserved;
  uint32_t bitCount;   // class 256: bits per pixel (1, 4, 8 for palettes)
  uint32_t colorSpace; // other classes: MPPColorSpace
  uint32_t blueMask;   // RGB only
  uint32_t greenMask;
  uint32_t redMask;
  uint32_t hSub[3];    // YUV: horizontal factors of the Y, U, V planes
  uint32_t vSub[3];    // YUV: vertical factors
  uint32_t paletted;   // 1 for the palette codes
  const uint32_t* palette;
};

struct MPPPlaneLayout {
  uint32_t cls;
  int32_t sampleBytes[3];  // negated in a destination layout when mirroring
  int32_t pitch[3];
  uint8_t* plane[3];
  uint32_t packed;
  uint32_t planar;
  uint32_t planeCount;     // 1 or 3
  uint32_t chanOffset[3];  // packed: byte offset of Y, U, V in a pixel group
  uint32_t bits;
};

// 0, or MERR_UNSUPPORTED for a code that is refused.
MERR_CODE MPPParsePixelFormat(MPPFormatDesc* desc, const MPP_IMAGEINFO* info);
// Fills class, packed/planar and bits; returns the bit count.
uint32_t MPPClassifyFormat(MPPFormatDesc* desc, MPPPlaneLayout* layout);
// Fills plane count, sample bytes and channel offsets, and the six
// factors (horizontal of planes 0-2, then vertical). 0 or MERR_UNSUPPORTED.
MERR_CODE MPPGetPlaneLayout(const MPPFormatDesc* desc, MPPPlaneLayout* layout, uint32_t factors[6]);

#endif
