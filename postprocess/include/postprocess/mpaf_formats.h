/* MPAF pixel-format codes: the 32-bit codes that describe every image the
   post-process library, the codecs and the bitmaps work with.
   Bits 28-31 give the family: 1 RGB, 3 RGB with alpha, 4 palette,
   5 packed or planar YUV, 6 grey, 7 semi-planar YUV and other layouts.
   For YUV, grey and semi-planar codes bits 12-13 give the colour space. */
#ifndef OPTASNAP_POSTPROCESS_MPAF_FORMATS_H
#define OPTASNAP_POSTPROCESS_MPAF_FORMATS_H

#include "platform/platform_types.h"

/* Colour spaces (bits 12-13 of a YUV, grey or semi-planar code). */
#define MPAF_BT601_LIMITED 0x0000u
#define MPAF_BT601_YCBCR   0x1000u /* BT.601 full range */
#define MPAF_BT709_LIMITED 0x2000u
#define MPAF_BT709_FULL    0x3000u

#define MPAF_RGB16_R5G6B5   0x15000454u
#define MPAF_RGB16_B5G6R5   0x15001454u
#define MPAF_RGB24_R8G8B8   0x16000777u /* bytes in memory: B, G, R */
#define MPAF_RGB24_B8G8R8   0x16001777u /* bytes in memory: R, G, B */
#define MPAF_RGB32_R8G8B8   0x17000777u /* word: B | G << 8 | R << 16 | A << 24 */
#define MPAF_RGB32_B8G8R8   0x17001777u /* word: R | G << 8 | B << 16 | A << 24 */
/* The two codes below convert as MPAF_RGB32_R8G8B8 and MPAF_RGB32_B8G8R8
   with the alpha byte on top (MPPCreate rewrites them before the layout is
   decoded): A8R8G8B8 is the word B | G << 8 | R << 16 | A << 24, bytes in
   memory B, G, R, A; B8G8R8A8 is R | G << 8 | B << 16 | A << 24, bytes
   R, G, B, A. The channel-placement rule that puts alpha at the bottom of
   an alpha code is never applied to them. */
#define MPAF_RGB32_A8R8G8B8 0x37000777u
#define MPAF_RGB32_B8G8R8A8 0x37001777u
#define MPAF_RGB32_R8G8B8A8 0x37004777u
#define MPAF_RGB32_A8B8G8R8 0x37005777u
#define MPAF_PAL1           0x41000000u
#define MPAF_PAL4           0x43000000u
#define MPAF_PAL8           0x44000000u
#define MPAF_YUV            0x50000000u /* packed 4:4:4, Y U V */
#define MPAF_YUYV           0x50000010u
#define MPAF_YVYU           0x50000210u
#define MPAF_UYVY           0x50000410u
#define MPAF_I444           0x50000800u
#define MPAF_I422V          0x50000801u
#define MPAF_I422H          0x50000810u
#define MPAF_I420           0x50000811u
#define MPAF_YV12           0x50000a11u
#define MPAF_GRAY8          0x64000000u
#define MPAF_OTHERS_NV21    0x70000002u
#define MPAF_OTHERS_NV12    0x70000003u

/* The 22 named codes and their names, row by row in the same order. The
   app host looks a code up here to print its name. */
#define MPAF_NAME_COUNT 22
#define MPAF_NAME_LENGTH 256

OPTA_EXTERN_C_BEGIN
extern char g_dwSpaceIDStr[MPAF_NAME_COUNT][MPAF_NAME_LENGTH];
extern uint32_t g_dwSpaceID[MPAF_NAME_COUNT];
OPTA_EXTERN_C_END

#endif
