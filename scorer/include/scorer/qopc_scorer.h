/* The best-shot scorer: ranks the frames of a burst from their faces, eye
   and smile states, sharpness (measured or from the photos' blur records)
   and moving-object information, and gives the best frame and the N best.
   One context serves one burst; it is used by one thread at a time. */
#ifndef OPTASNAP_SCORER_QOPC_SCORER_H
#define OPTASNAP_SCORER_QOPC_SCORER_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"
#include "platform/platform_types.h"

OPTA_EXTERN_C_BEGIN

/* Most faces one frame's scorer face record holds inline. */
#define QOPC_MAX_FACES 10

/* Eye states of a scorer face record. */
#define QOPC_EYE_UNDETERMINED 0
#define QOPC_EYE_OPEN 1
#define QOPC_EYE_CLOSED 2
/* Smile states of a scorer face record. */
#define QOPC_SMILE_UNDETERMINED 0
#define QOPC_SMILE_NONE 1
#define QOPC_SMILE_SMILE 2
#define QOPC_SMILE_BIG 3

/* Size in bytes of one photo's blur record. */
#define QOPC_BLURINFO_SIZE 16

typedef struct _tag_QOPC_CONTEXT QOPC_CONTEXT;
typedef QOPC_CONTEXT* QOPC_HANDLE;

/* Per-frame alignment record; only the reference index is read. */
typedef struct _tag_QOPC_ALIGNMENT {
  int64_t refIndex;
} QOPC_ALIGNMENT;

/* Per-frame faces. Rectangles are in frame pixels, right and bottom
   exclusive. The pointers may point at the inline arrays below (as
   allocParamsFace sets them) or elsewhere; eye and smile may be null. */
typedef struct _tag_QOPC_FACE {
  int64_t count;
  MRECT* rects;
  int64_t* orientation;
  int64_t* eye;
  int64_t* smile;
  MRECT rectStore[QOPC_MAX_FACES];
  int64_t orientationStore[QOPC_MAX_FACES];
  int64_t eyeStore[QOPC_MAX_FACES];
  int64_t smileStore[QOPC_MAX_FACES];
} QOPC_FACE;

typedef struct _tag_QOPC_PARAM {
  QOPC_ALIGNMENT* align;
  QOPC_FACE* face;
} QOPC_PARAM;

/* N: frames wanted on entry, frames written on return; indices: the
   caller's array of at least N entries, written in ascending order;
   best: the best frame. */
typedef struct _tag_QOPC_RESULT {
  int64_t N;
  int64_t* indices;
  int64_t best;
} QOPC_RESULT;

/* A byte block: the engine's analysis block, or a blur record. */
typedef struct _tag_QOPC_BUFFER {
  uint8_t* data;
  int64_t size;
} QOPC_BUFFER;

/* One photo's blur record (16 bytes, little-endian). */
typedef struct _tag_QOPC_BLURINFO {
  uint32_t width;
  uint32_t height;
  uint32_t pixelFormat;
  int32_t sharpness; /* trunc(S x 10000 + 0.5) of the centred box */
} QOPC_BLURINFO;

/* Moving-object information of one frame: its box in mask pixels (right
   and bottom exclusive) and its change mask (one byte per pixel, 0 =
   unchanged). */
typedef struct _tag_QOPC_MOVINGFRAME {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  uint8_t* mask;
} QOPC_MOVINGFRAME;

typedef struct _tag_QOPC_MOVINGOBJECT {
  int64_t maskWidth;
  int64_t maskHeight;
  int64_t maskPitch;
  QOPC_MOVINGFRAME* frames;
  int32_t count;
} QOPC_MOVINGOBJECT;

/* The engine's analysis block as the scorer holds it after reading:
   the 32-byte header, copies of the two grid sets (n rows of
   nodes-per-row x node-rows cells each) and of the n face records. */
typedef struct _tag_Preprocessor_Data {
  uint8_t header[32];
  uint8_t* faceRecords;
  uint32_t frameCount;
  float** gridA;
  float** gridB;
} Preprocessor_Data;

OPTA_API MERR_CODE QOPC_GetDefaultParam(QOPC_PARAM* param);
OPTA_API MERR_CODE QOPC_Init(MMEM_POOL pool, QOPC_HANDLE* out);
OPTA_API MERR_CODE QOPC_Uninit(QOPC_HANDLE* handle);

/* Scores n frames with caller-made parameter records (no blur records). */
OPTA_API MERR_CODE QOPC_Optasnap(QOPC_HANDLE context, const QSVL_OFFSCREEN* frames,
                                 const QOPC_PARAM* params, int64_t n, QOPC_RESULT* result);
/* Scores n frames with the faces of the engine's analysis block. */
OPTA_API MERR_CODE QOPC_OptasnapWithPreProcess(QOPC_HANDLE context,
                                               const QSVL_OFFSCREEN* frames,
                                               const QOPC_BUFFER* block, int64_t n,
                                               QOPC_RESULT* result);
/* As QOPC_OptasnapWithPreProcess, taking each frame's global sharpness from
   its blur record when blur is not null. */
OPTA_API MERR_CODE QOPC_OptasnapWithPreProcessBlur(QOPC_HANDLE context,
                                                   const QSVL_OFFSCREEN* frames,
                                                   const QOPC_BUFFER* block,
                                                   const PREPROCESSOR_BLUR_DATA* blur,
                                                   int64_t n, QOPC_RESULT* result);
/* Computes the blur record of one image into the context; out receives its
   address and size 16, valid until the next call or QOPC_Uninit. */
OPTA_API MERR_CODE QOPC_DetectBlur(QOPC_HANDLE context, const QSVL_OFFSCREEN* image,
                                   QOPC_BUFFER* out);

OPTA_API MERR_CODE SetMovingObjectInfo(QOPC_HANDLE context, const QOPC_MOVINGOBJECT* info);

OPTA_API MERR_CODE allocParamsFace(MMEM_POOL pool, QOPC_PARAM* params, int64_t n);
OPTA_API void freeParamsFace(MMEM_POOL pool, QOPC_PARAM* params, int64_t n);
OPTA_API MERR_CODE allocParamsAlign(MMEM_POOL pool, QOPC_PARAM* params, int64_t n);
OPTA_API void freeParamsAlign(MMEM_POOL pool, QOPC_PARAM* params, int64_t n);
OPTA_API MERR_CODE allocParams(MMEM_POOL pool, QOPC_PARAM* params, int64_t n);
OPTA_API void freeParams(MMEM_POOL pool, QOPC_PARAM* params, int64_t n);

/* Parses a copy of the engine's analysis block; 2 when size does not match
   the layout the header describes. */
OPTA_API MERR_CODE ReadProcessorData(MMEM_POOL pool, Preprocessor_Data** out,
                                     const uint8_t* block, int32_t size);
OPTA_API MERR_CODE FreeProcessorData(MMEM_POOL pool, Preprocessor_Data** data);
/* One zero-filled block: rows row pointers, then rows x columns cells. */
OPTA_API float** AllocRowTable(MMEM_POOL pool, int32_t rows, int32_t columns);

/* Counts mask bytes different from value inside rect (the whole mask when
   rect is null). */
OPTA_API MERR_CODE calMaskArea(const uint8_t* mask, int64_t width, int64_t height,
                               int64_t pitch, int32_t value, const MRECT* rect,
                               int64_t* count);

OPTA_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(QOPC_BLURINFO) == QOPC_BLURINFO_SIZE, "blur record is 16 bytes");
#endif

#endif
