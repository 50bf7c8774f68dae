/* Points and rectangles shared by every subsystem. Each user states
   whether its right and bottom edges are inclusive or exclusive; the
   helpers of the utility kit treat them as exclusive. */
#ifndef OPTASNAP_PLATFORM_QDK_GEOMETRY_H
#define OPTASNAP_PLATFORM_QDK_GEOMETRY_H

#include "platform/platform_types.h"

typedef struct __tag_point {
  int32_t x;
  int32_t y;
} MPOINT;

typedef struct __tag_rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} MRECT;

#endif
