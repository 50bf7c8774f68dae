/* Background model of a burst: per pixel up to five colour clusters
   (codewords) of the aligned half-size frames (planar YUV 4:4:4) with
   their counts; the background pixel is the mean of the most frequent
   cluster. Built on four workers, each on a band of rows. */
#ifndef OPTASNAP_ENGINE_BACKGROUND_CODEBOOK_H
#define OPTASNAP_ENGINE_BACKGROUND_CODEBOOK_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/platform_types.h"

typedef struct {
  int32_t codewords; /* per pixel, 5 */
  int32_t framesAdded;
  int32_t toleranceY, toleranceU, toleranceV;
  int32_t stride; /* codewords x (width rounded up to 4) */
  int32_t width, height;
  int32_t left, top, right, bottom; /* region: columns left..right-1, rows top..bottom-1 */
  uint8_t* counts;                  /* 0 marks an empty codeword; saturates at 255 */
  uint16_t* sumY;
  uint16_t* sumU;
  uint16_t* sumV;
} IMAGEPREPROCESS_CODEBOOK;

OPTA_EXTERN_C_BEGIN

/* Null for a size below 1 or a failed allocation. */
OPTA_API IMAGEPREPROCESS_CODEBOOK* ImagePreprocess_CreateCodeBook(MMEM_POOL pool, int32_t width, int32_t height);
OPTA_API void ImagePreprocess__FreeCodeBook(MMEM_POOL pool, IMAGEPREPROCESS_CODEBOOK* codebook);
OPTA_API MERR_CODE ImagePreprocess_CodeBook_CleanData(IMAGEPREPROCESS_CODEBOOK* codebook);
/* Frames and images are 0x604 of the codebook's size; 2 otherwise. */
OPTA_API MERR_CODE ImagePreprocess_CodeBook_SetFrame(IMAGEPREPROCESS_CODEBOOK* codebook, const QSVL_OFFSCREEN* frame);
OPTA_API MERR_CODE ImagePreprocess_CodeBook_GetBackImage(const IMAGEPREPROCESS_CODEBOOK* codebook,
                                                         QSVL_OFFSCREEN* image);
/* Band b of `bands` (1..height rows each side of the region). */
OPTA_API MERR_CODE ImagePreprocess_CodeBook_Update(IMAGEPREPROCESS_CODEBOOK* codebook, const QSVL_OFFSCREEN* frame,
                                                   int32_t band, int32_t bands);
OPTA_API MERR_CODE ImagePreprocess_CodeBook_BuildBackImage(const IMAGEPREPROCESS_CODEBOOK* codebook,
                                                           QSVL_OFFSCREEN* image, int32_t band, int32_t bands);
/* Updates with frames 0..n-1 and writes the background (and, when given,
   the per-pixel thresholds) on four workers: 0, 2 for unusable
   arguments, MERR_THREAD_CREATE when a worker cannot be started. */
OPTA_API MERR_CODE ImagePreprocess_CodeBook_GetBackImageAndThreshold(IMAGEPREPROCESS_CODEBOOK* codebook,
                                                                     QSVL_OFFSCREEN* const* frames, int32_t n,
                                                                     QSVL_OFFSCREEN* background,
                                                                     QSVL_OFFSCREEN* threshold);
OPTA_API MERR_CODE ImagePreprocess_CodeBook_GetBackImageBatch(IMAGEPREPROCESS_CODEBOOK* codebook,
                                                              QSVL_OFFSCREEN* const* frames, int32_t n,
                                                              QSVL_OFFSCREEN* background);

OPTA_EXTERN_C_END

#endif
