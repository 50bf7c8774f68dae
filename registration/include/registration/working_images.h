/* The registration's plain working images: 8-bit grey levels (pyramid
   levels), 8-bit signed gradients and 32-bit words, with the 2x 1-2-1
   pyramid down-sampling and the 3x3 gradient operator (Sobel / 8). */
#ifndef OPTASNAP_REGISTRATION_WORKING_IMAGES_H
#define OPTASNAP_REGISTRATION_WORKING_IMAGES_H

#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/platform_types.h"

/* Row y at data + y * pitch; pitch is the width rounded up to 4. */
typedef struct {
  int32_t width;
  int32_t height;
  int32_t pitch;
  uint8_t* data;
} ImageU8;

typedef struct {
  int32_t width;
  int32_t height;
  int32_t pitch;
  int8_t* data;
} ImageS8;

/* width x height words, no row padding. */
typedef struct {
  int32_t width;
  int32_t height;
  uint32_t* data;
} ImageS32;

OPTA_EXTERN_C_BEGIN

/* Record and data from the pool (null: the heap); the data is not
   cleared. Null for a width or height below 1 or when the record cannot
   be allocated; the record with null data when only the data cannot. */
OPTA_API ImageU8* ImagePreprocess_CreateImageU8(MMEM_POOL pool, int32_t width, int32_t height);
OPTA_API ImageS8* ImagePreprocess_CreateImageS8(MMEM_POOL pool, int32_t width, int32_t height);
/* Null also when the data cannot be allocated. */
OPTA_API ImageS32* ImagePreprocess_CreateImageS32(MMEM_POOL pool, int32_t width, int32_t height);
OPTA_API void ImagePreprocess__FreeImageU8(MMEM_POOL pool, ImageU8* image);
OPTA_API void ImagePreprocess__FreeImageS8(MMEM_POOL pool, ImageS8* image);
OPTA_API void ImagePreprocess__FreeImageS32(MMEM_POOL pool, ImageS32* image);

/* New image of b's size holding a(x, y) * b(x, y); null when a is
   smaller than b or an argument or allocation fails. */
OPTA_API ImageS32* ImagePreprocess_CreateWeightImage32(MMEM_POOL pool, const ImageU8* a, const ImageU8* b);

/* Next pyramid level: dst(x, y) = the 1-2-1 x 1-2-1 sum around source
   (2x, 2y), top row and left column repeated, shifted right by 4.
   scratch: at least 2 x dst.width words. 2 for a null argument or a
   destination larger than half the source. */
OPTA_API MERR_CODE ImagePreprocess_CalcDownSample(uint32_t* scratch, const ImageU8* src, ImageU8* dst);
/* Gradients of src (Sobel / 8, floor, borders repeated) into dx and dy
   of src's size and pitch; first the next level into dst when it is not
   null. scratch: at least 3 x src.width words. 2 for a null scratch,
   source, dx or dy, differing pitches, gradient images smaller than the
   source, or a destination larger than half the source. */
OPTA_API MERR_CODE ImagePreprocess_CalcDownSampleAndDxDy(uint32_t* scratch, const ImageU8* src,
                                                         ImageS8* dx, ImageS8* dy, ImageU8* dst);
/* The same on 32-bit words: the down-sampled value is kept to its low
   8 bits; gradients are stored as 32-bit signed values. */
OPTA_API MERR_CODE ImagePreprocess_CalcDownSample32(uint32_t* scratch, const ImageS32* src, ImageS32* dst);
OPTA_API MERR_CODE ImagePreprocess_CalcDownSampleAndDxDy32(uint32_t* scratch, const ImageS32* src,
                                                           ImageS32* dx, ImageS32* dy, ImageS32* dst);

OPTA_EXTERN_C_END

#endif
