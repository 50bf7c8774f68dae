/* Whole-pixel translation between two frames of a burst by median-threshold
   bitmaps: each frame's luma is thresholded at its median; coarse grey maps,
   bitmaps at reduced scales and, for the reference, bitmaps of 16 small
   tiles at the finer scales are searched from the coarsest scale to the
   finest, 3 x 3 candidates around twice the coarser shift per scale. */
#ifndef OPTASNAP_SCORER_QOPC_ALIGNMENT_H
#define OPTASNAP_SCORER_QOPC_ALIGNMENT_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/platform_types.h"

OPTA_EXTERN_C_BEGIN

/* Work state of the alignment: two frame slots with their thresholds and
   maps, and the tile bitmaps of the reference. */
typedef struct _tag_QNH_QBDEBLUR QNH_QBDEBLUR;

/* The frames to align: count must be 2; both frames have one size, pitch
   and format (0x501, 0x601, 0x603, 0x801, 0x802 or 0x803; plane 0 is the
   luma, every second byte of it for 0x501). */
typedef struct _tag_QNH_NS_INPUTINFO {
  int64_t count;
  QSVL_OFFSCREEN* frames[2];
} QNH_NS_INPUTINFO;

/* 0; 2 for a null out; 4 when the state cannot be allocated. */
OPTA_API MERR_CODE Alignment_Init(MMEM_POOL pool, QNH_QBDEBLUR** out);
/* Releases everything the state holds and nulls the handle. */
OPTA_API MERR_CODE Alignment_Uninit(QNH_QBDEBLUR** state);

/* Shift of every frame against frames[reference]: pairs[i] receives
   (dx, dy), meaning that the frame's pixel (x - dx, y - dy) shows what the
   reference shows at (x, y); the reference gets (0, 0). A first call (or a
   call with another frame size) builds both slots; later calls rebuild both
   when fresh is not 0, else slot 0 takes over slot 1 (a sliding pair) and
   only frames[1] is measured. 0; 2 for a null or inconsistent argument, a
   count other than 2 or a reference other than 0 or 1; 4 for memory. */
OPTA_API MERR_CODE Image_Alignment_Video(QNH_QBDEBLUR* state, const QNH_NS_INPUTINFO* input,
                                         int64_t reference, int64_t** pairs, int64_t fresh);

/* Median threshold of plane 0, read at most 512 samples along the larger
   side; -1 for a format without a luma plane or too few samples. histogram
   (256 entries) is the caller's; the third argument is not read. 0; 2 for
   a null argument or a size or pitch that cannot hold the image. */
OPTA_API MERR_CODE QABInterThreshold(QNH_QBDEBLUR* state, const QSVL_OFFSCREEN* frame,
                                     const uint8_t* unused, int64_t* threshold, int64_t width,
                                     int64_t height, int64_t pitch, int64_t* histogram);

/* Bitmap of every 2^skip-th pixel and row (bit x of a row in bit x mod 32
   of little-endian word x / 32, set above the threshold); rowBytes at least
   ((width >> skip) + 31) / 32 x 4 + 4. 0 or 2. */
OPTA_API MERR_CODE ComputeBitmaps2(const uint8_t* plane, int64_t width, int64_t height,
                                   int64_t pitch, uint8_t* out, int64_t rowBytes,
                                   int64_t threshold, int64_t skip, uint32_t format);
/* Halves a bitmap: each output bit from 2 x 2 input bits, set when at least
   2 are set for an even level counter, 3 for an odd one. 0 or 2. */
OPTA_API MERR_CODE BitImageShrink2(const uint8_t* bitmap, int64_t rows, int64_t width,
                                   int64_t rowBytes, uint8_t* out, int64_t outRows,
                                   int64_t outWidth, int64_t outRowBytes, int64_t counter);
/* Point-sampled grey map: sample (x, y) from (x << shift, y << shift); a map
   one column or row larger than the samples repeats its last ones. 0 or 2. */
OPTA_API MERR_CODE ComputeGraymaps2(const uint8_t* plane, int64_t width, int64_t height,
                                    int64_t pitch, uint8_t* out, int64_t outWidth,
                                    int64_t outHeight, int64_t outPitch, int64_t shift,
                                    uint32_t format);
/* Adds to c0, c1, c2 the differing bits 1 to 30 of each word pair of rows a
   and b when b is read one bit to the left, in place, one bit to the right
   (the counts for dx - 1, dx, dx + 1). The Offset form reads b from bit
   offset 1 to 31 of its first word (words + 1 words of b are read).
   0 or 2. */
OPTA_API MERR_CODE BitmapShiftErrors(const uint8_t* a, const uint8_t* b, int64_t words,
                                     int64_t* c0, int64_t* c1, int64_t* c2);
OPTA_API MERR_CODE BitmapShiftErrorsOffset(const uint8_t* a, const uint8_t* b, int64_t words,
                                           int64_t offset, int64_t* c0, int64_t* c1,
                                           int64_t* c2);

OPTA_EXTERN_C_END

#endif
