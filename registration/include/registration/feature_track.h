/* Registration of a burst to its reference frame: the feature-track
   object (reference pyramid, gradients, corners and their 256-bit
   descriptors, one working slot per worker thread), the corner detector,
   the descriptors, and pyramidal Lucas-Kanade tracking of the reference
   corners into other frames. Coordinates are level-0 pixels. */
#ifndef OPTASNAP_REGISTRATION_FEATURE_TRACK_H
#define OPTASNAP_REGISTRATION_FEATURE_TRACK_H

#include "platform/qsvl_offscreen.h"
#include "platform/mmem.h"
#include "registration/working_images.h"

#define FEATURE_TRACK_MAX_LEVELS 8
#define FEATURE_TRACK_MAX_WORKERS 8

/* 256 test bits: bit j (0 the least significant) of byte b is test 8b + j. */
typedef struct {
  uint8_t bits[32];
} BriefDescriptor;

typedef struct {
  ImageU8* refPyramid[FEATURE_TRACK_MAX_LEVELS];
  ImageU8** curPyramid; /* worker slot 0's pyramid */
  ImageU8* workerPyramid[FEATURE_TRACK_MAX_WORKERS][FEATURE_TRACK_MAX_LEVELS];
  ImageS8* refDx[FEATURE_TRACK_MAX_LEVELS];
  ImageS8* refDy[FEATURE_TRACK_MAX_LEVELS];
  int32_t levels;  /* 4 above 921,600 pixels, else 3 */
  int32_t workers; /* 1..8 */
  int32_t gridColumns;
  int32_t gridRows;
  int32_t pointsPerCell;
  float* refX; /* start of the point block */
  float* refY;
  float* curX; /* worker slot 0's */
  float* curY;
  uint32_t* workerScratch[FEATURE_TRACK_MAX_WORKERS]; /* 4 x width words; slot 0's starts the worker block */
  float* workerX[FEATURE_TRACK_MAX_WORKERS];
  float* workerY[FEATURE_TRACK_MAX_WORKERS];
  int32_t* workerResults[FEATURE_TRACK_MAX_WORKERS]; /* descriptor distance, or -1 */
  int32_t* curResults;
  BriefDescriptor* refDescriptors;
  BriefDescriptor* curDescriptors;
  BriefDescriptor* workerDescriptors[FEATURE_TRACK_MAX_WORKERS];
  int32_t maxPoints;
  int32_t pointCount;
} TFeatureTrack;

OPTA_EXTERN_C_BEGIN

/* Builds the track from plane 0 of the reference: pyramid, gradients,
   corners on a columns x rows grid (exchanged to follow the image's
   orientation), descriptors, worker slots. Copies the corners to x/y
   when both are given. Null for workers outside 1..8, a null reference or
   plane, a grid or cell count below 1, a maximum below 0, a reference too
   small for its pyramid, or a failed allocation (nothing is left
   allocated then). */
OPTA_API TFeatureTrack* ImagePreprocess_CreateTrackMT(MMEM_POOL pool, const QSVL_OFFSCREEN* reference,
                                                      int32_t columns, int32_t rows, int32_t perCell,
                                                      int32_t maxPoints, int32_t workers, float* x, float* y);
OPTA_API TFeatureTrack* ImagePreprocess_CreateTrack(MMEM_POOL pool, const QSVL_OFFSCREEN* reference,
                                                    int32_t columns, int32_t rows, int32_t perCell,
                                                    int32_t maxPoints, float* x, float* y);
/* New reference of the same size: given points (rounded, at most the
   maximum) or, without them, detected corners. Returns the new point
   count; 0 with the track unchanged for a missing or differently sized
   reference. */
OPTA_API int32_t ImagePreprocess_ResetTrack(MMEM_POOL pool, TFeatureTrack* track,
                                            const QSVL_OFFSCREEN* reference, const float* x,
                                            const float* y, int32_t count);
OPTA_API void ImagePreprocess__FreeTrack(MMEM_POOL pool, TFeatureTrack* track);
/* Copies the reference corners; 0 and nothing copied when x or y is null. */
OPTA_API int32_t ImagePreprocess_GetRefPoints(const TFeatureTrack* track, float* x, float* y);

/* Minimum-eigenvalue corners of level 0 on a columns x rows grid of the
   rectangle {left, top, right, bottom} (right and bottom exclusive; null:
   the whole image), with circular suppression of the given radius. Writes
   up to maxPoints positions and returns their count; 0 when its working
   memory cannot be allocated or an argument is unusable. */
