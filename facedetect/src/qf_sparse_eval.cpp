// Sparse cascade evaluation: each feature compares a few pixel blocks read
// from the pyramid planes through precomputed byte offsets (one set per
// rotation class); windows are normalised in lists from the 16-bit and
// squared-sum integrals at the model's own size.
#include "qf_sparse_eval.h"

#include <cstring>

#include "qf_cascade_math.h"
#include "qf_sqrt.h"

namespace facedetect {

// The window is turned by swapping or mirroring the coordinates. A point names the top-left of a
// block of side s, so mirroring must also subtract s, because the block's opposite edge becomes
// its top or left one. With model width 24 and x 3, y 5, level 1 (s = 2), the row and column are
// 5, 3 in class 1; 19, 5 in class 2; 3, 17 in class 3; and 17, 19 in class 4.
int32_t qfSparsePointOffset(qfSparsePoint p, int32_t rotation_class, int32_t model_width,
                            int32_t plane_bytes, int32_t level_step) {
  const int32_t s = 1 << p.level;
  // Counts on plane l starting l x plane_bytes after plane 0, so that one base pointer reaches all
  // four levels.
  const int32_t base = p.level * plane_bytes;
  switch (rotation_class) {
    case 2: return base + (model_width - p.x - s) * level_step + p.y;
    case 3: return base + p.x * level_step + (model_width - p.y - s);
    case 4: return base + (model_width - p.y - s) * level_step + (model_width - p.x - s);
    default: return base + p.y * level_step + p.x;
  }
}

// Resolves the points ahead of time, so that running a stage needs only additions to the window's
// base pointer. The offsets depend on the planes' row step and height and must be built again when
// either changes.
int32_t qfInitialSparseCascade_32shift(qfSparseCascade* c, const void* sum, const void* sqsum,
                                       const void* sum16, qfImage* const planes[4]) {
  if (!c || !planes) return 0;
  qfMat views[3];
  if (!qfGetViews(sum, sqsum, sum16, views)) return 0;
  // Planes are checked before anything is stored, so a missing one leaves the earlier binding as
  // it was. A bad point level is found only later, after the views and planes have been replaced.
  for (int l = 0; l < 4; ++l)
    if (!planes[l]) return 0;
  c->sum = views[0];
  c->sqsum = views[1];
  c->sum16 = views[2];
  for (int l = 0; l < 4; ++l) c->planes[l] = planes[l];
  const int32_t plane_bytes = planes[0]->widthStep * planes[0]->height;
  for (int32_t i = 0; i < c->count; ++i) {
    qfSparseStage& st = c->stages[i];
    // A feature of size k has k positive and k negative points. Stage counts of 3, 2, 1, 0 give 2
    // x (3 + 4 + 3) = 20 points.
    const int32_t points = 2 * static_cast<int32_t>(st.n[0] + 2 * st.n[1] + 3 * st.n[2] + 4 * st.n[3]);
    for (int32_t j = 0; j < points; ++j) {
      // Points are 2-byte words: 0x04A3 decodes to x 3, y 5, level 1.
      const qfSparsePoint p = qfDecodeSparsePoint(qfLoadU16(st.points + 2 * j));
      // The level field has six bits and can reach 63, while planes[] has four entries.
      if (p.level > 3) return 0;
      for (int cls = 1; cls <= 4; ++cls)
        st.offsets[cls - 1][j] =
            qfSparsePointOffset(p, cls, c->W, plane_bytes, planes[p.level]->widthStep);
    }
  }
  return 1;
}

// Needs the views stored by a binding call, and must run before norms are computed, since those
// read through the corner pointers set here. A factor of 0 or less keeps the old corners. The
// element size chosen for the squared sums has to agree with the type 6 test that selects the
// 64-bit read in the norm code.
void qfSetImagesForSparseClassifierCascade(qfSparseCascade* c, const void* unused, double factor) {
  (void)unused;
  if (!c || factor <= 0) return;
  // The first view's corners step by 2-byte elements, as for the 16-bit
  // image that the variants without a caller pass first.
  qfSetInnerWindowCorners(c->sqsum, qfMatType(c->sqsum) == 6 ? 8 : 4, factor, c->W, c->H, c->sqCorner);
  qfSetInnerWindowCorners(c->sum, 2, factor, c->W, c->H, c->sumCorner);
  qfSetInnerWindowCorners(c->sum16, 2, factor, c->W, c->H, c->sum16Corner);
}

namespace {
// Sum of the inner window from 16-bit corners, in two parts split `half`
// elements down (each part below 65536, so each is exact modulo 65536).
int64_t SplitWindowSum(uint8_t* const* s, int64_t i, int64_t half) {
  // The integral's entries may have wrapped, but the cast brings the difference back. With corners
  // 65000 and 65300 above, and 65200 and 464 (66000 wrapped) below, the result is -65036, which
  // becomes 500 modulo 65536.
  const uint16_t top = static_cast<uint16_t>(qfLoadAt<uint16_t>(s[0], i) - qfLoadAt<uint16_t>(s[1], i) -
                                             qfLoadAt<uint16_t>(s[0], i + half) + qfLoadAt<uint16_t>(s[1], i + half));
  const uint16_t bottom = static_cast<uint16_t>(qfLoadAt<uint16_t>(s[0], i + half) - qfLoadAt<uint16_t>(s[1], i + half) -
                                                qfLoadAt<uint16_t>(s[2], i) + qfLoadAt<uint16_t>(s[3], i));
  // Widened before adding, as the two parts together may exceed 65535.
  return static_cast<int64_t>(top) + bottom;
}

// Squared sum of the inner window from 32-bit (modulo 2^32) or 64-bit corners.
int64_t WindowSquareSum(uint8_t* const* q, int64_t i, bool wide) {
  if (wide)
    return static_cast<int64_t>(qfLoadAt<uint64_t>(q[0], i) - qfLoadAt<uint64_t>(q[1], i) -
                                qfLoadAt<uint64_t>(q[2], i) + qfLoadAt<uint64_t>(q[3], i));
  // The unsigned 32-bit result cancels wrap-around in the corners and is exact while the window's
  // squared sum is below 2^32.
  return static_cast<uint32_t>(qfLoadAt<uint32_t>(q[0], i) - qfLoadAt<uint32_t>(q[1], i) -
                               qfLoadAt<uint32_t>(q[2], i) + qfLoadAt<uint32_t>(q[3], i));
}

// Window norms of a list for images of `row` elements a row: the 16-bit sum
// from two parts of at most 10 x 18 pixels (each below 65536, so exact),
// the squared sum at (i & (row - 1)) + (i >> log2(row)) x columns.
void SparseInvVar(qfSparseCascade* c, int32_t scale_index, qfSparseWindow* windows, uint32_t count,
                  int32_t row, int32_t row_log2) {
  // Unusable arguments or corners not yet set leave the norms in the list unchanged.
  if (!c || !windows || scale_index < 0 || scale_index >= c->scaleCount) return;
  if (!c->sum16Corner[0] || !c->sqCorner[0]) return;
  const int64_t A = c->area[scale_index];
  const int64_t half = static_cast<int64_t>(row) * (c->H >> 1);
  uint8_t* const* s16 = c->sum16Corner;
  uint8_t* const* sq = c->sqCorner;
  const bool sq64 = qfMatType(c->sqsum) == 6;
  for (uint32_t k = 0; k < count; ++k) {
    const int64_t i = windows[k].position;
    // A position doubles as an element index into the 16-bit integral, but the squared sums may
    // have another row length. With 256-element rows, position 773 is x 5, y 3, and in squared
    // sums of 300 columns it becomes 5 + 3 x 300 = 905.
    const int64_t qi = (i & (row - 1)) + (i >> row_log2) * static_cast<int64_t>(row == QF_SPARSE_ROW ? row : c->sqsum.cols);
    const int64_t sum = SplitWindowSum(s16, i, half);
    const int64_t sqsum = WindowSquareSum(sq, qi, sq64);
    // With A the pixel count, this is A squared times the variance, kept in integers. Pixels 1, 1,
    // 3, 3 give 20 x 4 - 8 x 8 = 16.
    const int64_t v = sqsum * A - sum * sum;
    // A flat window gets norm 0 and stays in the list; its pixel differences are then multiplied
    // away, so its bins depend on the bin pairs alone.
    windows[k].norm = v == 0 ? 0u : static_cast<uint32_t>(qfNormFromRoot(qfWindowRoot(v)));
  }
}
}  // namespace

void fpqf_ComputeSparseInvVar_32shift(qfSparseCascade* c, int32_t scale_index,
                                      qfSparseWindow* windows, uint32_t count) {
  // The last two arguments must agree (1024 = 2^10), since one masks x out of the position and the
  // other shifts y down.
  SparseInvVar(c, scale_index, windows, count, QF_SPARSE_ROW, 10);
}

void fpqf_ComputeSparseInvVar(qfSparseCascade* c, int32_t scale_index, qfSparseWindow* windows,
                              uint32_t count) {
  SparseInvVar(c, scale_index, windows, count, 256, 8);
}

namespace {
// Sum over the stage's features of size K from point offset `off`, bin
// pair `pair` and table `lut` on (all three advanced past them): the
// K-point loop unrolled, the bin pairs and tables walked by pointer. Bit for bit the sum of qfSparseFeatureValue, qfFeatureBin and
// qfLutEntry per feature (32-bit wrap-around).
template <int32_t K>
inline uint32_t SparseSizeSum(uint32_t count, const int32_t*& off, const uint8_t*& pair, const uint8_t*& lut,
                              const uint8_t* base, int32_t n) {
  uint32_t sum = 0;
  for (uint32_t j = 0; j < count; ++j) {
    int32_t v = 0;
    // The K positive offsets come first, then the K negative ones; v stays within K x 255 either
    // way.
    for (int32_t i = 0; i < K; ++i) v += base[off[i]] - base[off[K + i]];
    off += 2 * K;
    // Copied bytewise because the table is a plain byte array with no promised alignment.
    int16_t e;
    std::memcpy(&e, lut + qfFeatureBinBytes(v, n, qfLoadI32(pair), qfLoadI32(pair + 4)), sizeof(e));
    sum += static_cast<uint32_t>(static_cast<int32_t>(e));
    pair += 8;
    lut += 2 * QF_LUT_BINS;
  }
  return sum;
}

// Sum of one stage for a window: features in size order, each with its bin
// pair and 48-entry table.
int32_t SparseStageSum(const qfSparseStage& st, const int32_t* off, const uint8_t* base, int32_t n) {
  static_assert(QF_SPARSE_SIZES == 4, "one unrolled loop per feature size");
  const uint8_t* pair = st.bins;
  const uint8_t* lut = st.luts;
  // The calls must run in rising size order: all three pointers are passed by reference, and each
  // call starts where the one before stopped.
  uint32_t sum = SparseSizeSum<1>(st.n[0], off, pair, lut, base, n);
  sum += SparseSizeSum<2>(st.n[1], off, pair, lut, base, n);
  sum += SparseSizeSum<3>(st.n[2], off, pair, lut, base, n);
  sum += SparseSizeSum<4>(st.n[3], off, pair, lut, base, n);
  return static_cast<int32_t>(sum);
}

// Position 3077 is row 3, column 5. The row is multiplied by the plane's own step, which need not
// be 1024.
const uint8_t* WindowBase(const qfSparseCascade* c, uint32_t position) {
  const qfImage* p0 = c->planes[0];
  return p0->imageData + static_cast<int64_t>(position >> 10) * p0->widthStep + (position & 0x3FF);
}

// Stages from `from_stage` on, with `acc` and `run` as qfSparseClassifierFrom takes them.
inline int32_t RunStagesFrom(const qfSparseCascade* c, const qfSparseWindow* window, int32_t rotation_class,
                             int32_t from_stage, int32_t acc, int32_t run, int32_t* score) {
  const uint8_t* base = WindowBase(c, window->position);
  const int32_t n = static_cast<int32_t>(window->norm);
  for (int32_t i = from_stage; i < c->count; ++i) {
    const qfSparseStage& st = c->stages[i];
    const int32_t sum = SparseStageSum(st, st.offsets[rotation_class - 1], base, n);
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(sum) - static_cast<uint32_t>(st.threshold));
    // A sum equal to the threshold rejects too. The row batch makes the same test, and the two
    // must stay alike for their results to match.
    if (d <= 0) {
      *score = acc / run;
      // Rejection at stage 0 returns 0, so only a result above 0 means accepted.
      return -i;
    }
    // Only passed stages add to the score, and d is positive here: 5000 adds 4, 1000 adds 0.
    acc += d >> 10;
  }
  *score = acc / run;
  return 1;
}
}  // namespace

