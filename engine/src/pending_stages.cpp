// Entry points of the stages whose modules are not built yet. A stage
// leaves this file when its own implementation lands.
#include "pending_stages.h"

namespace opta_engine {

// The moving-object clean-up is not run by a request; until it is built
// its private block takes no room in the output.
uint32_t PendingHalvexPrivateDataSize(PreprocessorContext*) { return 0; }

}  // namespace opta_engine
