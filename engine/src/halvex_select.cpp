// The moving-object clean-up's entry points: the private data it leaves,
// the choice of the reference frame and its candidates, and the check
// that re-derives the candidates' changes against their own background.
#include "engine/halvex_select.h"

#include "engine_context.h"

namespace opta_engine {

constexpr uint32_t kHalvexPrivateBytes = 4u * PREPROCESSOR_HALVEX_PRIVATE_WORDS;

}  // namespace opta_engine

using namespace opta_engine;

uint32_t PREPROCESSOR_HalvexPrivateDataSize(PREPROCESSOR) { return kHalvexPrivateBytes; }
