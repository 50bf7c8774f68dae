// Entry points of the stages not built yet (see pending_stages.cpp).
#pragma once

#include "engine_stages.h"

namespace opta_engine {

uint32_t PendingHalvexPrivateDataSize(PreprocessorContext* c);

}  // namespace opta_engine
