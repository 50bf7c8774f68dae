// The scorer's context and the internal operations of one scoring call.
#pragma once

#include "scorer/qopc_scorer.h"

// Per-frame arrays of one scoring call: one block of nine x n values.
enum ScorerArray : int {
  kArrG = 0,         // global sharpness
  kArrR = 1,         // sharpness inside the moving-object rectangle
  kArrFaces = 2,     // number of faces
  kArrProfile = 3,   // half-profile faces
  kArrOpen = 4,      // faces with open eyes
  kArrClosed = 5,    // faces with closed eyes
  kArrSmile = 6,     // smiling faces
  kArrBigSmile = 7,  // faces with a big smile
  kArrScore = 8,
  kArrCount = 9
};

struct _tag_QOPC_CONTEXT {
  MMEM_POOL pool;
  int64_t framesDone;  // never reset: a context serves one scoring call
  int64_t movingCount;
  int64_t frameWidth;
  int64_t frameHeight;
  int64_t* arrays[kArrCount];  // arrays[0] owns the block
  MRECT* movingRects;          // owns the moving-object block
  int64_t* movingFlags;
  int64_t* movingAreas;
  int64_t movingMode;
  int64_t maskWidth;
  int64_t maskHeight;
  int64_t blurGiven;
  QOPC_BLURINFO blurRecord;
  int64_t movingCapacity;  // frames the moving-object block holds
};

// Zero-filled allocation; a request of 0 bytes still gives a block.
void* ScorerAllocZeroed(MMEM_POOL pool, uint64_t size);

// Moving-object block: count rectangles, flags and areas, zero-filled.
MERR_CODE AllocMovingBlock(QOPC_CONTEXT* ctx, int64_t count);
void ReleaseMovingBlock(QOPC_CONTEXT* ctx);

// One scoring call: evaluation of every frame, then ranking.
MERR_CODE EvaluateImageList(QOPC_CONTEXT* ctx, const QSVL_OFFSCREEN* frames,
                            const QOPC_PARAM* params, const PREPROCESSOR_BLUR_DATA* blur,
                            int64_t n);
MERR_CODE EvaluateFrame(QOPC_CONTEXT* ctx, const QSVL_OFFSCREEN* frame, const QOPC_FACE* face);
MERR_CODE EvaluateImageListWithFaces(QOPC_CONTEXT* ctx, const QSVL_OFFSCREEN* frames,
                                     const QOPC_BUFFER* block,
                                     const PREPROCESSOR_BLUR_DATA* blur, int64_t n);
void NormalizeScores(int64_t* values, int64_t count);
MERR_CODE RankImages(QOPC_CONTEXT* ctx, QOPC_RESULT* result);
// Releases the per-frame arrays at the end of a scoring call.
void ReleaseFrameArrays(QOPC_CONTEXT* ctx);
