// Window evaluation of a bound LUT Haar cascade: variance normalisation of
// the inner window, then per stage the features' 48-bin responses summed and
// compared with the stage threshold, stopping at the first failing stage.
#include "qf_cascade_math.h"
#include "qf_haar_eval.h"
#include "qf_sqrt.h"

namespace facedetect {

namespace {
// One routine per rotation class; classes 2 and 3 see every rectangle sum
// negated through their quarter-turned offsets and negate it back.
template <bool kNegate>
int32_t StageSum(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                 const uint32_t* window) {
  uint32_t sum = 0;  // 32-bit wrapping, like every other sum here
  const qfBinPair* bins = stage->bins;
  const uint8_t* lut1 = stage->lut1;
  const uint8_t* lut2 = stage->lut2;
  const int32_t n = static_cast<int32_t>(norm);
  for (int kk = 0; kk < QF_HAAR_KINDS; ++kk) {
    const int kind = kk + 2;
    const int32_t per = kHaarOffsetsPerKind[kk];
    const bool block1 = HaarKindInBlock1(kind);
    for (int32_t j = 0; j < stage->kindCount[kk]; ++j) {
      int32_t v = qfHaarFeatureValue(kind, offsets, window);
      if (kNegate) v = static_cast<int32_t>(0u - static_cast<uint32_t>(v));
      const int32_t bin = qfFeatureBin(v, n, bins->offset, bins->scale);
      if (block1) {
        sum += static_cast<uint32_t>(qfLutEntry(lut1, bin));
        lut1 += 2 * QF_LUT_BINS;
      } else {
        sum += static_cast<uint32_t>(qfLutEntry(lut2, bin));
        lut2 += 2 * QF_LUT_BINS;
      }
      offsets += per;
      ++bins;
    }
  }
  return static_cast<int32_t>(sum);
}

using StageSumFn = int32_t (*)(const qfHaarStage*, const int32_t*, uint32_t, const uint32_t*);
constexpr StageSumFn kStageSums[4] = {qfComputeStageSum, qfComputeStageSum2, qfComputeStageSum3,
                                      qfComputeStageSum4};
}  // namespace

int32_t qfComputeStageSum(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                          const uint32_t* window) {
  return StageSum<false>(stage, offsets, norm, window);
}
int32_t qfComputeStageSum2(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                           const uint32_t* window) {
  return StageSum<true>(stage, offsets, norm, window);
}
int32_t qfComputeStageSum3(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                           const uint32_t* window) {
  return StageSum<true>(stage, offsets, norm, window);
}
int32_t qfComputeStageSum4(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                           const uint32_t* window) {
  return StageSum<false>(stage, offsets, norm, window);
}

bool qfHaarWindowNorm(const qfHaarCascade* c, int32_t x, int32_t y, int32_t scale_index,
                      int32_t* norm) {
  *norm = 0;
  if (!c->sumCorner[0] || !c->sqCorner[0] || scale_index < 0 || scale_index >= c->scaleCount)
    return false;
  const int64_t i = x + static_cast<int64_t>(y) * c->sum.cols;
  const uint32_t s = qfLoadAt<uint32_t>(c->sumCorner[0], i) - qfLoadAt<uint32_t>(c->sumCorner[1], i) -
                     qfLoadAt<uint32_t>(c->sumCorner[2], i) + qfLoadAt<uint32_t>(c->sumCorner[3], i);
  const int64_t qi = x + static_cast<int64_t>(y) * c->sqsum.cols;
  int64_t sq;
  if (qfMatType(c->sqsum) == 6) {
    sq = static_cast<int64_t>(qfLoadAt<uint64_t>(c->sqCorner[0], qi) - qfLoadAt<uint64_t>(c->sqCorner[1], qi) -
                              qfLoadAt<uint64_t>(c->sqCorner[2], qi) + qfLoadAt<uint64_t>(c->sqCorner[3], qi));
  } else {
    sq = static_cast<uint32_t>(qfLoadAt<uint32_t>(c->sqCorner[0], qi) - qfLoadAt<uint32_t>(c->sqCorner[1], qi) -
                               qfLoadAt<uint32_t>(c->sqCorner[2], qi) + qfLoadAt<uint32_t>(c->sqCorner[3], qi));
  }
  const int64_t sum = static_cast<int32_t>(s);
  const int64_t v = sq * static_cast<int64_t>(c->area[scale_index]) - sum * sum;
  if (v <= 0) return false;
  *norm = qfNormFromRoot(qfWindowRoot(v));
  return true;
}

int32_t qfRunLUTHaarClassifierCascade(qfHaarCascade* c, uint64_t point, int32_t rotation_class,
                                      int32_t scale_index, int32_t* score) {
  if (!c || !score || rotation_class < 1 || rotation_class > 4 || scale_index < 0 ||
      scale_index >= c->scaleCount || !c->sum.data)
    return 0;
  const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(point));
  const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(point >> 32));
  int32_t norm;
  if (!qfHaarWindowNorm(c, x, y, scale_index, &norm)) {
    *score = 0;
    return 0;
  }
  const uint32_t* window = reinterpret_cast<const uint32_t*>(c->sum.data) + x +
                           static_cast<int64_t>(y) * c->sum.cols;
  const StageSumFn stage_sum = kStageSums[rotation_class - 1];
  int32_t acc = 0;
  for (int32_t i = 0; i < c->count; ++i) {
    const qfHaarStage& st = c->stages[i];
    const int32_t sum = stage_sum(&st, st.offsets[rotation_class - 1][scale_index],
                                  static_cast<uint32_t>(norm), window);
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(sum) - static_cast<uint32_t>(st.threshold));
    if (d <= 0) return -i;
    acc += d >> 10;
  }
  *score = c->count > 0 ? acc / c->count : 0;
  return 1;
}

int32_t qfHaarFeatureBin(const qfHaarStage* stage, int32_t feature_index, int32_t rotation_class,
                         int32_t scale_index, int32_t norm, const uint32_t* window) {
  const int32_t* offsets = stage->offsets[rotation_class - 1][scale_index];
  int32_t f = 0;
  for (int kk = 0; kk < QF_HAAR_KINDS; ++kk) {
    for (int32_t j = 0; j < stage->kindCount[kk]; ++j, ++f) {
      if (f == feature_index) {
        int32_t v = qfHaarFeatureValue(kk + 2, offsets, window);
        if (rotation_class == 2 || rotation_class == 3)
          v = static_cast<int32_t>(0u - static_cast<uint32_t>(v));
        return qfFeatureBin(v, norm, stage->bins[f].offset, stage->bins[f].scale);
      }
      offsets += kHaarOffsetsPerKind[kk];
    }
  }
  return -1;
}

}  // namespace facedetect
