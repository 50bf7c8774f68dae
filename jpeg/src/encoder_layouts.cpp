// The encoder's input layouts (processing layer, sampling and sample steps
// of each) and the sampling set-up: component factors, component sizes,
// the MCU block list and the MCU grid.
#include "encoder_context.h"

namespace qjl {

const uint8_t kLayerOfLayout[kLayoutCount] = {2, 2, 2, 2, 2, 3, 1, 2, 2, 2, 2, 2,
                                              2, 2, 2, 2, 3, 0, 2, 4, 5, 2, 2, 3};

// Sampling fixed by the layout, or taken from the record. Layouts 7 to 10
// take the record's, clamped to 4:2:0 or 4:2:2; 18 names a sampling the
// encoder does not have.
const uint8_t kSamplingOfLayout[kLayoutCount] = {
    QJL_SAMPLING_GREY,   QJL_SAMPLING_420,    QJL_SAMPLING_422,    QJL_SAMPLING_440,    QJL_SAMPLING_444,
    kSamplingFromRecord, kSamplingFromRecord, kSamplingFromRecord, kSamplingFromRecord, kSamplingFromRecord,
    kSamplingFromRecord, QJL_SAMPLING_440,    QJL_SAMPLING_440,    QJL_SAMPLING_440,    QJL_SAMPLING_440,
    QJL_SAMPLING_444,    kSamplingFromRecord, kSamplingFromRecord, 5,                   kSamplingFromRecord,
    kSamplingFromRecord, QJL_SAMPLING_420,    QJL_SAMPLING_420,    kSamplingFromRecord};

const uint8_t kStepOfLayout[kLayoutCount][3] = {
    {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {8, 8, 8}, {2, 4, 4},
    {2, 4, 4}, {2, 4, 4}, {2, 4, 4}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {3, 3, 3},
    {1, 1, 1}, {8, 8, 8}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 2, 2}, {1, 2, 2}, {1, 1, 1}};

namespace {

bool IsPacked422(uint32_t layout) { return layout >= QJL_LAYOUT_YUYV && layout <= QJL_LAYOUT_VYUY; }

struct Factors {
  uint8_t yh, yv, ch, cv;
};
// 4:2:0, 4:2:2, 4:4:0, 4:4:4, grey.
const Factors kFactorsOfSampling[5] = {{2, 2, 1, 1}, {2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};

bool OnOddRows(uint32_t layout, uint32_t comp) {
  if (layout == QJL_LAYOUT_YC440_CB || layout == QJL_LAYOUT_CY440_CB) return comp == 2;
  if (layout == QJL_LAYOUT_YC440_CR || layout == QJL_LAYOUT_CY440_CR) return comp == 1;
  return false;
}

uint32_t CeilDiv(uint64_t a, uint64_t b) { return static_cast<uint32_t>((a + b - 1) / b); }

}  // namespace

uint32_t ResolveSampling(uint32_t layout, uint32_t recordSampling) {
  uint32_t s = kSamplingOfLayout[layout];
  if (s == kSamplingFromRecord) s = recordSampling;
  if (IsPacked422(layout) && s > QJL_SAMPLING_422) s = QJL_SAMPLING_422;
  return s;
}

uint32_t ComponentCount(uint32_t layout, uint32_t sampling) {
  return sampling == QJL_SAMPLING_GREY && !IsPacked422(layout) ? 1u : 3u;
}

void SetComponentSizes(Encoder* e, uint32_t rows) {
  for (uint32_t c = 0; c < e->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    if (e->layer == kLayerRGB) {
      comp.width = int32_t(8 * comp.h);
      comp.height = int32_t(8 * comp.v);
    } else {
      comp.width = int32_t(CeilDiv(uint64_t(e->width) * comp.h, e->hmax));
      comp.height = int32_t(CeilDiv(uint64_t(rows) * comp.v, e->vmax));
      // The line-interleaved layouts carry one chroma on the odd rows: an
      // odd row count has one row less of it.
      if (OnOddRows(e->layout, c)) comp.height = int32_t(rows / 2);
    }
  }
}

void SetMcuGrid(Encoder* e) {
  const uint32_t mw = 8 * e->hmax, mh = 8 * e->vmax;
  e->fullMcuCols = e->width / mw;
  e->mcuCols = CeilDiv(e->width, mw);
  e->fullMcuRows = e->height / mh;
  e->mcuRows = CeilDiv(e->height, mh);
}

qjlJpgResult JpgEncSetCompInfo(Encoder* e, uint32_t sampling) {
  if (e == nullptr || e->comps == nullptr || sampling > QJL_SAMPLING_GREY) return JPG_ERR_PARAM;
  const Factors& f = kFactorsOfSampling[sampling];
  e->sampling = sampling;
  e->hmax = e->vmax = 1;
  uint32_t n = 0;
  for (uint32_t c = 0; c < e->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    comp.id = c + 1;
    comp.index = c;
    comp.h = c == 0 ? f.yh : f.ch;
    comp.v = c == 0 ? f.yv : f.cv;
    comp.step = kStepOfLayout[e->layout][c];
    if (comp.h > e->hmax) e->hmax = comp.h;
    if (comp.v > e->vmax) e->vmax = comp.v;
    for (uint32_t by = 0; by < comp.v; ++by)
      for (uint32_t bx = 0; bx < comp.h; ++bx)
        e->blocks[n++] = {uint8_t(c), uint8_t(8 * bx), uint8_t(8 * by)};
  }
  e->blocksPerMcu = n;
  SetComponentSizes(e, e->height);
  SetMcuGrid(e);
  return JPG_OK;
}

}  // namespace qjl
