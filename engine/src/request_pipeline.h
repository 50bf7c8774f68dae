// One request of the engine over a burst: argument checks, the frame
// stage, buffers, background, change masks, action selection, the scorer,
// renumbering and the final output buffer.
#pragma once

#include "engine_context.h"

namespace opta_engine {

// Checks the burst (count, sizes, formats, planes) and keeps copies of its
// descriptors with even sizes in the context.
MERR_CODE PrepareFrames(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n);
// Face analysis, then reference set-up and alignment when not yet done.
MERR_CODE RunFrameStage(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n);
MERR_CODE RunRequest(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n, PREPROCESSOR_OUTPUT* output);
// The best frame that an output record names (types 13 and 12).
uint32_t BestFrameOfRecord(const uint8_t* buffer, uint32_t size);

}  // namespace opta_engine