int32_t runSparseClassifier_32shift(const qfSparseCascade* c, const qfSparseWindow* window,
                                    int32_t rotation_class, int32_t* score, int32_t first_stage) {
  if (!c || !window || !score || rotation_class < 1 || rotation_class > 4 || first_stage < 0 ||
      !c->planes[0])
    return 0;
  // With no stage left the window is accepted, which also keeps the divisor below above 0.
  if (first_stage >= c->count) {
    *score = 0;
    return 1;
  }
  // The divisor is the number of stages asked for, not the number passed: with 20 stages and first
  // stage 4, the score is divided by 16 even after a rejection at stage 6.
  return RunStagesFrom(c, window, rotation_class, first_stage, 0, c->count - first_stage, score);
}

int32_t qfSparseClassifierFrom(const qfSparseCascade* c, const qfSparseWindow* window, int32_t rotation_class,
                               int32_t from_stage, int32_t acc, int32_t run, int32_t* score) {
  // Continues a window from a row batch's stage and acc results. With from_stage equal to the
  // stage count no stage runs, and the window is accepted with acc / run.
  return RunStagesFrom(c, window, rotation_class, from_stage, acc, run, score);
}

int32_t fpqf_qfSparseLutSum(const qfSparseStage* st, const uint32_t* packed, int32_t inv_norm,
                            const uint8_t* window) {
  uint32_t sum = 0;
  int32_t f = 0;
  int64_t point = 0;
  // Even points sit in the low half of a word and odd ones in the high half, both read as 0 to
  // 65535.
  auto offset = [packed](int64_t i) {
    return static_cast<int32_t>(i & 1 ? packed[i >> 1] >> 16 : packed[i >> 1] & 0xFFFF);
  };
  for (int32_t k = 1; k <= QF_SPARSE_SIZES; ++k) {
    // f keeps counting across the sizes while j restarts, because bin pairs and tables are indexed
    // by the feature's place in the whole stage.
    for (uint32_t j = 0; j < st->n[k - 1]; ++j, ++f) {
      int32_t v = 0;
      for (int32_t i = 0; i < k; ++i) v += window[offset(point + i)] - window[offset(point + k + i)];
      point += 2 * k;
      const uint8_t* pair = st->bins + 8 * f;
      const int32_t bin = qfFeatureBin(v, inv_norm, qfLoadI32(pair), qfLoadI32(pair + 4));
      sum += static_cast<uint32_t>(qfLutEntry(st->luts + 2 * QF_LUT_BINS * f, bin));
    }
  }
  return static_cast<int32_t>(sum);
}