OPTA_API int32_t ImagePreprocess_CalcHarrisPoints(MMEM_POOL pool, ImageU8* const* levels, ImageS8* const* dx,
                                                  ImageS8* const* dy, int32_t levelCount, int32_t radius,
                                                  int32_t columns, int32_t rows, int32_t perCell,
                                                  int32_t maxPoints, uint32_t* x, uint32_t* y,
                                                  const int32_t* rect);

/* Descriptor at integer (x, y): 256 comparisons of 7x7 box sums around
   pairs of offsets; coordinates outside the image are clamped. Returns
   out, or null (nothing written) for a null plane or out or an empty
   image. */
OPTA_API uint8_t* ImagePreprocess_ExtractBriefDescriptor(const uint8_t* plane, int32_t pitch, int32_t width,
                                                         int32_t height, int32_t x, int32_t y, uint8_t* out);
/* Differing bits, 0..256; 256 when either is null. */
OPTA_API int32_t ImagePreprocess_GetHammingDist(const uint8_t* a, const uint8_t* b);
OPTA_API int32_t ImagePreprocess_GetBriefDist(const uint8_t* plane1, int32_t pitch1, int32_t width1,
                                              int32_t height1, const uint8_t* plane2, int32_t pitch2,
                                              int32_t width2, int32_t height2, int32_t x1, int32_t y1,
                                              int32_t x2, int32_t y2);
OPTA_API int32_t ImagePreprocess_GetImageBriefDist(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, int32_t x1,
                                                   int32_t y1, int32_t x2, int32_t y2);

/* Tracks the reference corners into plane 0 of frame (the reference's
   size) in worker slot `slot`; returns the number of points with a result
   >= 0 (0 without work for bad arguments). Copies the tracked positions
   to x/y when both are given. With swap set and a single slot the frame
   becomes the reference. */
OPTA_API int32_t ImagePreprocess_GlobalMatchMT(TFeatureTrack* track, const QSVL_OFFSCREEN* frame, float* x,
                                               float* y, int32_t slot, int32_t swap);
OPTA_API int32_t ImagePreprocess_GlobalMatch(TFeatureTrack* track, const QSVL_OFFSCREEN* frame, float* x,
                                             float* y, int32_t swap);
/* Pyramidal tracking of n points; result[i] is -1 for a lost point, else
   the Hamming distance of the descriptors at the two positions (0 when
   either descriptor array is null). Returns the count of results >= 0. */
OPTA_API int32_t ImagePreprocess_GrayOpticalFlow(ImageU8* const* refLevels, ImageS8* const* refDx,
                                                 ImageS8* const* refDy, ImageU8* const* curLevels,
                                                 int32_t levels, int32_t radius, const float* x, const float* y,
                                                 int32_t n, float* xOut, float* yOut, int32_t* result,
                                                 const BriefDescriptor* refDescriptors,
                                                 BriefDescriptor* curDescriptors);
/* One point of the above; *determinant receives the truncated absolute
   determinant of the last gradient matrix examined (0 when none was). */
OPTA_API int32_t ImagePreprocess_TrackPointLK(ImageU8* const* refLevels, ImageS8* const* refDx,
                                              ImageS8* const* refDy, ImageU8* const* curLevels, int32_t levels,
                                              int32_t radius, float x, float y, float* xOut, float* yOut,
                                              const BriefDescriptor* refDescriptor,
                                              BriefDescriptor* curDescriptor, int32_t* determinant);
/* Mean gradient products over the (2 radius + 1)^2 window clipped to the
   image: G = (Sxx, Sxy, Sxy, Syy) / N. dy data shares dx's size and pitch. */
OPTA_API void ImagePreprocess_CalcGradientMoments(const ImageS8* dx, const int8_t* dyData, int32_t cx,
                                                  int32_t cy, int32_t radius, double* G);
/* Self-contained tracking of n points between two frames of one size
   (3 levels, radius 8, no descriptor check during tracking); result[i]
   then holds the descriptor distance between the two positions or -1.
   Returns the number tracked; 0 with every result -1 on failure. */
OPTA_API int32_t ImagePreprocess_BlockMatch(MMEM_POOL pool, const QSVL_OFFSCREEN* reference,
                                            const QSVL_OFFSCREEN* current, const float* x1, const float* y1,
                                            float* x2, float* y2, int32_t* result, int32_t* determinant,
                                            int32_t n);

OPTA_EXTERN_C_END

#endif
