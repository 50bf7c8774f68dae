/* Points and rectangles shared by every subsystem. Each user states
   whether its right and bottom edges are inclusive or exclusive; the
   helpers of the utility kit treat them as exclusive. */
#ifndef OPTASNAP_PLATFORM_QDK_GEOMETRY_H
#define OPTASNAP_PLATFORM_QDK_GEOMETRY_H

#include "platform/merror.h"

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

/* Width and height of a rectangle. */
typedef struct __tag_size {
  int32_t width;
  int32_t height;
} MSIZE;

/* Point and rectangle helpers of the utility kit. Right and bottom are
   exclusive here: a point is inside when left <= x < right and
   top <= y < bottom; a rectangle is empty when left >= right or
   top >= bottom. Every helper tolerates null: setters do nothing, tests
   return 0 and getters return the stated default. Coordinates wrap in
   32 bits rather than overflow. */
OPTA_EXTERN_C_BEGIN

OPTA_API void QDK_PointSet(MPOINT* pt, int32_t x, int32_t y);
OPTA_API void QDK_PointOffset(MPOINT* pt, int32_t dx, int32_t dy);
OPTA_API int32_t QDK_PointIsEqual(const MPOINT* pt, int32_t x, int32_t y);

OPTA_API void QDK_SetRect(MRECT* rc, int32_t left, int32_t top, int32_t right, int32_t bottom);
OPTA_API void QDK_SetRectEmpty(MRECT* rc);
OPTA_API void QDK_OffsetRect(MRECT* rc, int32_t dx, int32_t dy);
/* left -= l, top -= t, right += r, bottom += b. */
OPTA_API void QDK_InflateRect(MRECT* rc, int32_t l, int32_t t, int32_t r, int32_t b);
OPTA_API void QDK_NormalizeRect(MRECT* rc);
OPTA_API int32_t QDK_PtInRect(const MRECT* rc, int32_t x, int32_t y);
/* 1 for null too. */
OPTA_API int32_t QDK_IsRectEmpty(const MRECT* rc);
/* 1 when all four fields are 0. */
OPTA_API int32_t QDK_IsRectNull(const MRECT* rc);
OPTA_API int32_t QDK_GetRectWidth(const MRECT* rc);
OPTA_API int32_t QDK_GetRectHeight(const MRECT* rc);
OPTA_API MSIZE QDK_GetRectSize(const MRECT* rc);
/* {-1, -1} for null. */
OPTA_API MPOINT QDK_RectTopLeft(const MRECT* rc);
OPTA_API MPOINT QDK_RectBottomRight(const MRECT* rc);
OPTA_API MPOINT QDK_RectCenterPoint(const MRECT* rc);
/* out := the intersection (the union) of a and b; an empty result is
   zeroed and gives 0, else 1; any null pointer gives 0 and leaves out. */
OPTA_API int32_t QDK_IntersectRect(MRECT* out, const MRECT* a, const MRECT* b);
OPTA_API int32_t QDK_UnionRect(MRECT* out, const MRECT* a, const MRECT* b);
/* 1 when both are given and all four fields match. */
OPTA_API int32_t QDK_EqualRect(const MRECT* a, const MRECT* b);
/* Centres r in frame, scaled down (keeping its aspect) when it does not
   fit; *ratio := the scale in per mille. 0; 2 for a null frame or r, or
   an empty r or frame. */
OPTA_API MERR_CODE QDK_GetFitinSize(const MRECT* frame, MRECT* r, uint32_t* ratio);

OPTA_EXTERN_C_END

#endif
