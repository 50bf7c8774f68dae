/* The engine's face analysis: faces of every frame on four workers with a
   face engine each, then blink and smile per face, into the per-frame face
   records the scorer reads; and three dormant routines that score frames
   by their face counts. */
#ifndef OPTASNAP_ENGINE_FACE_ANALYSIS_H
#define OPTASNAP_ENGINE_FACE_ANALYSIS_H

#include "engine/preprocessor.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"

OPTA_EXTERN_C_BEGIN

/* Faces, blinks and smiles of n frames into the handle's face records. */
OPTA_API MERR_CODE ImagePreprocess_GetFaceInfoArray(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n,
                                                    int32_t width);
/* Eyes per face: 1 open, 0 closed, -1 not determined or not examined. */
OPTA_API MERR_CODE ImagePreprocess_DetectBlinks(MMEM_POOL pool, QSVL_OFFSCREEN* frame, const MRECT* rects,
                                                const int32_t* orient, int32_t* eyes, int32_t count);
/* Smile per face: 0, 30 or 80 (0 also when not examined). */
OPTA_API MERR_CODE ImagePreprocess_DetectSmiles(MMEM_POOL pool, QSVL_OFFSCREEN* frame, const MRECT* rects,
                                                const int32_t* orient, int32_t* smiles, int32_t count);
OPTA_API int32_t ImagePreprocess_GetOrientClass(int32_t code);
/* One frame of a stream of frames; its index is the handle's frame count. */
OPTA_API MERR_CODE ImagePreprocess_GetFaceInfo(PREPROCESSOR handle, QSVL_OFFSCREEN* frame);

/* Face-count scoring over records of 71 words (ten rectangles, then the
   face count in word 40); at most 64 frames. */
OPTA_API MERR_CODE ImagePreprocess_SelectFrame(void* unused, const int32_t* records, int32_t n, int32_t* scores,
                                               int32_t* flag);
OPTA_API MERR_CODE PREPROCESSOR_FnumToScore(int32_t* scores, const int32_t* histogram, const int32_t* counts,
                                            int32_t n);
OPTA_API MERR_CODE PREPROCESSOR_FrectToScore(int32_t* scores, const int32_t* records, int32_t n, int32_t* rare);

OPTA_EXTERN_C_END

#endif
