/* The still-image face detector: one engine per thread, created over a
   pool, called once per frame. Rectangles are in the caller's image
   pixels with right and bottom inclusive; orientation codes are the
   FaceOrientCode values: 1 upright, 2 crown toward the image's left edge,
   3 toward the right edge, 4 upside down, 5..12 the 30-degree steps
   between them, 13 a half profile, 0 unclassified. */
#ifndef OPTASNAP_FACEDETECT_QFD_FACE_DETECTOR_H
#define OPTASNAP_FACEDETECT_QFD_FACE_DETECTOR_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"

typedef void* QFD_ENGINE;

/* The caller's output record; every array holds maxFaceNum entries. Score
   and neighbours are 0 unless the code is 1 to 4. */
typedef struct _tag_QFD_FACERES {
  MRECT* prtFaces;
  int32_t i32FaceCount;
  int32_t* pi32Orient;
  int32_t* pi32Score;
  int32_t* pi32Neighbours;
} QFD_FACERES;

typedef int32_t (*QFD_FACE_CALLBACK)(QFD_FACERES* faces, void* userData);

typedef struct _tag_QFD_VERSION {
  int32_t i32Major;
  int32_t i32Minor;
  int32_t i32Build;
  int32_t i32Revision;
  const char* pcVersion;
  const char* pcDate;
  const char* pcNotice;
} QFD_VERSION;

OPTA_EXTERN_C_BEGIN

OPTA_API const QFD_VERSION* Kelvora_Face_Detection_GetVersion(void);
/* 0; 1 a model table failed to load; 2 maxFaceNum < 1; 4 out of memory. */
OPTA_API MERR_CODE QFD_InitialFaceEngine(MMEM_POOL pool, QFD_ENGINE* out, int32_t orientPriority, int32_t scale,
                                         int32_t maxFaceNum);
/* Writes the image's even width and height back into its descriptor. */
OPTA_API MERR_CODE QFD_StillImageFaceDetection(MMEM_POOL pool, QFD_ENGINE engine, QSVL_OFFSCREEN* image,
                                               QFD_FACERES* result, QFD_FACE_CALLBACK callback, void* userData,
                                               int32_t reserved, int32_t* refreshInterval);
OPTA_API MERR_CODE QFD_UninitialFaceEngine(MMEM_POOL pool, QFD_ENGINE engine);
OPTA_API MERR_CODE QFD_SetFaceOutPriority(QFD_ENGINE engine, int32_t priority);

OPTA_EXTERN_C_END

#endif
