// The trained cascade tables compiled into the library, looked up by name.
// The tables are the files of smileblink/models, turned into constant
// arrays at build time; a name without a trained table answers absent, so
// an engine that needs it refuses to start rather than judge faces without
// a model.
#include <cstring>

#include "cascade_tables.h"

namespace qsmbd {

namespace {

struct TrainedTable {
  const char* name;
  const uint32_t* words;
  uint32_t size;
};

#include "trained_cascade_tables.inc"

}  // namespace

CascadeTableBytes QSMBD_TrainedCascadeTable(const char* name) {
  if (!name) return {nullptr, 0};
  for (const TrainedTable* t = kTrainedTables; t->name; ++t)
    if (std::strcmp(t->name, name) == 0) return {t->words, t->size};
  return {nullptr, 0};
}

}  // namespace qsmbd
