// Internals of the processing driver that tests look at: the handle
// record and the split of a destination rectangle under automatic
// blocking.
#ifndef OPTASNAP_POSTPROCESS_MPP_DRIVER_H
#define OPTASNAP_POSTPROCESS_MPP_DRIVER_H

#include "conversion_pass.h"

struct MPPHandleRecord {
  uint32_t dwBlockRequest;
  MPPPass* pPasses[3];  // automatic blocking: 1x1, 2x2, 4x4; else only the first
};

// Where the pieces of one automatic-blocking call go: the interior (empty
// when not converted) by pass interiorPass, then the strips by pass 0.
struct MPPRectPlan {
  int interiorPass;
  MRECT interior;
  int stripCount;
  MRECT strips[4];
};

void MPPPlanRect(const MPPHandleRecord* h, const MRECT& R, bool aligned, MPPRectPlan* plan);

// Rows per band of a transposing pass.
inline int32_t MPPBandHeight(const MPPPass* pass) { return pass->bandRows == 4 ? 64 : 32; }

#endif