// Fills the same offsets storage as qfInitialSparseCascade_32shift, but with two 16-bit offsets to
// a word. A cascade bound here must be run by the functions that read packed offsets, and one
// bound there by those that read 32-bit ones.
int32_t fpqf_InitialSparseCascade(qfSparseCascade* c, const void* sum, const void* sqsum,
                                  const void* sum16, qfImage* const planes[4],
                                  qfImage* const planes2[4]) {
  if (!c || !planes || !planes2) return 0;
  qfMat views[3];
  if (!qfGetViews(sum, sqsum, sum16, views)) return 0;
  for (int l = 0; l < 4; ++l)
    if (!planes[l] || !planes2[l]) return 0;
  c->sum = views[0];
  c->sqsum = views[1];
  c->sum16 = views[2];
  for (int l = 0; l < 4; ++l) {
    c->planes[l] = planes[l];
    c->planes2[l] = planes2[l];
  }
  const int32_t bytes1 = planes[0]->widthStep * planes[0]->height;
  const int32_t bytes2 = planes2[0]->widthStep * planes2[0]->height;
  for (int32_t i = 0; i < c->count; ++i) {
    qfSparseStage& st = c->stages[i];
    const int32_t points = 2 * static_cast<int32_t>(st.n[0] + 2 * st.n[1] + 3 * st.n[2] + 4 * st.n[3]);
    // Points are taken in pairs; their number is even, so none is left over.
    for (int32_t j = 0; j < points; j += 2) {
      const qfSparsePoint a = qfDecodeSparsePoint(qfLoadU16(st.points + 2 * j));
      const qfSparsePoint b = qfDecodeSparsePoint(qfLoadU16(st.points + 2 * j + 2));
      if (a.level > 3 || b.level > 3) return 0;
      for (int cls = 1; cls <= 4; ++cls) {
        // Only 16 bits of an offset are kept, so the four planes must be small enough for it to
        // stay below 65536: with planes of 16384 bytes, level 3 starts at 49152.
        const uint32_t w1 = (static_cast<uint32_t>(qfSparsePointOffset(a, cls, c->W, bytes1, planes[a.level]->widthStep)) & 0xFFFF) |
                            static_cast<uint32_t>(qfSparsePointOffset(b, cls, c->W, bytes1, planes[b.level]->widthStep)) << 16;
        const uint32_t w2 = (static_cast<uint32_t>(qfSparsePointOffset(a, cls, c->W, bytes2, planes2[a.level]->widthStep)) & 0xFFFF) |
                            static_cast<uint32_t>(qfSparsePointOffset(b, cls, c->W, bytes2, planes2[b.level]->widthStep)) << 16;
        reinterpret_cast<uint32_t*>(st.offsets[cls - 1])[j / 2] = w1;
        reinterpret_cast<uint32_t*>(st.offsets2[cls - 1])[j / 2] = w2;
      }
    }
  }
  return 1;
}

