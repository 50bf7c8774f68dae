/* The image records every subsystem shares: the planar image descriptor
   with its pixel-format codes, and the per-photo blur-data holder that the
   app host hands to the selection engine and its stages. */
#ifndef OPTASNAP_PLATFORM_QSVL_OFFSCREEN_H
#define OPTASNAP_PLATFORM_QSVL_OFFSCREEN_H

#include "platform/platform_types.h"

/* Pixel-format codes: high byte the family, low byte the variant. */
#define QSVL_FORMAT_RGB16_0x101  0x101u
#define QSVL_FORMAT_RGB16_0x105  0x105u
#define QSVL_FORMAT_RGB24_BGR    0x201u
#define QSVL_FORMAT_RGB24_RGB    0x204u
#define QSVL_FORMAT_RGB32_0x301  0x301u
#define QSVL_FORMAT_RGB32_0x302  0x302u
#define QSVL_FORMAT_RGB32_0x303  0x303u
#define QSVL_FORMAT_RGB32_0x304  0x304u
#define QSVL_FORMAT_YUV444_PACKED 0x401u
#define QSVL_FORMAT_YUV444_0x402 0x402u
#define QSVL_FORMAT_YUV444_0x403 0x403u
#define QSVL_FORMAT_YUV444_0x404 0x404u
#define QSVL_FORMAT_YUYV         0x501u
#define QSVL_FORMAT_YVYU         0x502u
#define QSVL_FORMAT_UYVY         0x503u
#define QSVL_FORMAT_YUV422_0x504 0x504u
#define QSVL_FORMAT_I420         0x601u
#define QSVL_FORMAT_I422V        0x602u
#define QSVL_FORMAT_I422H        0x603u
#define QSVL_FORMAT_I444         0x604u
#define QSVL_FORMAT_0x605        0x605u
#define QSVL_FORMAT_GRAY         0x701u
#define QSVL_FORMAT_NV12         0x801u
#define QSVL_FORMAT_NV21         0x802u
#define QSVL_FORMAT_0x803        0x803u
#define QSVL_FORMAT_0xB03        0xB03u

/* A planar image descriptor; it never owns its planes. Row y of plane p
   starts at ppu8Plane[p] + y * pi32Pitch[p]. */
typedef struct __tag_QSVL_OFFSCREEN {
  uint32_t u32PixelArrayFormat;
  int32_t i32Width;
  int32_t i32Height;
  uint8_t* ppu8Plane[4];
  int32_t pi32Pitch[4];
} QSVL_OFFSCREEN;

/* One photo's 16-byte blur record, as the app host holds it. */
typedef struct _tag_PREPROCESSOR_BLUR_DATA {
  uint8_t* pBuf;
  int64_t size;
} PREPROCESSOR_BLUR_DATA;

#ifdef __cplusplus
static_assert(sizeof(QSVL_OFFSCREEN) == 64, "QSVL_OFFSCREEN is 64 bytes");
#endif

#endif
