// Checks a cascade table file: qf_table_check haar|sparse <table> [<base>]
// walks it by the format's rules, validates it (against its base when it is
// a mirrored table) and prints its shape; exit status 0 when valid.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cascade_tables.h"

namespace {
bool Load(const char* path, std::vector<uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s haar|sparse <table> [<base table>]\n", argv[0]);
    return 2;
  }
  const std::string format = argv[1];
  std::vector<uint8_t> table, base;
  if (!Load(argv[2], &table) || (argc == 4 && !Load(argv[3], &base))) {
    std::fprintf(stderr, "cannot read the table files\n");
    return 2;
  }
  const uint8_t* b = argc == 4 ? base.data() : nullptr;
  facedetect_tables::TableReport r;
  if (format == "haar")
    r = facedetect_tables::ValidateHaarTable(table.data(), table.size(), b, base.size());
  else if (format == "sparse")
    r = facedetect_tables::ValidateSparseTable(table.data(), table.size(), b, base.size());
  else {
    std::fprintf(stderr, "unknown format %s\n", format.c_str());
    return 2;
  }
  if (!r.ok) {
    std::printf("invalid: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("valid: %zu bytes, %d stages, %lld features\n", r.walked, r.stages,
              static_cast<long long>(r.features));
  return 0;
}