int32_t fpqf_runSparseClassifier(const qfSparseCascade* c, const qfSparseWindow* window,
                                 int32_t rotation_class, int32_t* score, int32_t first_stage) {
  if (!c || !window || !score || rotation_class < 1 || rotation_class > 4 || first_stage < 0 ||
      !c->planes[0])
    return 0;
  const qfImage* p0 = c->planes[0];
  // Here x has only 8 bits, so position 773 is row 3, column 5.
  const uint8_t* base = p0->imageData + static_cast<int64_t>(window->position >> 8) * p0->widthStep +
                        (window->position & 0xFF);
  const int32_t n = static_cast<int32_t>(window->norm);
  int32_t acc = 0;
  for (int32_t i = first_stage; i < c->count; ++i) {
    const qfSparseStage& st = c->stages[i];
    const int32_t sum = fpqf_qfSparseLutSum(&st, reinterpret_cast<const uint32_t*>(st.offsets[rotation_class - 1]), n, base);
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(sum) - static_cast<uint32_t>(st.threshold));
    if (d <= 0) {
      *score = acc / c->count;
      return -i;
    }
    acc += d >> 10;
  }
  *score = c->count > 0 ? acc / c->count : 0;
  return 1;
}

namespace {
int32_t RunWholeWindow(const qfSparseCascade* c, uint64_t point, int32_t rotation_class, int32_t* score,
                       bool wide_root) {
  if (!c || !score || rotation_class < 1 || rotation_class > 4 || !c->planes2[0] || !c->sumCorner[0] ||
      !c->sqCorner[0])
    return 0;
  // x is the low and y the high 32 bits of the point.
  const int64_t x = static_cast<uint32_t>(point);
  const int64_t y = static_cast<uint32_t>(point >> 32);
  // The first view holds a 16-bit integral here: its window sum in two
  // parts, each exact modulo 65536.
  const int64_t i = x + y * c->sum.cols;
  const int64_t half = static_cast<int64_t>(c->sum.cols) * (c->H >> 1);
  const int64_t sum = SplitWindowSum(c->sumCorner, i, half);
  const int64_t sq = WindowSquareSum(c->sqCorner, x + y * c->sqsum.cols, qfMatType(c->sqsum) == 6);
  // Uses the area of the last scale, as this path takes no scale index.
  const int64_t v = sq * static_cast<int64_t>(c->area[c->scaleCount - 1]) - sum * sum;
  // Unlike the list norms, a flat window is turned down here before any stage runs.
  if (wide_root ? v == 0 : v <= 0) {
    *score = 0;
    return 0;
  }
  const int64_t root = wide_root ? qfWindowRoot(v) : fpqf_qfSqrtLut(static_cast<int32_t>(v));
  const int32_t n = qfNormFromRoot(root);
  const qfImage* p0 = c->planes2[0];
  const uint8_t* base = p0->imageData + y * p0->widthStep + x;
  int32_t acc = 0;
  for (int32_t k = 0; k < c->count; ++k) {
    const qfSparseStage& st = c->stages[k];
    // offsets2 was built from the row steps of planes2, so it goes only with a base pointer into
    // planes2.
    const int32_t ss = fpqf_qfSparseLutSum(&st, reinterpret_cast<const uint32_t*>(st.offsets2[rotation_class - 1]), n, base);
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(ss) - static_cast<uint32_t>(st.threshold));
    if (d <= 0) {
      *score = acc / c->count;
      return -k;
    }
    acc += d >> 10;
  }
  *score = c->count > 0 ? acc / c->count : 0;
  return 1;
}
}  // namespace

