// Shared pieces of the multi-view search: the per-call record with its
// detection sequences, and the scan, grouping, association and verification
// steps that the scale loop drives.
#pragma once

#include "fd_engine.h"

namespace facedetect {

// Bounds of the tracked rectangles of a scan: the smallest left and top,
// the largest right (x + width) and bottom (y + height) edges.
struct TrackedBounds {
  int32_t left, top, right, bottom;
};

struct FDSearch {
  MMEM_POOL pool;
  FDHandle* engine;
  FDState* state;
  FDFaceList* list;
  QFD_FACE_CALLBACK callback;
  void* userData;
  qfMemStorage* storage;
  qfSeq* raw[kPoseCount];
  qfSeq* cls[kClassCount];
  qfSeq* aside;
  qfSeq* tracked;
  TrackedBounds trackedBounds;
  qfSeq* work;
  qfSeq* work2;
  qfSeq* flags;     // i32 per element of a sequence being grouped
  qfSeq* split[3];  // final grouping: windows by class
  int32_t labelCounter;
  qfSeq* survivor[kClassCount][kPoseCount];  // stored windows for the next level
};

bool FDCreateSearchSequences(FDSearch* q, qfMemStorage* storage);
inline FDDetection* FDAt(qfSeq* seq, int32_t i) {
  return reinterpret_cast<FDDetection*>(fpqf_qfGetSeqElem(seq, i, nullptr));
}

// Sparse scans (fd_sparse_scan.cpp).
void FDBindSparseLevel(FDState* s);
void FDGenerateCandidates(FDState* s, qfSparseWindow* cand, int32_t* count, int32_t y_limit, int32_t step,
                          int32_t x_limit);
void FDScanSparseCascadeTracked(FDSearch* q, qfSparseCascade* cascade, qfSparseWindow* cand, int32_t k,
                                int32_t count, qfSeq* raw, int32_t pose);
void FDScanSparseCascade(FDSearch* q, qfSparseCascade* cascade, int32_t k, int32_t pose, bool level_ok);

// Grouping, association, verification (fd_grouping.cpp).
void FDGroupPoseDetections(FDSearch* q, qfSeq* raw, qfSeq* cls, int32_t k);
void FDDataAssociation(FDSearch* q, qfSeq* cls);
void FDVerifyCandidates(FDSearch* q);
MERR_CODE FDFinishSearch(FDSearch* q);

}  // namespace facedetect
