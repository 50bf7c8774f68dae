// Progressive and multi-scan test files, made at test time: cjpeg
// -progressive and jpegtran -progressive in every sampling with odd sizes
// and restart intervals, and cjpeg scan scripts that code one component
// (or a pair) per scan. Empty when the tools are absent.
#pragma once

#include <string>
#include <vector>

#include "cjpeg_fixtures.h"

namespace jpeg_test {

struct MultiScanCase {
  std::string name;
  std::vector<uint8_t> bytes;
};

inline const std::vector<MultiScanCase>& MultiScanCases() {
  static const std::vector<MultiScanCase> cases = [] {
    std::vector<MultiScanCase> out;
    auto add = [&](const std::string& name, std::vector<uint8_t> bytes) {
      if (!bytes.empty()) out.push_back({name, std::move(bytes)});
    };
    struct Geometry {
      const char* name;
      const char* sample;  // empty: grey
      uint32_t w, h;
    };
    const Geometry shapes[] = {{"grey", "", 61, 37},          {"444", "1x1", 33, 21},
                               {"422", "2x1", 45, 29},        {"420", "2x2", 67, 43},
                               {"440", "1x2", 23, 35},        {"420-large", "2x2", 301, 203}};
    for (const Geometry& g : shapes) {
      const bool grey = *g.sample == '\0';
      const std::string sample = grey ? " -grayscale" : std::string(" -sample ") + g.sample;
      const std::string tag = std::string(g.name) + " " + std::to_string(g.w) + "x" + std::to_string(g.h);
      add("cjpeg -progressive " + tag, Cjpeg("-progressive -quality 85" + sample, g.w, g.h, grey));
      add("cjpeg -progressive -restart 1 " + tag, Cjpeg("-progressive -restart 1" + sample, g.w, g.h, grey));
      add("cjpeg -progressive -restart 3B " + tag, Cjpeg("-progressive -restart 3B" + sample, g.w, g.h, grey));
      add("jpegtran -progressive " + tag,
          Jpegtran("-progressive", Cjpeg("-quality 95 -optimize" + sample, g.w, g.h, grey)));
      if (!grey) {
        add("cjpeg -scans one per component " + tag, Cjpeg("-quality 90" + sample, g.w, g.h, grey, "0;\n1;\n2;\n"));
        add("cjpeg -scans luma then chroma pair -restart 2B " + tag,
            Cjpeg("-restart 2B" + sample, g.w, g.h, grey, "0;\n1,2;\n"));
        // Successive approximation with every AC band split and refined.
        add("cjpeg -scans refinements " + tag,
            Cjpeg("-quality 92" + sample, g.w, g.h, grey,
                  "0,1,2: 0-0, 0, 2;\n0: 1-5, 0, 2;\n2: 1-63, 0, 1;\n1: 1-63, 0, 1;\n0: 6-63, 0, 2;\n"
                  "0,1,2: 0-0, 2, 1;\n0: 1-63, 2, 1;\n0,1,2: 0-0, 1, 0;\n2: 1-63, 1, 0;\n1: 1-63, 1, 0;\n"
                  "0: 1-63, 1, 0;\n"));
      }
    }
    return out;
  }();
  return cases;
}

}  // namespace jpeg_test
