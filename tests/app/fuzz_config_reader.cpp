// Fuzzer of the text configuration reader: any bytes as the file, read for
// integer, text and boolean fields.
#include "config_reader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One scratch file per fuzzing process, rewritten for every input.
const std::string& ScratchPath() {
  static const std::string path = [] {
    char name[] = "/tmp/opta_fuzz_config_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0 && std::fwrite(data, 1, size, f) != size) {
    std::fclose(f);
    return 0;
  }
  std::fclose(f);
  opta_app::CReadConfigEng reader;
  if (reader.Init(ScratchPath().c_str()) != MERR_NONE) return 0;
  int i = 0;
  long b = 0;
  for (const char* key : {"width", "w", "name", "flag", "x"}) {
    char text[opta_app::kConfigLineSize] = {};
    reader.GetIntField(key, &i);
    reader.GetBoolField(key, &b);
    reader.GetCharArrayField(key, text);
  }
  return 0;
}
