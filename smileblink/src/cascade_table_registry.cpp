// The trained cascade tables compiled into the library, looked up by name.
// No trained table has been compiled in yet: every lookup answers absent,
// so the engines refuse to start rather than judge faces without models.
#include "cascade_tables.h"

namespace qsmbd {

CascadeTableBytes QSMBD_TrainedCascadeTable(const char*) { return {nullptr, 0}; }

}  // namespace qsmbd
