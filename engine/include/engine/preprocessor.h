/* The selection engine: takes a burst of frames of one size, analyses
   every frame (faces, registration to frame 0, background, change masks,
   motion), has the scorer rank them, and returns the selection and the
   best frame. One handle serves one thread at a time. */
#ifndef OPTASNAP_ENGINE_PREPROCESSOR_H
#define OPTASNAP_ENGINE_PREPROCESSOR_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"

/* Engine handle: the address of the engine context in the main pool. */
typedef void* PREPROCESSOR;

/* The caller's arena; it stays the caller's and is freed after UnInit. */
typedef struct _tag_PREPROCESSOR_INIT_PARAM {
  void* pBase;
  int64_t lSize;
  int64_t lReserved1;
  int64_t lReserved2;
} PREPROCESSOR_INIT_PARAM;

/* Output of a request: the output buffer (it stays in the engine until
   UnInit), its size, the feature mask and the kept frames. */
typedef struct _tag_PREPROCESSOR_OUTPUT {
  uint8_t* pBuffer;
  uint32_t u32Size;
  uint32_t u32FeatureMask;
  uint32_t* pu32KeptList;
  uint32_t u32KeptCount;
} PREPROCESSOR_OUTPUT;

typedef struct _tag_PREPROCESSOR_VERSION {
  int64_t lCodebase;
  int64_t lMajor;
  int64_t lMinor;
  int64_t lBuild;
  const char* pcVersion;
  const char* pcDate;
  const char* pcNotice;
} PREPROCESSOR_VERSION;

/* Limits of one burst. */
#define PREPROCESSOR_MAX_FRAMES 256
#define PREPROCESSOR_MAX_SELECTION 8
/* Bytes the second pool of the arena takes from its end. */
#define PREPROCESSOR_SECOND_POOL_SPAN 0x3d00000

OPTA_EXTERN_C_BEGIN

OPTA_API MERR_CODE PREPROCESSOR_GetVersion(PREPROCESSOR_VERSION* version);
/* Turns face analysis (faces, smiles, blinks and the scorer) on or off for
   handles made afterwards. */
OPTA_API void PREPROCESSOR_SenEnablePortait(uint32_t on);
OPTA_API MERR_CODE PREPROCESSOR_Init(PREPROCESSOR* out, const PREPROCESSOR_INIT_PARAM* param);
/* Keeps the caller's array of n blur-data holders (null allowed) for the
   following requests. */
OPTA_API MERR_CODE PREPROCESSOR_SetPreprocessorBlurData(PREPROCESSOR handle, PREPROCESSOR_BLUR_DATA* blur);
/* Runs a request over n frames and copies min(n, wanted) selected frames
   and the best frame, in the burst's own numbering. */
OPTA_API MERR_CODE PREPROCESSOR_GetOptasnapArray(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n,
                                                 int32_t wanted, uint32_t* ranks, uint32_t* best);
OPTA_API MERR_CODE PREPROCESSOR_GetOptasnap(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n,
                                            uint32_t* best);
OPTA_API MERR_CODE PREPROCESSOR_GetPreprocessorData(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n,
                                                    PREPROCESSOR_OUTPUT* output);
OPTA_API MERR_CODE PREPROCESSOR_ProcessFrames(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n);
OPTA_API MERR_CODE PREPROCESSOR_ProcessFrame(PREPROCESSOR handle, QSVL_OFFSCREEN* frame, int32_t width,
                                             int32_t height);
OPTA_API MERR_CODE PREPROCESSOR_UnInit(PREPROCESSOR* handle);
/* Crops the last burst's aligned half-size frames in place to the part
   every frame covers and hands out their array. */
OPTA_API MERR_CODE PREPROCESSOR_GetPicMovieFrame(PREPROCESSOR handle, QSVL_OFFSCREEN*** out);

OPTA_EXTERN_C_END

#endif
