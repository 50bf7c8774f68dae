/* The moving-object clean-up of a burst: after a request has registered
   the frames and built their change masks on a handle, these calls decide
   whether the burst holds a moving object that a clean picture could be
   composed without, and which frames (at most five, the reference first)
   take part. A request reserves the clean-up's private block in its output
   and leaves it zero. */
#ifndef OPTASNAP_ENGINE_HALVEX_SELECT_H
#define OPTASNAP_ENGINE_HALVEX_SELECT_H

#include "engine/preprocessor.h"

/* Bytes of the clean-up's private data: six little-endian words. */
#define PREPROCESSOR_HALVEX_PRIVATE_WORDS 6

OPTA_EXTERN_C_BEGIN

/* Frames the candidate list can hold; a completed list has min(n, 5). */
#define PREPROCESSOR_HALVEX_MAX_CANDIDATES 10

OPTA_API uint32_t PREPROCESSOR_HalvexPrivateDataSize(PREPROCESSOR handle);
/* The engine picks the reference (bursts of at least 5 frames): frames
   (room for PREPROCESSOR_HALVEX_MAX_CANDIDATES) gets *count candidates,
   the reference first. 0 with *found = 1 and privateData = {half width,
   half height, bytes per mask row, 0, frame width, frame height} when an
   object qualifies; otherwise 3 with *count = *found = 0; 2 for a null
   argument. Reads the last request on the handle. */
OPTA_API MERR_CODE PREPROCESSOR_HalvexSelect(PREPROCESSOR handle, uint32_t privateData[PREPROCESSOR_HALVEX_PRIVATE_WORDS],
                                             int32_t* frames, uint32_t* count, uint32_t* found);
/* The same with the reference frame fixed by the caller (privateData
   word 3 = 1); a reference outside the burst finds nothing. */
OPTA_API MERR_CODE PREPROCESSOR_HalvexSelect_FixRefImg(PREPROCESSOR handle,
                                                       uint32_t privateData[PREPROCESSOR_HALVEX_PRIVATE_WORDS],
                                                       uint32_t reference, int32_t* frames, uint32_t* count,
                                                       uint32_t* found);
/* The moving-object check over n (1..10) candidate images, planar 4:4:4
   of one size: position -1 tries every candidate as the reference, k >= 0
   only candidate k. *found = 1 when the reference's change can be removed
   and none of it lies on a face (faces are known for the handle's own
   small images), else 0. Returns 0; 2 for a null handle or found. */
OPTA_API MERR_CODE PREPROCESSOR_HalvexCheck(PREPROCESSOR handle, int32_t position, QSVL_OFFSCREEN** images,
                                            int32_t n, int32_t* found);

OPTA_EXTERN_C_END

#endif
