/* Frame preparation: crop a frame, reduce it by an integer factor k and
   write planar YUV 4:4:4 (format 0x604). ImagePreprocess_ScaleCropImage
   checks its arguments and picks the kernel; every kernel is exported too.

   Crop rectangles have inclusive right and bottom edges; a null rectangle
   means the whole frame. The crop is trimmed to whole 2k x 2k blocks
   (left and top kept), so the output is 2 (W / 2k) x 2 (H / 2k) pixels,
   written from the first byte of each destination plane, each plane at
   its own pitch. A direct kernel call makes the same trim and the same
   checks as the dispatcher and writes nothing when they fail. */
#ifndef OPTASNAP_REGISTRATION_IMAGE_RESAMPLE_H
#define OPTASNAP_REGISTRATION_IMAGE_RESAMPLE_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/qdk_geometry.h"

/* Reduces a cropped frame by an integer factor into planar 4:4:4, through one dispatcher or
   through a kernel chosen by source layout and factor. The dispatcher reports a status; the
   kernels return nothing, so a direct caller cannot tell a refused call from an empty crop.
   Source, destination and crop play the same part in each signature, and the factor is fixed by
   the function rather than passed. Each whole block of 2k x 2k source pixels yields 2 x 2 output
   pixels, which ties crop size, factor and required destination size together. The destination
   must be allocated and described before the call. */
OPTA_EXTERN_C_BEGIN

/* 0 on success (also when the trimmed crop is empty: nothing is written);
   2 for a null source or destination, k < 1, a destination that is not
   0x604, a crop outside the source, a source plane that is null or whose
   pitch is shorter than the rows read, or a destination smaller than the
   output; 3 for a source format other than 0x503, 0x601, 0x603, 0x604,
   0x701, 0x801, 0x802 or a k above 14 (above 8 for 0x604 and 0x701). */
OPTA_API MERR_CODE ImagePreprocess_ScaleCropImage(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst,
                                                  const MRECT* rect, int32_t k);

