/* The bitmap record shared by the codec framework and the image
   utilities: a pixel-format code (MPAF), the size, and up to three planes
   with their pitches (48 bytes). Semi-planar layouts keep their chroma in
   one interleaved plane that planes 1 and 2 point into (NV21: plane 2 the
   VU start, plane 1 one byte after it; NV12: plane 1 the UV start, plane 2
   one byte after it). */
#ifndef OPTASNAP_CODEC_MBITMAP_RECORD_H
#define OPTASNAP_CODEC_MBITMAP_RECORD_H

#include "platform/platform_types.h"

typedef struct __tag_MBITMAP {
  uint32_t dwPixelArrayFormat;
  int32_t lWidth;
  int32_t lHeight;
  int32_t lPitch[3];
  uint8_t* pPlane[3];
} MBITMAP;

#endif
