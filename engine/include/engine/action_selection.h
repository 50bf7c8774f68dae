/* Motion analysis of a burst: the moving object of every frame, its
   direction, and the action list (frames with the object at distinct
   positions, for one combined picture) and the sequence list (frames at
   even steps of its travel). Boxes are inclusive; the extent of a box is
   right - left along x and bottom - top along y. Direction codes: 1
   horizontal, 0 vertical, -1 both axes alike. */
#ifndef OPTASNAP_ENGINE_ACTION_SELECTION_H
#define OPTASNAP_ENGINE_ACTION_SELECTION_H

#include "engine/preprocessor.h"
#include "platform/qdk_geometry.h"

OPTA_EXTERN_C_BEGIN

/* Union of two boxes; *crossed = 1 when the gap between them stays below
   marginA along the motion and below marginA + marginB across it. */
OPTA_API MRECT ImagePreprocess_IsCrossed(MRECT a, MRECT b, int32_t marginA, int32_t marginB, int32_t mode,
                                         int32_t* crossed);
OPTA_API MERR_CODE PREPROCESSOR_IsObjectTooLarge(const MRECT* box, int32_t width, int32_t height, int32_t direction,
                                                 int32_t* tooLarge);
/* 1 when the box, with a 2-pixel margin, lies inside the valid rectangle
   (given at twice the box's scale) along the direction. */
OPTA_API int32_t PREPROCESSOR_IsObjectInsideValid(const MRECT* box, const MRECT* valid, int32_t direction);
OPTA_API uint32_t PREPROCESSOR_ActionPrivateDataSize(PREPROCESSOR handle);
/* Fills listA (action frame low 16 bits, sequence frame high 16 bits) and
   listB (their new-position flags) with *count entries; *flags bit 0: the
   action list is valid, bit 1: the sequence list is. */
OPTA_API MERR_CODE PREPROCESSOR_ActionSelect(PREPROCESSOR handle, uint8_t* privateData, uint32_t* listA,
                                             uint32_t* listB, uint32_t* count, MRECT crop, uint32_t* flags,
                                             uint32_t* manyMoving);

OPTA_EXTERN_C_END

#endif