int32_t fpqf_qfRunLUTSparseClassifierCascade(const qfSparseCascade* c, uint64_t point,
                                             int32_t rotation_class, int32_t* score) {
  return RunWholeWindow(c, point, rotation_class, score, false);
}

int32_t fpqf_qfRunLUTSparseClassifierCascade_32shift(const qfSparseCascade* c, uint64_t point,
                                                     int32_t rotation_class, int32_t* score) {
  return RunWholeWindow(c, point, rotation_class, score, true);
}

// Bin pairs are found by index, but a feature's points take 2k offsets, so the offsets have to be
// walked. With counts 3 and 2 for sizes 1 and 2, feature 4 starts at offset 3 x 2 + 4 = 10. The
// arguments are the caller's to check, except that a feature index outside the stage gives -1.
int32_t qfSparseFeatureBin(const qfSparseCascade* c, int32_t stage_index, int32_t feature_index,
                           const qfSparseWindow* window, int32_t rotation_class) {
  const qfSparseStage& st = c->stages[stage_index];
  const int32_t* off = st.offsets[rotation_class - 1];
  const uint8_t* base = WindowBase(c, window->position);
  int32_t f = 0;
  for (int32_t k = 1; k <= QF_SPARSE_SIZES; ++k) {
    for (uint32_t j = 0; j < st.n[k - 1]; ++j, ++f) {
      if (f == feature_index) {
        const uint8_t* pair = st.bins + 8 * f;
        return qfFeatureBin(qfSparseFeatureValue(k, off, base), static_cast<int32_t>(window->norm),
                            qfLoadI32(pair), qfLoadI32(pair + 4));
      }
      off += 2 * k;
    }
  }
  return -1;
}

}  // namespace facedetect