/* Grey (one plane, written into the destination's plane 0), k = 1..8. */
OPTA_API void ImagePreprocess_ResampleImage1_GrayToGray(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* The destination still has to be 0x604, but only plane 0 receives data. Planes 1 and 2 keep what
   they held, so fill them beforehand if the result will be read as colour. */
OPTA_API void ImagePreprocess_ResampleImage2_GrayToGray(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Blocks are 6 x 6 here. A 100 x 50 crop holds 16 x 8 of them and gives 32 x 16 pixels; its last 4
   columns and 2 rows are not used. */
OPTA_API void ImagePreprocess_ResampleImage3_GrayToGray(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* A 640 x 480 crop divides evenly into 80 x 60 blocks of 8 pixels, so the output is 160 x 120 and
   nothing is trimmed. */
OPTA_API void ImagePreprocess_ResampleImage4_GrayToGray(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Inclusive edges matter when sizing the destination: the rectangle 10, 20, 109, 69 is 100 x 50
   pixels, not 99 x 49, and gives 20 x 10 here. */
OPTA_API void ImagePreprocess_ResampleImage5_GrayToGray(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* For 1280 x 720 the 12-pixel blocks number 106 x 60, giving 212 x 120; the 8 columns left over at
   the right are ignored. */
OPTA_API void ImagePreprocess_ResampleImage6_GrayToGray(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* A crop under 14 pixels in either direction holds no whole block, so nothing is written however
   large the other side is. */
OPTA_API void ImagePreprocess_ResampleImage7_GrayToGray(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Largest factor for grey input. A request for 9 through the dispatcher returns 3 for this layout,
   while the subsampled layouts accept it. */
OPTA_API void ImagePreprocess_ResampleImage8_GrayToGray(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);

/* Planar 4:4:4, k = 1..8: the grey kernel on each plane. */
OPTA_API void ImagePreprocess_ResampleImage1_I444ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* The three source planes have equal resolution, so one crop rectangle applies unchanged to all of
   them; their pitches may still differ. */
OPTA_API void ImagePreprocess_ResampleImage2_I444ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage3_I444ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Three planes are read and three written, so a null in any of the source planes makes the call
   fail, unlike grey input, which needs one. */
OPTA_API void ImagePreprocess_ResampleImage4_I444ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage5_I444ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage6_I444ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage7_I444ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Largest factor for 4:4:4 input. A 1920 x 1080 frame has 120 x 67 blocks of 16 pixels and gives
   240 x 134, leaving the last 8 rows out. */
OPTA_API void ImagePreprocess_ResampleImage8_I444ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);

/* Packed UYVY 4:2:2, k = 1..14. */
OPTA_API void ImagePreprocess_ResampleImage1_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Four bytes hold U, Y, V, Y for two pixels, so a row takes two bytes per pixel: a 640-pixel row
   needs a pitch of at least 1280. */
OPTA_API void ImagePreprocess_ResampleImage2_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage3_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage4_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage5_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage6_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* For 1920 x 1080 the blocks are 14 pixels wide, 137 x 77 of them, so the destination needs 274 x
   154 pixels. */
OPTA_API void ImagePreprocess_ResampleImage7_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage8_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* From this factor up, only subsampled sources have kernels. A 1920 x 1080 frame gives 212 x 120,
   with 12 columns dropped at the right. */
OPTA_API void ImagePreprocess_ResampleImage9_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage10_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage11_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage12_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage13_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Largest factor for this layout; the dispatcher answers 15 with 3. The smallest crop that yields
   output is 28 x 28, which gives 2 x 2 pixels. */
OPTA_API void ImagePreprocess_ResampleImage14_UYVYToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);

/* Planar 4:2:0, k = 1..14. */
OPTA_API void ImagePreprocess_ResampleImage1_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* A block covers k x k samples in each chroma plane: at this factor 4 x 4 luma samples go with 2 x
   2 of U and 2 x 2 of V. */
OPTA_API void ImagePreprocess_ResampleImage2_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage3_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage4_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage5_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage6_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage7_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage8_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage9_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* The 20-pixel blocks fit 1920 x 1080 exactly, 96 x 54 of them, so the whole frame contributes to
   a 192 x 108 result. */
OPTA_API void ImagePreprocess_ResampleImage10_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage11_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage12_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage13_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* A 1920 x 1080 frame has 68 x 38 blocks of 28 pixels and gives 136 x 76; 16 columns and 16 rows
   stay unused. */
OPTA_API void ImagePreprocess_ResampleImage14_I420ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);

/* Semi-planar 4:2:0, U first, k = 1..14. */
OPTA_API void ImagePreprocess_ResampleImage1_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* The source has two planes and the destination three. Chroma samples alternate U, V in one plane,
   so its rows take as many bytes as luma rows of the same even width. */
OPTA_API void ImagePreprocess_ResampleImage2_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage3_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage4_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage5_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage6_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage7_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage8_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage9_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage10_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* At 1920 x 1080 the 22-pixel blocks number 87 x 49, giving 174 x 98 and leaving 6 columns and 2
   rows out. */
OPTA_API void ImagePreprocess_ResampleImage11_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage12_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage13_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage14_NV12ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);

/* Semi-planar 4:2:0, V first, k = 1..14. */
OPTA_API void ImagePreprocess_ResampleImage1_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Only the order within each chroma pair separates this layout from the U-first one. The planes
   look alike in size and pitch, so the wrong family would exchange U and V without failing a size
   check. */
OPTA_API void ImagePreprocess_ResampleImage2_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage3_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage4_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage5_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage6_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage7_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage8_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage9_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage10_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage11_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage12_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* At 1920 x 1080 the 26-pixel blocks number 73 x 41, giving 146 x 82; 22 columns and 14 rows are
   left out. */
OPTA_API void ImagePreprocess_ResampleImage13_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage14_NV21ToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);

/* Planar 4:2:2, chroma halved horizontally, k = 1..14. */
OPTA_API void ImagePreprocess_ResampleImage1_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* Chroma keeps full height here, so a block covers k x 2k samples per chroma plane: 2 wide and 4
   high at this factor. Both chroma planes need as many rows as luma. */
OPTA_API void ImagePreprocess_ResampleImage2_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage3_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage4_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage5_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage6_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage7_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage8_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage9_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage10_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage11_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
/* The 24-pixel blocks fit 1920 x 1080 exactly, 80 x 45 of them, giving 160 x 90. */
OPTA_API void ImagePreprocess_ResampleImage12_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage13_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);
OPTA_API void ImagePreprocess_ResampleImage14_I422HToI444(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, const MRECT* crop);

OPTA_EXTERN_C_END

#endif
