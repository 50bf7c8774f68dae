// Internals of the alignment driver shared with its tests.
#pragma once

#include "engine_context.h"

namespace opta_engine {

// The working scale of a frame size: 1..14.
int32_t WorkingScale(int32_t width, int32_t height);
// Aligns frames 1..n-1 with the given number of workers (1..4).
MERR_CODE AlignFramesWithWorkers(PreprocessorContext* c, QSVL_OFFSCREEN* const* frames, int32_t n, int32_t workers);
// Row i of a frame table.
float* FrameTableFloats(uint8_t* table, int32_t cells, int32_t i);

}  // namespace opta_engine
