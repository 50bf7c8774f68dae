// Fuzzes the cascade table validator of the trainer's tools: any byte
// string is either rejected or walks exactly to its end.
#include <cstdint>
#include <string>

#include "cascade_table_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  smileblink_tools::CascadeTable t;
  std::string why;
  if (smileblink_tools::ReadCascadeTable(data, size, &t, &why)) {
    // A valid table writes back to the same bytes apart from the
    // geometry bytes the classifiers do not read.
    if (smileblink_tools::WriteCascadeTable(t).size() != size) __builtin_trap();
  }
  return 0;
}
