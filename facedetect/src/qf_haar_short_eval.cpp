// LUT Haar evaluation over the packed base-scale descriptors and a 16-bit
// integral image with rows of 256 or 512 elements: the variants that need
// no 32-bit integral and no per-scale offsets. A descriptor holds the
// class's anchor points and part extents; the steps are rebuilt by turning
// the class-1 steps into the class.
#include "qf_cascade_math.h"
#include "qf_haar_eval.h"
#include "qf_sqrt.h"

namespace facedetect {

namespace {
// Rectangle sum modulo 65536 at o with steps a, b; classes 2 and 3 read the
// negated sum through their turned steps.
inline int32_t ShortRect(const uint16_t* I, int32_t o, int32_t a, int32_t b, bool negate) {
  const uint16_t raw = static_cast<uint16_t>(I[o] - I[o + a] - I[o + b] + I[o + a + b]);
  return negate ? static_cast<uint16_t>(0u - raw) : raw;
}

// Offsets of one feature in the order of qfHaarFeatureValue, decoded from
// its descriptor for a row of `row` elements.
void DecodeOffsets(int kind, uint32_t d, int32_t cls, int32_t row, int32_t* o) {
  int32_t x1, y1, x2 = 0, y2 = 0;
  if (kind <= 6) {
    x1 = d & 0x3FF;
    y1 = (d >> 10) & 0x3FF;
  } else {
    x1 = d & 31;
    x2 = (d >> 5) & 31;
    y1 = (d >> 10) & 31;
    y2 = (d >> 15) & 31;
  }
  const int32_t pw = (d >> 20) & 31, ph = (d >> 25) & 31;
  // Class-1 step lengths a (across x) and b (across y).
  const bool quarter = cls == 2 || cls == 3;
  const int32_t a = quarter ? ph : pw, b = quarter ? pw : ph;
  int32_t vx, vy;
  o[0] = x1 + y1 * row;
  qfMapHaarVector(cls, a, 0, &vx, &vy);
  o[1] = vx + vy * row;
  qfMapHaarVector(cls, 0, b, &vx, &vy);
  o[2] = vx + vy * row;
  o[3] = x2 + y2 * row;
  qfMapHaarVector(cls, b, 0, &vx, &vy);
  o[4] = vx + vy * row;
  qfMapHaarVector(cls, 0, a, &vx, &vy);
  o[5] = vx + vy * row;
}

int32_t ShortValue(int kind, const int32_t* o, const uint16_t* I, bool neg) {
  auto S = [&](int32_t at, int32_t a, int32_t b) { return ShortRect(I, at, a, b, neg); };
  switch (kind) {
    case 2: return S(o[0], o[1], o[2]) - S(o[0] + o[1], o[1], o[2]);
    case 3: return S(o[0], o[1], o[2]) - S(o[0] + o[2], o[1], o[2]);
    case 4: return 3 * S(o[0] + o[1], o[1], o[2]) - S(o[0], 3 * o[1], o[2]);
    case 5: return 3 * S(o[0] + o[2], o[1], o[2]) - S(o[0], o[1], 3 * o[2]);
    case 6:
      return S(o[0], o[1], o[2]) - S(o[0] + o[1], o[1], o[2]) - S(o[0] + o[2], o[1], o[2]) +
             S(o[0] + o[1] + o[2], o[1], o[2]);
    case 7: return S(o[3], o[1], o[2]) - S(o[0], o[1], o[2]);
    case 8: return S(o[3], o[4], o[5]) - S(o[0], o[1], o[2]);
    case 9:
    case 11: return 3 * S(o[3], o[1], o[2]) - S(o[0], 3 * o[1], o[2]);
    case 10: return 3 * S(o[3], o[1], o[2]) - S(o[0], o[1], 3 * o[2]);
    case 12: return 4 * S(o[3], o[1], o[2]) - S(o[0], o[1], 4 * o[2]);
    default: return 0;
  }
}

template <int32_t kRow, int32_t kClass>
int32_t ShortStageSum(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm,
                      const uint16_t* window) {
  uint32_t sum = 0;
  const uint8_t* lut1 = stage->lut1;
  const uint8_t* lut2 = stage->lut2;
  int32_t f = 0;
  for (int kk = 0; kk < QF_HAAR_KINDS; ++kk) {
    const int kind = kk + 2;
    for (int32_t j = 0; j < stage->kindCount[kk]; ++j, ++f) {
      int32_t o[6];
      DecodeOffsets(kind, descriptors[f], kClass, kRow, o);
      const int32_t v = ShortValue(kind, o, window, kClass == 2 || kClass == 3);
      const int32_t bin = qfFeatureBin(v, static_cast<int32_t>(norm), stage->bins[f].offset, stage->bins[f].scale);
      const uint8_t*& lut = HaarKindInBlock1(kind) ? lut1 : lut2;
      sum += static_cast<uint32_t>(qfLutEntry(lut, bin));
      lut += 2 * QF_LUT_BINS;
    }
  }
  return static_cast<int32_t>(sum);
}

using ShortFn = int32_t (*)(const qfHaarStage*, const uint32_t*, uint32_t, const uint16_t*);

int32_t RunShort(const qfHaarCascade* c, const qfShortWindow* w, int32_t slot, int32_t cls, int32_t* score,
                 int32_t first, const ShortFn fns[4]) {
  if (!c || !w || !score || cls < 1 || cls > 4 || first < 0 || slot != 0 || !c->sum16.data) return 0;
  const uint16_t* window = reinterpret_cast<const uint16_t*>(c->sum16.data) + w->index;
  int32_t acc = 0;
  for (int32_t i = first; i < c->count; ++i) {
    const qfHaarStage& st = c->stages[i];
    const int32_t sum = fns[cls - 1](&st, st.descriptors[cls - 1][slot], w->norm, window);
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

void InvVar(const qfHaarCascade* c, qfShortWindow* windows, uint32_t count, bool same_index) {
  if (!c || !windows || !c->sum16Corner[0] || !c->sqCorner[0]) return;
  uint8_t* const* s = c->sum16Corner;
  uint8_t* const* q = c->sqCorner;
  const bool wide = qfMatType(c->sqsum) == 6;
  for (uint32_t k = 0; k < count; ++k) {
    const int64_t i = windows[k].index;
    const int64_t qi = same_index ? i : (i & 255) + (i >> 8) * static_cast<int64_t>(c->sqsum.cols);
    // One difference of the 16-bit image, modulo 65536.
    const int64_t sum = static_cast<uint16_t>(qfLoadAt<uint16_t>(s[0], i) - qfLoadAt<uint16_t>(s[1], i) -
                                              qfLoadAt<uint16_t>(s[2], i) + qfLoadAt<uint16_t>(s[3], i));
    const int64_t sq =
        wide ? static_cast<int64_t>(qfLoadAt<uint64_t>(q[0], qi) - qfLoadAt<uint64_t>(q[1], qi) -
                                    qfLoadAt<uint64_t>(q[2], qi) + qfLoadAt<uint64_t>(q[3], qi))
             : static_cast<int64_t>(static_cast<uint32_t>(qfLoadAt<uint32_t>(q[0], qi) - qfLoadAt<uint32_t>(q[1], qi) -
                                                          qfLoadAt<uint32_t>(q[2], qi) + qfLoadAt<uint32_t>(q[3], qi)));
    const int64_t v = 324 * sq - sum * sum;
    windows[k].norm = v == 0 ? 0u : static_cast<uint32_t>(qfNormFromRoot(qfWindowRoot(v)));
  }
}
}  // namespace

int32_t qfComputeShortStageSum_8(const qfHaarStage* s, const uint32_t* d, uint32_t n, const uint16_t* w) { return ShortStageSum<256, 1>(s, d, n, w); }
int32_t qfComputeShortStageSum2_8(const qfHaarStage* s, const uint32_t* d, uint32_t n, const uint16_t* w) { return ShortStageSum<256, 2>(s, d, n, w); }
int32_t qfComputeShortStageSum3_8(const qfHaarStage* s, const uint32_t* d, uint32_t n, const uint16_t* w) { return ShortStageSum<256, 3>(s, d, n, w); }
int32_t qfComputeShortStageSum4_8(const qfHaarStage* s, const uint32_t* d, uint32_t n, const uint16_t* w) { return ShortStageSum<256, 4>(s, d, n, w); }
int32_t qfComputeShortStageSum_9(const qfHaarStage* s, const uint32_t* d, uint32_t n, const uint16_t* w) { return ShortStageSum<512, 1>(s, d, n, w); }
int32_t qfComputeShortStageSum2_9(const qfHaarStage* s, const uint32_t* d, uint32_t n, const uint16_t* w) { return ShortStageSum<512, 2>(s, d, n, w); }
int32_t qfComputeShortStageSum3_9(const qfHaarStage* s, const uint32_t* d, uint32_t n, const uint16_t* w) { return ShortStageSum<512, 3>(s, d, n, w); }
int32_t qfComputeShortStageSum4_9(const qfHaarStage* s, const uint32_t* d, uint32_t n, const uint16_t* w) { return ShortStageSum<512, 4>(s, d, n, w); }

int32_t runClassifier_8(const qfHaarCascade* c, const qfShortWindow* w, int32_t slot, int32_t cls,
                        int32_t* score, int32_t first) {
  static constexpr ShortFn kFns[4] = {qfComputeShortStageSum_8, qfComputeShortStageSum2_8,
                                      qfComputeShortStageSum3_8, qfComputeShortStageSum4_8};
  return RunShort(c, w, slot, cls, score, first, kFns);
}

int32_t runClassifier_9(const qfHaarCascade* c, const qfShortWindow* w, int32_t slot, int32_t cls,
                        int32_t* score, int32_t first) {
  static constexpr ShortFn kFns[4] = {qfComputeShortStageSum_9, qfComputeShortStageSum2_9,
                                      qfComputeShortStageSum3_9, qfComputeShortStageSum4_9};
  return RunShort(c, w, slot, cls, score, first, kFns);
}

void ComputeInvVar_FT(const qfHaarCascade* c, const void*, qfShortWindow* windows, uint32_t count) {
  InvVar(c, windows, count, false);
}

void ComputeInvVar_FD(const qfHaarCascade* c, const void*, qfShortWindow* windows, uint32_t count) {
  InvVar(c, windows, count, true);
}

}  // namespace facedetect
