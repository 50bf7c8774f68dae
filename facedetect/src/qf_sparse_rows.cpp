// Sparse classifier stages over a row batch of 16 neighbouring windows, the
// reference form: each feature's points read at 16 consecutive bytes, its
// value, bin and table entry computed lane by lane with the single-window
// arithmetic (qfFeatureBin, qfLutEntry; 32-bit wrap-around), and the lanes'
// stage sums compared with the threshold as the single-window classifier
// compares them. The vector twin is in qf_sparse_rows_neon.cpp.
#include "qf_sparse_rows.h"

#include "qf_cascade_math.h"

namespace facedetect {

namespace {

constexpr int32_t L = QF_SPARSE_ROW_LANES;

// Adds the table entries of the stage's features of size K to sum[]; off,
// pair and lut are advanced past them.
template <int32_t K>
void RowSizeSum(uint32_t count, const int32_t*& off, const uint8_t*& pair, const uint8_t*& lut,
                const uint8_t* base, const uint32_t* n, uint32_t* sum) {
  for (uint32_t j = 0; j < count; ++j) {
    const int32_t o = qfLoadI32(pair), s = qfLoadI32(pair + 4);
    for (int32_t l = 0; l < L; ++l) {
      const int32_t v = qfSparseFeatureValue(K, off, base + l);
      sum[l] += static_cast<uint32_t>(qfLutEntry(lut, qfFeatureBin(v, static_cast<int32_t>(n[l]), o, s)));
    }
    off += 2 * K;
    pair += 8;
    lut += 2 * QF_LUT_BINS;
  }
}

}  // namespace

void qfSparseRowStages(const qfSparseCascade* c, uint32_t position, const uint32_t* norms, uint32_t live,
                       int32_t rotation_class, int32_t stages, qfSparseRowResult* out) {
  qfSparseRowStageLoop(c, position, live, stages, out, [&](const qfSparseStage& st, const uint8_t* base, uint32_t* sum) {
    const int32_t* off = st.offsets[rotation_class - 1];
    const uint8_t* pair = st.bins;
    const uint8_t* lut = st.luts;
    for (int32_t l = 0; l < L; ++l) sum[l] = 0;
    RowSizeSum<1>(st.n[0], off, pair, lut, base, norms, sum);
    RowSizeSum<2>(st.n[1], off, pair, lut, base, norms, sum);
    RowSizeSum<3>(st.n[2], off, pair, lut, base, norms, sum);
    RowSizeSum<4>(st.n[3], off, pair, lut, base, norms, sum);
  });
}

}  // namespace facedetect
