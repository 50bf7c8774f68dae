// The engine's hand-over to the best-shot scorer.
#pragma once

#include "engine_stages.h"

#include <algorithm>

namespace opta_engine {

// Fills the context's moving-object information from the box table and the
// change masks; 4 when its frame array cannot be allocated.
MERR_CODE SetMoveObjectInfo(PreprocessorContext* c);
// One scorer run over the analysis block; the scorer's own code.
MERR_CODE RunScorer(PreprocessorContext* c, const ScorerCall* call);

}  // namespace opta_engine
