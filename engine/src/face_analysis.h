// The face stage as the engine's stage table calls it.
#pragma once

#include "engine_context.h"

namespace opta_engine {

MERR_CODE FaceInfoArray(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n, int32_t width);

}  // namespace opta_engine
