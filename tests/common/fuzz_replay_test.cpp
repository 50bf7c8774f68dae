// Replays the inputs a fuzz target once failed on through the target's
// own entry point, in every lane: each file of FUZZ_REPLAY_DIR (given by
// the test's CMake rule) must run through without a crash or a failed
// check of the target.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> InputsIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FuzzReplay, EveryKeptInputRunsThrough) {
  const std::vector<std::string> inputs = InputsIn(FUZZ_REPLAY_DIR);
  ASSERT_FALSE(inputs.empty()) << "no input in " << FUZZ_REPLAY_DIR;
  for (const std::string& path : inputs) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
