// Cascade records of the face detector: the matrix views that bind a
// cascade to its integral images, the LUT Haar cascade and the sparse point
// cascade as loaders build them from the compiled-in tables, and the
// loaders themselves.
//
// Table formats (little-endian 32-bit words, sparse points 16-bit):
//   header: u32 model word, i32 stage count, i32 window W, i32 window H.
//   LUT Haar stage: i32 n; 11 x i32 counts of kinds 2..12; i32 threshold;
//     n feature records grouped by kind (16 bytes: rect A, rect B, i32 bin
//     offset, u32 bin scale; kind 6: 20 bytes with rect C); LUT block 1 (the
//     48 x i16 tables of the kind-2 and kind-6 features); LUT block 2 (all
//     others; absent in a mirrored table). A rect is four bytes x, y, w, h.
//   sparse stage: i32 n; i32 threshold; 4 x u32 counts of features with 1..4
//     points per side; the u16 point words (k positive, then k negative per
//     feature; x bits 0-4, y bits 5-9, level bits 10-15); n x {i32 bin
//     offset, u32 scale} and n x 48 x i16 tables (both absent when mirrored).
#pragma once

#include <cstdint>

#include "platform/mmem.h"
#include "qf_memory.h"

namespace facedetect {

constexpr uint32_t QF_MAT_MAGIC = 0x42420000u;
constexpr uint32_t QF_MAT_CONTINUOUS = 0x200u;
constexpr int QF_LUT_BINS = 48;
constexpr int QF_HAAR_KINDS = 11;  // kinds 2 .. 12
constexpr int QF_SPARSE_SIZES = 4;  // 1 .. 4 points per side

// Matrix view of an image.
struct qfMat {
  uint32_t type;     // QF_MAT_MAGIC | type code | QF_MAT_CONTINUOUS
  int32_t step;      // bytes per row, 0 for a one-row image
  int32_t* refcount; // always null
  uint8_t* data;
  int32_t rows;
  int32_t cols;
};

inline int32_t qfMatType(const qfMat& m) { return static_cast<int32_t>(m.type & 0x1Fu); }

// Element size of a type code (one to four channels); 0 for an unknown code.
int32_t qfMatElemSize(int32_t type_code);
// Type code of a qfImage depth and channel count; -1 when it has none.
int32_t qfTypeOfDepth(int32_t depth, int32_t channels);

// View of a qfImage (filled into out) or a qfMat (returned as it is); null
// for null arguments, a view without data or an unknown header. *error, when
// given, is set to 0.
qfMat* fpqf_qfGetMat(const void* image_or_mat, qfMat* out, int32_t* error);

// Views of the three integral images a cascade binds to (sum, squared
// sums, 16-bit sums); false when one of them gives no view.
bool qfGetViews(const void* sum, const void* sqsum, const void* sum16, qfMat views[3]);

// Sets the four corners TL, TR, BL, BR of a window's inner box at factor f
// (border b = trunc(f + 0.5), sides trunc((W - 2) f + 0.5) and the same of
// H) as pointers into a view with elements of elem_size bytes; nothing for a
// view without data.
void qfSetInnerWindowCorners(const qfMat& view, int32_t elem_size, double factor, int32_t w,
                             int32_t h, uint8_t** corners);

struct qfHaarFeature {
  uint64_t rect[3];  // packed rectangles A, B, C in the low 32 bits
};

// Bin parameters: offset = 8192 - stored offset (LUT Haar) or as stored
// (sparse); scale as stored.
struct qfBinPair {
  int32_t offset;
  int32_t scale;
};

struct qfHaarStage {
  int32_t threshold;
  int32_t count;
  int32_t kindCount[QF_HAAR_KINDS];
  qfHaarFeature* features;
  int32_t** offsets[4];       // per class 1..4: S pointers, one per scale index
  uint32_t** descriptors[4];  // per class: slot holding the stage's descriptors
  qfBinPair* bins;
  const uint8_t* lut1;        // LUT block 1, in the table
  const uint8_t* lut2;        // LUT block 2, in the table or the base's
};

struct qfHaarCascade {
  int32_t count;       // stage count
  int32_t scaleCount;  // S
  int32_t W;
  int32_t H;
  uint32_t* area;      // area[s] = q_s^2, s = 0 the largest scale
  qfHaarStage* stages;
  qfMat sum;           // 32-bit sum integral
  qfMat sqsum;         // squared-sum integral (32-bit, or 64-bit: type 6)
  qfMat sum16;         // 16-bit sum integral
  uint8_t* sqCorner[4];     // inner window corners TL, TR, BL, BR
  uint8_t* sumCorner[4];
  uint8_t* sum16Corner[4];
  uint32_t modelWord;  // header word 0, copied and unused
};

struct qfSparseStage {
  int32_t threshold;
  int32_t count;
  const uint8_t* points;  // the stage's u16 point words, in the table
  uint32_t n[QF_SPARSE_SIZES];
  int32_t* offsets[4];    // per class: one i32 byte offset per point
  int32_t* offsets2[4];   // second set, filled by no routine of this system
  const uint8_t* bins;    // n x {i32 offset, u32 scale}
  const uint8_t* luts;    // n x 48 x i16
};

struct qfSparseCascade {
  int32_t count;
  int32_t scaleCount;
  int32_t W;
  int32_t H;
  uint32_t* area;
  qfSparseStage* stages;
  qfMat sum;         // first view (32-bit sum integral)
  qfMat sqsum;       // squared-sum integral
  qfMat sum16;       // 16-bit sum integral, 1024 elements a row
  qfImage* planes[4];   // pyramid levels 0..3
  qfImage* planes2[4];  // second plane set, set by no routine of this system
  uint8_t* sqCorner[4];
  uint8_t* sumCorner[4];
  uint8_t* sum16Corner[4];
  uint32_t modelWord;
};

// Loaders: null when an allocation fails or the table's counts contradict
// each other. A mirrored table (base given) keeps pointers into the base.
qfHaarCascade* fpqf_LoadLUTHidCascade(MMEM_POOL pool, const qfHaarCascade* base,
                                      const uint8_t* table, int32_t scale_count);
qfSparseCascade* fpqf_LoadLUTHidSparseCascade(MMEM_POOL pool, const qfSparseCascade* base,
                                              const uint8_t* table, int32_t scale_count);
// Frees everything a loader allocated and clears the caller's pointer.
void fpqf_ReleaseLUTHidCascade(MMEM_POOL pool, qfHaarCascade** cascade);
void fpqf_ReleaseSparseCascade(MMEM_POOL pool, qfSparseCascade** cascade);

// Integral-image offsets of one LUT Haar feature by kind (index kind - 2).
constexpr int32_t kHaarOffsetsPerKind[QF_HAAR_KINDS] = {3, 3, 3, 3, 3, 4, 6, 4, 4, 4, 4};
// Bytes of one LUT Haar feature record by kind.
constexpr int32_t kHaarRecordBytes[QF_HAAR_KINDS] = {16, 16, 16, 16, 20, 16, 16, 16, 16, 16, 16};
constexpr bool HaarKindInBlock1(int kind) { return kind == 2 || kind == 6; }

}  // namespace facedetect
