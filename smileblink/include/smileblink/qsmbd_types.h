/* Records shared by the smile and the blink detector: the faces handed in,
   the results handed back, the optional cancel callback, the smile
   engine's parameter record and the version record. */
#ifndef OPTASNAP_SMILEBLINK_QSMBD_TYPES_H
#define OPTASNAP_SMILEBLINK_QSMBD_TYPES_H

#include "platform/platform_types.h"
#include "platform/qdk_geometry.h"

/* Faces to analyse: u32FaceCount rectangles (right and bottom inclusive)
   and one orientation code (1..13) per face; both arrays are the caller's. */
typedef struct _tag_QSMBD_FACEINPUT {
  MRECT* prtFaces;
  uint32_t* pu32Orient;
  uint32_t u32FaceCount;
} QSMBD_FACEINPUT;

/* Results of one detection call; both arrays belong to the engine and stay
   valid until its next call or its release. Entry i belongs to face i. */
typedef struct _tag_QSMBD_RESULT {
  MRECT* prtResults;
  int32_t* pi32Values;
  int32_t i32FaceCount;
  int32_t i32FoundCount;
} QSMBD_RESULT;

/* Called with (0, userArg); a return of 1 asks the detector to stop. */
typedef int32_t (*QSMBD_CancelCallback)(int32_t reserved, void* userArg);

/* Smile engine parameters: u32Size must be 12. */
typedef struct _tag_QSSD_PARAM {
  uint32_t u32Size;
  uint32_t u32Level;    /* 0..4 */
  uint32_t u32KidSmile; /* 0 or 1 */
} QSSD_PARAM;

/* Version record of a detector; every text is zero-terminated in its field. */
typedef struct _tag_QSMBD_VERSION {
  int32_t i32Major;
  int32_t i32Minor;
  int32_t i32Build;
  int32_t i32Revision;
  char szVersion[50];
  char szDate[20];
  char szNotice[50];
} QSMBD_VERSION;

#endif
