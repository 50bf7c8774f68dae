// The encoder's per-table scale tables: the quantiser scale tables of the
// forward transform and the dequantisation tables of the reduced preview,
// both rebuilt whenever the quantisation tables change.
#include "encoder_context.h"

namespace qjl {

qjlJpgResult JpgEncCreateQuantScale(Encoder* e) {
  if (e == nullptr) return JPG_ERR_PARAM;
  if (e->comps == nullptr || e->qt == nullptr || e->work == nullptr) return JPG_OK;
  for (uint32_t c = 0; c < e->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    const uint32_t id = comp.tq & 3;
    BuildQuantScale(e->work->quantScale[id], e->qt[id].q);
    comp.quantScale = e->work->quantScale[id];
    e->qt[id].pending = 1;
  }
  return JPG_OK;
}

qjlJpgResult JpgEncCreateDeQuantScale(Encoder* e) {
  if (e == nullptr) return JPG_ERR_PARAM;
  if (e->scaleShift < 0 || e->scaleShift > 3 || e->comps == nullptr || e->qt == nullptr || e->work == nullptr)
    return JPG_OK;
  for (uint32_t c = 0; c < e->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    const uint32_t id = comp.tq & 3;
    BuildDequantTable(e->work->dequant[id], e->qt[id].q, e->scaleShift);
    comp.dq = e->work->dequant[id];
  }
  return JPG_OK;
}

}  // namespace qjl
