// Checks cascade table files: each must walk exactly to its length with
// consistent counts and every feature inside the window.
// Usage: smileblink_table_check <table.bin>...
// Prints each table's size and its features per stage.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cascade_table_writer.h"

int main(int argc, char** argv) {
  int bad = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream f(argv[i], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    smileblink_tools::CascadeTable t;
    std::string why;
    if (!f.good() && !f.eof()) {
      std::printf("%s: cannot read\n", argv[i]);
      ++bad;
    } else if (!smileblink_tools::ReadCascadeTable(bytes.data(), bytes.size(), &t, &why)) {
      std::printf("%s: %s\n", argv[i], why.c_str());
      ++bad;
    } else {
      size_t features = 0;
      for (const auto& s : t.stages) features += s.features.size();
      std::printf("%s: %zu bytes, %zu stages, %zu features, window %ux%u; per stage", argv[i], bytes.size(),
                  t.stages.size(), features, t.width, t.height);
      for (const auto& s : t.stages) std::printf(" %zu", s.features.size());
      std::printf("\n");
    }
  }
  return bad ? 1 : 0;
}
